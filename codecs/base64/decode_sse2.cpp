// Base64 decoding with SSE2: counting alphabet characters and decoding runs of whole groups, sixteen bytes a step.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "codecs/base64/decode_kernels.h"
#include "codecs/common/kernel_attributes.h"

namespace zova::base64 {
namespace {

// All ones in each byte of `c` that is in [lo, lo + size), for size < 128. SSE2 compares bytes as signed only:
// adding 128 − lo (wrapping) maps lo .. lo + size − 1 onto −128 .. −128 + size − 1 and every other value above.
ZOVA_INLINE_SSE2 __m128i InRange(__m128i c, unsigned char lo, unsigned char size) {
  const __m128i moved = _mm_add_epi8(c, _mm_set1_epi8(static_cast<char>(128 - lo)));
  return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(size - 128)));
}

// All ones in each byte that is an alphabet character: "A"-"Z", "a"-"z", "/" with "0"-"9" (0x2F-0x39, one
// range), and "+". Also the value each byte needs added to become its 6-bit value, for alphabet bytes:
// "A" 65 → 0, "a" 97 → 26, "0" 48 → 52, "/" 47 → 63, "+" 43 → 62.
struct Classified {
  __m128i alphabet;
  __m128i offset;
};
ZOVA_INLINE_SSE2 Classified Classify(__m128i c) {
  const __m128i upper = InRange(c, 'A', 26);
  const __m128i lower = InRange(c, 'a', 26);
  const __m128i digits = InRange(c, '0', 10);
  const __m128i slash = _mm_cmpeq_epi8(c, _mm_set1_epi8('/'));
  const __m128i plus = _mm_cmpeq_epi8(c, _mm_set1_epi8('+'));
  const __m128i offset =
      _mm_or_si128(_mm_or_si128(_mm_and_si128(upper, _mm_set1_epi8(static_cast<char>(0 - 'A'))),
                                _mm_and_si128(lower, _mm_set1_epi8(static_cast<char>(26 - 'a')))),
                   _mm_or_si128(_mm_and_si128(digits, _mm_set1_epi8(static_cast<char>(52 - '0'))),
                                _mm_or_si128(_mm_and_si128(slash, _mm_set1_epi8(static_cast<char>(63 - '/'))),
                                             _mm_and_si128(plus, _mm_set1_epi8(static_cast<char>(62 - '+'))))));
  return {_mm_or_si128(_mm_or_si128(upper, lower), _mm_or_si128(_mm_or_si128(digits, slash), plus)), offset};
}

// The number of alphabet characters in in[0, end), sixteen bytes a step. Each step subtracts its all-ones
// (−1) bytes from byte counters, which are added up (psadbw) before they could pass 255.
ZOVA_INLINE_SSE2 int32_t CountAlphabet(const unsigned char* in, int32_t end) {
  constexpr int32_t kStepsPerFlush = 255;
  int32_t total = 0;
  int32_t i = 0;
  while (end - i >= 16) {
    __m128i counters = _mm_setzero_si128();
    for (int32_t step = 0; step < kStepsPerFlush && end - i >= 16; ++step, i += 16) {
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      counters = _mm_sub_epi8(counters, Classify(c).alphabet);
    }
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    total += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
  }
  for (; i < end; ++i) total += AlphabetValue(in[i]) != kNotInAlphabet ? 1 : 0;
  return total;
}

}  // namespace

// The walk's end first, then the count up to it: SSE2 has no shuffle to classify and find "=" in one scan.
ZOVA_KERNEL(ZOVA_TARGET_SSE2) Base64Extent ScanSse2(const unsigned char* in, int32_t n) {
  const int32_t end = WalkEnd(in, n);
  return {end, CountAlphabet(in, end)};
}

// Groups of four alphabet characters from in[0, end) into `out`, four a step while the next sixteen bytes are
// all alphabet characters and thirteen places are left (four overlapping four-byte stores, as the walk's
// two-group steps make), then the whole groups before the first byte outside the alphabet in the next
// sixteen. The walk goes on after them: 4 bytes read and 3 places written for each.
ZOVA_KERNEL(ZOVA_TARGET_SSE2)
KernelProgress DecodeSse2(const unsigned char* in, int32_t end, unsigned char* out, int32_t places) {
  int32_t groups = 0;
  while (end - 4 * groups >= 16 && places - 3 * groups >= 13) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * groups));
    const Classified k = Classify(c);
    const unsigned alphabet = static_cast<unsigned>(_mm_movemask_epi8(k.alphabet));
    // Each 32-bit lane holds one group's values v0 v1 v2 v3, v0 lowest. First v0 << 6 | v1 in each 16-bit
    // half, then the two halves as one 24-bit number, v0 highest: (v0 v1) << 12 | (v2 v3).
    const __m128i v = _mm_add_epi8(c, k.offset);
    const __m128i pairs =
        _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0x003F)), 6), _mm_srli_epi16(v, 8));
    const __m128i bits =
        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(pairs, _mm_set1_epi32(0x0000FFFF)), 12), _mm_srli_epi32(pairs, 16));
    // The three bytes highest first, as StoreThreeOfFour writes them: swap bytes 0 and 2 of each lane.
    const __m128i ordered = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(bits, 16), _mm_set1_epi32(0xFF)),
                                                      _mm_and_si128(bits, _mm_set1_epi32(0xFF00))),
                                         _mm_slli_epi32(_mm_and_si128(bits, _mm_set1_epi32(0xFF)), 16));
    unsigned char* o = out + 3 * groups;
    const uint32_t lane0 = static_cast<uint32_t>(_mm_cvtsi128_si32(ordered));
    const uint32_t lane1 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(ordered, 4)));
    const uint32_t lane2 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(ordered, 8)));
    const uint32_t lane3 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(ordered, 12)));
    if (alphabet == 0xFFFF) {
      std::memcpy(o, &lane0, sizeof lane0);
      std::memcpy(o + 3, &lane1, sizeof lane1);
      std::memcpy(o + 6, &lane2, sizeof lane2);
      std::memcpy(o + 9, &lane3, sizeof lane3);
      groups += 4;
      continue;
    }
    // A byte outside the alphabet (a line break, most often) ends the run; the whole groups before it still
    // count, so that a line's last few groups need not go one by one.
    const int whole = __builtin_ctz(~alphabet) / 4;
    if (whole >= 1) std::memcpy(o, &lane0, sizeof lane0);
    if (whole >= 2) std::memcpy(o + 3, &lane1, sizeof lane1);
    if (whole >= 3) std::memcpy(o + 6, &lane2, sizeof lane2);
    groups += whole;
    break;
  }
  return {4 * groups, 3 * groups};
}

}  // namespace zova::base64
