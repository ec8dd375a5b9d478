// EncodeURLComponent's AVX2 kernel: 32 bytes a block, two lanes of sixteen that each go as the SSSE3 kernel's
// block does, with one shuffle for the same group of both lanes.
#include <immintrin.h>

#include <cstring>

#include "codecs/common/kernel_attributes.h"
#include "codecs/url_component/encode_kernels.h"

namespace zova::url_component {
namespace {

// kEscapeShuffles' controls for both lanes at once: entry lane0 | lane1 << 4 holds the control for the lower
// lane's group mask in its lower sixteen bytes and the upper lane's in its upper sixteen, each with its group's
// length in its last byte (8 KiB).
struct LanePairShuffles {
  alignas(32) unsigned char control[256][32];
};

constexpr LanePairShuffles MakeLanePairShuffles() {
  LanePairShuffles pairs{};
  for (unsigned entry = 0; entry < 256; ++entry) {
    for (int k = 0; k < 16; ++k) {
      pairs.control[entry][k] = kEscapeShuffles.control[entry & 15][k];
      pairs.control[entry][16 + k] = kEscapeShuffles.control[entry >> 4][k];
    }
  }
  return pairs;
}
constexpr LanePairShuffles kLanePairShuffles = MakeLanePairShuffles();

ZOVA_INLINE_AVX2 __m256i Load(const void* from) { return _mm256_loadu_si256(static_cast<const __m256i*>(from)); }

ZOVA_INLINE_AVX2 __m256i Broadcast(const unsigned char (&table)[16]) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

ZOVA_INLINE_AVX2 __m256i HighNibbles(__m256i x) {
  return _mm256_and_si256(_mm256_srli_epi16(x, 4), _mm256_set1_epi8(0x0F));
}

ZOVA_INLINE_AVX2 __m256i PlainFlags(__m256i x, __m256i high) {
  return _mm256_and_si256(_mm256_shuffle_epi8(Broadcast(kPlainNibbles.low), x),
                          _mm256_shuffle_epi8(Broadcast(kPlainNibbles.high), high));
}

// The same group of both lanes, shuffled by the pair entry `entry` bytes into the table: the lower lane's is
// written at once, the upper lane's kept for later in `upper`, with its length.
struct UpperGroup {
  __m128i bytes;
  unsigned length;
};

ZOVA_INLINE_AVX2 unsigned char* PutGroups(unsigned char* out, __m256i source, uint32_t entry, UpperGroup& upper) {
  const unsigned char* control = &kLanePairShuffles.control[0][0] + entry;
  const __m256i shuffled = _mm256_shuffle_epi8(source, Load(control));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(shuffled));
  upper = {_mm256_extracti128_si256(shuffled, 1), control[16 + kGroupLengthByte]};
  return out + control[kGroupLengthByte];
}

ZOVA_INLINE_AVX2 unsigned char* PutUpper(unsigned char* out, const UpperGroup& upper) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), upper.bytes);
  return out + upper.length;
}

// Every byte of the block escaped: each group is twelve bytes, so every store's place is fixed by the block's
// start, and one control (the table's entry for four escaped bytes) serves all eight.
constexpr uint32_t kAllEscaped = 0xFFFFFFFF;
struct GroupSources {
  __m256i group[4];
};
ZOVA_INLINE_AVX2 unsigned char* PutDenseGroups(unsigned char* out, const GroupSources& sources) {
  constexpr int kGroupBytes = 3 * 4;
  const __m256i control = _mm256_broadcastsi128_si256(
      _mm_load_si128(reinterpret_cast<const __m128i*>(kEscapeShuffles.control[0xF])));
  // Each store reaches four bytes into the next group's place, so they go in order: the lower lane's, then
  // the upper lane's.
  __m256i shuffled[4];
  for (int g = 0; g < 4; ++g) {
    shuffled[g] = _mm256_shuffle_epi8(sources.group[g], control);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kGroupBytes * g), _mm256_castsi256_si128(shuffled[g]));
  }
  for (int g = 0; g < 4; ++g) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kGroupBytes * (4 + g)), _mm256_extracti128_si256(shuffled[g], 1));
  }
  return out + 3 * kEncodeAvx2Width;
}

