// Base64 encoding with the RFC 4648 alphabet, optionally cut into lines of a multiple of four characters.
#include <algorithm>
#include <cstring>

#include "codecs/base64/encode_kernels.h"
#include "codecs/codec_functions.h"
#include "codecs/common/choose_kernels.h"
#include "codecs/common/codec_io.h"
#include "codecs/common/count_create_write.h"

namespace {

using zova::InstructionSet;
using zova::base64::gBase64Alphabet;
using zova::base64::kPad;

// Four characters for the group at `in`; `left` counts the input bytes from the group's start to the end of
// the input. Bytes past the end count as 0 and are never read; their characters are pad characters.
void Base64EncodeGroup(const unsigned char* in, unsigned char* out, int32_t left) {
  unsigned b0 = in[0];
  unsigned b1 = left > 1 ? in[1] : 0;
  unsigned b2 = left > 2 ? in[2] : 0;
  out[0] = gBase64Alphabet[b0 >> 2];
  out[1] = gBase64Alphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
  out[2] = left <= 1 ? kPad : gBase64Alphabet[((b1 & 0x0F) << 2) | (b2 >> 6)];
  out[3] = left <= 2 ? kPad : gBase64Alphabet[b2 & 0x3F];
}

// Two characters at a time: entry v (a 12-bit value) holds the characters for v's high and low six bits, the
// first in the low byte, so that a little-endian store writes them in order. 4,096 entries of 2 bytes (8 KiB)
// halve the lookups per group and are computed at compile time from the alphabet.
struct PairTable {
  uint16_t pairs[4096];
};
constexpr PairTable MakePairTable() {
  PairTable table{};
  for (unsigned v = 0; v < 4096; ++v) {
    table.pairs[v] = uint16_t(uint8_t(gBase64Alphabet[v >> 6]) | (uint8_t(gBase64Alphabet[v & 0x3F]) << 8));
  }
  return table;
}
constexpr PairTable gBase64PairTable = MakePairTable();

// A run of whole groups, three bytes in and four characters out each.
inline void EncodeWholeGroups(const unsigned char*& in, unsigned char*& out, int32_t groups) {
  for (int32_t g = 0; g < groups; ++g) {
    uint32_t bits = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
    uint32_t chars = gBase64PairTable.pairs[bits >> 12] | (uint32_t{gBase64PairTable.pairs[bits & 0xFFF]} << 16);
    std::memcpy(out, &chars, 4);
    in += 3;
    out += 4;
  }
}

// The kernels, best first; a processor with none of them (below SSSE3) leaves every group to the walk.
constexpr zova::KernelRow<zova::base64::EncodeKernels> kKernelRows[] = {
    {InstructionSet::kAvx512, {zova::base64::EncodeAvx512}, nullptr},
    {InstructionSet::kAvx2, {zova::base64::EncodeAvx2}, nullptr},
    {InstructionSet::kSsse3, {zova::base64::EncodeSsse3}, nullptr},
};

// The first whole groups, as many as the chosen kernel takes (see codecs/base64/encode_kernels.h); none without
// one. Returns how many it did.
int32_t EncodeGroupsInBulk(const unsigned char* in, int32_t groups, unsigned char* out, int32_t groupsPerLine) {
  const zova::base64::EncodeKernels* kernels = zova::ChooseKernels(kKernelRows);
  return kernels == nullptr ? 0 : kernels->encode(in, groups, out, groupsPerLine);
}

// The result of `n` bytes in lines of `width` characters (none when it is 0 or less): four characters for each
// group of three bytes begun, and CR LF after every full line. The body of an input of at most 2^31 - 1 bytes
// is under 2^32 characters, so it is found in 32-bit unsigned arithmetic: a 64-bit division in 32-bit code is a
// library call, a few per cent of a small call.
int64_t EncodedLength(int32_t n, int32_t width) {
  const uint32_t body = (static_cast<uint32_t>(n) + 2) / 3 * 4;
  return width > 0 ? int64_t{body} + 2 * int64_t{body / static_cast<uint32_t>(width)} : int64_t{body};
}

// The writing pass into the `length` bytes at `out`: the kernel's groups, then the walk's from where it stopped.
void WriteEncoded(const unsigned char* in, int32_t n, int32_t width, unsigned char* out, int32_t length) {
  const int32_t groupsPerLine = width > 0 ? width / 4 : 0;
  int32_t wholeGroups = n / 3;
  // The kernel's groups are where the walk below would have put them: the walk goes on after them, on the
  // column they end at.
  const int32_t bulk = EncodeGroupsInBulk(in, wholeGroups, out, groupsPerLine);
  in += 3 * bulk;
  out += 4 * bulk + (groupsPerLine > 0 ? 2 * (bulk / groupsPerLine) : 0);
  wholeGroups -= bulk;
  int32_t groupsOnLine = groupsPerLine > 0 ? bulk % groupsPerLine : 0;
  auto endGroupOnLine = [&](int32_t groups) {
    groupsOnLine += groups;
    if (groupsPerLine > 0 && groupsOnLine >= groupsPerLine) {
      *out++ = '\r';
      *out++ = '\n';
      groupsOnLine = 0;
    }
  };
  while (wholeGroups > 0) {
    int32_t run = groupsPerLine > 0 ? std::min(wholeGroups, groupsPerLine - groupsOnLine) : wholeGroups;
    EncodeWholeGroups(in, out, run);
    wholeGroups -= run;
    endGroupOnLine(run);
  }
  if (int32_t left = n % 3; left > 0) {
    Base64EncodeGroup(in, out, left);
    out += 4;
    endGroupOnLine(1);
  }
  // The host's buffer holds one byte after the text, where the result gets its terminating zero.
  if (length > 0) *out = 0;
}

}  // namespace

ZOVAstringStruct* EncodeBase64(ZOVAstringStruct* data, int lineWrap) {
  if (data == nullptr) return nullptr;
  zova::LockedInput input = zova::LockInput(data);
  // The line length is lineWrap rounded down to a multiple of 4 (towards minus infinity): a line ends after a
  // whole group. Only a positive line length breaks lines; every full line, the last one too, ends in CR LF.
  const int32_t width = lineWrap - (lineWrap & 3);
  return zova::EncodeByCounting(
      input, [width](const unsigned char*, int32_t n) { return EncodedLength(n, width); },
      [width](const unsigned char* in, int32_t n, unsigned char* out, int32_t length) {
        WriteEncoded(in, n, width, out, length);
      });
}
