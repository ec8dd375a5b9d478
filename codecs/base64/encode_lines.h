// The runs and lines of the SSSE3 and AVX2 Base64 encoders, written once for both levels: each kernel file
// defines EncodeEight for its level, sets ZOVA_LINES_TARGET to that level's target and includes this inside its
// anonymous namespace after codecs/base64/encode_steps_ssse3.h, so that everything here is compiled for, and
// inlined into, that level's kernel.
#pragma once

#include <immintrin.h>

#include <cstdint>

#ifndef ZOVA_LINES_TARGET
#error "set ZOVA_LINES_TARGET to the including kernel's target"
#endif

// Runs shorter than a step are left to the walk: lines that short, and a last piece of a line.
constexpr int32_t kShortestRun = 8;

// A run of at least eight groups, reading and writing only its own bytes: eight a step, then four if so many
// are left (their load ends with them, and the step before has put 24 bytes of the run in front), then, if one
// to three are left, the run's last four groups once more, which gives the characters already written again.
ZOVA_KERNEL_INLINE(ZOVA_LINES_TARGET) void EncodeRun(const unsigned char* in, int32_t run, unsigned char* out) {
  int32_t k = 0;
  for (; run - k >= 8; k += 8) EncodeEight(in + 3 * k, out + 4 * k);
  if (run - k >= 4) {
    EncodeFourEndingLoad(in + 3 * k, out + 4 * k);
    k += 4;
  }
  if (k < run) EncodeFourEndingLoad(in + 3 * (run - 4), out + 4 * (run - 4));
}

// The mask of the two bytes at 4r, r < 4, in a 16-byte register, where CR LF goes after r groups: sixteen
// bytes of this window from byte 16 - 4r on.
struct LineBreakWindow {
  unsigned char bytes[32];
  constexpr LineBreakWindow() : bytes() { bytes[16] = bytes[17] = 0xFF; }
};
constexpr LineBreakWindow kLineBreakWindow;

ZOVA_KERNEL_INLINE(ZOVA_LINES_TARGET) __m128i LineBreakMask(int32_t groupsBefore) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLineBreakWindow.bytes + 16 - 4 * groupsBefore));
}

// The last `rest` groups of a line (1 to 7, those after its last step of eight) and its CR LF, ending in one
// 16-byte store whose CR LF `lineBreak` (see LineBreakMask, for rest % 4) marks: four groups first if there
// are four or more. The loads read up to 16 bytes past the line, and the store writes up to 14 characters past
// its CR LF, so the next line must follow, in the input and in the result, and rewrite them.
ZOVA_KERNEL_INLINE(ZOVA_LINES_TARGET)
void EncodeLineEnd(const unsigned char* in, int32_t rest, unsigned char* out, __m128i lineBreak) {
  if (rest >= 4) {
    EncodeFourStartingLoad(in, out);
    in += 12;
    out += 16;
  }
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i chars =
      encode_steps::Characters(encode_steps::SixBitValues(_mm_shuffle_epi8(bytes, SpreadShuffle(0))));
  const __m128i crlf = _mm_set1_epi16(0x0A0D);  // CR at every even byte; a line's characters end on one
  const __m128i ended = _mm_or_si128(_mm_andnot_si128(lineBreak, chars), _mm_and_si128(lineBreak, crlf));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), ended);
}

// Every line but the last of `lines` whole lines of `groupsPerLine` groups, whose last `rest` groups (1 to 7)
// come after `steps` steps of eight, each ending in EncodeLineEnd's one store; returns how many it did. The
// common widths, 64 to 92 characters, have two steps a line: `kSteps` gives the compiler that count to
// unroll, and 0 leaves it to `steps`.
template <int32_t kSteps>
ZOVA_KERNEL_INLINE(ZOVA_LINES_TARGET)
int32_t EncodeLinesEndingInOneStore(const unsigned char* in, int32_t lines, unsigned char* out,
                                    int32_t groupsPerLine, int32_t steps, int32_t rest) {
  if (kSteps != 0) steps = kSteps;
  const __m128i lineBreak = LineBreakMask(rest % 4);
  int32_t line = 0;
  for (; line + 1 < lines; ++line) {
    for (int32_t step = 0; step < steps; ++step) EncodeEight(in + 24 * step, out + 32 * step);
    EncodeLineEnd(in + 24 * steps, rest, out + 32 * steps, lineBreak);
    in += 3 * groupsPerLine;
    out += 4 * groupsPerLine + 2;
  }
  return line;
}

// `lines` whole lines of `groupsPerLine` groups (at least eight), each followed by CR LF. Every line but the
// last ends in EncodeLineEnd's one store when its groups are not all steps of eight; the last one (and every
// line of a width that is) ends in the run's own steps and a two-byte CR LF, and writes nothing past its end.
ZOVA_KERNEL_INLINE(ZOVA_LINES_TARGET)
void EncodeLines(const unsigned char* in, int32_t lines, unsigned char* out, int32_t groupsPerLine) {
  const int32_t steps = groupsPerLine / 8;
  const int32_t rest = groupsPerLine % 8;
  int32_t line = 0;
  if (rest != 0) {
    line = steps == 2 ? EncodeLinesEndingInOneStore<2>(in, lines, out, groupsPerLine, steps, rest)
                      : EncodeLinesEndingInOneStore<0>(in, lines, out, groupsPerLine, steps, rest);
    in += 3 * groupsPerLine * line;
    out += (4 * groupsPerLine + 2) * line;
  }
  // Lines of exactly two steps (64 characters), the count known, so that no turn asks how many groups are left.
  if (rest == 0 && steps == 2) {
    for (; line < lines; ++line) {
      EncodeEight(in, out);
      EncodeEight(in + 24, out + 32);
      PutLineBreak(out + 64);
      in += 3 * groupsPerLine;
      out += 4 * groupsPerLine + 2;
    }
  }
  for (; line < lines; ++line) {
    EncodeRun(in, groupsPerLine, out);
    in += 3 * groupsPerLine;
    out += 4 * groupsPerLine;
    PutLineBreak(out);
    out += 2;
  }
}

// Encodes whole lines of `groupsPerLine` groups, each followed by CR LF, then a last run, and returns how many
// groups it did; see EncodeSsse3 in codecs/base64/encode_kernels.h.
ZOVA_KERNEL_INLINE(ZOVA_LINES_TARGET)
int32_t EncodeLinesAndRuns(const unsigned char* in, int32_t groups, unsigned char* out, int32_t groupsPerLine) {
  int32_t lines = 0;
  if (groupsPerLine > 0) {
    if (groupsPerLine < kShortestRun) return 0;
    lines = groups / groupsPerLine;
    EncodeLines(in, lines, out, groupsPerLine);
    in += 3 * lines * groupsPerLine;
    out += (4 * groupsPerLine + 2) * lines;
  }
  const int32_t rest = groups - lines * groupsPerLine;
  if (rest < kShortestRun) return groups - rest;
  EncodeRun(in, rest, out);
  return groups;
}
