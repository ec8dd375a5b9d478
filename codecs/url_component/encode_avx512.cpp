// EncodeURLComponent's AVX-512 kernel: 64 bytes a block; each sixteen of them spread to three output bytes each
// by one byte permute, and the digits of plain bytes squeezed out again by vpcompressb.
#include <immintrin.h>

#include "codecs/common/kernel_attributes.h"
#include "codecs/url_component/encode_kernels.h"

namespace zova::url_component {
namespace {

// A step takes input bytes 16j to 16j + 15 of the block and puts byte t's three candidates at 3t, 3t + 1 and
// 3t + 2: its first output byte (itself or "%") from `first`, the permute's first source, and its high and low
// digit from `digits`, the second source (index + 64), which holds the digit pairs of steps 0 and 1 or of 2 and
// 3 (see EncodeVector). Steps j and j + 2 differ only in where their first bytes are.
struct SpreadIndices {
  alignas(64) unsigned char index[4][64];
};

constexpr SpreadIndices MakeSpreadIndices() {
  SpreadIndices spread{};
  for (int step = 0; step < 4; ++step) {
    for (int t = 0; t < 16; ++t) {
      // Pairs of bytes 0-7 of the step's sixteen are in `digits` bytes 16 × (step & 1) on, of bytes 8-15 32 later.
      const int pair = (t < 8 ? 0 : 32) + 16 * (step & 1) + 2 * (t & 7);
      spread.index[step][3 * t] = static_cast<unsigned char>(16 * step + t);
      spread.index[step][3 * t + 1] = static_cast<unsigned char>(64 + pair);
      spread.index[step][3 * t + 2] = static_cast<unsigned char>(64 + pair + 1);
    }
  }
  return spread;
}
constexpr SpreadIndices kSpreadIndices = MakeSpreadIndices();

// A digit that a plain byte does not write is marked by this bit, which no output byte has: they are all ASCII.
constexpr char kDropped = char(0x80);

// The permute's last sixteen bytes are not used: marked as dropped by an OR with this. (A 64-bit mask of the
// first 48 bytes would be built in a 32-bit register pair and go through the stack on every block.)
struct UnusedSpreadBytes {
  alignas(64) unsigned char bytes[64];
};
constexpr UnusedSpreadBytes MakeUnusedSpreadBytes() {
  UnusedSpreadBytes unused{};
  for (int k = 3 * 16; k < 64; ++k) unused.bytes[k] = static_cast<unsigned char>(kDropped);
  return unused;
}
constexpr UnusedSpreadBytes kUnusedSpreadBytes = MakeUnusedSpreadBytes();

// A sixteen-byte table in all four lanes, for the in-lane byte shuffle. (Built in memory rather than broadcast:
// GCC 12's broadcast and lane-extract intrinsics start from an "undefined" vector that its warnings take for an
// uninitialised one.)
struct LaneTable {
  alignas(64) unsigned char bytes[64];
};
constexpr LaneTable InAllLanes(const unsigned char (&table)[16]) {
  LaneTable lanes{};
  for (int k = 0; k < 64; ++k) lanes.bytes[k] = table[k % 16];
  return lanes;
}
constexpr LaneTable kPlainLow = InAllLanes(kPlainNibbles.low);
constexpr LaneTable kPlainHigh = InAllLanes(kPlainNibbles.high);
constexpr LaneTable kHexDigits = InAllLanes(kUppercaseHexDigits);

ZOVA_INLINE_AVX512 __m512i Load(const LaneTable& table) { return _mm512_load_si512(table.bytes); }

ZOVA_INLINE_AVX512 __m512i HighNibbles(__m512i x) {
  return _mm512_and_si512(_mm512_srli_epi16(x, 4), _mm512_set1_epi8(0x0F));
}

// Not zero in each byte that is plain (see PlainNibbleTables).
ZOVA_INLINE_AVX512 __m512i PlainFlags(__m512i x, __m512i high) {
  return _mm512_and_si512(_mm512_shuffle_epi8(Load(kPlainLow), x), _mm512_shuffle_epi8(Load(kPlainHigh), high));
}

// A store of a whole vector, or for the input's last bytes (kClipped) only of its bytes before the text's end
// `end`: what lies beyond is the zero filler's output.
struct BytePlaces {
  alignas(64) unsigned char place[64];
};
constexpr BytePlaces MakeBytePlaces() {
  BytePlaces places{};
  for (int k = 0; k < 64; ++k) places.place[k] = static_cast<unsigned char>(k);
  return places;
}
constexpr BytePlaces kBytePlaces = MakeBytePlaces();

template <bool kClipped> ZOVA_INLINE_AVX512 void Store(unsigned char* out, __m512i bytes, const unsigned char* end) {
  if constexpr (kClipped) {
    const int32_t left = static_cast<int32_t>(end - out);
    const char before = static_cast<char>(left < 0 ? 0 : left > 64 ? 64 : left);
    _mm512_mask_storeu_epi8(out, _mm512_cmplt_epi8_mask(_mm512_load_si512(kBytePlaces.place), _mm512_set1_epi8(before)),
                            bytes);
  } else {
    _mm512_storeu_si512(out, bytes);
  }
}

// One step: its sixteen input bytes spread to three candidates each, those that a plain byte does not write
// squeezed out, the rest stored; `length` is what is left.
template <bool kClipped>
ZOVA_INLINE_AVX512 unsigned char* PutStep(unsigned char* out, __m512i first, __m512i digits, const unsigned char* index,
                                          uint32_t length, const unsigned char* end) {
  const __m512i spread = _mm512_or_si512(_mm512_permutex2var_epi8(first, _mm512_load_si512(index), digits),
                                         _mm512_load_si512(kUnusedSpreadBytes.bytes));
  const __mmask64 keep = _mm512_testn_epi8_mask(spread, _mm512_set1_epi8(kDropped));
  Store<kClipped>(out, _mm512_maskz_compress_epi8(keep, spread), end);
  return out + length;
}

// A step of sixteen escaped bytes: the spread is its output, 48 bytes at a place fixed by the block's start.
template <bool kClipped>
ZOVA_INLINE_AVX512 unsigned char* PutDenseStep(unsigned char* out, __m512i first, __m512i digits,
                                               const unsigned char* index, const unsigned char* end) {
  Store<kClipped>(out, _mm512_permutex2var_epi8(first, _mm512_load_si512(index), digits), end);
  return out + 3 * 16;
}

// Byte 0 of each 128-bit lane, gathered into bytes 0-3.
struct LaneStarts {
  alignas(64) unsigned char index[64];
};
constexpr LaneStarts MakeLaneStarts() {
  LaneStarts starts{};
  for (int k = 0; k < 4; ++k) starts.index[k] = static_cast<unsigned char>(16 * k);
  return starts;
}
constexpr LaneStarts kLaneStarts = MakeLaneStarts();

// The four steps' output lengths, one a byte: sixteen, and two more for each escaped byte of the step (its
// 128-bit lane), so 48 less twice the plain ones, which `plainFlags` has not zero. (Found in vectors: in 32-bit
// code a 64-bit mask reaches general registers only through memory.)
ZOVA_INLINE_AVX512 uint32_t StepLengths(__m512i plainFlags) {
  const __m512i plain = _mm512_min_epu8(plainFlags, _mm512_set1_epi8(1));
  const __m512i eighths = _mm512_sad_epu8(plain, _mm512_setzero_si512());  // plain bytes of each eight
  const __m512i steps = _mm512_add_epi64(eighths, _mm512_bsrli_epi128(eighths, 8));
  const __m512i lengths = _mm512_sub_epi8(_mm512_set1_epi8(48), _mm512_add_epi8(steps, steps));
  const __m512i gathered = _mm512_permutex2var_epi8(lengths, _mm512_load_si512(kLaneStarts.index), lengths);
  return static_cast<uint32_t>(_mm512_cvtsi512_si32(gathered));
}

// One block `x`, written at `out`; see Store for kClipped and `end`.
template <bool kClipped>
ZOVA_INLINE_AVX512 unsigned char* EncodeVector(__m512i x, unsigned char* out, const unsigned char* end) {
  const __m512i high = HighNibbles(x);
  const __m512i plainFlags = PlainFlags(x, high);
  const __mmask64 plain = _mm512_test_epi8_mask(plainFlags, plainFlags);
  if (_kortestc_mask64_u8(plain, plain)) {  // nothing to escape: the block as it is
    Store<kClipped>(out, x, end);
    return out + kEncodeAvx512Width;
  }
  const __m512i first = _mm512_mask_blend_epi8(plain, _mm512_set1_epi8('%'), x);
  const __m512i hexDigits = Load(kHexDigits);
  const __m512i dropped = _mm512_set1_epi8(kDropped);
  const __m512i highDigits = _mm512_mask_mov_epi8(_mm512_shuffle_epi8(hexDigits, high), plain, dropped);
  const __m512i lowDigits =
      _mm512_mask_mov_epi8(_mm512_shuffle_epi8(hexDigits, _mm512_and_si512(x, _mm512_set1_epi8(0x0F))), plain, dropped);
  // Digit pairs, in each 128-bit lane L: bytes 16L to 16L + 7 in `pairsLow`, 16L + 8 on in `pairsHigh`; gathered
  // so that the pairs of lanes 0 and 1 are in one vector and those of 2 and 3 in the other.
  const __m512i pairsLow = _mm512_unpacklo_epi8(highDigits, lowDigits);
  const __m512i pairsHigh = _mm512_unpackhi_epi8(highDigits, lowDigits);
  constexpr __mmask8 kAll = 0xFF;
  const __m512i digits01 = _mm512_maskz_shuffle_i64x2(kAll, pairsLow, pairsHigh, 0x44);  // low 0, 1, high 0, 1
  const __m512i digits23 = _mm512_maskz_shuffle_i64x2(kAll, pairsLow, pairsHigh, 0xEE);  // low 2, 3, high 2, 3
  if (_kortestz_mask64_u8(plain, plain)) {  // every byte escaped: each step is its 48 bytes, nothing to squeeze
    out = PutDenseStep<kClipped>(out, first, digits01, kSpreadIndices.index[0], end);
    out = PutDenseStep<kClipped>(out, first, digits01, kSpreadIndices.index[1], end);
    out = PutDenseStep<kClipped>(out, first, digits23, kSpreadIndices.index[2], end);
    return PutDenseStep<kClipped>(out, first, digits23, kSpreadIndices.index[3], end);
  }
  const uint32_t lengths = StepLengths(plainFlags);
  out = PutStep<kClipped>(out, first, digits01, kSpreadIndices.index[0], lengths & 0xFF, end);
  out = PutStep<kClipped>(out, first, digits01, kSpreadIndices.index[1], lengths >> 8 & 0xFF, end);
  out = PutStep<kClipped>(out, first, digits23, kSpreadIndices.index[2], lengths >> 16 & 0xFF, end);
  return PutStep<kClipped>(out, first, digits23, kSpreadIndices.index[3], lengths >> 24, end);
}

using Counters = __m512i;
constexpr int32_t kWidth = kEncodeAvx512Width;
ZOVA_INLINE_AVX512 Counters NoCounts() { return _mm512_setzero_si512(); }
ZOVA_INLINE_AVX512 Counters CountBlock(Counters counters, const unsigned char* block) {
  const __m512i x = _mm512_loadu_si512(block);
  return _mm512_add_epi8(counters, _mm512_min_epu8(PlainFlags(x, HighNibbles(x)), _mm512_set1_epi8(1)));
}
ZOVA_INLINE_AVX512 Counters AddToTotal(Counters total, Counters counters) {
  return _mm512_add_epi64(total, _mm512_sad_epu8(counters, _mm512_setzero_si512()));
}
// Eight sums in the 64-bit lanes; the total, and so every part of it, is below 2^31. Added up in registers: read
// back through memory, a 64-byte store would stall the narrower loads after it.
ZOVA_INLINE_AVX512 int32_t TotalOf(Counters total) {
  constexpr __mmask8 kAllQuarters = 0xF;  // the masked forms: GCC 12 warns of the plain ones' "undefined" source
  const __m256i quarters = _mm256_add_epi64(_mm512_maskz_extracti64x4_epi64(kAllQuarters, total, 0),
                                            _mm512_maskz_extracti64x4_epi64(kAllQuarters, total, 1));
  const __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(quarters), _mm256_extracti128_si256(quarters, 1));
  return _mm_cvtsi128_si32(halves) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(halves, halves));
}

