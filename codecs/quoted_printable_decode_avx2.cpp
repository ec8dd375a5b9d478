// Quoted-printable decoding's AVX2 kernels: blocks of 32 bytes, compacted eight bytes at a time by shuffles.
#include <immintrin.h>

#include "codecs/instruction_sets.h"
#include "codecs/quoted_printable_decode_kernels.h"
#include "codecs/quoted_printable_decode_window.h"

namespace zova::quoted_printable {
namespace {

constexpr int32_t kWidth = kAvx2Window;

ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX2) __m256i Load(const unsigned char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX2) uint32_t Where(__m256i bytes, char c) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c))));
}

// The classes of a block whose bytes are `bytes`; `next` and `afterNext` are the 32 bytes from one and from two
// places further on.
ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX2) BlockClasses Classify(__m256i bytes, __m256i next, __m256i afterNext) {
  return {Where(bytes, '='),   Where(bytes, '\r'), Where(bytes, '\n'),     Where(bytes, ' ') | Where(bytes, '\t'),
          Where(next, '\r'),   Where(next, '\n'),  Where(afterNext, '\n')};
}

// Hex digit values: "0"-"9" and "A"-"F" give 0 to 15, every other byte 0. A byte is in a range of k + 1 values
// from its first exactly when its distance from the first, taken unsigned, is at most k.
ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX2) __m256i HexValues(__m256i c) {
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
ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX2) __m256i Values(__m256i bytes, __m256i next, __m256i afterNext) {
  const __m256i escaped = _mm256_or_si256(_mm256_slli_epi16(HexValues(next), 4), HexValues(afterNext));
  return _mm256_blendv_epi8(bytes, escaped, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('=')));
}

// The kept bytes of eight, in order, at `out`; eight places there are written. Gives how many were kept.
ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX2) int32_t CompactGroup(__m128i group, uint32_t kept, unsigned char* out) {
  const __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kGroupShuffles.positions[kept]));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(group, order));
  return kGroupShuffles.kept[kept];
}

// The kept bytes of the block, in order, at `out`; 32 places there are written.
ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX2) int32_t Compact(__m256i values, uint32_t kept, unsigned char* out) {
  const __m128i low = _mm256_castsi256_si128(values);
  const __m128i high = _mm256_extracti128_si256(values, 1);
  unsigned char* o = out;
  o += CompactGroup(low, kept & 0xFF, o);
  o += CompactGroup(_mm_srli_si128(low, 8), (kept >> 8) & 0xFF, o);
  o += CompactGroup(high, (kept >> 16) & 0xFF, o);
  o += CompactGroup(_mm_srli_si128(high, 8), kept >> 24, o);
  return static_cast<int32_t>(o - out);
}

// A block and the two bytes after it must lie in the input; the writing kernel also keeps 32 places left.
ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX2) bool BlockFits(int32_t i, int32_t n) { return n - i >= kWidth + kEscapeReach; }

}  // namespace

ZOVA_KERNEL(ZOVA_TARGET_AVX2) KernelProgress CountAvx2(const unsigned char* in, int32_t i, int32_t n) {
  BlockCarry carry;
  int32_t written = 0;
  for (; BlockFits(i, n); i += kWidth) {
    const unsigned char* at = in + i;
    BlockDecision decision;
    if (!DecideBlock<kWidth>(Classify(Load(at), Load(at + 1), Load(at + 2)), carry, decision)) break;
    written += __builtin_popcount(decision.kept) - decision.takenBack;
  }
  return {ResumeAt(i, carry), written - carry.heldWhite};
}

ZOVA_KERNEL(ZOVA_TARGET_AVX2)
KernelProgress WriteAvx2(const unsigned char* in, int32_t i, int32_t n, unsigned char* out, int32_t room) {
  BlockCarry carry;
  int32_t written = 0;
  for (; BlockFits(i, n) && room - written >= kWidth; i += kWidth) {
    const unsigned char* at = in + i;
    const __m256i bytes = Load(at), next = Load(at + 1), afterNext = Load(at + 2);
    BlockDecision decision;
    if (!DecideBlock<kWidth>(Classify(bytes, next, afterNext), carry, decision)) break;
    written -= decision.takenBack;
    written += Compact(Values(bytes, next, afterNext), decision.kept, out + written);
  }
  return {ResumeAt(i, carry), written - carry.heldWhite};
}

}  // namespace zova::quoted_printable
