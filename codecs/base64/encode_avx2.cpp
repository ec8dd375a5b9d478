// Base64 encoding with AVX2: eight groups a step in a 32-byte register, and whole lines at a time.
#include "codecs/base64/encode_steps_ssse3.h"
#include "codecs/common/kernel_attributes.h"

namespace zova::base64 {
namespace {

using namespace encode_steps;

// The steps of codecs/base64/encode_steps_ssse3.h on both 16-byte halves of a 32-byte register at once.
ZOVA_INLINE_AVX2 __m256i SixBitValues(__m256i spread) {
  const __m256i even =
      _mm256_mulhi_epu16(_mm256_and_si256(spread, _mm256_set1_epi32(0x0FC0FC00)), _mm256_set1_epi32(0x04000040));
  const __m256i odd =
      _mm256_mullo_epi16(_mm256_and_si256(spread, _mm256_set1_epi32(0x003F03F0)), _mm256_set1_epi32(0x01000010));
  return _mm256_or_si256(even, odd);
}

ZOVA_INLINE_AVX2 __m256i Characters(__m256i values) {
  const __m256i pastCapitals = _mm256_cmpgt_epi8(values, _mm256_set1_epi8(25));
  const __m256i stretch = _mm256_sub_epi8(_mm256_subs_epu8(values, _mm256_set1_epi8(51)), pastCapitals);
  const __m256i offsets =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kStretchOffsets.offset)));
  return _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, stretch));
}

// Thirty-two characters for the eight groups at `in`, reading exactly in[0, 24): the low half from a load of
// in[0, 16) that starts with its four groups, the high half from one of in[8, 24) that ends with its four.
ZOVA_INLINE_AVX2 __m256i EightCharacters(const unsigned char* in) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
  const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
  const __m256i spread = _mm256_shuffle_epi8(bytes, _mm256_setr_m128i(SpreadShuffle(0), SpreadShuffle(4)));
  return Characters(SixBitValues(spread));
}

ZOVA_INLINE_AVX2 void EncodeEight(const unsigned char* in, unsigned char* out) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), EightCharacters(in));
}

#define ZOVA_LINES_TARGET ZOVA_TARGET_AVX2
#include "codecs/base64/encode_lines.h"
#undef ZOVA_LINES_TARGET

constexpr int32_t kUnit = 32;  // the bytes of one streaming store, at an address that is a multiple of them

// The 32 bytes that start `kShift` bytes before `current`'s: the last kShift of `previous`, then `current`'s.
// The lanes' own byte shift takes each 16-byte half from the two halves on either side of it; a result whose
// address is a multiple of 4 needs neither.
template <int kShift>
ZOVA_INLINE_AVX2 __m256i Joined(__m256i previous, __m256i current) {
  if constexpr (kShift == 0) return current;
  const __m256i middle = _mm256_permute2x128_si256(previous, current, 0x21);  // previous' high, current's low
  return _mm256_alignr_epi8(current, middle, 16 - kShift);
}

// A run of at least 32 groups whose result is written mostly by streaming stores, which take whole aligned
// 32-byte units; returns how many groups it did (all but fewer than eight). Each step's 32 characters start
// at an address whose remainder by 32 is the result's own by 4, `kShift`, after the first groups, which go out
// by ordinary stores (up to fifteen of them, to reach that address); a unit then holds the last kShift
// characters of one step and the rest from the next. Units that overlap ordinary stores write the same
// characters again, so their order does not matter. The fence at the end orders the streamed units before
// every later store, so that another thread that is handed the result sees all of it.
template <int kShift>
ZOVA_INLINE_AVX2 int32_t EncodeRunStreaming(const unsigned char* in, int32_t run, unsigned char* out) {
  // k groups put the next character at out + 4k, which is kShift past a unit when 4k + (out's remainder by
  // 32) is a multiple of 32 plus kShift, that is when k + (that remainder) / 4 is a multiple of 8.
  const int32_t unitsQuarter = static_cast<int32_t>(reinterpret_cast<uintptr_t>(out) & (kUnit - 1)) / 4;
  const int32_t leadGroups = 8 + ((8 - unitsQuarter) & 7);
  EncodeRun(in, leadGroups, out);
  int32_t k = leadGroups;
  __m256i previous = EightCharacters(in + 3 * (k - 8));
  unsigned char* unit = out + 4 * k - kShift;
  // Two steps at a time while they fit, which halves the loop's own work, then one.
  for (; run - k >= 24; k += 16, unit += 2 * kUnit) {
    const __m256i first = EightCharacters(in + 3 * k);
    const __m256i second = EightCharacters(in + 3 * (k + 8));
    _mm256_stream_si256(reinterpret_cast<__m256i*>(unit), Joined<kShift>(previous, first));
    _mm256_stream_si256(reinterpret_cast<__m256i*>(unit + kUnit), Joined<kShift>(first, second));
    previous = second;
  }
  for (; run - k >= 16; k += 8, unit += kUnit) {
    const __m256i current = EightCharacters(in + 3 * k);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(unit), Joined<kShift>(previous, current));
    previous = current;
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * (k - 8)), previous);
  _mm_sfence();
  EncodeRun(in + 3 * k, run - k, out + 4 * k);
  return run;
}

}  // namespace

ZOVA_KERNEL(ZOVA_TARGET_AVX2)
int32_t EncodeAvx2(const unsigned char* in, int32_t groups, unsigned char* out, int32_t groupsPerLine) {
  if (groupsPerLine == 0 && 4 * int64_t{groups} >= kStreamingResultBytes) {
    switch (reinterpret_cast<uintptr_t>(out) & 3) {
      case 0: return EncodeRunStreaming<0>(in, groups, out);
      case 1: return EncodeRunStreaming<1>(in, groups, out);
      case 2: return EncodeRunStreaming<2>(in, groups, out);
      default: return EncodeRunStreaming<3>(in, groups, out);
    }
  }
  return EncodeLinesAndRuns(in, groups, out, groupsPerLine);
}

}  // namespace zova::base64