ZOVA_INLINE_AVX2 unsigned char* EncodeBlock(const unsigned char* in, unsigned char* out) {
  const __m256i x = Load(in);
  const __m256i high = HighNibbles(x);
  const __m256i escaped = _mm256_cmpeq_epi8(PlainFlags(x, high), _mm256_setzero_si256());
  const uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(escaped));
  if (mask == 0) {  // nothing to escape: the block as it is
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), x);
    return out + kEncodeAvx2Width;
  }
  const __m256i first = _mm256_blendv_epi8(x, _mm256_set1_epi8('%'), escaped);
  const __m256i hexDigits = Broadcast(kUppercaseHexDigits);
  const __m256i highDigits = _mm256_shuffle_epi8(hexDigits, high);
  const __m256i lowDigits = _mm256_shuffle_epi8(hexDigits, _mm256_and_si256(x, _mm256_set1_epi8(0x0F)));
  // In each lane as in the SSSE3 kernel: the four groups' sources.
  const __m256i pairs01 = _mm256_unpacklo_epi32(first, highDigits);
  const __m256i pairs23 = _mm256_unpackhi_epi32(first, highDigits);
  const __m256i lows01 = _mm256_unpacklo_epi32(lowDigits, lowDigits);
  const __m256i lows23 = _mm256_unpackhi_epi32(lowDigits, lowDigits);
  // The pair entries of groups 0 and 2 (in the bytes of `even`) and of 1 and 3 (`odd`): each a nibble of the
  // lower lane's mask (bits 0-15) beside the same nibble of the upper lane's (bits 16-31).
  if (mask == kAllEscaped) return PutDenseGroups(out, {_mm256_unpacklo_epi64(pairs01, lows01),
                                                       _mm256_unpackhi_epi64(pairs01, lows01),
                                                       _mm256_unpacklo_epi64(pairs23, lows23),
                                                       _mm256_unpackhi_epi64(pairs23, lows23)});
  const uint32_t even = (mask & 0x0F0F) | (mask >> 12 & 0xF0F0);
  const uint32_t odd = (mask >> 4 & 0x0F0F) | (mask >> 16 & 0xF0F0);
  constexpr uint32_t kEntrySize = sizeof kLanePairShuffles.control[0];
  // The lower lane's four groups, then the upper lane's, each right after the one before.
  UpperGroup upper[4];
  out = PutGroups(out, _mm256_unpacklo_epi64(pairs01, lows01), (even & 0xFF) * kEntrySize, upper[0]);
  out = PutGroups(out, _mm256_unpackhi_epi64(pairs01, lows01), (odd & 0xFF) * kEntrySize, upper[1]);
  out = PutGroups(out, _mm256_unpacklo_epi64(pairs23, lows23), (even >> 8) * kEntrySize, upper[2]);
  out = PutGroups(out, _mm256_unpackhi_epi64(pairs23, lows23), (odd >> 8) * kEntrySize, upper[3]);
  out = PutUpper(out, upper[0]);
  out = PutUpper(out, upper[1]);
  out = PutUpper(out, upper[2]);
  return PutUpper(out, upper[3]);
}

using Counters = __m256i;
constexpr int32_t kWidth = kEncodeAvx2Width;
ZOVA_INLINE_AVX2 Counters NoCounts() { return _mm256_setzero_si256(); }
ZOVA_INLINE_AVX2 Counters CountBlock(Counters counters, const unsigned char* block) {
  const __m256i x = Load(block);
  return _mm256_add_epi8(counters, _mm256_min_epu8(PlainFlags(x, HighNibbles(x)), _mm256_set1_epi8(1)));
}
ZOVA_INLINE_AVX2 Counters AddToTotal(Counters total, Counters counters) {
  return _mm256_add_epi64(total, _mm256_sad_epu8(counters, _mm256_setzero_si256()));
}
// Four sums of less than 2^31 each, in the low words of the 64-bit lanes.
ZOVA_INLINE_AVX2 int32_t TotalOf(Counters total) {
  const __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(total), _mm256_extracti128_si256(total, 1));
  return _mm_cvtsi128_si32(halves) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(halves, halves));
}

constexpr int32_t kReach = kEncodeAvx2Reach;

#define ZOVA_LOOP_TARGET ZOVA_TARGET_AVX2
#include "codecs/url_component/encode_staged_writing.h"
#include "codecs/url_component/encode_loops.h"
#undef ZOVA_LOOP_TARGET

}  // namespace

ZOVA_KERNEL(ZOVA_TARGET_AVX2) int32_t CountPlainAvx2(const unsigned char* in, int32_t length) {
  return CountPlainBytes(in, length);
}

ZOVA_KERNEL(ZOVA_TARGET_AVX2)
void EncodeAvx2(const unsigned char* in, int32_t length, unsigned char* out, unsigned char* end) {
  EncodeBytes(in, length, out, end);
}

}  // namespace zova::url_component
