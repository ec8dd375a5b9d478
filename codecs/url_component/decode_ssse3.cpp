// DecodeURLComponent's SSSE3 writing kernel: sixteen bytes a block, escaped bytes made for the whole block by
// nibble shuffles, the bytes that escapes take squeezed out by one shuffle per eight.
#include <tmmintrin.h>

#include "codecs/common/kernel_attributes.h"
#include "codecs/url_component/decode_escape_runs.h"
#include "codecs/url_component/decode_kernels.h"

namespace zova::url_component {
namespace {

constexpr int32_t kWidth = kDecodeSsse3Width;

ZOVA_INLINE_SSSE3 __m128i Load(const void* from) { return _mm_loadu_si128(static_cast<const __m128i*>(from)); }

// The hex value of each byte, zero for a byte that is no hex digit (see HexNibbleTables).
ZOVA_INLINE_SSSE3 __m128i HexValues(__m128i x) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i high = _mm_and_si128(_mm_srli_epi16(x, 4), nibble);
  const __m128i digit = _mm_and_si128(_mm_shuffle_epi8(Load(kHexNibbles.high), high),
                                      _mm_shuffle_epi8(Load(kHexNibbles.low), x));
  const __m128i value = _mm_add_epi8(_mm_and_si128(x, nibble), _mm_shuffle_epi8(Load(kHexNibbles.add), high));
  return _mm_andnot_si128(_mm_cmpeq_epi8(digit, _mm_setzero_si128()), value);
}

// The shuffle that puts each eight's kept bytes first in it.
ZOVA_INLINE_SSSE3 __m128i KeptFirst(uint32_t kept) {
  const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeptBytes.index[kept & 0xFF]));
  const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeptBytes.index[kept >> 8]));
  // The upper eight's indices point into the upper half; an index with its top bit set stays one.
  return _mm_or_si128(_mm_unpacklo_epi64(low, high), _mm_set_epi32(0x08080808, 0x08080808, 0, 0));
}

// The run's four pieces (see decode_escape_runs.h). (Named, not an array: GCC keeps an array of vectors that a
// loop indexes in memory.)
struct RunPiecesAt {
  __m128i first, second, third, last;
};
ZOVA_INLINE_SSSE3 RunPiecesAt LoadRun(const unsigned char* from) {
  return {Load(from), Load(from + kPieceBytes), Load(from + 2 * kPieceBytes), Load(from + kLastPieceAt)};
}

ZOVA_INLINE_SSSE3 uint32_t PiecePercents(__m128i piece) {
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(piece, _mm_set1_epi8('%'))));
}

// A piece's four places for an escape, bit t for escape t, from its compare mask.
constexpr uint32_t PiecePlaces(uint32_t m) { return (m & 1) | (m >> 2 & 2) | (m >> 4 & 4) | (m >> 6 & 8); }

// How many of the sixteen places for an escape, from the first, hold a "%": so many escapes in a row.
ZOVA_INLINE_SSSE3 int32_t RunLength(const RunPiecesAt& run) {
  const uint32_t first = PiecePercents(run.first);
  const uint32_t second = PiecePercents(run.second);
  const uint32_t third = PiecePercents(run.third);
  const uint32_t last = PiecePercents(run.last) >> kLastPieceShift;
  if ((first & second & third & last & kRunPieces.percents) == kRunPieces.percents) return kRunEscapes;
  const uint32_t present = PiecePlaces(first) | PiecePlaces(second) << kPieceEscapes |
                           PiecePlaces(third) << 2 * kPieceEscapes | PiecePlaces(last) << 3 * kPieceEscapes;
  return __builtin_ctz(~present);
}

// Eight escapes' bytes from two pieces, in 16-bit lanes: digits gathered as (high, low) pairs, converted, and
// each pair made one byte by a multiply-add.
ZOVA_INLINE_SSSE3 __m128i EightEscapes(__m128i first, __m128i second, const unsigned char (&secondShuffle)[16]) {
  const __m128i digits = _mm_or_si128(_mm_shuffle_epi8(first, Load(kRunPieces.first)),
                                      _mm_shuffle_epi8(second, Load(secondShuffle)));
  return _mm_maddubs_epi16(HexValues(digits), _mm_set1_epi16(kHighAndLow));
}

ZOVA_INLINE_SSSE3 __m128i RunOfEscapes(const RunPiecesAt& run) {
  return _mm_packus_epi16(EightEscapes(run.first, run.second, kRunPieces.second),
                          EightEscapes(run.third, run.last, kRunPieces.last));
}

#define ZOVA_LOOP_TARGET ZOVA_TARGET_SSSE3
#include "codecs/url_component/decode_run_loop.h"
#undef ZOVA_LOOP_TARGET

}  // namespace

ZOVA_KERNEL(ZOVA_TARGET_SSSE3)
KernelProgress DecodeSsse3(const unsigned char* in, int32_t n, unsigned char* out, int32_t room) {
  constexpr int32_t kReach = kWidth + 2;
  unsigned char* o = out;
  int32_t i = 0;
  uint32_t carry = 0;
  constexpr uint32_t kBlockRunPercents = static_cast<uint32_t>(kRunPercents) & 0xFFFF;
  while (n - i >= kReach && room - (o - out) >= kWidth) {
    const __m128i x = Load(in + i);
    const __m128i percent = _mm_cmpeq_epi8(x, _mm_set1_epi8('%'));
    const uint32_t percents = static_cast<uint32_t>(_mm_movemask_epi8(percent));
    if ((percents | carry) == 0) {  // no "%" and nothing carried: the block as it is
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), x);
      o += kWidth;
      i += kWidth;
      continue;
    }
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
    // Every "%" gets the byte of an escape from the two bytes after it; those that start none are dropped.
    const __m128i escaped = _mm_or_si128(_mm_slli_epi16(HexValues(Load(in + i + 1)), 4), HexValues(Load(in + i + 2)));
    const __m128i bytes = _mm_or_si128(_mm_and_si128(percent, escaped), _mm_andnot_si128(percent, x));
    const __m128i squeezed = _mm_shuffle_epi8(bytes, KeptFirst(escapes.kept));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), squeezed);
    o += kKeptBytes.kept[escapes.kept & 0xFF];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_unpackhi_epi64(squeezed, squeezed));
    o += kKeptBytes.kept[escapes.kept >> 8];
    i += kWidth;
  }
  const int32_t read = i + CarriedBytes(carry);
  return {read, static_cast<int32_t>(o - out)};
}

}  // namespace zova::url_component
