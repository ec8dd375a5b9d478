// Quoted-printable decoding's SSSE3 writing kernel: the SSE2 blocks, compacted eight bytes at a time by shuffles.
// (Its counting pass is the SSE2 kernel's: the count needs no shuffle.)
#include <tmmintrin.h>

#include "codecs/common/bits.h"
#include "codecs/common/kernel_attributes.h"
#include "codecs/quoted_printable/decode_steps_sse2.h"

namespace zova::quoted_printable {
namespace {

using namespace decode_steps;

constexpr int32_t kWidth = kSseBlock;

// The kept bytes of `values`, in order, at `out`, by two shuffles of eight bytes; sixteen places at `out` are written.
ZOVA_INLINE_SSSE3 int32_t CompactByShuffles(__m128i values, uint32_t kept, unsigned char* out) {
  const uint32_t low = kept & 0xFF;
  const uint32_t high = kept >> 8;
  const __m128i lowOrder = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeptBytes.index[low]));
  const __m128i highOrder = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeptBytes.index[high]));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(values, lowOrder));
  unsigned char* o = out + kKeptBytes.kept[low];
  _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(_mm_srli_si128(values, 8), highOrder));
  return static_cast<int32_t>(o - out) + kKeptBytes.kept[high];
}

using Decision = BlockDecision;
// A block that keeps every byte and holds no escape is its own text: while PlainRun chooses so, stored as it is,
// without the shuffles. (An "=" kept is an escape, whose byte differs from it.)
ZOVA_INLINE_SSSE3 int32_t WriteKept(const unsigned char* at, uint32_t kept, unsigned char* out, int32_t room,
                                    PlainRun& plainRun) {
  if (room >= kWidth) {
    const __m128i bytes = Load(at);
    if (plainRun.StoreAsItIs((kept ^ 0xFFFF) | Bits(Is(bytes, '=')))) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
      return kWidth;
    }
    return CompactByShuffles(Values(at), kept, out);
  }
  alignas(16) unsigned char staged[kWidth];
  const int32_t count = CompactByShuffles(Values(at), kept, staged);
  CopyBeforeEnd(out, staged, count, room);
  return count;
}

}  // namespace

#define ZOVA_LOOP_TARGET ZOVA_TARGET_SSSE3
#define ZOVA_DECIDE_BLOCK DecideBlock16
#define ZOVA_WRITE_KERNEL WriteDecodedSsse3
#include "codecs/quoted_printable/decode_block_loops.h"
#undef ZOVA_WRITE_KERNEL
#undef ZOVA_DECIDE_BLOCK
#undef ZOVA_LOOP_TARGET

}  // namespace zova::quoted_printable
