// The Base64 alphabet and the vector kernels that encode whole groups, and whole lines, in bulk.
#pragma once

#include <cstdint>

namespace zova {

// Index i is the character for the 6-bit value i: "A"-"Z" 0-25, "a"-"z" 26-51, "0"-"9" 52-61, "+" 62, "/" 63.
inline constexpr char gBase64Alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each kernel encodes the first of `groups` whole groups of three bytes at `in` (all of them inside the input)
// into `out`, putting CR LF after every full line of `groupsPerLine` groups (no line breaks when it is 0), and
// returns how many groups it did, from the first: the encoder's walk picks up right after them, on the line's
// column that many groups give. A kernel reads only in[0, 3 × groups) and writes only the characters and line
// breaks of the groups it did, so the walk never finds a byte of its own part touched.
int32_t EncodeBase64GroupsSsse3(const unsigned char* in, int32_t groups, unsigned char* out, int32_t groupsPerLine);
int32_t EncodeBase64GroupsAvx2(const unsigned char* in, int32_t groups, unsigned char* out, int32_t groupsPerLine);
int32_t EncodeBase64GroupsAvx512(const unsigned char* in, int32_t groups, unsigned char* out, int32_t groupsPerLine);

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

}  // namespace zova
