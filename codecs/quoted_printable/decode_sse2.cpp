// Quoted-printable decoding's SSE2 kernels: blocks of sixteen bytes, compacted a byte at a time.
#include <emmintrin.h>

#include "codecs/common/bits.h"
#include "codecs/common/kernel_attributes.h"
#include "codecs/quoted_printable/decode_steps_sse2.h"

namespace zova::quoted_printable {
namespace {

using namespace decode_steps;

constexpr int32_t kWidth = kSseBlock;

// The kept bytes of `values`, in order, at `out`; gives how many were kept. SSE2 has no byte shuffle: a block
// that keeps every byte is stored whole, any other a byte at a time.
ZOVA_INLINE_SSE2 int32_t CompactByBytes(__m128i values, uint32_t kept, unsigned char* out) {
  if (kept == 0xFFFF) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), values);
    return kWidth;
  }
  alignas(16) unsigned char bytes[kWidth];
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), values);
  unsigned char* o = out;
  for (uint32_t rest = kept; rest != 0; rest &= rest - 1) *o++ = bytes[__builtin_ctz(rest)];
  return static_cast<int32_t>(o - out);
}

using Decision = BlockDecision;
ZOVA_INLINE_SSE2 int32_t Ones(uint32_t kept) { return OnesWithoutPopcnt(kept); }
ZOVA_INLINE_SSE2 int32_t WriteKept(const unsigned char* at, uint32_t kept, unsigned char* out, int32_t room,
                                   PlainRun&) {
  if (room >= kWidth) return CompactByBytes(Values(at), kept, out);
  alignas(16) unsigned char staged[kWidth];
  const int32_t count = CompactByBytes(Values(at), kept, staged);
  CopyBeforeEnd(out, staged, count, room);
  return count;
}

}  // namespace

#define ZOVA_LOOP_TARGET ZOVA_TARGET_SSE2
#define ZOVA_DECIDE_BLOCK DecideBlock16
#define ZOVA_COUNT_KERNEL CountDecodedSse2
#define ZOVA_WRITE_KERNEL WriteDecodedSse2
#include "codecs/quoted_printable/decode_block_loops.h"
#undef ZOVA_WRITE_KERNEL
#undef ZOVA_COUNT_KERNEL
#undef ZOVA_DECIDE_BLOCK
#undef ZOVA_LOOP_TARGET

}  // namespace zova::quoted_printable
