// Base64 decoding with AVX-512 VBMI: the counting scan and the writing pass, 64 bytes a step by byte permutes,
// 76-column lines whole, the ends of the text through masked loads.
// GCC 12 takes the deliberately undefined pass-through operand inside its own AVX-512 permute intrinsics for
// an uninitialised read; clang has no such warning to silence.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "codecs/base64/decode_steps_ssse3.h"
#include "codecs/common/kernel_attributes.h"

namespace zova::base64 {
namespace {

using namespace decode_steps;

// 64 bytes of 0xFF, then 64 of zero: the 64 bytes from 64 − k on have the high bit set in their first k.
struct FirstBytes {
  unsigned char bytes[128];
  constexpr FirstBytes() : bytes() {
    for (int k = 0; k < 64; ++k) bytes[k] = 0xFF;
  }
};
constexpr FirstBytes kFirstBytes;

// The mask of bytes 0 to k − 1, for 0 ≤ k ≤ 64; built in a vector register, since a 64-bit mask from general
// registers goes through memory in 32-bit code.
ZOVA_INLINE_AVX512 __mmask64 FirstBytesMask(int32_t k) {
  return _mm512_movepi8_mask(_mm512_loadu_si512(kFirstBytes.bytes + 64 - k));
}

// The low and high halves of a 64-bit mask, as 32-bit numbers.
ZOVA_INLINE_AVX512 uint32_t LowHalf(__mmask64 mask) {
  return _cvtmask32_u32(static_cast<__mmask32>(mask));
}
ZOVA_INLINE_AVX512 uint32_t HighHalf(__mmask64 mask) {
  return _cvtmask32_u32(static_cast<__mmask32>(_kshiftri_mask64(mask, 32)));
}

// The 64 bytes of a block: the 6-bit value of each alphabet character (see SevenBitValues), and the mask of
// the bytes outside the alphabet.
struct Classified64 {
  __m512i values;
  __mmask64 outside;
};
struct Tables {
  __m512i valuesLow;   // entries 0-63 of kSevenBitValues
  __m512i valuesHigh;  // entries 64-127
  __m512i pack;        // see Decode64
};
ZOVA_INLINE_AVX512 Classified64 Classify64(__m512i text, const Tables& tables) {
  const __m512i values = _mm512_permutex2var_epi8(tables.valuesLow, text, tables.valuesHigh);
  return {values, _mm512_movepi8_mask(_mm512_or_si512(values, text))};
}

// The sixteen groups' 48 bytes in the low 48: each 32-bit lane's 24 bits as GroupBits16 makes them, then a
// byte permute that takes each lane's three bytes high first (bytes 48-63 get copies, written over later).
struct PackIndex {
  unsigned char index[64];
  constexpr PackIndex() : index() {
    for (int j = 0; j < 48; ++j) index[j] = static_cast<unsigned char>(4 * (j / 3) + 2 - j % 3);
  }
};
constexpr PackIndex kPackIndex;
ZOVA_INLINE_AVX512 __m512i Decode64(__m512i values, const Tables& tables) {
  const __m512i pairs = _mm512_maddubs_epi16(values, _mm512_set1_epi32(0x01400140));
  const __m512i bits = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00011000));
  return _mm512_permutexvar_epi8(tables.pack, bits);
}

// A 76-column line at `line` decoded into `out`, which has room for 64 bytes: one block of 64 characters,
// then the line's last sixteen. Writes either way, and returns whether it was such a line: 76 alphabet
// characters, then CR LF. (Wider overlapping steps, two blocks of 64, make a line's stores reach further, and
// writing the extra bytes costs more than the narrower step's work where the result is not in the cache.)
constexpr int32_t kMimeLineReach = 64;
ZOVA_INLINE_AVX512
bool DecodeMimeLine(const unsigned char* line, unsigned char* out, const Tables& tables) {
  const Classified64 block = Classify64(_mm512_loadu_si512(line), tables);
  _mm512_storeu_si512(out, Decode64(block.values, tables));
  const __m128i endClasses = DecodeMimeLineEnd(line, out);
  return _kortestz_mask64_u8(block.outside, block.outside) && AlphabetBits16(endClasses) == 0xFFFF &&
         LineBreakAt(line + kMimeLineCharacters);
}

// FirstOutside and NextAlphabet for a block of up to 64 bytes, its alphabet mask in two halves.
ZOVA_INLINE_AVX512 int FirstOutside64(uint32_t low, uint32_t high, int width) {
  if (low != ~0u) return __builtin_ctz(~low) < width ? __builtin_ctz(~low) : width;
  if (high != ~0u) return 32 + __builtin_ctz(~high) < width ? 32 + __builtin_ctz(~high) : width;
  return width;
}
ZOVA_INLINE_AVX512 int NextAlphabet64(uint32_t low, uint32_t high, int first, int width) {
  int next = width;
  if (first < 32 && (low >> first) != 0) {
    next = first + __builtin_ctz(low >> first);
  } else if (first < 32 && high != 0) {
    next = 32 + __builtin_ctz(high);
  } else if (first >= 32 && first < 64 && (high >> (first - 32)) != 0) {
    next = first + __builtin_ctz(high >> (first - 32));
  }
  return next < width ? next : width;
}

}  // namespace

