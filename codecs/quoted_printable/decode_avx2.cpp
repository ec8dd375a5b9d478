// Quoted-printable decoding's AVX2 kernels: blocks of 32 bytes, compacted eight bytes at a time by shuffles.
#include <immintrin.h>

#include "codecs/common/kernel_attributes.h"
#include "codecs/quoted_printable/decode_blocks.h"
#include "codecs/quoted_printable/decode_kernels.h"

namespace zova::quoted_printable {
namespace {

using namespace decode_steps;

constexpr int32_t kWidth = kAvx2Block;

ZOVA_INLINE_AVX2 __m256i Load(const unsigned char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

ZOVA_INLINE_AVX2 __m256i Is(__m256i bytes, char c) {
  return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c));
}
ZOVA_INLINE_AVX2 uint32_t Bits(__m256i flags) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(flags));
}

// Decides the block at `at`, or returns false, carry unchanged, where the walk must take over at its start;
// `first`: the kernel's first block, whose bytes before belong to the walk. A usual block
// (codecs/quoted_printable/decode_blocks.h) is decided from byte compares of the block loaded at four offsets;
// any other by DecideBlock.
ZOVA_INLINE_AVX2
bool DecideBlock32(const unsigned char* at, bool first, BlockCarry& carry, BlockDecision& decision) {
  const __m256i bytes = Load(at), next = Load(at + 1);
  if (!first) {
    const __m256i before = Load(at - 1), twoBefore = Load(at - 2);
    const __m256i equals = Is(bytes, '=');
    const __m256i white = _mm256_or_si256(Is(bytes, ' '), Is(bytes, '\t'));
    const __m256i lineEndNext = _mm256_or_si256(Is(next, '\r'), Is(next, '\n'));
    const __m256i crBeforeNoLf = _mm256_andnot_si256(Is(bytes, '\n'), Is(before, '\r'));
    const __m256i takenByTwoBefore =
        _mm256_andnot_si256(_mm256_or_si256(Is(before, '\n'), crBeforeNoLf), Is(twoBefore, '='));
    const __m256i taken = _mm256_or_si256(Is(before, '='), takenByTwoBefore);
    const __m256i unusual = _mm256_or_si256(_mm256_and_si256(_mm256_or_si256(equals, white), taken),
                                            _mm256_and_si256(white, lineEndNext));
    const uint32_t whiteBits = Bits(white);
    if (_mm256_testz_si256(unusual, unusual) != 0 && whiteBits != ~uint32_t{0}) {
      decision.kept = ~Bits(_mm256_or_si256(taken, _mm256_and_si256(equals, lineEndNext)));
      CarryUsual<kWidth>(at, whiteBits, carry, decision);
      return true;
    }
  }
  const __m256i afterNext = Load(at + 2);
  const BlockClasses classes{Bits(Is(bytes, '=')), Bits(Is(bytes, '\r')), Bits(Is(bytes, '\n')),
                             Bits(_mm256_or_si256(Is(bytes, ' '), Is(bytes, '\t'))),
                             Bits(Is(next, '\r')),  Bits(Is(next, '\n')),  Bits(Is(afterNext, '\n'))};
  return DecideBlock<kWidth>(classes, first ? 0 : TakenAhead(at), carry, decision);
}

// Hex digit values: "0"-"9" and "A"-"F" give 0 to 15, every other byte 0. A byte is in a range of k + 1 values
// from its first exactly when its distance from the first, taken unsigned, is at most k.
ZOVA_INLINE_AVX2 __m256i HexValues(__m256i c) {
  const __m256i digit = _mm256_sub_epi8(c, _mm256_set1_epi8('0'));
  const __m256i isDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(digit, _mm256_set1_epi8(9)), digit);
  const __m256i letter = _mm256_sub_epi8(c, _mm256_set1_epi8('A'));
  const __m256i isLetter = _mm256_cmpeq_epi8(_mm256_min_epu8(letter, _mm256_set1_epi8(5)), letter);
  return _mm256_or_si256(_mm256_and_si256(isDigit, digit),
                         _mm256_and_si256(isLetter, _mm256_add_epi8(letter, _mm256_set1_epi8(10))));
}

