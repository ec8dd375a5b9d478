// Quoted-printable encoding, AVX2 kernel: 32-byte blocks classified in one vector, escapes made by byte shuffles.
#include <immintrin.h>

#include "codecs/common/kernel_attributes.h"
#include "codecs/quoted_printable/encode_blocks.h"
#include "codecs/quoted_printable/encode_blocks_avx2.h"
#include "codecs/quoted_printable/encode_kernels.h"

namespace zova::quoted_printable {
namespace {

namespace steps = encode_steps;

ZOVA_INLINE_AVX2 void Store16(unsigned char* at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); }

// The patterns of groups g and g + 4, for the two lanes, at their byte offsets into the pattern table.
ZOVA_INLINE_AVX2 __m256i PatternPair(const int32_t* offset, int g) {
  const unsigned char* table = &steps::kExpandPatterns.pattern[0][0][0];
  return _mm256_set_m128i(_mm_load_si128(reinterpret_cast<const __m128i*>(table + offset[g + 4])),
                          _mm_load_si128(reinterpret_cast<const __m128i*>(table + offset[g])));
}

// The plan of the block's eight groups, found for all at once; see steps::ExpandPatterns.
ZOVA_INLINE_AVX2 void PlanGroups(__m256i escaped, uint32_t breaks, steps::GroupPlan& plan) {
  // The escape bits of each group's four bytes, weighed 1, 2, 4, 8 and summed: pattern column m.
  const __m256i weighed =
      _mm256_maddubs_epi16(_mm256_and_si256(escaped, steps::Bytes(1)), _mm256_set1_epi32(0x08040201));
  const __m256i m = _mm256_madd_epi16(weighed, _mm256_set1_epi16(1));
  // Each group's four break bits (one set at most), and pattern row b: 0 for none, 1 + t for one before byte t.
  const __m256i breakBits = _mm256_and_si256(
      _mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(breaks)), _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28)),
      _mm256_set1_epi32(15));
  const __m256i b = _mm256_shuffle_epi8(
      _mm256_setr_epi8(0, 1, 2, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0),
      breakBits);
  _mm256_store_si256(reinterpret_cast<__m256i*>(plan.patternOffset),
                     _mm256_slli_epi32(_mm256_add_epi32(_mm256_slli_epi32(b, 4), m), 4));
  // Each group writes 4 bytes, 2 more per escape, 3 more with a break; those before it, summed, are its start.
  const __m256i onesOfField =
      _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i escapesInGroup = _mm256_shuffle_epi8(onesOfField, m);
  const __m256i withBreak = _mm256_and_si256(_mm256_cmpgt_epi32(b, _mm256_setzero_si256()), _mm256_set1_epi32(3));
  const __m256i length = _mm256_add_epi32(_mm256_add_epi32(_mm256_set1_epi32(4), withBreak),
                                          _mm256_add_epi32(escapesInGroup, escapesInGroup));
  __m256i end = _mm256_add_epi32(length, _mm256_slli_si256(length, 4));
  end = _mm256_add_epi32(end, _mm256_slli_si256(end, 8));
  const __m256i firstLaneBelow = _mm256_permute2x128_si256(end, end, 0x08);  // zero, then lane 0
  end = _mm256_add_epi32(end, _mm256_shuffle_epi32(firstLaneBelow, 0xFF));
  _mm256_store_si256(reinterpret_cast<__m256i*>(plan.start), _mm256_sub_epi32(end, length));
}

