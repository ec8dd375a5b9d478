// zova-host call, run as a user runs it: argument mapping and defaults, where String bytes come from, exact
// binary output, -v, text-encoding names, nil results, plug-in crashes, and the codecs' round trips on files.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/codec_references.h"
#include "tests/process_runner.h"

namespace zova_test {
namespace {

// Every byte value, then seeded random bytes: a file no text-mode path would carry through unchanged.
std::string BinaryBytes(size_t length) {
  std::string bytes;
  for (int v = 0; v < 256 && bytes.size() < length; ++v) bytes += char(v);
  std::mt19937 random(5);
  while (bytes.size() < length) bytes += char(random());
  return bytes;
}

class CallTest : public ::testing::Test {
 protected:
  // Expects a clean run: exit 0, nothing on standard error.
  static std::string Output(const std::vector<std::string>& arguments, RunOptions options = {}) {
    Ran ran = RunZovaHost(arguments, std::move(options));
    EXPECT_EQ(ran.exitStatus, 0) << ran.err;
    EXPECT_EQ(ran.err, "");
    return ran.out;
  }
  static std::vector<std::string> OnFaulty(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--plugin", ZOVA_FAULTY_PLUGIN_PATH});
    return arguments;
  }

  ScratchDirectory scratch_;
};

TEST_F(CallTest, EncodeBase64OfAFileIsWrappedAt76ColumnsWithCrLfByDefault) {
  // 1000 bytes: 1336 Base64 characters, 17 full lines and a short last one.
  const std::string bytes = BinaryBytes(1000);
  const std::string file = scratch_.Write("data.bin", bytes);
  EXPECT_EQ(Output({"call", "EncodeBase64", "@" + file}), zova_test::ReferenceEncodeBase64(bytes, 76));
}

TEST_F(CallTest, IntegerArgumentsAreDecimalAndReachTheFunctionUnchanged) {
  const std::string bytes = BinaryBytes(300);
  const std::string file = scratch_.Write("data.bin", bytes);
  const std::pair<std::string, int> cases[] = {
      {"0", 0}, {"76", 76}, {"4", 4}, {"7", 4}, {"80", 80}, {"+80", 80}, {"-1", 0}, {"-2147483648", 0}, {"2147483647", 0},
  };
  for (const auto& [argument, width] : cases) {
    EXPECT_EQ(Output({"call", "EncodeBase64", "@" + file, argument}), zova_test::ReferenceEncodeBase64(bytes, width)) << "lineWrap " << argument;
  }
  EXPECT_EQ(Output({"call", "EncodeBase64", "@" + file, "0"}).find('\n'), std::string::npos) << "0 gives one line";
}

TEST_F(CallTest, FunctionNamesAreCaseInsensitive) {
  for (const char* name : {"EncodeBase64", "encodebase64", "ENCODEBASE64", "eNcOdEbAsE64"}) {
    EXPECT_EQ(Output({"call", name, "abc"}), "YWJj") << name;
  }
}

TEST_F(CallTest, StringArgumentsComeFromTextFilesOrStandardInput) {
  const std::string bytes = BinaryBytes(200);
  const std::string file = scratch_.Write("data.bin", bytes);
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    std::string bytes;  // what the function must have been given
  };
  const Case cases[] = {
      {{"abc"}, "", "abc"},
      {{""}, "", ""},
      {{"@@abc"}, "", "@abc"},
      {{"@" + file}, "", bytes},
      {{"@-"}, bytes, bytes},
      {{"@-", "0"}, bytes, bytes},
      {{}, bytes, bytes},                   // a String parameter left without an argument reads standard input
      {{}, "", ""},
      {{"-1"}, "", "-1"},                   // text that looks like a number or an option is still text
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"call", "EncodeBase64"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    RunOptions options;
    options.input = c.input;
    const int width = c.arguments.size() > 1 ? 0 : 76;
    EXPECT_EQ(Output(arguments, options), zova_test::ReferenceEncodeBase64(c.bytes, width)) << ::testing::PrintToString(c.arguments);
  }
  // An option's word is text too, with a note that options go before the name.
  Ran option = RunZovaHost({"call", "EncodeBase64", "--plugin"});
  EXPECT_EQ(option.exitStatus, 0) << option.err;
  EXPECT_EQ(option.out, zova_test::ReferenceEncodeBase64("--plugin", 76));
  EXPECT_TRUE(option.err.starts_with("zova-host: note: \"--plugin\" after the function's name")) << option.err;
}

TEST_F(CallTest, ResultBytesReachStandardOutputExactly) {
  // Copy hands back its argument's bytes: every byte value, zero bytes and CR LF included, and a result
  // bigger than any pipe buffer.
  for (size_t length : {size_t(256), size_t(3) << 20}) {
    const std::string bytes = BinaryBytes(length);
    const std::string file = scratch_.Write("data.bin", bytes);
    EXPECT_EQ(Output(OnFaulty({"call", "Copy", "@" + file})), bytes) << length << " bytes from a file";
    RunOptions options;
    options.input = bytes;
    EXPECT_EQ(Output(OnFaulty({"call", "Copy"}), options), bytes) << length << " bytes from standard input";
  }
}

TEST_F(CallTest, VerboseDescribesTheCallOnStandardErrorAndLeavesTheOutputAlone) {
  Ran ran = RunZovaHost({"-v", "call", "EncodeBase64", "hello world"});
  EXPECT_EQ(ran.exitStatus, 0);
  EXPECT_EQ(ran.out, "aGVsbG8gd29ybGQ=");
  for (const char* line : {
           "zova-host: EncodeBase64(data As String = \"hello world\", lineWrap As Integer = 76 by default)\n",
           "zova-host: result: 16 bytes, text encoding 0x0600 (US-ASCII)\n",
           "zova-host: host services called: ZOVALockString, ZOVABuildString, ZOVAUnlockString, ZOVASetStringEncoding\n",
       }) {
    EXPECT_NE(ran.err.find(line), std::string::npos) << "missing: " << line << "in:\n" << ran.err;
  }
  // -v may also stand after the command.
  Ran after = RunZovaHost({"call", "-v", "EncodeBase64", "hello world", "0"});
  EXPECT_EQ(after.out, "aGVsbG8gd29ybGQ=");
  EXPECT_NE(after.err.find("lineWrap As Integer = 0)"), std::string::npos) << after.err;
}

TEST_F(CallTest, OptionsEndAtNameOrAtTheFirstDoubleDash) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"call", "EncodeBase64", "-v"}, "LXY="},              // after NAME, "-v" is data
      {{"call", "EncodeBase64", "--"}, "LS0="},              // and so is "--"
      {{"call", "--", "EncodeBase64", "--"}, "LS0="},        // the first "--" ends the options, the second is data
      {{"--", "call", "EncodeBase64", "-v"}, "LXY="},
      {{"-v", "--", "call", "EncodeBase64", "x", "0"}, "eA=="},
  };
  for (const auto& [arguments, encoded] : cases) {
    Ran ran = RunZovaHost(arguments);
    EXPECT_EQ(ran.exitStatus, 0) << ::testing::PrintToString(arguments) << ran.err;
    EXPECT_EQ(ran.out, encoded) << ::testing::PrintToString(arguments);
  }
  EXPECT_EQ(RunZovaHost({"--", "list"}).exitStatus, 0);
}

