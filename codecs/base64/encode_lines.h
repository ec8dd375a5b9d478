// The runs and lines of the SSSE3 and AVX2 Base64 encoders, written once for both levels: each kernel file
// defines EncodeEight and EncodeFourEndingLoad for its level, sets ZOVA_LINES_TARGET to that level's target and
// includes this inside its anonymous namespace, so that everything here is compiled for, and inlined into, that
// level's kernel.
#pragma once

#ifndef ZOVA_LINES_TARGET
#error "set ZOVA_LINES_TARGET to the including kernel's target"
#endif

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

// The 76 characters of a line of the default width, the run above unrolled: eight groups twice, then groups
// 15-18 from a load that ends with the line's 57 bytes.
constexpr int32_t kGroupsPerMimeLine = 19;
ZOVA_KERNEL_INLINE(ZOVA_LINES_TARGET) void EncodeMimeLine(const unsigned char* in, unsigned char* out) {
  EncodeEight(in, out);
  EncodeEight(in + 24, out + 32);
  EncodeFourEndingLoad(in + 45, out + 60);
}

// Encodes whole lines of `groupsPerLine` groups, each followed by CR LF, then a last run, and returns how many
// groups it did; see EncodeSsse3 in codecs/base64/encode_kernels.h.
ZOVA_KERNEL_INLINE(ZOVA_LINES_TARGET)
int32_t EncodeLinesAndRuns(const unsigned char* in, int32_t groups, unsigned char* out, int32_t groupsPerLine) {
  // Runs shorter than a step are left to the walk: lines that short, and a last piece of a line.
  constexpr int32_t kShortestRun = 8;
  int32_t lines = 0;
  if (groupsPerLine > 0) {
    if (groupsPerLine < kShortestRun) return 0;
    lines = groups / groupsPerLine;
    for (int32_t line = 0; line < lines; ++line) {
      if (groupsPerLine == kGroupsPerMimeLine) {
        EncodeMimeLine(in, out);
      } else {
        EncodeRun(in, groupsPerLine, out);
      }
      in += 3 * groupsPerLine;
      out += 4 * groupsPerLine;
      PutLineBreak(out);
      out += 2;
    }
  }
  const int32_t rest = groups - lines * groupsPerLine;
  if (rest < kShortestRun) return groups - rest;
  EncodeRun(in, rest, out);
  return groups;
}
