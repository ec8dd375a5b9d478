// DecodeBase64 through its record: lenient decoding, the first "=" ending the data, groups cut short.
#include "tests/codec_harness.h"
#include "tests/codec_references.h"

namespace zova_test {
namespace {

using DecodeBase64Test = CodecTest;

struct Case {
  std::string input;
  std::string decoded;
};

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += char(b);
  return s;
}

TEST_F(DecodeBase64Test, Examples) {
  const Case cases[] = {
      {"YWJj", "abc"},
      {"YWJjZA==", "abcd"},
      {"YWJjZA", "abcd"},
      {"YWJj\r\nZA==\r\n", "abcd"},
      {"ZA==YWJj", "d"},  // the first "=" ends the data, later Base64 text included
      {"ZB==", "d"},      // bits below the last whole byte are dropped unseen
      {"YW Jj", "abc"},
      {"Y-W_Jj", "abc"},  // the URL-safe alphabet's "-" and "_" are passed over
      {"+/+/", B({0xFB, 0xFF, 0xBF})},
      {"AAAA", B({0, 0, 0})},
      {"////", B({0xFF, 0xFF, 0xFF})},
  };
  for (const Case& c : cases) Run(kDecodeBase64, c.input, {}, c.decoded);
}

TEST_F(DecodeBase64Test, BytesOutsideTheAlphabetArePassedOverAnywhereBeforeTheFirstPad) {
  const Case cases[] = {
      {B({'Y', 0, 'W', 0x80, 'J', 0xFF, 'j'}), "abc"},
      {"\tY\rW\nJ j \r\n", "abc"},
      {"!Y\"W#J$j%", "abc"},
      {"YW\r\nJj=\r\n=ZA", "abc"},
      {std::string(300, ' ') + "YWJj" + std::string(300, '\n'), "abc"},
  };
  for (const Case& c : cases) Run(kDecodeBase64, c.input, {}, c.decoded);
}

// The count of alphabet characters before the first "=" fixes the length: 3 bytes for each 4, then 0, 1 or 2
// more for a last group of 1, 2 or 3 characters, with or without its pad characters.
TEST_F(DecodeBase64Test, LastGroupsOfOneToFourCharacters) {
  const Case cases[] = {
      {"", ""},          {"=", ""},         {"====", ""},        {"=YWJj", ""},        {"Y", ""},
      {"Y===", ""},      {"YW", "a"},       {"YW==", "a"},       {"YW=", "a"},         {"YWJ", "ab"},
      {"YWJ=", "ab"},    {"YWJjZ", "abc"},  {"YWJjZ===", "abc"}, {"YWJjZA", "abcd"},   {"YWJjZGU", "abcde"},
      {"YWJjZGU=", "abcde"}, {"YWJjZGVm", "abcdef"}, {"YWJjZGVmZ", "abcdef"}, {" Y W J j Z G U ", "abcde"},
  };
  for (const Case& c : cases) Run(kDecodeBase64, c.input, {}, c.decoded);
}

// In two halves, so that each decoded text leaves a byte value free for the fill that shows an unwritten byte.
TEST_F(DecodeBase64Test, DecodesEveryByteValue) {
  std::string low, high;
  for (int b = 0; b < 128; ++b) {
    low += char(b);
    high += char(255 - b);
  }
  for (int width : {0, 4, 76}) {
    Run(kDecodeBase64, ReferenceEncodeBase64(low, width), {}, low);
    Run(kDecodeBase64, ReferenceEncodeBase64(high, width), {}, high);
  }
}

}  // namespace
}  // namespace zova_test
