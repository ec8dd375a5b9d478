// DecodeURLComponent's AVX2 kernels: 32 bytes a block; the counting pass sums what blocks yield by popcount, the
// writing pass goes as the SSSE3 one does, with four eights squeezed by one shuffle.
#include <immintrin.h>

#include "codecs/common/kernel_attributes.h"
#include "codecs/url_component/decode_escape_runs.h"
#include "codecs/url_component/decode_kernels.h"

namespace zova::url_component {
namespace {

constexpr int32_t kWidth = kDecodeAvx2Width;

ZOVA_INLINE_AVX2 __m256i Load(const void* from) { return _mm256_loadu_si256(static_cast<const __m256i*>(from)); }

ZOVA_INLINE_AVX2 __m256i Broadcast(const unsigned char (&table)[16]) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

ZOVA_INLINE_AVX2 __m256i HexValues(__m256i x) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble);
  const __m256i digit = _mm256_and_si256(_mm256_shuffle_epi8(Broadcast(kHexNibbles.high), high),
                                         _mm256_shuffle_epi8(Broadcast(kHexNibbles.low), x));
  const __m256i value =
      _mm256_add_epi8(_mm256_and_si256(x, nibble), _mm256_shuffle_epi8(Broadcast(kHexNibbles.add), high));
  return _mm256_andnot_si256(_mm256_cmpeq_epi8(digit, _mm256_setzero_si256()), value);
}

ZOVA_INLINE_AVX2 __m128i KeptFirst(uint32_t lowEight, uint32_t highEight) {
  const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeptBytes.index[lowEight]));
  const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeptBytes.index[highEight]));
  return _mm_or_si128(_mm_unpacklo_epi64(low, high), _mm_set_epi32(0x08080808, 0x08080808, 0, 0));
}

ZOVA_INLINE_AVX2 unsigned char* PutEights(unsigned char* out, __m128i squeezed, uint32_t lowEight, uint32_t highEight) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), squeezed);
  out += kKeptBytes.kept[lowEight];
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpackhi_epi64(squeezed, squeezed));
  return out + kKeptBytes.kept[highEight];
}

ZOVA_INLINE_AVX2 __m256i LoadPieces(const unsigned char* low, const unsigned char* high) {
  return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(high), reinterpret_cast<const __m128i*>(low));
}

ZOVA_INLINE_AVX2 uint32_t PiecePercents(__m256i pieces) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(pieces, _mm256_set1_epi8('%'))));
}

// The run's four pieces (see decode_escape_runs.h): pieces 0 and 2 in `even`'s lanes, 1 and 3 in `odd`'s.
struct RunPiecesAt {
  __m256i even;
  __m256i odd;
};
ZOVA_INLINE_AVX2 RunPiecesAt LoadRun(const unsigned char* from) {
  return {LoadPieces(from, from + 2 * kPieceBytes), LoadPieces(from + kPieceBytes, from + kLastPieceAt)};
}

// How many of the sixteen places for an escape, from the first, hold a "%": so many escapes in a row. When not
// all, each vector's four places a lane are gathered by pext, and put in the pieces' order.
ZOVA_INLINE_AVX2 int32_t RunLength(const RunPiecesAt& run) {
  constexpr uint32_t kEvenPercents = kRunPieces.percents * (1 + (1u << 16));
  constexpr uint32_t kOddPercents = kRunPieces.percents | kRunPieces.lastPercents << 16;
  const uint32_t even = PiecePercents(run.even);
  const uint32_t odd = PiecePercents(run.odd);
  if ((even & kEvenPercents) == kEvenPercents && (odd & kOddPercents) == kOddPercents) return kRunEscapes;
  const uint32_t evenPlaces = _pext_u32(even, kEvenPercents);
  const uint32_t oddPlaces = _pext_u32(odd, kOddPercents);
  const uint32_t present = (evenPlaces & 0xF) | (oddPlaces & 0xF) << kPieceEscapes |
                           (evenPlaces >> 4) << 2 * kPieceEscapes | (oddPlaces >> 4) << 3 * kPieceEscapes;
  return static_cast<int32_t>(_tzcnt_u32(~present));
}

