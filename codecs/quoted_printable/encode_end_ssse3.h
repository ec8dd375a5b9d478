// The quoted-printable encoder's last bytes at the SSSE3 and AVX2 levels: loads that read none past the input's
// end, and the copy of a block written on the stack into the result.
#pragma once

#include <tmmintrin.h>

#include <cstdint>
#include <cstring>

#include "codecs/common/kernel_attributes.h"

namespace zova::quoted_printable::encode_steps {

// Picks for the shuffle in LoadTop16: entry 16 + k is k, the entries below pick zero (0x80).
struct TopPicks {
  alignas(16) unsigned char pick[32];
  constexpr TopPicks() : pick() {
    for (int k = 0; k < 32; ++k) pick[k] = static_cast<unsigned char>(k < 16 ? 0x80 : k - 16);
  }
};
inline constexpr TopPicks kTopPicks;

// The `length` bytes at `p` (0 to 16) at the top of a vector, the last at byte 15, zeros below them; reads
// none of the bytes around them. Two loads of the widest power of two h that fits, the first `length` bytes'
// head at 0 and their end at 16 - h, overlap; one shuffle puts the head's bytes below the end's.
ZOVA_INLINE_SSSE3 __m128i LoadTop16(const unsigned char* p, int32_t length) {
  if (length >= 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  int32_t h;
  __m128i pieces;
  if (length >= 8) {
    h = 8;
    pieces = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + length - 8)));
  } else if (length >= 4) {
    h = 4;
    uint32_t head, end;
    std::memcpy(&head, p, 4);
    std::memcpy(&end, p + length - 4, 4);
    pieces = _mm_setr_epi32(static_cast<int>(head), 0, 0, static_cast<int>(end));
  } else if (length >= 2) {
    h = 2;
    uint16_t head, end;
    std::memcpy(&head, p, 2);
    std::memcpy(&end, p + length - 2, 2);
    pieces = _mm_insert_epi16(_mm_cvtsi32_si128(head), end, 7);
  } else if (length == 1) {
    h = 1;
    pieces = _mm_slli_si128(_mm_cvtsi32_si128(p[0]), 15);
  } else {
    return _mm_setzero_si128();
  }
  // Byte j of the result is input byte length - 16 + j: below 16 - length none (zero); from 16 - h on, the end's
  // byte j; else the head's byte length - 16 + j, which the picks at `length` give. The unsigned maximum takes
  // j where j is kept, as those picks there are at most j.
  const __m128i place = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i fromEnd = _mm_and_si128(place, _mm_cmpgt_epi8(place, _mm_set1_epi8(static_cast<char>(15 - h))));
  const __m128i fromHead = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kTopPicks.pick + length));
  return _mm_shuffle_epi8(pieces, _mm_max_epu8(fromHead, fromEnd));
}

// Copies `length` bytes (0 to 128) of a block written on the stack to the result, in a few overlapping moves.
ZOVA_INLINE_SSSE3 void CopyStaged(unsigned char* to, const unsigned char* from, int32_t length) {
  if (length >= 16) {
    for (int32_t k = 0; k < length - 16; k += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + length - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + length - 16)));
  } else if (length >= 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + length - 8),
                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + length - 8)));
  } else if (length >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + length - 4, from + length - 4, 4);
  } else if (length > 0) {
    to[0] = from[0];
    to[length / 2] = from[length / 2];
    to[length - 1] = from[length - 1];
  }
}

}  // namespace zova::quoted_printable::encode_steps
