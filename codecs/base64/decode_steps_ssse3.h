// Sixteen bytes of Base64 text classified and decoded with SSSE3: the steps the SSSE3, AVX2 and AVX-512
// decoding kernels share.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "codecs/base64/decode_kernels.h"
#include "codecs/common/kernel_attributes.h"

namespace zova::base64::decode_steps {

ZOVA_INLINE_SSSE3 __m128i Load16(const void* at) {
  return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

// Sixteen bytes of text: the 6-bit value of each alphabet character among them, and for each byte a class
// that is zero exactly for an alphabet character (see NibbleClasses and ValueOffsets).
struct Classified16 {
  __m128i values;
  __m128i classes;
};
ZOVA_INLINE_SSSE3 Classified16 Classify16(__m128i text) {
  const __m128i high = _mm_and_si128(_mm_srli_epi32(text, 4), _mm_set1_epi8(0x0F));
  const __m128i low = _mm_and_si128(text, _mm_set1_epi8(0x0F));
  const __m128i classes = _mm_and_si128(_mm_shuffle_epi8(Load16(kNibbleClasses.low), low),
                                        _mm_shuffle_epi8(Load16(kNibbleClasses.high), high));
  const __m128i offsetIndex = _mm_add_epi8(high, _mm_cmpeq_epi8(text, _mm_set1_epi8('/')));
  const __m128i values = _mm_add_epi8(text, _mm_shuffle_epi8(Load16(kValueOffsets.offset), offsetIndex));
  return {values, classes};
}

// All ones in each alphabet character's byte.
ZOVA_INLINE_SSSE3 __m128i AlphabetBytes16(__m128i classes) {
  return _mm_cmpeq_epi8(classes, _mm_setzero_si128());
}

// Bit k set when byte k is an alphabet character.
ZOVA_INLINE_SSSE3 uint32_t AlphabetBits16(__m128i classes) {
  return static_cast<uint32_t>(_mm_movemask_epi8(AlphabetBytes16(classes)));
}

// Each 32-bit lane of `values` holds one group's v0 v1 v2 v3, v0 lowest. A multiply-add of byte pairs by 64
// and 1 gives v0 << 6 | v1 and v2 << 6 | v3 in the lane's two 16-bit halves, one of 16-bit pairs by 4096 and
// 1 the group's 24 bits, v0 highest, in the lane's low three bytes. The group's bytes are those three, high
// first; the shuffle puts the four groups' twelve bytes in the low twelve, zeros after them.
ZOVA_INLINE_SSSE3 __m128i GroupBits16(__m128i values) {
  const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
  return _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
}
ZOVA_INLINE_SSSE3 __m128i PackedGroupsShuffle() {
  return _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
}
ZOVA_INLINE_SSSE3 __m128i Decode16(__m128i values) {
  return _mm_shuffle_epi8(GroupBits16(values), PackedGroupsShuffle());
}

// Copies `count` bytes (at most 32) in at most two copies of a fixed size each, overlapping in the middle:
// the last bytes of a result take a few stores this way, not one a byte.
inline void CopyUpTo32(unsigned char* out, const unsigned char* from, int32_t count) {
  if (count >= 16) {
    __builtin_memcpy(out, from, 16);
    __builtin_memcpy(out + count - 16, from + count - 16, 16);
  } else if (count >= 8) {
    __builtin_memcpy(out, from, 8);
    __builtin_memcpy(out + count - 8, from + count - 8, 8);
  } else if (count >= 4) {
    __builtin_memcpy(out, from, 4);
    __builtin_memcpy(out + count - 4, from + count - 4, 4);
  } else {
    for (int32_t k = 0; k < count; ++k) out[k] = from[k];
  }
}

// Stores the first `count` bytes of `bytes` (count ≤ 16) at `out`, which has room for `room`: the whole
// register when it fits there, else only the count.
ZOVA_INLINE_SSSE3 void Store16UpTo(unsigned char* out, __m128i bytes, int32_t count, int32_t room) {
  if (room >= 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    return;
  }
  alignas(16) unsigned char held[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(held), bytes);
  CopyUpTo32(out, held, count);
}

// Whether CR LF stands at `at`.
ZOVA_INLINE_SSSE3 bool LineBreakAt(const unsigned char* at) {
  uint16_t pair;
  __builtin_memcpy(&pair, at, sizeof pair);
  return pair == 0x0A0D;  // CR at the lower address
}

// The last sixteen characters of a 76-column line at `line`, groups 15 to 18, into the line's bytes 45 to 56
// (the first of the four groups again, decoded to the same bytes); four zeros land after them. Gives their
// classes.
ZOVA_INLINE_SSSE3 __m128i DecodeMimeLineEnd(const unsigned char* line, unsigned char* out) {
  const Classified16 end = Classify16(Load16(line + 60));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 45), Decode16(end.values));
  return end.classes;
}

// Where the kernels stand in the text and the result, and whether the next bytes may start a 76-column line.
struct Position {
  int32_t read = 0;
  int32_t written = 0;
  int32_t lineStart = 0;  // where the line being read began: after the last run of bytes outside
  bool tryLines = true;
  bool learnLines = true;  // the first line break met may teach the kernel a line form (LearnLineForm)
};

// How many steps of `text` bytes read and `result` bytes written fit in `textLeft` and `resultLeft` (either
// may be negative: none fit).
inline int32_t MostSteps(int32_t textLeft, int32_t text, int32_t resultLeft, int32_t result) {
  if (textLeft < text || resultLeft < result) return 0;
  const int32_t byText = textLeft / text, byResult = resultLeft / result;
  return byText < byResult ? byText : byResult;
}

// Moves `at` to the text byte `read` and the result byte `written` (pointers into in and out).
inline void MoveTo(Position& at, const unsigned char* in, const unsigned char* read, const unsigned char* out,
                   const unsigned char* written) {
  at.read = static_cast<int32_t>(read - in);
  at.written = static_cast<int32_t>(written - out);
}

// In a block of `width` bytes (at most 32) whose alphabet characters are the set bits of `alphabet`: the
// first byte outside the alphabet (`width` when there is none), and the first alphabet character after it
// (`width` when there is none).
ZOVA_INLINE_SSSE3 int FirstOutside(uint32_t alphabet, int width) {
  const uint32_t outside = ~alphabet & (width == 32 ? ~0u : (1u << width) - 1);
  return outside == 0 ? width : __builtin_ctz(outside);
}
ZOVA_INLINE_SSSE3 int NextAlphabet(uint32_t alphabet, int first, int width) {
  const uint32_t after = first >= 32 ? 0 : alphabet >> first;
  return after == 0 ? width : first + __builtin_ctz(after);
}

// A block of `width` bytes at position `at` whose first byte outside the alphabet is `first` (`width` when
// there is none), and whose whole groups before it the caller has written: moves on past those groups. Then,
// when that byte stands between groups, on past it and the bytes outside after it, up to `next`, the block's
// next alphabet character (or its end), where no group is begun either. Returns false when the byte stands
// inside a group: the walk places that group's characters.
ZOVA_INLINE_SSSE3
bool PassBlock(const unsigned char* in, Position& at, int width, int first, int next) {
  at.read += first / 4 * 4;
  at.written += first / 4 * 3;
  if (first % 4 != 0) return false;
  if (first == width) return true;
  const int skipped = next - first;
  // A CR LF after a run of 76 characters: the next line may be another such line.
  at.tryLines = skipped == 2 && at.read - at.lineStart == kMimeLineCharacters && LineBreakAt(in + at.read);
  at.read += skipped;
  at.lineStart = at.read;
  return true;
}

}  // namespace zova::base64::decode_steps
