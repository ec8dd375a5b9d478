// Four Base64 groups in a sixteen-byte register, with SSSE3: the steps the SSSE3 and AVX2 encoders share.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "codecs/base64/encode_kernels.h"
#include "codecs/common/kernel_attributes.h"

namespace zova::base64::encode_steps {

// The byte shuffle that gives each 32-bit lane the bytes b1 b0 b2 b1 of its group of three (lowest address
// first), for four groups that start `first` bytes into the register: 0 for a load that starts at the groups,
// 4 for a load that ends with them.
ZOVA_INLINE_SSSE3 __m128i SpreadShuffle(int first) {
  const char f = static_cast<char>(first);
  return _mm_setr_epi8(static_cast<char>(f + 1), f, static_cast<char>(f + 2), static_cast<char>(f + 1),
                       static_cast<char>(f + 4), static_cast<char>(f + 3), static_cast<char>(f + 5),
                       static_cast<char>(f + 4), static_cast<char>(f + 7), static_cast<char>(f + 6),
                       static_cast<char>(f + 8), static_cast<char>(f + 7), static_cast<char>(f + 10),
                       static_cast<char>(f + 9), static_cast<char>(f + 11), static_cast<char>(f + 10));
}

// The four 6-bit values of each lane spread as above, one a byte in output order. As a 32-bit number the lane
// is b1 | b0 << 8 | b2 << 16 | b1 << 24, so its low 16 bits are b0 b1 (b0 high) and its high 16 bits b1 b2:
//   v0 = b0 >> 2             bits 10-15 of the low half:  keep 0xFC00, multiply high by 2^6 (>> 16 leaves >> 10)
//   v1 = (b0 & 3) << 4 | b1 >> 4   bits 4-9 of the low half:   keep 0x03F0, multiply low by 2^4 (to bits 8-13)
//   v2 = (b1 & 15) << 2 | b2 >> 6  bits 6-11 of the high half: keep 0x0FC0, multiply high by 2^10 (>> 6)
//   v3 = b2 & 63             bits 0-5 of the high half:   keep 0x003F, multiply low by 2^8 (to bits 8-13)
// The high products put v0 and v2 in bytes 0 and 2, the low ones v1 and v3 in bytes 1 and 3.
ZOVA_INLINE_SSSE3 __m128i SixBitValues(__m128i spread) {
  const __m128i even = _mm_mulhi_epu16(_mm_and_si128(spread, _mm_set1_epi32(0x0FC0FC00)), _mm_set1_epi32(0x04000040));
  const __m128i odd = _mm_mullo_epi16(_mm_and_si128(spread, _mm_set1_epi32(0x003F03F0)), _mm_set1_epi32(0x01000010));
  return _mm_or_si128(even, odd);
}

// The alphabet's character for each 6-bit value (see EncodeStretch).
ZOVA_INLINE_SSSE3 __m128i Characters(__m128i values) {
  const __m128i pastCapitals = _mm_cmpgt_epi8(values, _mm_set1_epi8(25));
  const __m128i stretch = _mm_sub_epi8(_mm_subs_epu8(values, _mm_set1_epi8(51)), pastCapitals);
  const __m128i offsets = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kStretchOffsets.offset));
  return _mm_add_epi8(values, _mm_shuffle_epi8(offsets, stretch));
}

// Sixteen characters for the four groups at `in`, reading exactly in[-4, 12): the load ends with the groups,
// so the caller must have four bytes of the input before them.
ZOVA_INLINE_SSSE3 void EncodeFourEndingLoad(const unsigned char* in, unsigned char* out) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in - 4));
  const __m128i chars = Characters(SixBitValues(_mm_shuffle_epi8(bytes, SpreadShuffle(4))));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chars);
}

// Sixteen characters for the four groups at `in`, reading exactly in[0, 16): the four bytes after the groups
// must be in the input.
ZOVA_INLINE_SSSE3 void EncodeFourStartingLoad(const unsigned char* in, unsigned char* out) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i chars = Characters(SixBitValues(_mm_shuffle_epi8(bytes, SpreadShuffle(0))));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chars);
}

// CR LF, in one two-byte store.
ZOVA_INLINE_SSSE3 void PutLineBreak(unsigned char* out) {
  const uint16_t crlf = 0x0A0D;  // CR at the lower address
  __builtin_memcpy(out, &crlf, sizeof crlf);
}

}  // namespace zova::base64::encode_steps
