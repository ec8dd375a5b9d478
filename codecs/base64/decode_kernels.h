// The tables the Base64 decoder's vector kernels classify bytes by, and those kernels.
//
// The walk drives and the kernels take stretches: both passes go through the decoder's one walk, which hands
// the input to the chosen kernel wherever no group is begun; the kernel takes what it can and gives back where
// the walk goes on. The counting kernel (Scan) takes the whole input at once. At the first line break it
// meets, a writing kernel may learn the form of the lines from the text (codecs/base64/decode_lines_ssse3.h)
// and take line after line while each is of that form.
#pragma once

#include <cstdint>

#include "codecs/base64/alphabet.h"
#include "codecs/common/kernel_progress.h"

namespace zova::base64 {

// Where the walk over a text ends (its first "=", or its length) and how many alphabet characters stand
// before that: the counting pass in one scan.
struct Base64Extent {
  int32_t end;
  int32_t count;
};
// The writing pass's kernels. Each starts where the walk has no group begun and takes whole groups of four
// alphabet characters from in[0, end) into out[0, places), passing over bytes outside the alphabet only where
// they stand between whole groups (where the walk passes them over too, with no group begun). It stops at
// the first byte outside the alphabet inside a group, or near the end, and gives how far it read and wrote:
// the walk goes on from there, again with no group begun. Bytes of out[written, places) may have been
// written over; the walk and later kernels write them again, in order, before the text is done.
using ScanKernel = Base64Extent (*)(const unsigned char* in, int32_t n);
using DecodeKernel = KernelProgress (*)(const unsigned char* in, int32_t end, unsigned char* out, int32_t places);
struct DecodeKernels {
  ScanKernel scan;
  DecodeKernel decode;
};

// The SSE2 kernels find the walk's end first (WalkEnd), then count up to it, and decode runs of whole groups
// only up to the first byte outside the alphabet (see codecs/base64/decode_sse2.cpp).
Base64Extent ScanSse2(const unsigned char* in, int32_t n);
KernelProgress DecodeSse2(const unsigned char* in, int32_t end, unsigned char* out, int32_t places);
Base64Extent ScanSsse3(const unsigned char* in, int32_t n);
KernelProgress DecodeSsse3(const unsigned char* in, int32_t end, unsigned char* out, int32_t places);
Base64Extent ScanAvx2(const unsigned char* in, int32_t n);
KernelProgress DecodeAvx2(const unsigned char* in, int32_t end, unsigned char* out, int32_t places);
Base64Extent ScanAvx512(const unsigned char* in, int32_t n);
KernelProgress DecodeAvx512(const unsigned char* in, int32_t end, unsigned char* out, int32_t places);

// Where the walk stops: the first "=", or the end of the input.
int32_t WalkEnd(const unsigned char* in, int32_t n);

// A line of the default width as the encoder writes it: 76 alphabet characters (19 groups, 57 bytes decoded),
// then CR LF. The kernels take such lines as fixed blocks.
inline constexpr int32_t kMimeLineCharacters = 76;
inline constexpr int32_t kMimeLineBytes = kMimeLineCharacters + 2;
inline constexpr int32_t kMimeLineDecoded = kMimeLineCharacters / 4 * 3;

// The SSSE3 and AVX2 kernels classify a byte by its two nibbles with two sixteen-entry byte shuffles. For each
// high nibble h, the low nibbles l that make h << 4 | l an alphabet character form a set; the sets that occur
// ({B, F} for "+" and "/", 0-9 for digits, 1-F and 0-A for the two halves of each letter case, and the empty
// set) each get a bit. high[h] is the bit of h's set, low[l] has the bits of every set that lacks l, so
// low[l] & high[h] is zero exactly for an alphabet character.
struct NibbleClasses {
  unsigned char low[16];
  unsigned char high[16];
  bool fits;  // at most eight distinct sets
};
constexpr NibbleClasses MakeNibbleClasses() {
  NibbleClasses classes{{}, {}, true};
  uint16_t sets[8] = {};
  int distinct = 0;
  for (unsigned h = 0; h < 16; ++h) {
    uint16_t set = 0;
    for (unsigned l = 0; l < 16; ++l) {
      if (AlphabetValue(h << 4 | l) != kNotInAlphabet) set = static_cast<uint16_t>(set | 1u << l);
    }
    int bit = 0;
    while (bit < distinct && sets[bit] != set) ++bit;
    if (bit == distinct) {
      if (distinct == 8) {
        classes.fits = false;
        return classes;
      }
      sets[distinct++] = set;
    }
    classes.high[h] = static_cast<unsigned char>(1u << bit);
  }
  for (unsigned l = 0; l < 16; ++l) {
    for (int bit = 0; bit < distinct; ++bit) {
      if ((sets[bit] >> l & 1) == 0) classes.low[l] = static_cast<unsigned char>(classes.low[l] | 1u << bit);
    }
  }
  return classes;
}
inline constexpr NibbleClasses kNibbleClasses = MakeNibbleClasses();
constexpr bool NibbleClassesMatchTheAlphabet() {
  if (!kNibbleClasses.fits) return false;
  for (unsigned c = 0; c < 256; ++c) {
    const bool outside = (kNibbleClasses.low[c & 15] & kNibbleClasses.high[c >> 4]) != 0;
    if (outside != (AlphabetValue(c) == kNotInAlphabet)) return false;
  }
  return true;
}
static_assert(NibbleClassesMatchTheAlphabet());

// Their 6-bit values come from adding an offset chosen by a third shuffle, indexed by the high nibble less one
// for "/" (the compare with "/" gives −1 there): the high nibble alone tells the digits (3), the capitals (4
// and 5) and the small letters (6 and 7) apart, and "+" (0x2B) from "/" (0x2F) once "/" is moved to 1.
constexpr unsigned OffsetIndex(unsigned c) { return (c >> 4) - (c == '/' ? 1 : 0); }
struct ValueOffsets {
  signed char offset[16];
  bool consistent;  // every character of one index needs the same offset
};
constexpr ValueOffsets MakeValueOffsets() {
  ValueOffsets table{{}, true};
  bool set[16] = {};
  for (unsigned c = 0; c < 256; ++c) {
    if (AlphabetValue(c) == kNotInAlphabet) continue;
    const unsigned index = OffsetIndex(c);
    const auto offset = static_cast<signed char>(static_cast<unsigned char>(AlphabetValue(c) - c));
    if (set[index] && table.offset[index] != offset) table.consistent = false;
    table.offset[index] = offset;
    set[index] = true;
  }
  return table;
}
inline constexpr ValueOffsets kValueOffsets = MakeValueOffsets();
static_assert(kValueOffsets.consistent);

// The AVX-512 kernel looks up the low seven bits of each byte in 128 entries held in two registers: the 6-bit
// value of an alphabet character, 0x80 for the rest. The byte's own high bit, ORed in, marks the bytes
// 0x80-0xFF, which are all outside too: bit 7 of the entry OR the byte is set exactly for those outside.
struct SevenBitValues {
  unsigned char value[128];
  constexpr SevenBitValues() : value() {
    for (unsigned c = 0; c < 128; ++c) {
      value[c] = AlphabetValue(c) == kNotInAlphabet ? 0x80 : AlphabetValue(c);
    }
  }
};
inline constexpr SevenBitValues kSevenBitValues;
constexpr bool HighBytesAreOutside() {
  for (unsigned c = 0x80; c < 0x100; ++c) {
    if (AlphabetValue(c) != kNotInAlphabet) return false;
  }
  return true;
}
static_assert(HighBytesAreOutside());

// Where the last `count` alphabet characters of in[0, end) begin: a kernel that packs characters together
// gives back the ones that do not fill a group there, for the walk to place.
inline int32_t BeforeLastCharacters(const unsigned char* in, int32_t end, int32_t count) {
  int32_t at = end;
  while (count > 0) {
    const unsigned char c = in[--at];
    if (((kSevenBitValues.value[c & 0x7F] | c) & 0x80) == 0) --count;
  }
  return at;
}

}  // namespace zova::base64
