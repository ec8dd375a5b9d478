// Base64 encoding with the RFC 4648 alphabet, optionally cut into lines of a multiple of four characters.
#include <algorithm>

#include "codecs/codec_io.h"
#include "plugin/codec_functions.h"

namespace {

// Index i is the character for the 6-bit value i: "A"-"Z" 0-25, "a"-"z" 26-51, "0"-"9" 52-61, "+" 62, "/" 63.
constexpr char gBase64Alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned char kPad = '=';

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

// A run of whole groups, three bytes in and four characters out each.
inline void EncodeWholeGroups(const unsigned char*& in, unsigned char*& out, int32_t groups) {
  for (int32_t g = 0; g < groups; ++g) {
    uint32_t bits = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
    out[0] = gBase64Alphabet[bits >> 18];
    out[1] = gBase64Alphabet[(bits >> 12) & 0x3F];
    out[2] = gBase64Alphabet[(bits >> 6) & 0x3F];
    out[3] = gBase64Alphabet[bits & 0x3F];
    in += 3;
    out += 4;
  }
}

}  // namespace

ZOVAstringStruct* EncodeBase64(ZOVAstringStruct* data, int lineWrap) {
  if (data == nullptr) return nullptr;
  zova::LockedInput input = zova::LockInput(data);
  const int32_t n = input.length;

  // The line length is lineWrap rounded down to a multiple of 4 (towards minus infinity): a line ends after a
  // whole group. Only a positive line length breaks lines; every full line, the last one too, ends in CR LF.
  const int32_t width = lineWrap - (lineWrap & 3);
  const int64_t body = (int64_t{n} + 2) / 3 * 4;
  const int64_t length = width > 0 ? body + 2 * (body / width) : body;
  ZOVAstringStruct* result = zova::CreateResult(input, length);
  if (result == nullptr) return nullptr;

  unsigned char* out = zova::WritableText(result);
  const unsigned char* in = input.bytes;
  const int32_t groupsPerLine = width > 0 ? width / 4 : 0;
  int32_t wholeGroups = n / 3;
  int32_t groupsOnLine = 0;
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
  return zova::FinishEncoded(input, result);
}
