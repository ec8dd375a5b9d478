// The encoder kernels' writing loop at the levels without byte-masked stores, and their last bytes: blocks go
// straight into the text while a reach of input is left; the rest is encoded into a stack buffer by the level's own
// block steps (a whole block read where it is, the bytes past the last whole block copied to the stack first and
// padded with a plain filler to a block), and the encoded text copied out. Each such
// kernel file includes this inside its anonymous namespace, after its block steps (kWidth, kReach, NoCounts,
// CountBlock, AddToTotal, TotalOf, EncodeBlock) and before encode_loops.h, with ZOVA_LOOP_TARGET set; every level
// that does has SSE2, whose sixteen-byte moves copy the bytes. The includer has included <cstring> and its level's
// intrinsics, which hold SSE2's.
#pragma once

#ifndef ZOVA_LOOP_TARGET
#error "set ZOVA_LOOP_TARGET to the including kernel's target"
#endif

// A tail is less than a reach of input (see EncodeBytes), and two blocks hold that at every level that stages.
constexpr int32_t kStageCapacity = 2 * kWidth;
static_assert(kReach <= kStageCapacity);
// What the staged blocks encode to, three bytes an input byte at most, and the last store's overshoot past its
// output, which is less than a block's width at these levels (a sixteen-byte store of a group that writes four
// bytes or more, or a block's own width).
constexpr int32_t kEncodedCapacity = 3 * kStageCapacity + kWidth;

constexpr int32_t kMoveWidth = 16;

// Sixteen and eight bytes move through an XMM register: a byte array's memcpy goes through the stack in 32-bit
// pieces here, and a block loaded from stores that small waits for them all to reach the cache.
template <int kBytes> ZOVA_KERNEL_INLINE(ZOVA_LOOP_TARGET) void CopyPiece(unsigned char* to, const unsigned char* from) {
  if constexpr (kBytes == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
  } else if constexpr (kBytes == 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)));
  } else {
    unsigned char piece[kBytes];
    std::memcpy(piece, from, kBytes);
    std::memcpy(to, piece, kBytes);
  }
}

// Copies `length` bytes, reading and writing none outside them, with no call: sixteen at a time, the last
// sixteen overlapping the ones before (they write the same bytes again); a shorter run as two overlapping pieces
// of the largest power of two it holds.
ZOVA_KERNEL_INLINE(ZOVA_LOOP_TARGET) void CopyBytes(unsigned char* to, const unsigned char* from, int32_t length) {
  if (length >= kMoveWidth) {
    for (int32_t k = 0; k < length - kMoveWidth; k += kMoveWidth) CopyPiece<kMoveWidth>(to + k, from + k);
    CopyPiece<kMoveWidth>(to + length - kMoveWidth, from + length - kMoveWidth);
  } else if (length >= 8) {
    CopyPiece<8>(to, from);
    CopyPiece<8>(to + length - 8, from + length - 8);
  } else if (length >= 4) {
    CopyPiece<4>(to, from);
    CopyPiece<4>(to + length - 4, from + length - 4);
  } else if (length >= 2) {
    CopyPiece<2>(to, from);
    CopyPiece<2>(to + length - 2, from + length - 2);
  } else if (length == 1) {
    *to = *from;
  }
}

// The `length` bytes at `in`, fewer than kStageCapacity, copied to `stage` and padded with the filler to whole
// blocks; gives the number of blocks.
ZOVA_KERNEL_INLINE(ZOVA_LOOP_TARGET)
int32_t StageTail(const unsigned char* in, int32_t length, unsigned char (&stage)[kStageCapacity]) {
  const __m128i filler = _mm_set1_epi8(static_cast<char>(kPlainFiller));
  for (int32_t k = 0; k < kStageCapacity; k += kMoveWidth) {
    _mm_store_si128(reinterpret_cast<__m128i*>(stage + k), filler);
  }
  CopyBytes(stage, in, length);
  return (length + kWidth - 1) / kWidth;
}

// The plain bytes of the last `length` bytes, fewer than a block: the filler is plain, so its bytes come off.
ZOVA_KERNEL_INLINE(ZOVA_LOOP_TARGET) int32_t CountPlainTail(const unsigned char* in, int32_t length) {
  alignas(kMoveWidth) unsigned char stage[kStageCapacity];
  StageTail(in, length, stage);
  return TotalOf(AddToTotal(NoCounts(), CountBlock(NoCounts(), stage))) - (kWidth - length);
}

// The last `length` bytes, fewer than a reach, encoded on the stack; what is left of the text, up to `end`, is
// exactly their encoded form, and the filler's bytes come after it. A whole block among them is read where it is:
// only its text may reach past the end; the bytes that fill no block are staged.
ZOVA_KERNEL_INLINE(ZOVA_LOOP_TARGET)
void EncodeTail(const unsigned char* in, int32_t length, unsigned char* out, unsigned char* end) {
  unsigned char encoded[kEncodedCapacity];
  unsigned char* encodedEnd = encoded;
  for (; length >= kWidth; length -= kWidth, in += kWidth) encodedEnd = EncodeBlock(in, encodedEnd);
  if (length > 0) {
    alignas(kMoveWidth) unsigned char stage[kStageCapacity];
    const int32_t blocks = StageTail(in, length, stage);
    for (int32_t k = 0; k < blocks; ++k) encodedEnd = EncodeBlock(stage + k * kWidth, encodedEnd);
  }
  CopyBytes(out, encoded, static_cast<int32_t>(end - out));
}

// The encoded form of all `length` bytes at `in`, written from `out` to the text's end `end`: blocks straight into
// the text while a reach of input is left from the block's start (see EncodeKernels), the rest, less than a
// reach, through the stack.
ZOVA_KERNEL_INLINE(ZOVA_LOOP_TARGET)
void EncodeBytes(const unsigned char* in, int32_t length, unsigned char* out, unsigned char* end) {
  const int32_t blocks = length >= kReach ? (length - kReach) / kWidth + 1 : 0;
  for (int32_t k = 0; k < blocks; ++k, in += kWidth) out = EncodeBlock(in, out);
  const int32_t rest = length - blocks * kWidth;
  if (rest > 0) EncodeTail(in, rest, out, end);
}
