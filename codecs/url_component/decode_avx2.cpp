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

// The run's three pieces' hex values from two conversions of 32 bytes, the second one sixteen bytes on.
ZOVA_INLINE_AVX2 __m128i RunOfEscapes(const unsigned char* from) {
  const __m256i first = HexValues(Load(from));
  const __m256i last = HexValues(Load(from + 16));
  const __m128i values[3] = {_mm256_castsi256_si128(first), _mm256_extracti128_si256(first, 1),
                             _mm256_extracti128_si256(last, 1)};
  return RunBytes(values);
}

// The "%" of the 48 bytes at `from`, bit k for byte k.
ZOVA_INLINE_AVX2 uint64_t RunPercents(const unsigned char* from) {
  const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
  const uint32_t first = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(Load(from), _mm256_set1_epi8('%'))));
  return uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(last, _mm_set1_epi8('%'))))} << 32 | first;
}

// Takes a run of escapes sixteen at a time while it lasts and a block's reach and room are left; the caller has
// seen the first sixteen. Out of line: the block loop keeps its registers, and a run pays one call.
[[gnu::target(ZOVA_TARGET_AVX2), gnu::noinline]] KernelProgress TakeRunOfEscapes(const unsigned char* in, int32_t n,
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
  const int32_t read = i + CarriedBytes(carry);
  return {read < n ? read : n, written};
}

ZOVA_KERNEL(ZOVA_TARGET_AVX2)
KernelProgress DecodeAvx2(const unsigned char* in, int32_t n, unsigned char* out, int32_t room) {
  constexpr int32_t kReach = kWidth + 2;
  unsigned char* o = out;
  int32_t i = 0;
  uint32_t carry = 0;
  constexpr uint32_t kBlockRunPercents = static_cast<uint32_t>(kRunPercents);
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
    if (carry == 0 && (percents & kBlockRunPercents) == kBlockRunPercents && n - i >= kRunBytes &&
        StartsARun(RunPercents(in + i))) {
      const KernelProgress run = TakeRunOfEscapes(in + i, n - i, o, room - static_cast<int32_t>(o - out));
      i += run.read;
      o += run.written;
      continue;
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
