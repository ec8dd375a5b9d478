// Base64 text in lines of one width, learned from the text itself: the form, and the step that takes one
// line break with the group it falls in, for the SSSE3, AVX2 and AVX-512 decoding kernels.
#pragma once

#include <cstdint>

#include "codecs/base64/decode_steps_ssse3.h"
#include "codecs/common/kernel_attributes.h"

namespace zova::base64::decode_steps {

// Lines of `width` alphabet characters (a multiple of four), each followed by the same `breakLength` bytes
// outside the alphabet. Wherever the text starts, every line break then falls at the same place of a group:
// `before` characters of a group stand before it (0 to 3) and `after` = (4 − before) mod 4 after it. The
// kernels go from break to break: a window of sixteen bytes from the broken group's first character holds the
// group's two pieces and the break between them (so before + breakLength + after ≤ 16), and the `groups`
// whole groups up to the next broken group follow it.
struct LineForm {
  int32_t groups;       // whole groups from one broken group to the next
  int32_t windowStep;   // bytes from a window's start to the whole groups: before + breakLength + after
  int32_t groupBytes;   // what the broken group decodes to: 3, or 0 when breaks fall between groups
  __m128i gather;       // the shuffle that takes the group's characters out of the window, in order
  __m128i breakMask;    // all ones in the window's break bytes
  __m128i breakBytes;   // the break's bytes, in place, zero elsewhere
};
inline constexpr int32_t kWindowBytes = 16;
inline constexpr int32_t kMostLineBreak = kWindowBytes - 4;  // the group's four characters beside it
// Learning looks this far for the end of the line after a break (sixteen bytes a step).
inline constexpr int32_t kMostLearnedWidth = 256;
// Learning classifies about a line's bytes once more, which pays only when several lines follow: the kernels
// learn only with at least this much text left (six 76-column lines and their breaks, and some).
inline constexpr int32_t kLearnLinesLeast = 512;

// The form of the lines at `at`, where no group is begun and `before` (0 to 3) alphabet characters stand
// before a byte outside: the run of bytes outside there is the line break, and the line after it has the
// learned width when its own break comes after a whole number of groups. Reads only in[at, at + left). It is a
// guess, which the kernels check line by line (each line's characters, its break's bytes) before they keep a
// line; false when the text does not look like such lines at all.
ZOVA_INLINE_SSSE3 bool LearnLineForm(const unsigned char* at, int32_t left, int32_t before, LineForm& form) {
  if (left < before + kWindowBytes) return false;
  const unsigned char* const lineBreak = at + before;
  const uint32_t breakBits = AlphabetBits16(Classify16(Load16(lineBreak)).classes);
  if (breakBits == 0) return false;
  const int32_t breakLength = __builtin_ctz(breakBits);
  if (breakLength > kMostLineBreak) return false;
  const unsigned char* const line = lineBreak + breakLength;
  int32_t width = -1;
  for (int32_t k = 0; k < kMostLearnedWidth && line + k + kWindowBytes <= at + left; k += kWindowBytes) {
    const uint32_t bits = AlphabetBits16(Classify16(Load16(line + k)).classes);
    if (bits != 0xFFFF) {
      width = k + __builtin_ctz(~bits);
      break;
    }
  }
  if (width <= 0 || width % 4 != 0) return false;
  const int32_t after = (4 - before) % 4;
  form.groups = (width - before - after) / 4;
  form.windowStep = before + breakLength + after;
  form.groupBytes = before == 0 ? 0 : 3;
  alignas(16) unsigned char gather[kWindowBytes], mask[kWindowBytes] = {}, bytes[kWindowBytes] = {};
  // The lanes past the group's four take its first character again, so that they pass the check.
  for (int32_t k = 0; k < kWindowBytes; ++k) gather[k] = 0;
  for (int32_t k = 0; k < before; ++k) gather[k] = static_cast<unsigned char>(k);
  for (int32_t k = 0; k < after; ++k) gather[before + k] = static_cast<unsigned char>(before + breakLength + k);
  for (int32_t k = 0; k < breakLength; ++k) {
    mask[before + k] = 0xFF;
    bytes[before + k] = lineBreak[k];
  }
  form.gather = Load16(gather);
  form.breakMask = Load16(mask);
  form.breakBytes = Load16(bytes);
  return true;
}

// The window at `at`. With `kBrokenGroups` (breaks inside groups), its broken group decoded into out[0, 4),
// three bytes and a zero, which the next stores write over; without, only its break. Gives what is nonzero
// exactly when the window is not as the form has it: another break, or a character of the group outside the
// alphabet.
template <bool kBrokenGroups>
ZOVA_INLINE_SSSE3 __m128i DecodeLineBreak(const LineForm& form, const unsigned char* at, unsigned char* out) {
  const __m128i window = Load16(at);
  const __m128i otherBreak = _mm_and_si128(_mm_xor_si128(window, form.breakBytes), form.breakMask);
  if (!kBrokenGroups) return otherBreak;
  const Classified16 group = Classify16(_mm_shuffle_epi8(window, form.gather));
  _mm_storeu_si32(out, Decode16(group.values));
  return _mm_or_si128(group.classes, otherBreak);
}

}  // namespace zova::base64::decode_steps