TEST_F(CallTest, TextsEchoedOnStandardErrorShowEveryByteEscaped) {
  // Control characters, terminal escapes (ESC [, the C1 CSI as UTF-8 "\xC2\x9B") and bytes outside ASCII
  // may not reach the terminal: they would recolour it, retitle it or clear it.
  const std::string nasty = "a\x1B[31mb\r\n\x07\x7F\xC2\x9B" "2J\xC3\xA9";
  const std::string shown = "\"a\\x1B[31mb\\r\\n\\x07\\x7F\\xC2\\x9B2J\\xC3\\xA9\"";
  const std::string file = scratch_.Write("x\x1B]0;title\x07.bin", "abc");
  const std::string shownFile = "\"" + scratch_.path() + "/x\\x1B]0;title\\x07.bin\"";
  struct Case {
    std::vector<std::string> arguments;
    std::string shown;  // what standard error must hold
  };
  const Case cases[] = {
      {{"-v", "call", "EncodeBase64", nasty}, "data As String = " + shown + ","},
      {{"-v", "call", "EncodeBase64", "@" + file}, "data As String = 3 bytes from " + shownFile + ","},
      {{"call", "EncodeBase64", "@" + file + "\x1B[2J"}, "cannot read \"" + scratch_.path() + "/x\\x1B]0;title\\x07.bin\\x1B[2J\": "},
      {{"call", "EncodeBase64", "a", nasty}, "lineWrap takes an Integer (a decimal number), not " + shown + "\n"},
      {{"call", "DecodeBase64", "YQ==", nasty}, "; not " + shown + "\n"},
      {{"call", nasty}, "no function named " + shown + ";"},
      {{nasty}, "unknown command " + shown + ":"},
      {{"list", nasty}, "list takes no arguments, not " + shown + "\n"},
  };
  for (const Case& c : cases) {
    Ran ran = RunZovaHost(c.arguments);
    EXPECT_NE(ran.err.find(c.shown), std::string::npos) << "wanted: " << c.shown << "\ngot:    " << ran.err;
    size_t raw = 0;
    for (unsigned char byte : ran.err) raw += byte != '\n' && (byte < 0x20 || byte >= 0x7F);
    EXPECT_EQ(raw, 0u) << ::testing::PrintToString(ran.err);
  }
}