// 64 bytes a step, the last ones from a masked load, which reads nothing past the text and gives zeros (no
// alphabet characters, no "=") in place of the bytes not loaded. The alphabet characters are summed in the
// vector registers, where their mask is (a 64-bit mask taken to general registers goes through memory in
// 32-bit code): bit 7 of the value OR the byte is clear exactly for them, 0x80 when cleared of the rest, and
// the byte sums of those (psadbw) are 128 for each.
ZOVA_KERNEL(ZOVA_TARGET_AVX512) Base64Extent ScanAvx512(const unsigned char* in, int32_t n) {
  const Tables tables{_mm512_loadu_si512(kSevenBitValues.value), _mm512_loadu_si512(kSevenBitValues.value + 64),
                      _mm512_setzero_si512()};
  const __m512i highBits = _mm512_set1_epi8(static_cast<char>(0x80));
  __m512i sums = _mm512_setzero_si512();
  for (int32_t i = 0;; i += 64) {
    const bool last = n - i <= 64;
    const __m512i text = last ? _mm512_maskz_loadu_epi8(FirstBytesMask(n - i), in + i) : _mm512_loadu_si512(in + i);
    const __m512i marked = _mm512_or_si512(Classify64(text, tables).values, text);
    const __mmask64 pads = _mm512_cmpeq_epi8_mask(text, _mm512_set1_epi8('='));
    if (!_kortestz_mask64_u8(pads, pads)) {
      // The block with the first "=": its alphabet characters before that, from the masks' halves.
      const __mmask64 alphabet = _knot_mask64(_mm512_movepi8_mask(marked));
      const int32_t counted = static_cast<int32_t>(_mm512_reduce_add_epi64(sums) / 128);
      const uint32_t padsLow = LowHalf(pads), alphabetLow = LowHalf(alphabet);
      if (padsLow != 0) {
        const int first = __builtin_ctz(padsLow);
        return {i + first, counted + __builtin_popcount(alphabetLow & ((1u << first) - 1))};
      }
      const int firstHigh = __builtin_ctz(HighHalf(pads));
      const uint32_t before = HighHalf(alphabet) & ((1u << firstHigh) - 1);
      return {i + 32 + firstHigh, counted + __builtin_popcount(alphabetLow) + __builtin_popcount(before)};
    }
    sums = _mm512_add_epi64(sums, _mm512_sad_epu8(_mm512_andnot_si512(marked, highBits), _mm512_setzero_si512()));
    if (last) return {n, static_cast<int32_t>(_mm512_reduce_add_epi64(sums) / 128)};
  }
}

// As DecodeSsse3, 64 bytes a step, the text's last ones from a masked load as in ScanAvx512.
ZOVA_KERNEL(ZOVA_TARGET_AVX512)
KernelProgress DecodeAvx512(const unsigned char* in, int32_t end, unsigned char* out, int32_t places) {
  const Tables tables{_mm512_loadu_si512(kSevenBitValues.value), _mm512_loadu_si512(kSevenBitValues.value + 64),
                      _mm512_loadu_si512(kPackIndex.index)};
  Position at;
  for (;;) {
    if (at.tryLines) {
      const int32_t most = MostSteps(end - at.read, kMimeLineBytes,
                                     places - at.written - (kMimeLineReach - kMimeLineDecoded), kMimeLineDecoded);
      const unsigned char* line = in + at.read;
      unsigned char* o = out + at.written;
      for (int32_t k = 0; k < most && DecodeMimeLine(line, o, tables);
           ++k, line += kMimeLineBytes, o += kMimeLineDecoded) {
      }
      MoveTo(at, in, line, out, o);
      at.tryLines = false;
      at.lineStart = at.read;
    }
    if (end - at.read <= 0) break;
    // Whole blocks of alphabet characters, each in one 64-byte store (sixteen past its 48), kept to a tight loop
    // of their own: the common case.
    const int32_t most = MostSteps(end - at.read, 64, places - at.written - 16, 48);
    const unsigned char* block = in + at.read;
    unsigned char* o = out + at.written;
    bool whole = true;
    for (int32_t k = 0; k < most; ++k, block += 64, o += 48) {
      const Classified64 text = Classify64(_mm512_loadu_si512(block), tables);
      _mm512_storeu_si512(o, Decode64(text.values, tables));
      if (!_kortestz_mask64_u8(text.outside, text.outside)) {
        whole = false;
        break;
      }
    }
    MoveTo(at, in, block, out, o);
    // The block the loop stopped at (again), or one more after it, this one stored to the byte: the last
    // bytes of the text (loaded masked) or of the result.
    const int32_t left = end - at.read;
    if (whole && left <= 0) break;
    const int width = left < 64 ? left : 64;
    const __m512i bytes =
        width < 64 ? _mm512_maskz_loadu_epi8(FirstBytesMask(width), in + at.read) : _mm512_loadu_si512(in + at.read);
    const Classified64 text = Classify64(bytes, tables);
    const __mmask64 alphabet = _knot_mask64(text.outside);
    const uint32_t low = LowHalf(alphabet), high = HighHalf(alphabet);
    const int first = FirstOutside64(low, high, width);
    if (whole) {
      _mm512_mask_storeu_epi8(out + at.written, FirstBytesMask(first / 4 * 3), Decode64(text.values, tables));
    }
    if (!PassBlock(in, at, width, first, NextAlphabet64(low, high, first, width))) break;
  }
  return {at.read, at.written};
}

}  // namespace zova::base64