// Writes the block's units, with a soft line break before each byte in `breaks`, at `out`: each group of four
// bytes expanded by one shuffle and stored where its units start, in order, so that each store writes over
// the bytes the one before left past its units.
ZOVA_INLINE_AVX2 void ExpandBlock(__m256i x, __m256i escaped, uint32_t escapes, uint32_t breaks, unsigned char* out) {
  if ((escapes | breaks) == 0) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), x);
    return;
  }
  steps::GroupPlan plan;
  PlanGroups(escaped, breaks, plan);
  const __m256i high = steps::HighDigits(x);
  const __m256i low = steps::LowDigits(x);
  // Per lane, the sources of its four groups: bytes, high digits, low digits, then "=", CR, LF, "=".
  const __m256i bytesHigh01 = _mm256_unpacklo_epi32(x, high);
  const __m256i bytesHigh23 = _mm256_unpackhi_epi32(x, high);
  const __m256i groupTail = _mm256_set1_epi32(steps::kGroupTail);
  const __m256i lowTail01 = _mm256_unpacklo_epi32(low, groupTail);
  const __m256i lowTail23 = _mm256_unpackhi_epi32(low, groupTail);
  // Vector j holds group j in its first lane and group j + 4 in its second.
  const int32_t* offset = plan.patternOffset;
  const __m256i units0 = _mm256_shuffle_epi8(_mm256_unpacklo_epi64(bytesHigh01, lowTail01), PatternPair(offset, 0));
  const __m256i units1 = _mm256_shuffle_epi8(_mm256_unpackhi_epi64(bytesHigh01, lowTail01), PatternPair(offset, 1));
  const __m256i units2 = _mm256_shuffle_epi8(_mm256_unpacklo_epi64(bytesHigh23, lowTail23), PatternPair(offset, 2));
  const __m256i units3 = _mm256_shuffle_epi8(_mm256_unpackhi_epi64(bytesHigh23, lowTail23), PatternPair(offset, 3));
  Store16(out + plan.start[0], _mm256_castsi256_si128(units0));
  Store16(out + plan.start[1], _mm256_castsi256_si128(units1));
  Store16(out + plan.start[2], _mm256_castsi256_si128(units2));
  Store16(out + plan.start[3], _mm256_castsi256_si128(units3));
  Store16(out + plan.start[4], _mm256_extracti128_si256(units0, 1));
  Store16(out + plan.start[5], _mm256_extracti128_si256(units1, 1));
  Store16(out + plan.start[6], _mm256_extracti128_si256(units2, 1));
  Store16(out + plan.start[7], _mm256_extracti128_si256(units3, 1));
}

// Blocks go straight into the result while their group stores stay in it.
constexpr int32_t kStraightMargin = steps::kGroupStoresMargin;

// Takes a classified block: counts it and, with kWrite, writes it at the progress's place, straight there or
// (kStraight false: near the result's end) on the stack first, its own units copied out.
template <bool kWrite, bool kStraight>
ZOVA_INLINE_AVX2 void TakeClassified(const steps::Block& block, steps::Progress& progress) {
  const steps::BlockScan scan = steps::ScanBlock(block, progress.column, progress.breakBefore);
  const int32_t length = steps::EndBlock<PopcntInstruction>(progress, scan, block.masks);
  if constexpr (kWrite) {
    if constexpr (kStraight) {
      ExpandBlock(block.bytes, block.escaped, block.masks.escapes, scan.breaks, progress.out);
    } else {
      steps::StagedBlock staged;
      ExpandBlock(block.bytes, block.escaped, block.masks.escapes, scan.breaks, staged.bytes);
      steps::CopyStaged(progress.out, staged.bytes + block.masks.first, length);
    }
    progress.out += length;
  }
}

template <bool kWrite, bool kStraight>
ZOVA_INLINE_AVX2 void TakeBlock(const unsigned char* p, __m256i before, steps::Progress& progress, unsigned char*) {
  TakeClassified<kWrite, kStraight>(steps::ClassifyBlock<false>(steps::BytesAt(p, before)), progress);
}

// The last `n - i` bytes, at the top of the last 32 (or of all the input, when shorter).
template <bool kWrite>
ZOVA_INLINE_AVX2 void TakeLastBlock(const unsigned char* in, int32_t i, int32_t n, steps::Progress& progress,
                                    unsigned char*) {
  const steps::Block block = steps::ClassifyBlock<true>(steps::LastBytes(in, n), steps::kBlock - (n - i));
  TakeClassified<kWrite, false>(block, progress);
}

using steps::BytesBeforeFirst;
ZOVA_INLINE_AVX2 __m256i BytesBefore(const unsigned char* p) { return steps::Load32(p - 1); }

#define ZOVA_LOOP_TARGET ZOVA_TARGET_AVX2
#include "codecs/quoted_printable/encode_block_loops.h"
#undef ZOVA_LOOP_TARGET

}  // namespace

ZOVA_KERNEL(ZOVA_TARGET_AVX2) int64_t CountEncodedAvx2(const unsigned char* in, int32_t n) {
  return EncodeBlocks<false>(in, n, nullptr, 0);
}

ZOVA_KERNEL(ZOVA_TARGET_AVX2)
void WriteEncodedAvx2(const unsigned char* in, int32_t n, unsigned char* out, int32_t outLength) {
  EncodeBlocks<true>(in, n, out, outLength);
}

}  // namespace zova::quoted_printable
