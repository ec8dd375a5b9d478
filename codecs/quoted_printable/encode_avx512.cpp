// Quoted-printable encoding, AVX-512 kernel: AVX2 blocks, written by byte permutes and vpcompressb.
#include <immintrin.h>

#include "codecs/common/kernel_attributes.h"
#include "codecs/quoted_printable/encode_blocks.h"
#include "codecs/quoted_printable/encode_blocks_avx2.h"
#include "codecs/quoted_printable/encode_kernels.h"

namespace zova::quoted_printable {
namespace {

namespace steps = encode_steps;

// A block is written in two halves of 16 bytes. Each byte of a half gets three slots of a 64-byte vector, 3t
// to 3t + 2 for its byte t: its "=" or the byte itself, its high digit, its low digit. The slots a unit keeps
// (the first for a copied byte, all three for an escape) are compressed together, and a soft line break is put
// in after. The slot vectors pick from two 64-byte sources, the first and the second 64 bytes of a 128-byte
// table: the block's first slots (escapes' "=" in place of their bytes) at 0-31 and high digits at 32-63, its
// low digits at 64-95.
struct HalfIndexes {
  alignas(64) unsigned char slots[2][64];  // [half][slot]: where in the table each slot's byte is
  alignas(64) unsigned char kept[2][64];   // [half][slot]: 32 (an all-ones byte) for a first slot, else the
                                           // byte's own index, whose flag says escaped; 48 (zero) past the slots
  constexpr HalfIndexes() : slots(), kept() {
    for (int half = 0; half < 2; ++half) {
      for (int slot = 0; slot < 64; ++slot) {
        const int t = slot / 3, byte = 16 * half + t;
        if (slot >= 48) {
          kept[half][slot] = 48;
        } else if (slot % 3 == 0) {
          slots[half][slot] = static_cast<unsigned char>(byte);
          kept[half][slot] = 32;
        } else {
          slots[half][slot] = static_cast<unsigned char>(32 * (slot % 3) + byte);
          kept[half][slot] = static_cast<unsigned char>(byte);
        }
      }
    }
  }
};
constexpr HalfIndexes kHalfIndexes;

// Permutes that put a soft line break into a half's compressed units before output byte q (0 to 48, the
// most a half writes), picking "=", CR, LF from a second source at 64-66.
struct BreakIndexes {
  alignas(64) unsigned char at[49][64];
  constexpr BreakIndexes() : at() {
    for (int q = 0; q <= 48; ++q) {
      for (int i = 0; i < 64; ++i) at[q][i] = static_cast<unsigned char>(i < q ? i : i < q + 3 ? 64 + i - q : i - 3);
    }
  }
};
constexpr BreakIndexes kBreakIndexes;

// 0 to 63, for the masks of clipped stores.
struct BytePlaces {
  alignas(64) unsigned char place[64];
  constexpr BytePlaces() : place() {
    for (int k = 0; k < 64; ++k) place[k] = static_cast<unsigned char>(k);
  }
};
constexpr BytePlaces kBytePlaces;

ZOVA_INLINE_AVX512 __m512i Load64(const unsigned char* p) {
  return _mm512_load_si512(reinterpret_cast<const void*>(p));
}

// A 64-byte store; clipped, only its bytes before `end` are written.
template <bool kClipped>
ZOVA_INLINE_AVX512 void Store64(unsigned char* out, __m512i bytes, const unsigned char* end) {
  if constexpr (kClipped) {
    const int32_t room = static_cast<int32_t>(end - out);
    const char before = static_cast<char>(room < 0 ? 0 : room > 64 ? 64 : room);
    _mm512_mask_storeu_epi8(out, _mm512_cmplt_epi8_mask(Load64(kBytePlaces.place), _mm512_set1_epi8(before)), bytes);
  } else {
    _mm512_storeu_si512(reinterpret_cast<void*>(out), bytes);
  }
}

// A 32-byte store; clipped, only its bytes before `end` are written.
template <bool kClipped>
ZOVA_INLINE_AVX512 void Store32(unsigned char* out, __m256i bytes, const unsigned char* end) {
  if constexpr (kClipped) {
    const int32_t room = static_cast<int32_t>(end - out);
    const uint32_t before = static_cast<uint32_t>(room < 0 ? 0 : room > 32 ? 32 : room);
    _mm256_mask_storeu_epi8(out, _cvtu32_mask32(_bzhi_u32(~0u, before)), bytes);
  } else {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
  }
}

// `low` and `high` side by side. (The plain insert and permute intrinsics start from an undefined vector, which
// GCC 12 takes for an uninitialized one; the masked forms start from zeros.)
ZOVA_INLINE_AVX512 __m512i Join(__m256i low, __m256i high) {
  return _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(low), high, 1);
}

ZOVA_INLINE_AVX512 __m512i Permute(__m512i indexes, __m512i v) {
  return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, indexes, v);
}

