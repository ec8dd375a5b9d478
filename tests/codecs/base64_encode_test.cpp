// EncodeBase64 through its record, as the host calls it: bytes, line wrapping, lengths, references, tagging.
#include <random>

#include "tests/codec_references.h"
#include "tests/plugin_fixture.h"

namespace zova_test {
namespace {

// Encodes byte strings through the registered function and compares the text with literal
// examples, expected lengths or the plain model in the references header. Encode serves the tests
// that look at the text or the string's own fields; those that need the input string or the host's
// record use Call directly. These build their input first and clear the host's record just before
// the call, so that the record holds the codec's services alone. The last tests drive the paths
// that give nil: nil input, a string service that fails, and an output too long.
class EncodeBase64Test : public PluginTest {
 protected:
  void SetUp() override { Enter(); }

  // Without `lineWrap` the argument is left off, not passed as zero, so the codec's own default of
  // 76 characters applies; an explicit 0 turns wrapping off.
  HostString* Encode(std::string_view bytes, std::optional<int> lineWrap = std::nullopt) {
    std::vector<Argument> arguments{Argument::Of(String(bytes))};
    if (lineWrap) arguments.push_back(Argument::Of(int32_t(*lineWrap)));
    return Call("EncodeBase64", arguments);
  }
};

TEST_F(EncodeBase64Test, Examples) {
  struct Case {
    std::string input;
    std::optional<int> lineWrap;
    std::string output;
  };
  // 57 bytes make 19 groups, exactly one full line of 76 characters; one byte more starts a second
  // line.
  const std::string a57(57, 'a'), a58(58, 'a');
  const Case cases[] = {
      {"abc", std::nullopt, "YWJj"},
      {"abcd", 4, "YWJj\r\nZA==\r\n"},
      {"", std::nullopt, ""},
      {"", 4, ""},
      {"a", std::nullopt, "YQ=="},
      {"ab", std::nullopt, "YWI="},
      {std::string("\0\0\0", 3), std::nullopt, "AAAA"},
      {std::string("\0a\0", 3), 0, "AGEA"},
      {"\xff\xfe\xfd", std::nullopt, "//79"},
      {a57, std::nullopt, ReferenceEncodeBase64(a57, 0).substr(0, 76) + "\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bytes(Encode(c.input, c.lineWrap)), c.output) << "input of " << c.input.size() << " bytes";
  }
  EXPECT_EQ(Bytes(Encode(a57)).size(), 78u);
  EXPECT_EQ(Bytes(Encode(a58)), ReferenceEncodeBase64(a58, 0).substr(0, 76) + "\r\n" + ReferenceEncodeBase64(a58, 0).substr(76));
}

TEST_F(EncodeBase64Test, LengthsAroundFullLines) {
  // A full line gets its CR LF even when it is the last, a partial one does not: 57 bytes give 76
  // + 2 = 78 characters, while 58 give 76 + 2 + 4 = 82.
  const std::pair<size_t, size_t> lengths[] = {{54, 72}, {56, 78}, {57, 78}, {58, 82}, {114, 156}, {115, 160}, {0, 0}};
  for (auto [in, out] : lengths) EXPECT_EQ(Bytes(Encode(std::string(in, 'x'))).size(), out) << in;
}

TEST_F(EncodeBase64Test, LineWrapIsRoundedDownToAMultipleOfFour) {
  const std::string input(200, '\x5a');
  // Rounding goes toward minus infinity, so -5 becomes -8; a result of zero or less means one
  // unbroken line.
  const std::pair<int, int> widths[] = {{0, 0},   {1, 0},   {2, 0},   {3, 0},   {-1, 0}, {-4, 0},  {-5, 0},
                                        {INT32_MIN, 0}, {4, 4},   {5, 4},   {6, 4},  {7, 4},   {76, 76},
                                        {77, 76}, {78, 76}, {79, 76}, {80, 80}, {8, 8},  {INT32_MAX, INT32_MAX - 3}};
  for (auto [lineWrap, width] : widths) {
    EXPECT_EQ(Bytes(Encode(input, lineWrap)), ReferenceEncodeBase64(input, width)) << "lineWrap " << lineWrap;
  }
}

TEST_F(EncodeBase64Test, RandomInputsMatchTheReferenceAtManyWidths) {
  std::mt19937 random(20261222);
  for (int round = 0; round < 300; ++round) {
    std::string input(random() % 700, '\0');
    for (char& c : input) c = char(random());
    // The cast comes before the subtraction, since the generator's values are unsigned; widths run
    // from -10 to 119.
    int lineWrap = int(random() % 130) - 10;
    // Clearing the low two bits rounds negative values down too: -10 & 3 is 2, which gives -12.
    EXPECT_EQ(Bytes(Encode(input, lineWrap)), ReferenceEncodeBase64(input, lineWrap - (lineWrap & 3)))
        << input.size() << " bytes at lineWrap " << lineWrap;
  }
}

TEST_F(EncodeBase64Test, ServicesReferencesTagAndTerminatingZero) {
  HostString* input = String("hello world");
  // Taken after the input exists, so that StringsSince lists just what the call made.
  const size_t mark = host_.StringCount();
  host_.ClearRecord();
  HostString* result = Call("EncodeBase64", {Argument::Of(input)});
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(host_.CallSequence(), (std::vector<std::string>{"ZOVALockString", "ZOVABuildString", "ZOVAUnlockString",
                                                            "ZOVASetStringEncoding"}));
  // 11 bytes make 4 groups, hence 16 characters.
  EXPECT_EQ(host_.calls()[1].words, (std::vector<uint32_t>{0, 16})) << "nil contents, the exact length";
  EXPECT_EQ(input->refCount, 1) << "the borrowed input is balanced";
  EXPECT_EQ(result->refCount, 1) << "the result carries one reference for the host";
  EXPECT_EQ(result->encoding, 0x0600u);
  // Text starts at buffer[1], after the length prefix byte, so this index is the first byte past
  // it.
  EXPECT_EQ(result->buffer[1 + result->byteLength], 0) << "the byte after the text is written zero";
  EXPECT_EQ(host_.StringsSince(mark), std::vector<HostString*>{result}) << "no other string is made";
  EXPECT_TRUE(host_.misuses().empty());
}

TEST_F(EncodeBase64Test, EmptyInputLeavesTheEndingByteAlone) {
  HostString* result = Encode("", 76);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->byteLength, 0);
  EXPECT_EQ(result->encoding, 0x0600u);
  // With no text, buffer[1] is itself the ending byte and must still hold the host's fill.
  EXPECT_EQ(result->buffer[1], host_.stringLayout().sentinel) << "nothing is written for an empty output";
}

TEST_F(EncodeBase64Test, NilInputGivesNilWithoutAnyHostCall) {
  host_.ClearRecord();
  EXPECT_EQ(Call("EncodeBase64", {Argument::Nil(), Argument::Of(int32_t(76))}), nullptr);
  EXPECT_TRUE(host_.calls().empty());
  EXPECT_TRUE(host_.lookups().empty());
}

TEST_F(EncodeBase64Test, FailedStringCreationUnlocksTheInputAndGivesNil) {
  // The binding caches the first service it gets, so one service plays both faulty hosts: one that gives no
  // string, and one that gives a string of the wrong length.
  static HostString* answer = nullptr;
  // The lambda must capture nothing to convert to a plain function pointer; it reaches `answer`
  // because that is static.
  host_.Answer("ZOVABuildString", reinterpret_cast<void*>(+[](const char*, int) { return answer; }));
  HostString* input = String("abc");
  EXPECT_EQ(Call("EncodeBase64", {Argument::Of(input)}), nullptr);
  EXPECT_EQ(input->refCount, 1);

  // Two bytes where "abc" needs four characters, so the codec must reject the string and release
  // it.
  answer = host_.NewString("xy");
  EXPECT_EQ(Call("EncodeBase64", {Argument::Of(input)}), nullptr);
  EXPECT_EQ(input->refCount, 1);
  EXPECT_EQ(answer->refCount, 0) << "the wrong string is released";
  answer = nullptr;
}

TEST_F(EncodeBase64Test, OverlongOutputGivesNilWithoutCreatingAString) {
  // A host string whose length claims 1,610,612,734 bytes: its Base64 would exceed 2^31 - 1 bytes. The encoder
  // must give up on the length alone, before reading a byte.
  HostString* input = String("abc");
  // The smallest length that overflows: 536,870,912 groups of 4 characters make 2^31, while one
  // byte less gives 2^31 - 4.
  input->byteLength = 1610612734;
  host_.ClearRecord();
  EXPECT_EQ(Call("EncodeBase64", {Argument::Of(input), Argument::Of(int32_t(0))}), nullptr);
  EXPECT_EQ(host_.CallSequence(), (std::vector<std::string>{"ZOVALockString", "ZOVAUnlockString"}));
  input->byteLength = 3;
}

}  // namespace
}  // namespace zova_test
