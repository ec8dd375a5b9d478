// The Base64 alphabet and the vector kernels that encode whole groups, and whole lines, in bulk.
//
// A kernel head and a walk tail: the encoder's walk hands the first whole groups to the chosen kernel, which
// takes as many as it can, and writes the rest itself (the last groups, the short lines, the padded group).
#pragma once

#include <cstdint>

#include "codecs/base64/alphabet.h"

namespace zova::base64 {

// Each kernel encodes the first of `groups` whole groups of three bytes at `in` (all of them inside the input)
// into `out`, putting CR LF after every full line of `groupsPerLine` groups (no line breaks when it is 0), and
// returns how many groups it did, from the first: the encoder's walk picks up right after them, on the line's
// column that many groups give. A kernel reads only in[0, 3 × groups) and writes only the characters and line
// breaks of the groups it did, so the walk never finds a byte of its own part touched.
using EncodeKernel = int32_t (*)(const unsigned char* in, int32_t groups, unsigned char* out, int32_t groupsPerLine);
struct EncodeKernels {
  EncodeKernel encode;
};
int32_t EncodeSsse3(const unsigned char* in, int32_t groups, unsigned char* out, int32_t groupsPerLine);
int32_t EncodeAvx2(const unsigned char* in, int32_t groups, unsigned char* out, int32_t groupsPerLine);
int32_t EncodeAvx512(const unsigned char* in, int32_t groups, unsigned char* out, int32_t groupsPerLine);

// Results that reach this many bytes are written with streaming stores. A result of 16 MiB or more outgrows
// the last-level cache that one core sees on most processors, so it goes out to memory either way. There an
// ordinary store first reads each 64-byte line it writes, and a streaming store does not: for each group of 3
// bytes in and 4 out, memory then moves 3 + 4 bytes instead of 3 + 4 + 4.
inline constexpr int64_t kStreamingResultBytes = int64_t{16} << 20;

// The SSSE3 and AVX2 kernels turn a 6-bit value v into its character by adding an offset that depends on
// which stretch of the alphabet v falls in. They find the stretch arithmetically: a saturating v − 51 is 0 for
// the letters (0-51) and 1-12 for "0"-"9", "+" and "/" (52-63); one compare, v > 25, is all ones (−1) for
// the small letters and what follows them, and subtracting it moves those up by one, so the capitals (0-25)
// are stretch 0, the small letters 1 and the rest 2-13. The stretch indexes a sixteen-entry byte shuffle of
// offsets, built here from the alphabet.
constexpr unsigned EncodeStretch(unsigned v) { return v < 26 ? 0 : v < 52 ? 1 : v - 50; }

struct StretchOffsets {
  signed char offset[16];
  bool consistent;  // every value of one stretch needs the same offset
};
constexpr StretchOffsets MakeStretchOffsets() {
  StretchOffsets table{{}, true};
  bool set[16] = {};
  for (unsigned v = 0; v < 64; ++v) {
    const unsigned stretch = EncodeStretch(v);
    const auto offset = static_cast<signed char>(static_cast<unsigned char>(gBase64Alphabet[v]) - v);
    if (set[stretch] && table.offset[stretch] != offset) table.consistent = false;
    table.offset[stretch] = offset;
    set[stretch] = true;
  }
  return table;
}
inline constexpr StretchOffsets kStretchOffsets = MakeStretchOffsets();
static_assert(kStretchOffsets.consistent, "the alphabet's stretches each need one offset");

}  // namespace zova::base64