// The input's last bytes, by masked loads that read none past them: the bytes beyond are zeros, which are
// never plain (so the count needs no correction) and whose escapes come after the text's end (so the clipped
// stores drop them).
ZOVA_INLINE_AVX512 __m512i LoadLast(const unsigned char* in, int32_t length) {
  const char left = static_cast<char>(length > 64 ? 64 : length);
  return _mm512_maskz_loadu_epi8(_mm512_cmplt_epi8_mask(_mm512_load_si512(kBytePlaces.place), _mm512_set1_epi8(left)),
                                 in);
}

ZOVA_INLINE_AVX512 int32_t CountPlainTail(const unsigned char* in, int32_t length) {
  Counters counters = NoCounts();
  for (int32_t k = 0; k < length; k += kEncodeAvx512Width) {
    const __m512i x = LoadLast(in + k, length - k);
    counters = _mm512_add_epi8(counters, _mm512_min_epu8(PlainFlags(x, HighNibbles(x)), _mm512_set1_epi8(1)));
  }
  return TotalOf(AddToTotal(NoCounts(), counters));
}

// The whole blocks that a reach of input follows, stored unclipped: a function of its own, so that its loop keeps
// the registers to itself.
[[gnu::target(ZOVA_TARGET_AVX512), gnu::noinline]]
unsigned char* EncodeBlocks(const unsigned char* in, int32_t blocks, unsigned char* out) {
  for (int32_t k = 0; k < blocks; ++k, in += kEncodeAvx512Width) {
    out = EncodeVector<false>(_mm512_loadu_si512(in), out, nullptr);
  }
  return out;
}

