// Sixteen bytes of quoted-printable text decided and decoded with SSE2: the steps the SSE2 and SSSE3 decoding
// kernels share.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "codecs/common/kernel_attributes.h"
#include "codecs/quoted_printable/decode_blocks.h"
#include "codecs/quoted_printable/decode_kernels.h"

namespace zova::quoted_printable::decode_steps {

ZOVA_INLINE_SSE2 __m128i Load(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

ZOVA_INLINE_SSE2 __m128i Is(__m128i bytes, char c) {
  return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c));
}
ZOVA_INLINE_SSE2 uint32_t Bits(__m128i flags) {
  return static_cast<uint32_t>(_mm_movemask_epi8(flags));
}

// Decides the block at `at`, or returns false, carry unchanged, where the walk must take over at its start;
// `first`: the kernel's first block, whose bytes before belong to the walk. A usual block
// (codecs/quoted_printable/decode_blocks.h) is decided from byte compares of the block loaded at four offsets;
// any other by DecideBlock.
ZOVA_INLINE_SSE2
bool DecideBlock16(const unsigned char* at, bool first, BlockCarry& carry, BlockDecision& decision) {
  const __m128i bytes = Load(at), next = Load(at + 1);
  if (!first) {
    const __m128i before = Load(at - 1), twoBefore = Load(at - 2);
    const __m128i equals = Is(bytes, '=');
    const __m128i white = _mm_or_si128(Is(bytes, ' '), Is(bytes, '\t'));
    const __m128i lineEndNext = _mm_or_si128(Is(next, '\r'), Is(next, '\n'));
    const __m128i crBeforeNoLf = _mm_andnot_si128(Is(bytes, '\n'), Is(before, '\r'));
    const __m128i takenByTwoBefore =
        _mm_andnot_si128(_mm_or_si128(Is(before, '\n'), crBeforeNoLf), Is(twoBefore, '='));
    const __m128i taken = _mm_or_si128(Is(before, '='), takenByTwoBefore);
    const __m128i unusual =
        _mm_or_si128(_mm_and_si128(_mm_or_si128(equals, white), taken), _mm_and_si128(white, lineEndNext));
    const uint32_t whiteBits = Bits(white);
    if (Bits(unusual) == 0 && whiteBits != 0xFFFF) {
      decision.kept = ~Bits(_mm_or_si128(taken, _mm_and_si128(equals, lineEndNext))) & 0xFFFF;
      CarryUsual<kSseBlock>(at, whiteBits, carry, decision);
      return true;
    }
  }
  const __m128i afterNext = Load(at + 2);
  const BlockClasses classes{Bits(Is(bytes, '=')), Bits(Is(bytes, '\r')), Bits(Is(bytes, '\n')),
                             Bits(_mm_or_si128(Is(bytes, ' '), Is(bytes, '\t'))),
                             Bits(Is(next, '\r')),  Bits(Is(next, '\n')),  Bits(Is(afterNext, '\n'))};
  return DecideBlock<kSseBlock>(classes, first ? 0 : TakenAhead(at), carry, decision);
}

// Hex digit values of sixteen characters: "0"-"9" and "A"-"F" give 0 to 15, every other byte 0. A byte is in a
// range of k + 1 values from its first exactly when its distance from the first, taken unsigned, is at most k.
ZOVA_INLINE_SSE2 __m128i HexValues(__m128i c) {
  const __m128i digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
  const __m128i letter = _mm_sub_epi8(c, _mm_set1_epi8('A'));
  const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
  return _mm_or_si128(_mm_and_si128(isDigit, digit),
                      _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
}

// The block's bytes with each "=" replaced by the byte its escape stands for: the first character after it in
// the high four bits, the second in the low four. The values stay below 16, so shifting sixteen-bit lanes moves
// no bits from one byte into the next.
ZOVA_INLINE_SSE2 __m128i Values(const unsigned char* at) {
  const __m128i bytes = Load(at);
  const __m128i escaped = _mm_or_si128(_mm_slli_epi16(HexValues(Load(at + 1)), 4), HexValues(Load(at + 2)));
  const __m128i isEquals = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('='));
  return _mm_or_si128(_mm_and_si128(isEquals, escaped), _mm_andnot_si128(isEquals, bytes));
}

// The kept bytes among the block's first `length`, up to sixteen.
ZOVA_INLINE_SSE2 uint32_t KeepFirst(uint32_t kept, int32_t length) { return kept & ((uint32_t{1} << length) - 1); }

}  // namespace zova::quoted_printable::decode_steps
