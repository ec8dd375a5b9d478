// DecodeURLComponent's SSE2 kernels: escapes found by compares; the counting pass sums what blocks of 32 yield,
// the writing pass copies each stretch between escapes of a block of sixteen with one load and store.
#include <emmintrin.h>

#include "codecs/common/bits.h"
#include "codecs/common/kernel_attributes.h"
#include "codecs/url_component/decode_kernels.h"

namespace zova::url_component {
namespace {

constexpr int32_t kWidth = kDecodeSse2Width;

ZOVA_INLINE_SSE2 __m128i Load(const unsigned char* from) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}

ZOVA_INLINE_SSE2 uint32_t Percents(const unsigned char* block) {
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load(block), _mm_set1_epi8('%'))));
}

// EscapedByte's two halves for every byte value, so that an escape is two lookups instead of branches on the
// kind of each character: each half depends on its own character only.
constexpr struct EscapeHalves {
  unsigned char high[256];
  unsigned char low[256];
  constexpr EscapeHalves() : high(), low() {
    for (int c = 0; c < 256; ++c) {
      const int value = HexValue(c);
      high[c] = static_cast<unsigned char>(value < 0 ? 0 : value << 4);
      low[c] = static_cast<unsigned char>(value < 0 ? 0 : value);
    }
  }
} kHalves;

}  // namespace

// Counting takes two sixteens a block: the escapes' logic and the popcount cost as much for 32 bits as for 16.
ZOVA_KERNEL(ZOVA_TARGET_SSE2) KernelProgress CountDecodedSse2(const unsigned char* in, int32_t n) {
  constexpr int32_t kCountWidth = 2 * kWidth;
  int32_t written = 0;
  int32_t i = 0;
  uint32_t carry = 0;
  for (; n - i >= kCountWidth; i += kCountWidth) {
    const uint32_t percents = Percents(in + i) | Percents(in + i + kWidth) << kWidth;
    const BlockEscapes<uint32_t> escapes = FindBlockEscapes<kCountWidth>(percents, carry);
    written += OnesWithoutPopcnt(escapes.kept);
    carry = escapes.carry;
  }
  const int32_t read = i + CarriedBytes(carry);
  return {read < n ? read : n, written};
}

ZOVA_KERNEL(ZOVA_TARGET_SSE2)
KernelProgress DecodeSse2(const unsigned char* in, int32_t n, unsigned char* out, int32_t room) {
  unsigned char* o = out;
  int32_t i = 0;
  uint32_t carry = 0;
  for (; n - i >= kDecodeSse2Reach && room - (o - out) >= kDecodeSse2Room; i += kWidth) {
    const unsigned char* block = in + i;
    const BlockEscapes<uint32_t> escapes = FindBlockEscapes<kWidth>(Percents(block), carry);
    // Each escape, and the stretch of characters before it: copied sixteen bytes at once from where it starts
    // (the places after it are written again by what follows).
    int32_t at = CarriedBytes(carry);
    for (uint32_t starts = escapes.starts; starts != 0; starts &= starts - 1) {
      const int32_t k = __builtin_ctz(starts);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), Load(block + at));
      o += k - at;
      *o++ = kHalves.high[block[k + 1]] | kHalves.low[block[k + 2]];
      at = k + 3;
    }
    if (at < kWidth) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), Load(block + at));
      o += kWidth - at;
    }
    carry = escapes.carry;
  }
  const int32_t read = i + CarriedBytes(carry);
  return {read < n ? read : n, static_cast<int32_t>(o - out)};
}

}  // namespace zova::url_component