// Blocks straight into the text while a reach of input is left from the block's start, the rest, less than a
// reach, by masked loads and clipped stores.
ZOVA_INLINE_AVX512 void EncodeBytes(const unsigned char* in, int32_t length, unsigned char* out, unsigned char* end) {
  const int32_t blocks = length >= kEncodeAvx512Reach ? (length - kEncodeAvx512Reach) / kEncodeAvx512Width + 1 : 0;
  if (blocks > 0) out = EncodeBlocks(in, blocks, out);
  for (int32_t k = blocks * kEncodeAvx512Width; k < length; k += kEncodeAvx512Width) {
    out = EncodeVector<true>(LoadLast(in + k, length - k), out, end);
  }
}

#define ZOVA_LOOP_TARGET ZOVA_TARGET_AVX512
#include "codecs/url_component/encode_loops.h"
#undef ZOVA_LOOP_TARGET

}  // namespace

ZOVA_KERNEL(ZOVA_TARGET_AVX512) int32_t CountPlainAvx512(const unsigned char* in, int32_t length) {
  return CountPlainBytes(in, length);
}

ZOVA_KERNEL(ZOVA_TARGET_AVX512)
void EncodeAvx512(const unsigned char* in, int32_t length, unsigned char* out, unsigned char* end) {
  EncodeBytes(in, length, out, end);
}

}  // namespace zova::url_component
