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
ZOVA_INLINE_AVX2 void EncodeEight(const unsigned char* in, unsigned char* out) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
  const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
  const __m256i spread = _mm256_shuffle_epi8(bytes, _mm256_setr_m128i(SpreadShuffle(0), SpreadShuffle(4)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), Characters(SixBitValues(spread)));
}

#define ZOVA_LINES_TARGET ZOVA_TARGET_AVX2
#include "codecs/base64/encode_lines.h"
#undef ZOVA_LINES_TARGET

}  // namespace

ZOVA_KERNEL(ZOVA_TARGET_AVX2)
int32_t EncodeAvx2(const unsigned char* in, int32_t groups, unsigned char* out, int32_t groupsPerLine) {
  return EncodeLinesAndRuns(in, groups, out, groupsPerLine);
}

}  // namespace zova::base64
