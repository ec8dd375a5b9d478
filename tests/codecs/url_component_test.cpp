// EncodeURLComponent and DecodeURLComponent through their records: plain characters, escapes of three bytes.
#include "tests/codec_harness.h"
#include "tests/codec_references.h"

namespace zova_test {
namespace {

using URLComponentTest = CodecTest;

struct Case {
  std::string input;
  std::string output;
};

TEST_F(URLComponentTest, EncoderExamples) {
  const Case cases[] = {
      {"Hello World!", "Hello%20World%21"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {"a-b_c.d", "a-b_c.d"},
      {"~", "%7E"},
      {"a+b", "a%2Bb"},
      {"100%", "100%25"},
      {std::string("\x00\x7F\x80\xFF", 4), "%00%7F%80%FF"},
      {"", ""},
      {" ", "%20"},
      {std::string("a\0b", 3), "a%00b"},
  };
  for (const Case& c : cases) Run(kEncodeURLComponent, c.input, {}, c.output);
}

TEST_F(URLComponentTest, EncoderKeepsSixtyFivePlainCharactersAndEscapesTheRest) {
  const std::string_view plain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.";
  static const char* hex = "0123456789ABCDEF";
  std::string all, expected;
  int kept = 0;
  for (int b = 0; b < 256; ++b) {
    all += char(b);
    if (plain.find(char(b)) != std::string_view::npos) {
      expected += char(b);
      ++kept;
    } else {
      expected += std::string("%") + hex[b >> 4] + hex[b & 15];
    }
  }
  EXPECT_EQ(kept, 65);
  Run(kEncodeURLComponent, all, {}, expected);
}

TEST_F(URLComponentTest, DecoderExamples) {
  const Case cases[] = {
      {"%41%42", "AB"},
      {"caf%C3%A9", "caf\xC3\xA9"},
      {"a+b%20c", "a+b c"},
      {"%4a", "J"},
      {"%e9", "\xE9"},
      {"%4Gx", "@x"},
      {"%c3%a9", "\xC3\xA9"},
      {"%2B", "+"},
      {"+", "+"},
      {"%00", std::string(1, '\0')},
      {"", ""},
      {"%25%", std::string("%\0", 2)},
  };
  for (const Case& c : cases) Run(kDecodeURLComponent, c.input, {}, c.output);
}

// An escape always takes "%" and the next two characters, "%" among them; one whose first character is no hex
// digit gives no high bits; one that the end cuts short takes what is left and still yields one byte.
TEST_F(URLComponentTest, DecoderMalformedAndCutShortEscapes) {
  const Case cases[] = {
      {"%", std::string(1, '\0')},
      {"%4", "@"},
      {"%a", "\xA0"},
      {"a%", std::string("a\0", 2)},
      {"ab%4", "ab@"},
      {"%%", std::string(1, '\0')},
      {"%%%", std::string(1, '\0')},
      {"%%41", "\x04" "1"},
      {"%G1", "\x01"},
      {"%g", std::string(1, '\0')},
      {"%x%41", std::string("\0" "41", 3)},
      {"% 9", "\x09"},
      {std::string("%\0" "1", 3), "\x01"},
      {"%4%41", "@41"},
  };
  for (const Case& c : cases) Run(kDecodeURLComponent, c.input, {}, c.output);
}

}  // namespace
}  // namespace zova_test
