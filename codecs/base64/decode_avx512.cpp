// Base64 decoding with AVX-512 VBMI: the counting scan and the writing pass, 64 bytes a step by byte permutes,
// any line form by packing each block's alphabet characters together, the ends of the text through masked loads.
// GCC 12 takes the deliberately undefined pass-through operand inside its own AVX-512 permute intrinsics for
// an uninitialised read; clang has no such warning to silence.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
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

// Entry j is j mod 64: the 64 entries from 64 − p, as a byte permute's indices, move every byte of a register
// p places up, the top p round to the bottom.
struct RotateIndex {
  unsigned char index[128];
  constexpr RotateIndex() : index() {
    for (int j = 0; j < 128; ++j) index[j] = static_cast<unsigned char>(j % 64);
  }
};
constexpr RotateIndex kRotateIndex;
ZOVA_INLINE_AVX512 __m512i RotateUp(__m512i bytes, int32_t places) {
  return _mm512_permutexvar_epi8(_mm512_loadu_si512(kRotateIndex.index + 64 - places), bytes);
}

// How many of a block's 64 bytes are alphabet characters, from the high bits of its values OR its bytes (see
// Classify64), taken to general registers a half at a time: a 64-bit mask would go through memory in 32-bit
// code, and its two halves read back from there wait for the store.
ZOVA_INLINE_AVX512 int32_t AlphabetCount(__m512i values, __m512i text) {
  const __m512i marked = _mm512_or_si512(values, text);
  const auto low = static_cast<uint32_t>(_mm256_movemask_epi8(_mm512_castsi512_si256(marked)));
  const auto high = static_cast<uint32_t>(_mm256_movemask_epi8(_mm512_extracti64x4_epi64(marked, 1)));
  return 64 - __builtin_popcount(low) - __builtin_popcount(high);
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

// Every alphabet character of the text in order, whatever stands between them (the walk passes over every byte
// outside the alphabet): each block's characters are packed together (vpcompressb) and joined to those held
// from earlier blocks, and each 64 held are decoded to 48 bytes. So line breaks of any form, wherever they
// fall in a group, cost one pack and one join a block, and a block of characters only while none are held
// costs nothing more. The text's last bytes come from a masked load (zeros, which are outside the alphabet,
// in place of the bytes not loaded). At the end the held whole groups are decoded, and the walk takes the last
// one to three characters, which begin a group the text does not finish: the kernel gives back where they stand.
ZOVA_KERNEL(ZOVA_TARGET_AVX512)
KernelProgress DecodeAvx512(const unsigned char* in, int32_t end, unsigned char* out, int32_t places) {
  const Tables tables{_mm512_loadu_si512(kSevenBitValues.value), _mm512_loadu_si512(kSevenBitValues.value + 64),
                      _mm512_loadu_si512(kPackIndex.index)};
  constexpr int32_t kBlockDecoded = 48;  // sixteen groups
  const __mmask64 decodedBytes = FirstBytesMask(kBlockDecoded);
  __m512i held = _mm512_setzero_si512();  // the 6-bit values of characters not yet decoded, in order
  int32_t heldCount = 0;                  // fewer than 64
  unsigned char* o = out;
  const unsigned char* const lastPlace = out + places;
  int32_t i = 0;
  while (i < end && lastPlace - o >= kBlockDecoded) {
    // While none are held, whole blocks of characters in a tight loop of their own, each in one 64-byte store
    // (sixteen past its 48): the common case. (A masked store costs several times a plain one on some
    // processors; only the last blocks of the result take one.)
    const unsigned char* block = in + i;
    const int32_t most = heldCount == 0 ? MostSteps(end - i, 64, static_cast<int32_t>(lastPlace - o) - 16, 48) : 0;
    for (int32_t k = 0; k < most; ++k, block += 64, o += kBlockDecoded) {
      const Classified64 text = Classify64(_mm512_loadu_si512(block), tables);
      if (!_kortestz_mask64_u8(text.outside, text.outside)) break;
      _mm512_storeu_si512(o, Decode64(text.values, tables));
    }
    i = static_cast<int32_t>(block - in);
    if (i >= end || lastPlace - o < kBlockDecoded) break;
    const int32_t left = end - i;
    const __m512i bytes =
        left < 64 ? _mm512_maskz_loadu_epi8(FirstBytesMask(left), in + i) : _mm512_loadu_si512(in + i);
    const Classified64 text = Classify64(bytes, tables);
    const __m512i packed = RotateUp(_mm512_maskz_compress_epi8(_knot_mask64(text.outside), text.values), heldCount);
    const __m512i joined = _mm512_mask_blend_epi8(FirstBytesMask(heldCount), packed, held);
    heldCount += AlphabetCount(text.values, bytes);
    i += 64;
    if (heldCount < 64) {
      held = joined;
      continue;
    }
    const __m512i decoded = Decode64(joined, tables);
    if (lastPlace - o >= 64) {
      _mm512_storeu_si512(o, decoded);
    } else {
      _mm512_mask_storeu_epi8(o, decodedBytes, decoded);
    }
    o += kBlockDecoded;
    // The characters past the 64 decoded are the block's last ones, now at the bottom of `packed`.
    held = packed;
    heldCount -= 64;
  }
  const int32_t roomGroups = static_cast<int32_t>(lastPlace - o) / 3;
  const int32_t groups = heldCount / 4 < roomGroups ? heldCount / 4 : roomGroups;
  _mm512_mask_storeu_epi8(o, FirstBytesMask(3 * groups), Decode64(held, tables));
  o += 3 * groups;
  return {BeforeLastCharacters(in, i < end ? i : end, heldCount - 4 * groups), static_cast<int32_t>(o - out)};
}

}  // namespace zova::base64
