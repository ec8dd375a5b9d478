// DecodeURLComponent's AVX-512 writing kernel: 64 bytes a block, escaped bytes made by byte permutes of
// 128-entry tables, and the bytes escapes take squeezed out by vpcompressb. (Counting takes the AVX2 kernel: its
// popcounts of compare masks run at the speed of memory already.)
#include <immintrin.h>

#include "codecs/common/kernel_attributes.h"
#include "codecs/url_component/decode_escape_runs.h"
#include "codecs/url_component/decode_kernels.h"

namespace zova::url_component {
namespace {

constexpr int32_t kWidth = kDecodeAvx512Width;

// Each ASCII byte's hex value, and the same shifted to the high nibble (zero for a byte that is no hex digit):
// the permute looks bytes 0-127 up in two vectors' worth; the bytes from 0x80, no hex digits, are masked off.
struct HexTables {
  alignas(64) unsigned char low[128];
  alignas(64) unsigned char high[128];
};

constexpr HexTables MakeHexTables() {
  HexTables tables{};
  for (int c = 0; c < 128; ++c) {
    const int value = HexValue(c);
    tables.low[c] = static_cast<unsigned char>(value < 0 ? 0 : value);
    tables.high[c] = static_cast<unsigned char>(value < 0 ? 0 : value << 4);
  }
  return tables;
}
constexpr HexTables kHexTables = MakeHexTables();

ZOVA_INLINE_AVX512 __m512i HexValues(__m512i x, const unsigned char (&table)[128]) {
  const __mmask64 ascii = _mm512_testn_epi8_mask(x, _mm512_set1_epi8(char(0x80)));
  return _mm512_maskz_permutex2var_epi8(ascii, _mm512_load_si512(table), x, _mm512_load_si512(table + 64));
}

// The "%" of 32 bytes.
ZOVA_INLINE_AVX512 uint32_t Percents(const unsigned char* from) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('%'))));
}

// A run of escapes (see decode_escape_runs.h): each byte's two digits gathered from their places by permutes.
struct DigitGathers {
  alignas(64) unsigned char high[64];
  alignas(64) unsigned char low[64];
};
constexpr DigitGathers MakeDigitGathers() {
  DigitGathers gathers{};
  for (int t = 0; t < kRunEscapes; ++t) {
    gathers.high[t] = static_cast<unsigned char>(3 * t + 1);
    gathers.low[t] = static_cast<unsigned char>(3 * t + 2);
  }
  return gathers;
}
constexpr DigitGathers kDigitGathers = MakeDigitGathers();

// Writes the sixteen bytes of a run of sixteen escapes at `from`. (Masked forms throughout: GCC 12's plain
// permute and lane-extract intrinsics start from an "undefined" vector that its warnings take for an
// uninitialised one.)
ZOVA_INLINE_AVX512 void PutRunOfEscapes(unsigned char* out, const unsigned char* from) {
  constexpr __mmask64 kAll = ~__mmask64{0};
  constexpr __mmask64 kEscapedBytes = (__mmask64{1} << kRunEscapes) - 1;
  const __m512i x = _mm512_loadu_si512(from);
  const __m512i high =
      _mm512_maskz_permutexvar_epi8(kAll, _mm512_load_si512(kDigitGathers.high), HexValues(x, kHexTables.high));
  const __m512i low =
      _mm512_maskz_permutexvar_epi8(kAll, _mm512_load_si512(kDigitGathers.low), HexValues(x, kHexTables.low));
  _mm512_mask_storeu_epi8(out, kEscapedBytes, _mm512_or_si512(high, low));
}

// Takes a run of escapes sixteen at a time while it lasts and a block's reach and room are left; the caller has
// seen the first sixteen. Out of line: the block loop keeps its registers, and a run pays one call.
[[gnu::target(ZOVA_TARGET_AVX512), gnu::noinline]] KernelProgress TakeRunOfEscapes(const unsigned char* in, int32_t n,
                                                                                 unsigned char* out, int32_t room) {
  constexpr int32_t kReach = kWidth + 2;
  int32_t i = 0;
  int32_t written = 0;
  do {
    PutRunOfEscapes(out + written, in + i);
    written += kRunEscapes;
    i += kRunBytes;
  } while (n - i >= kReach && room - written >= kWidth &&
           StartsARun(uint64_t{Percents(in + i + 32)} << 32 | Percents(in + i)));
  return {i, written};
}

}  // namespace

ZOVA_KERNEL(ZOVA_TARGET_AVX512)
KernelProgress DecodeAvx512(const unsigned char* in, int32_t n, unsigned char* out, int32_t room) {
  constexpr int32_t kReach = kWidth + 2;
  unsigned char* o = out;
  int32_t i = 0;
  uint64_t carry = 0;
  while (n - i >= kReach && room - (o - out) >= kWidth) {
    // The block's escapes are found in general registers, 32 bytes at a time: in 32-bit code a 64-bit mask
    // register reaches them only through memory, which GCC would do on every block.
    const uint64_t percents = uint64_t{Percents(in + i + 32)} << 32 | Percents(in + i);
    const __m512i x = _mm512_loadu_si512(in + i);
    if ((percents | carry) == 0) {  // no "%" and nothing carried: the block as it is
      _mm512_storeu_si512(o, x);
      o += kWidth;
      i += kWidth;
      continue;
    }
    if (carry == 0 && StartsARun(percents)) {
      const KernelProgress run = TakeRunOfEscapes(in + i, n - i, o, room - static_cast<int32_t>(o - out));
      i += run.read;
      o += run.written;
      continue;
    }
    const BlockEscapes<uint64_t> escapes = FindBlockEscapes<kWidth>(percents, carry);
    carry = escapes.carry;
    const uint32_t keptLow = static_cast<uint32_t>(escapes.kept);
    const uint32_t keptHigh = static_cast<uint32_t>(escapes.kept >> 32);
    const __m512i escaped =
        _mm512_or_si512(HexValues(_mm512_loadu_si512(in + i + 1), kHexTables.high),
                        HexValues(_mm512_loadu_si512(in + i + 2), kHexTables.low));
    const __m512i bytes = _mm512_mask_mov_epi8(x, _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('%')), escaped);
    const __mmask64 kept = _mm512_kunpackd(_cvtu32_mask32(keptHigh), _cvtu32_mask32(keptLow));
    _mm512_storeu_si512(o, _mm512_maskz_compress_epi8(kept, bytes));
    o += _mm_popcnt_u32(keptLow) + _mm_popcnt_u32(keptHigh);
    i += kWidth;
  }
  const int32_t read = i + CarriedBytes(carry);
  return {read, static_cast<int32_t>(o - out)};
}

}  // namespace zova::url_component