// The sixteen bytes of the run: digits gathered as (high, low) pairs, converted, and each pair made one byte by
// a multiply-add (16 × high + low), then packed in order.
ZOVA_INLINE_AVX2 __m128i RunOfEscapes(const RunPiecesAt& run) {
  const __m256i digits = _mm256_or_si256(_mm256_shuffle_epi8(run.even, Broadcast(kRunPieces.first)),
                                         _mm256_shuffle_epi8(run.odd, LoadPieces(kRunPieces.second, kRunPieces.last)));
  const __m256i bytes = _mm256_maddubs_epi16(HexValues(digits), _mm256_set1_epi16(kHighAndLow));
  const __m256i packed = _mm256_packus_epi16(bytes, bytes);  // escapes 0-7 in the low lane's first eight
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08));
}

#define ZOVA_LOOP_TARGET ZOVA_TARGET_AVX2
#include "codecs/url_component/decode_run_loop.h"
#undef ZOVA_LOOP_TARGET

}  // namespace

ZOVA_KERNEL(ZOVA_TARGET_AVX2) KernelProgress CountDecodedAvx2(const unsigned char* in, int32_t n) {
  int32_t written = 0;
  int32_t i = 0;
  uint32_t carry = 0;
  for (; n - i >= kWidth; i += kWidth) {
    const uint32_t percents =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(Load(in + i), _mm256_set1_epi8('%'))));
    const BlockEscapes<uint32_t> escapes = FindBlockEscapes<kWidth>(percents, carry);
    written += _mm_popcnt_u32(escapes.kept);
    carry = escapes.carry;
  }
  // The last bytes, by the block that ends with the input (it starts before them, so no load crosses the
  // input's end): its "%" moved down to the rest's first byte, and what lies after the input kept out.
  if (i < n && n >= kWidth) {
    const int32_t rest = n - i;
    const uint32_t percents = static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(Load(in + n - kWidth), _mm256_set1_epi8('%'))));
    const BlockEscapes<uint32_t> escapes = FindBlockEscapes<kWidth>(percents >> (kWidth - rest), carry);
    written += _mm_popcnt_u32(escapes.kept & ((1u << rest) - 1));
    return {n, written};
  }
  const int32_t read = i + CarriedBytes(carry);
  return {read < n ? read : n, written};
}

ZOVA_KERNEL(ZOVA_TARGET_AVX2)
KernelProgress DecodeAvx2(const unsigned char* in, int32_t n, unsigned char* out, int32_t room) {
  constexpr int32_t kReach = kWidth + 2;
  unsigned char* o = out;
  int32_t i = 0;
  uint32_t carry = 0;
  while (n - i >= kReach && room - (o - out) >= kWidth) {
    const __m256i x = Load(in + i);
    const __m256i percent = _mm256_cmpeq_epi8(x, _mm256_set1_epi8('%'));
    const uint32_t percents = static_cast<uint32_t>(_mm256_movemask_epi8(percent));
    if ((percents | carry) == 0) {  // no "%" and nothing carried: the block as it is
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), x);
      o += kWidth;
      i += kWidth;
      continue;
    }
    // The places for an escape that the block holds (eleven, no more than a run step takes at least).
    constexpr uint32_t kBlockRunPercents = static_cast<uint32_t>(kRunPercents);
    // A block whose "%" begin a run: the run step finds out how long it is (out of the loop's registers), and
    // takes nothing from a run too short for it.
    if (carry == 0 && (percents & kBlockRunPercents) == kBlockRunPercents) {
      const KernelProgress run = TakeRunOfEscapes(in + i, n - i, o, room - static_cast<int32_t>(o - out));
      if (run.read != 0) {
        i += run.read;
        o += run.written;
        continue;
      }
    }
    const BlockEscapes<uint32_t> escapes = FindBlockEscapes<kWidth>(percents, carry);
    carry = escapes.carry;
    const __m256i escaped =
        _mm256_or_si256(_mm256_slli_epi16(HexValues(Load(in + i + 1)), 4), HexValues(Load(in + i + 2)));
    const __m256i bytes = _mm256_blendv_epi8(x, escaped, percent);
    const uint32_t kept = escapes.kept;
    const __m256i squeezed = _mm256_shuffle_epi8(
        bytes, _mm256_set_m128i(KeptFirst(kept >> 16 & 0xFF, kept >> 24), KeptFirst(kept & 0xFF, kept >> 8 & 0xFF)));
    o = PutEights(o, _mm256_castsi256_si128(squeezed), kept & 0xFF, kept >> 8 & 0xFF);
    o = PutEights(o, _mm256_extracti128_si256(squeezed, 1), kept >> 16 & 0xFF, kept >> 24);
    i += kWidth;
  }
  const int32_t read = i + CarriedBytes(carry);
  return {read, static_cast<int32_t>(o - out)};
}

}  // namespace zova::url_component