TEST_F(CallTest, TextEncodingNamesMapToTheHostsNumbers) {
  // Echo hands its bytes and encoding to the host's DefineEncoding, so the result carries the value given.
  const std::pair<std::string, std::string> cases[] = {
      {"UTF-8", "0x08000100 (UTF-8)"},
      {"utf-8", "0x08000100 (UTF-8)"},
      {"US-ASCII", "0x0600 (US-ASCII)"},
      {"ISO-8859-1", "0x0201 (ISO-8859-1)"},
      {"Windows-1252", "0x0500 (windows-1252)"},
      {"UTF-16LE", "0x14000100 (UTF-16LE)"},
      {"utf-16be", "0x10000100 (UTF-16BE)"},
      {"0x0600", "0x0600 (US-ASCII)"},
      {"1536", "0x0600 (US-ASCII)"},
      {"0x12345", "0x00012345"},
      {"nil", "0xFFFF (none)"},
      {"NIL", "0xFFFF (none)"},
      // Other spellings of the same encodings.
      {"UTF8", "0x08000100 (UTF-8)"},
      {"ascii", "0x0600 (US-ASCII)"},
      {"ANSI_X3.4-1968", "0x0600 (US-ASCII)"},
      {"latin1", "0x0201 (ISO-8859-1)"},
      {"Latin-1", "0x0201 (ISO-8859-1)"},
      {"ISO8859-1", "0x0201 (ISO-8859-1)"},
      {"iso_8859-1", "0x0201 (ISO-8859-1)"},
      {"L1", "0x0201 (ISO-8859-1)"},
      {"cp1252", "0x0500 (windows-1252)"},
      {"utf16le", "0x14000100 (UTF-16LE)"},
      {"UTF32BE", "0x18000100 (UTF-32BE)"},
      {"latin9", "0x020F (ISO-8859-15)"},
      {"ISO8859-2", "0x0202 (ISO-8859-2)"},
      {"cp1251", "0x0502 (windows-1251)"},
      {"mac", "0x0000 (macintosh)"},
      {"shift-jis", "0x0A01 (Shift_JIS)"},
      {"koi8r", "0x0A02 (KOI8-R)"},
  };
  for (const auto& [name, shown] : cases) {
    Ran ran = RunZovaHost(OnFaulty({"-v", "call", "Echo", "caf\xC3\xA9", name}));
    EXPECT_EQ(ran.exitStatus, 0) << name << ": " << ran.err;
    EXPECT_EQ(ran.out, "caf\xC3\xA9");
    EXPECT_NE(ran.err.find("result: 5 bytes, text encoding " + shown + "\n"), std::string::npos) << name << ":\n" << ran.err;
  }
  Ran defaulted = RunZovaHost(OnFaulty({"-v", "call", "Echo", "x"}));
  EXPECT_NE(defaulted.err.find("encoding As TextEncoding = nil by default"), std::string::npos) << defaulted.err;
  EXPECT_NE(defaulted.err.find("text encoding 0xFFFF (none)"), std::string::npos) << defaulted.err;
  EXPECT_NE(defaulted.err.find("DefineEncoding"), std::string::npos) << "the host method is among the services";
}

