// Runs of escapes for DecodeURLComponent's writing kernels: how a kernel spots sixteen escapes in a row, and at
// the SSSE3 and AVX2 levels how it gathers their bytes.
//
// In escape-dense text (percent-encoded UTF-8: CJK text escapes every byte) a block is a run of "%XX" triplets.
// From a place where the walk is at a character, a "%" every third byte for 48 bytes is sixteen escapes whatever
// the bytes between them are (an escape takes the two after its "%", "%" included), so each escape's byte is
// made from fixed places: no compaction, no table looked up by the block's mask.
#pragma once

#include <tmmintrin.h>

#include <cstdint>

#include "codecs/common/kernel_attributes.h"

namespace zova::url_component {

inline constexpr int32_t kRunEscapes = 16;
inline constexpr int32_t kRunBytes = 3 * kRunEscapes;

// Bit 3t for escape t's "%", in a mask of the run's 48 bytes with bit k for byte k.
constexpr uint64_t MakeRunPercents() {
  uint64_t bits = 0;
  for (int t = 0; t < kRunEscapes; ++t) bits |= uint64_t{1} << (3 * t);
  return bits;
}
inline constexpr uint64_t kRunPercents = MakeRunPercents();

constexpr bool StartsARun(uint64_t percents) { return (percents & kRunPercents) == kRunPercents; }

// For each of the run's three sixteen-byte pieces c, the shuffles that move the digits it holds to their escape's
// place t: escape t's high digit is run byte 3t + 1, its low digit 3t + 2; a place whose digit another piece
// holds gets 0x80, which the shuffle makes zero.
struct RunDigitShuffles {
  alignas(16) unsigned char high[3][16];
  alignas(16) unsigned char low[3][16];
};
constexpr RunDigitShuffles MakeRunDigitShuffles() {
  RunDigitShuffles shuffles{};
  for (int piece = 0; piece < 3; ++piece) {
    for (int t = 0; t < kRunEscapes; ++t) {
      const int high = 3 * t + 1 - 16 * piece;
      const int low = 3 * t + 2 - 16 * piece;
      shuffles.high[piece][t] = static_cast<unsigned char>(high >= 0 && high < 16 ? high : 0x80);
      shuffles.low[piece][t] = static_cast<unsigned char>(low >= 0 && low < 16 ? low : 0x80);
    }
  }
  return shuffles;
}
inline constexpr RunDigitShuffles kRunDigitShuffles = MakeRunDigitShuffles();

// The run's sixteen bytes from the hex values (zero for no hex digit) of its three pieces.
ZOVA_INLINE_SSSE3 __m128i RunBytes(const __m128i (&values)[3]) {
  __m128i high = _mm_setzero_si128();
  __m128i low = _mm_setzero_si128();
  for (int piece = 0; piece < 3; ++piece) {
    const __m128i* shuffles = reinterpret_cast<const __m128i*>(kRunDigitShuffles.high[piece]);
    high = _mm_or_si128(high, _mm_shuffle_epi8(values[piece], _mm_load_si128(shuffles)));
    low = _mm_or_si128(low, _mm_shuffle_epi8(values[piece],
                                             _mm_load_si128(reinterpret_cast<const __m128i*>(kRunDigitShuffles.low[piece]))));
  }
  // Values are below sixteen, so the 16-bit shift moves no bit into the next byte.
  return _mm_or_si128(_mm_slli_epi16(high, 4), low);
}

}  // namespace zova::url_component