// `units` with a soft line break put in before byte q (0 to 48).
ZOVA_INLINE_AVX512 __m512i WithLineBreak(__m512i units, int32_t q) {
  const __m512i lineBreak = _mm512_zextsi128_si512(
      _mm_setr_epi8(steps::kEscape, steps::kCR, steps::kLF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  return _mm512_permutex2var_epi8(units, Load64(kBreakIndexes.at[q]), lineBreak);
}

// One half's units, with its soft line break (if any) put in; its output length. Clipped, nothing is written
// at `end` or after.
template <bool kClipped>
ZOVA_INLINE_AVX512 int32_t ExpandHalf(int half, __m512i table0, __m512i table1, __m512i flags, uint32_t escapes,
                                      uint32_t breaks, unsigned char* out, const unsigned char* end) {
  const uint32_t halfEscapes = (escapes >> (16 * half)) & 0xFFFF;
  const uint32_t halfBreaks = (breaks >> (16 * half)) & 0xFFFF;
  const __m512i slots = _mm512_permutex2var_epi8(table0, Load64(kHalfIndexes.slots[half]), table1);
  const __mmask64 kept = _mm512_movepi8_mask(Permute(Load64(kHalfIndexes.kept[half]), flags));
  const __m512i units = _mm512_maskz_compress_epi8(kept, slots);
  // The break goes in before output byte q. Without one, q is the half's output length: what goes in there lies
  // past the half's units, and the next half or block writes over it.
  const int32_t j = __builtin_ctz(halfBreaks | 0x10000);
  const int32_t q = j + 2 * __builtin_popcount(halfEscapes & ((uint32_t{1} << j) - 1));
  Store64<kClipped>(out, WithLineBreak(units, q), end);
  return 16 + 2 * __builtin_popcount(halfEscapes) + 3 * (halfBreaks != 0);
}

// Writes the block's units, with a soft line break before each byte in `breaks`, at `out` (clipped: not at
// `end` or after).
template <bool kClipped>
ZOVA_INLINE_AVX512 void ExpandBlock(__m256i x, uint32_t escapes, uint32_t breaks, bool shortcuts, unsigned char* out,
                                    const unsigned char* end) {
  // Where plain blocks prevail (see steps::PlainBlocksPrevail), shortcuts for them. A block without escapes and
  // soft line breaks is its own output: one store in place of the two halves' permutes and compressions. Nor
  // does a block with one soft line break and no escapes, as in long lines of text, need the halves: its bytes
  // are its units, and the break goes in before the byte it goes before.
  if (shortcuts && escapes == 0) {
    if (breaks == 0) {
      Store32<kClipped>(out, x, end);
      return;
    }
    if ((breaks & (breaks - 1)) == 0) {
      Store64<kClipped>(out, WithLineBreak(Join(x, _mm256_setzero_si256()), __builtin_ctz(breaks)), end);
      return;
    }
  }
  const __mmask32 escaped = _cvtu32_mask32(escapes);
  const __m256i first = _mm256_mask_blend_epi8(escaped, x, steps::Bytes(steps::kEscape));
  const __m512i table0 = Join(first, steps::HighDigits(x));
  const __m512i table1 = Join(steps::LowDigits(x), _mm256_setzero_si256());
  // The flags the kept slots are read from: the escaped bytes' flags at 0-31, ones at 32-47, zeros at 48-63.
  const __m512i flags = Join(_mm256_movm_epi8(escaped), _mm256_setr_epi64x(-1, -1, 0, 0));
  const int32_t firstLength = ExpandHalf<kClipped>(0, table0, table1, flags, escapes, breaks, out, end);
  ExpandHalf<kClipped>(1, table0, table1, flags, escapes, breaks, out + firstLength, end);
}

// A block's stores reach at most this far from where its output starts: the second half's 64-byte store, made
// after the units of the first half's 16 bytes (3 x 16) and a soft line break (3). Blocks go straight into the
// result while that many input bytes are left (the result holds one byte per input byte left at least); after
// them the stores are clipped at the result's end.
constexpr int32_t kStraightMargin = 3 * 16 + 3 + 64;

// Only the writing pass: the AVX2 kernel counts (see the kernel table in codecs/quoted_printable/encode.cpp).
template <bool kStraight>
ZOVA_INLINE_AVX512 void TakeClassified(const steps::Block& block, steps::Progress& progress, const unsigned char* end) {
  const steps::BlockScan scan = steps::ScanBlock(block, progress.column, progress.breakBefore);
  ExpandBlock<!kStraight>(block.bytes, block.masks.escapes, scan.breaks, progress.plainBlocksPrevail, progress.out,
                          end);
  progress.out += steps::EndBlock<PopcntInstruction>(progress, scan, block.masks);
}

template <bool kWrite, bool kStraight>
ZOVA_INLINE_AVX512 void TakeBlock(const unsigned char* p, __m256i before, steps::Progress& progress,
                                  unsigned char* end) {
  static_assert(kWrite);
  TakeClassified<kStraight>(steps::ClassifyBlock<false>(steps::BytesAt(p, before)), progress, end);
}

// The last `n - i` bytes (1 to 32) from the block's byte 0 on, by masked loads that read none outside the
// input; CR bytes after them (see steps::ClassifyBlock).
template <bool kWrite>
ZOVA_INLINE_AVX512 void TakeLastBlock(const unsigned char* in, int32_t i, int32_t n, steps::Progress& progress,
                                      unsigned char* end) {
  static_assert(kWrite);
  const int32_t left = n - i;
  const unsigned char* p = in + i;
  const __m256i cr = steps::Bytes(steps::kCR);
  const __mmask32 own = _cvtu32_mask32(_bzhi_u32(~0u, static_cast<uint32_t>(left)));
  const __m256i x = _mm256_mask_loadu_epi8(cr, own, p);
  const __m256i next = _mm256_mask_loadu_epi8(cr, _kshiftri_mask32(own, 1), p + 1);
  const __m256i before = i > 0 ? _mm256_maskz_loadu_epi8(own, p - 1) : steps::MovedUp(x);
  TakeClassified<false>(steps::ClassifyBlock<true>({x, before, next}, 0, left), progress, end);
}

using steps::BytesBeforeFirst;
ZOVA_INLINE_AVX512 __m256i BytesBefore(const unsigned char* p) { return steps::Load32(p - 1); }

#define ZOVA_LOOP_TARGET ZOVA_TARGET_AVX512
#include "codecs/quoted_printable/encode_block_loops.h"
#undef ZOVA_LOOP_TARGET

}  // namespace

ZOVA_KERNEL(ZOVA_TARGET_AVX512)
void WriteEncodedAvx512(const unsigned char* in, int32_t n, unsigned char* out, int32_t outLength) {
  if (steps::PlainBlocksPrevail(n, outLength)) {
    EncodeBlocks<true, true>(in, n, out, outLength);
  } else {
    EncodeBlocks<true, false>(in, n, out, outLength);
  }
}

}  // namespace zova::quoted_printable
