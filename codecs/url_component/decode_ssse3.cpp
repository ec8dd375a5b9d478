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

// The "%" of the 48 bytes at `from`, bit k for byte k.
ZOVA_INLINE_SSSE3 uint64_t RunPercents(const unsigned char* from) {
  uint64_t percents = 0;
  for (int piece = 0; piece < 3; ++piece) {
    const __m128i x = Load(from + 16 * piece);
    percents |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('%'))))} << 16 * piece;
  }
  return percents;
}

ZOVA_INLINE_SSSE3 __m128i RunOfEscapes(const unsigned char* from) {
  const __m128i values[3] = {HexValues(Load(from)), HexValues(Load(from + 16)), HexValues(Load(from + 32))};
  return RunBytes(values);
}

// Takes a run of escapes sixteen at a time while it lasts and a block's reach and room are left; the caller has
// seen the first sixteen. Out of line: the block loop keeps its registers, and a run pays one call.
[[gnu::target(ZOVA_TARGET_SSSE3), gnu::noinline]] KernelProgress TakeRunOfEscapes(const unsigned char* in, int32_t n,
                                                                              unsigned char* out, int32_t room) {
  constexpr int32_t kReach = kWidth + 2;
  int32_t i = 0;
  int32_t written = 0;
  do {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written), RunOfEscapes(in + i));
    written += kRunEscapes;
    i += kRunBytes;
  } while (n - i >= kRunBytes && n - i >= kReach && room - written >= kWidth && StartsARun(RunPercents(in + i)));
  return {i, written};
}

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
    if (carry == 0 && (percents & kBlockRunPercents) == kBlockRunPercents && n - i >= kRunBytes &&
        StartsARun(RunPercents(in + i))) {
      const KernelProgress run = TakeRunOfEscapes(in + i, n - i, o, room - static_cast<int32_t>(o - out));
      i += run.read;
      o += run.written;
      continue;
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
