// EncodeURLComponent's SSSE3 kernel: sixteen bytes a block, plain bytes found by nibble shuffles, escapes
// written four input bytes a shuffle.
#include <tmmintrin.h>

#include <cstring>

#include "codecs/common/kernel_attributes.h"
#include "codecs/url_component/encode_kernels.h"

namespace zova::url_component {
namespace {

ZOVA_INLINE_SSSE3 __m128i Load(const void* from) { return _mm_loadu_si128(static_cast<const __m128i*>(from)); }

ZOVA_INLINE_SSSE3 __m128i HighNibbles(__m128i x) { return _mm_and_si128(_mm_srli_epi16(x, 4), _mm_set1_epi8(0x0F)); }

// Not zero in each byte that is plain (see PlainNibbleTables).
ZOVA_INLINE_SSSE3 __m128i PlainFlags(__m128i x, __m128i high) {
  return _mm_and_si128(_mm_shuffle_epi8(Load(kPlainNibbles.low), x),
                       _mm_shuffle_epi8(Load(kPlainNibbles.high), high));
}

// Writes one group from its source (see EscapeShuffles), whose control entry is `entry` bytes into the table.
ZOVA_INLINE_SSSE3 unsigned char* PutGroup(unsigned char* out, __m128i source, uint32_t entry) {
  const unsigned char* control = &kEscapeShuffles.control[0][0] + entry;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(source, Load(control)));
  return out + control[kGroupLengthByte];
}

// One block: each group of four input bytes becomes its output with one shuffle of a vector that holds the
// group's first output bytes, high digits and low digits.
ZOVA_INLINE_SSSE3 unsigned char* EncodeBlock(const unsigned char* in, unsigned char* out) {
  const __m128i x = Load(in);
  const __m128i high = HighNibbles(x);
  const __m128i escaped = _mm_cmpeq_epi8(PlainFlags(x, high), _mm_setzero_si128());
  const uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(escaped));
  if (mask == 0) {  // nothing to escape: the block as it is
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x);
    return out + kEncodeSsse3Width;
  }
  const __m128i first = _mm_or_si128(_mm_andnot_si128(escaped, x), _mm_and_si128(escaped, _mm_set1_epi8('%')));
  const __m128i hexDigits = Load(kUppercaseHexDigits);
  const __m128i highDigits = _mm_shuffle_epi8(hexDigits, high);
  const __m128i lowDigits = _mm_shuffle_epi8(hexDigits, _mm_and_si128(x, _mm_set1_epi8(0x0F)));
  // Groups 0 and 1 from the lower eight bytes, 2 and 3 from the upper: first bytes beside high digits, then low
  // digits after them.
  const __m128i pairs01 = _mm_unpacklo_epi32(first, highDigits);  // first 0-3, high 0-3, first 4-7, high 4-7
  const __m128i pairs23 = _mm_unpackhi_epi32(first, highDigits);
  const __m128i lows01 = _mm_unpacklo_epi32(lowDigits, lowDigits);  // low 0-3 twice, low 4-7 twice
  const __m128i lows23 = _mm_unpackhi_epi32(lowDigits, lowDigits);
  // Group g's control entry, 16 × its nibble of the mask, is that nibble moved to bits 4-7.
  out = PutGroup(out, _mm_unpacklo_epi64(pairs01, lows01), mask << 4 & 0xF0);
  out = PutGroup(out, _mm_unpackhi_epi64(pairs01, lows01), mask & 0xF0);
  out = PutGroup(out, _mm_unpacklo_epi64(pairs23, lows23), mask >> 4 & 0xF0);
  return PutGroup(out, _mm_unpackhi_epi64(pairs23, lows23), mask >> 8 & 0xF0);
}

using Counters = __m128i;
constexpr int32_t kWidth = kEncodeSsse3Width;
ZOVA_INLINE_SSSE3 Counters NoCounts() { return _mm_setzero_si128(); }
ZOVA_INLINE_SSSE3 Counters CountBlock(Counters counters, const unsigned char* block) {
  const __m128i x = Load(block);
  return _mm_add_epi8(counters, _mm_min_epu8(PlainFlags(x, HighNibbles(x)), _mm_set1_epi8(1)));
}
ZOVA_INLINE_SSSE3 Counters AddToTotal(Counters total, Counters counters) {
  return _mm_add_epi64(total, _mm_sad_epu8(counters, _mm_setzero_si128()));
}
// Each half holds less than 2^31: the input is a host string.
ZOVA_INLINE_SSSE3 int32_t TotalOf(Counters total) {
  return _mm_cvtsi128_si32(total) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(total, total));
}

constexpr int32_t kReach = kEncodeSsse3Reach;

#define ZOVA_LOOP_TARGET ZOVA_TARGET_SSSE3
#include "codecs/url_component/encode_staged_writing.h"
#include "codecs/url_component/encode_loops.h"
#undef ZOVA_LOOP_TARGET

}  // namespace

ZOVA_KERNEL(ZOVA_TARGET_SSSE3) int32_t CountPlainSsse3(const unsigned char* in, int32_t length) {
  return CountPlainBytes(in, length);
}

ZOVA_KERNEL(ZOVA_TARGET_SSSE3)
void EncodeSsse3(const unsigned char* in, int32_t length, unsigned char* out, unsigned char* end) {
  EncodeBytes(in, length, out, end);
}

}  // namespace zova::url_component
