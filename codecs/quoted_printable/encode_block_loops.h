// The quoted-printable encoder's walk over blocks, for both passes, written once for every level: each kernel
// file defines TakeBlock<kWrite, kStraight>, TakeLastBlock<kWrite>, BytesBeforeFirst, BytesBefore and
// kStraightMargin for its level, sets ZOVA_LOOP_TARGET to that level's target and includes this inside its
// anonymous namespace, so that the loop is compiled for, and inlined into, that level's kernels.
#pragma once

#ifndef ZOVA_LOOP_TARGET
#error "set ZOVA_LOOP_TARGET to the including kernel's target"
#endif

// The blocks of the input: written straight into the result while kStraightMargin bytes are left, then (nearer
// the end than a block's stores reach) by the level's way near the end while a block's reads stay in the
// input, then the last 1 to 32 bytes as the last block. Counts the output (and, with kWrite, writes it at
// `out`, which holds exactly `outLength` bytes); see codecs/quoted_printable/encode_kernels.h. A kernel that
// writes plain blocks by shortcuts where they prevail instantiates it for both cases.
template <bool kWrite, bool kPlainBlocksPrevail = false>
ZOVA_KERNEL_INLINE(ZOVA_LOOP_TARGET)
int64_t EncodeBlocks(const unsigned char* in, int32_t n, unsigned char* out, int32_t outLength) {
  encode_steps::Progress progress{0, false, 0, 0, out, kPlainBlocksPrevail};
  unsigned char* const outEnd = kWrite ? out + outLength : nullptr;
  constexpr int32_t kBlock = encode_steps::kBlock;
  int32_t i = 0;
  if (n > kBlock) {
    // The first block, which has no byte before it to read.
    if (n >= kStraightMargin) {
      TakeBlock<kWrite, true>(in, BytesBeforeFirst(in), progress, outEnd);
    } else {
      TakeBlock<kWrite, false>(in, BytesBeforeFirst(in), progress, outEnd);
    }
    i = kBlock;
  }
  for (; n - i >= kStraightMargin; i += kBlock) TakeBlock<kWrite, true>(in + i, BytesBefore(in + i), progress, outEnd);
  for (; n - i > kBlock; i += kBlock) TakeBlock<kWrite, false>(in + i, BytesBefore(in + i), progress, outEnd);
  if (i < n) TakeLastBlock<kWrite>(in, i, n, progress, outEnd);
  return encode_steps::OutputBytes(progress, n);
}