// The block's bytes with each "=" replaced by the byte its escape stands for: the first character after it in
// the high four bits, the second in the low four. The values stay below 16, so shifting sixteen-bit lanes moves
// no bits from one byte into the next.
ZOVA_INLINE_AVX2 __m256i Values(const unsigned char* at) {
  const __m256i bytes = Load(at);
  const __m256i escaped = _mm256_or_si256(_mm256_slli_epi16(HexValues(Load(at + 1)), 4), HexValues(Load(at + 2)));
  return _mm256_blendv_epi8(bytes, escaped, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('=')));
}

// The kept bytes of eight, in order, at `out`; eight places there are written. Gives how many were kept.
ZOVA_INLINE_AVX2 int32_t CompactGroup(__m128i group, uint32_t kept, unsigned char* out) {
  const __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeptBytes.index[kept]));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(group, order));
  return kKeptBytes.kept[kept];
}

// The kept bytes of the block, in order, at `out`; 32 places there are written.
ZOVA_INLINE_AVX2 int32_t Compact(__m256i values, uint32_t kept, unsigned char* out) {
  const __m128i low = _mm256_castsi256_si128(values);
  const __m128i high = _mm256_extracti128_si256(values, 1);
  unsigned char* o = out;
  o += CompactGroup(low, kept & 0xFF, o);
  o += CompactGroup(_mm_srli_si128(low, 8), (kept >> 8) & 0xFF, o);
  o += CompactGroup(high, (kept >> 16) & 0xFF, o);
  o += CompactGroup(_mm_srli_si128(high, 8), kept >> 24, o);
  return static_cast<int32_t>(o - out);
}

using Decision = BlockDecision;
ZOVA_INLINE_AVX2 int32_t Ones(uint32_t kept) { return __builtin_popcount(kept); }
ZOVA_INLINE_AVX2 uint32_t KeepFirst(uint32_t kept, int32_t length) {
  return _bzhi_u32(kept, static_cast<uint32_t>(length));
}
// Where fewer places than a block are left: the block compacted into a buffer, and as many of its bytes copied as
// there are places. Kept out of line: inlined, it would cost the main loop registers.
[[gnu::target(ZOVA_TARGET_AVX2), gnu::noinline]] int32_t WriteKeptNearEnd(const unsigned char* at, uint32_t kept,
                                                                          unsigned char* out, int32_t room) {
  alignas(32) unsigned char staged[kWidth];
  const int32_t count = Compact(Values(at), kept, staged);
  CopyBeforeEnd(out, staged, count, room < kWidth ? room : kWidth);
  return count;
}

// A block that keeps every byte and holds no escape is its own text: while PlainRun chooses so, stored as it is,
// without the four shuffles. (An "=" kept is an escape, whose byte differs from it.)
ZOVA_INLINE_AVX2 int32_t WriteKept(const unsigned char* at, uint32_t kept, unsigned char* out, int32_t room,
                                   PlainRun& plainRun) {
  if (room < kWidth) return WriteKeptNearEnd(at, kept, out, room);
  const __m256i bytes = Load(at);
  if (plainRun.StoreAsItIs(~kept | Bits(Is(bytes, '=')))) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
    return kWidth;
  }
  return Compact(Values(at), kept, out);
}

}  // namespace

#define ZOVA_LOOP_TARGET ZOVA_TARGET_AVX2
#define ZOVA_DECIDE_BLOCK DecideBlock32
#define ZOVA_COUNT_KERNEL CountDecodedAvx2
#define ZOVA_WRITE_KERNEL WriteDecodedAvx2
#include "codecs/quoted_printable/decode_block_loops.h"
#undef ZOVA_WRITE_KERNEL
#undef ZOVA_COUNT_KERNEL
#undef ZOVA_DECIDE_BLOCK
#undef ZOVA_LOOP_TARGET

}  // namespace zova::quoted_printable