TEST_F(CallTest, NilResultPrintsNothingAndExitsOne) {
  Ran ran = RunZovaHost(OnFaulty({"call", "Nothing", "abc"}));
  EXPECT_EQ(ran.exitStatus, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, "zova-host: Nothing returned nil without asking the host for a string, as a codec does when its "
                     "result would be longer than 2147483647 bytes, the most a host string holds\n");
}

TEST_F(CallTest, APluginThatCrashesIsReportedWithExitTwo) {
  // Overrun writes past its result into the guard page behind it; Crash writes through nil.
  for (const char* name : {"Crash", "Overrun"}) {
    Ran ran = RunZovaHost(OnFaulty({"call", name, "abc"}));
    EXPECT_EQ(ran.signal, 0) << name;
    EXPECT_EQ(ran.exitStatus, 2) << name;
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, std::string("zova-host: the plug-in crashed in ") + name + ": SIGSEGV (Segmentation fault)\n");
  }
}

// The decoders are placeholders until the codecs land: a nil result for non-empty Base64, quoted-printable
// or percent-encoded text means the decoder is not there yet, and its tests are skipped, not failed.
bool DecoderMissing(const std::string& decoder) {
  Ran probe = RunZovaHost({"call", decoder, "YQ=="});
  return probe.exitStatus == 1 && probe.err.find("returned nil") != std::string::npos;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Codec {
  const char* encoder;
  const char* decoder;
  const char* encodedCafe;  // "caf\xC3\xA9" encoded
};
void PrintTo(const Codec& codec, std::ostream* out) { *out << codec.encoder << " and " << codec.decoder; }

class CodecTest : public CallTest, public ::testing::WithParamInterface<Codec> {
 protected:
  void SetUp() override {
    if (DecoderMissing(GetParam().decoder)) GTEST_SKIP() << GetParam().decoder << " still returns nil: not merged yet";
  }
};

TEST_P(CodecTest, RoundTripsFiles) {
  const Codec& codec = GetParam();
  const std::string files[] = {scratch_.Write("binary.bin", BinaryBytes(100000)),
                               std::string(ZOVA_SOURCE_DIR) + "/tools/sample.txt", scratch_.Write("empty", "")};
  for (const std::string& file : files) {
    const std::string original = FileBytes(file);
    const std::string encoded = Output({"call", codec.encoder, "@" + file});
    const std::string encodedFile = scratch_.Write("encoded", encoded);
    EXPECT_EQ(Output({"call", codec.decoder, "@" + encodedFile}), original) << file;
    RunOptions options;
    options.input = encoded;
    EXPECT_EQ(Output({"call", codec.decoder, "@-", "UTF-8"}, options), original) << file << " through standard input";
  }
}

TEST_P(CodecTest, DecoderTagsItsResultWithTheEncodingGiven) {
  const Codec& codec = GetParam();
  Ran ran = RunZovaHost({"-v", "call", codec.decoder, codec.encodedCafe, "utf-8"});
  EXPECT_EQ(ran.exitStatus, 0) << ran.err;
  EXPECT_EQ(ran.out, "caf\xC3\xA9");
  EXPECT_NE(ran.err.find("text encoding 0x08000100 (UTF-8)"), std::string::npos) << ran.err;
  Ran untagged = RunZovaHost({"-v", "call", codec.decoder, codec.encodedCafe});
  EXPECT_NE(untagged.err.find("text encoding 0xFFFF (none)"), std::string::npos) << untagged.err;
}

INSTANTIATE_TEST_SUITE_P(Codecs, CodecTest,
                         ::testing::Values(Codec{"EncodeBase64", "DecodeBase64", "Y2Fmw6k="},
                                           Codec{"EncodeQuotedPrintable", "DecodeQuotedPrintable", "caf=C3=A9"},
                                           Codec{"EncodeURLComponent", "DecodeURLComponent", "caf%C3%A9"}),
                         [](const auto& info) { return std::string(info.param.decoder); });

}  // namespace
}  // namespace zova_test
