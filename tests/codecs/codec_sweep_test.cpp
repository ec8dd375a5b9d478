// Every input of up to five bytes over the codecs' decisions, and longer random texts, against the models.
#include <random>

#include "tests/codec_harness.h"
#include "tests/codec_references.h"

namespace zova_test {
namespace {

// A hex digit ("0", "A"), a hex digit in lowercase only ("a"), a letter that is none ("g"), space, tab, CR, LF,
// both escape characters, and a byte above 0x7F. Each is a Base64 alphabet character, a byte outside it, or "=".
constexpr std::string_view kAlphabet = "0Aag \t\r\n=%\xE9";
constexpr int kLongestInput = 5;

// What a codec's text must be for `input`; nullopt where only its layout can be checked (quoted-printable
// encoding, whose text is then decoded back and held to the layout rules).
using Expectation = std::optional<std::string> (*)(const std::string& input);

class CodecSweepTest : public CodecTest {
 protected:
  void Sweep(const CodecKind& kind, Expectation expect, const std::vector<std::string>& inputs) {
    const standin::Registration& function = Function(kind);
    HostBatches batches(1000);
    int failures = 0;
    for (const std::string& input : inputs) {
      HostString* in = batches.NextInput(input);
      const std::optional<std::string> expected = expect(input);
      CallOutcome outcome = CheckedCall(function, kind, in, {}, expected);
      std::string problems = outcome.problems;
      if (!expected) {
        problems += QuotedPrintableLayoutProblems(outcome.text);
        if (ReferenceDecodeQuotedPrintable(outcome.text) != input) problems += "does not decode back\n";
      }
      if (!problems.empty() && ++failures <= 5) {
        ADD_FAILURE() << kind.name << " of \"" << Show(input) << "\" gave \"" << Show(outcome.text) << "\":\n"
                      << problems;
      }
    }
    EXPECT_EQ(failures, 0) << "inputs that failed, of " << inputs.size();
  }

  static const std::vector<std::string>& AllShortInputs() {
    static const std::vector<std::string> inputs = AllTexts(kAlphabet, kLongestInput);
    return inputs;
  }

  // Up to two whole Base64 groups and what cuts them short: alphabet characters, a pad, a byte outside.
  static const std::vector<std::string>& TwoGroupInputs() {
    static const std::vector<std::string> inputs = AllTexts("Ag= ", 8);
    return inputs;
  }

  // Random texts of up to 300 bytes over the alphabet, each of its bytes also in long runs now and then.
  static const std::vector<std::string>& RandomInputs() {
    static const std::vector<std::string> inputs = [] {
      std::mt19937 random(6620311);
      std::vector<std::string> texts;
      for (int round = 0; round < 2000; ++round) {
        std::string text;
        const size_t length = random() % 300;
        while (text.size() < length) {
          const char c = kAlphabet[random() % kAlphabet.size()];
          text.append(random() % 8 == 0 ? random() % 90 : 1, c);
        }
        texts.push_back(text);
      }
      return texts;
    }();
    return inputs;
  }
};

std::optional<std::string> DecodedBase64(const std::string& input) { return ReferenceDecodeBase64(input); }
std::optional<std::string> DecodedQuotedPrintable(const std::string& input) {
  return ReferenceDecodeQuotedPrintable(input);
}
std::optional<std::string> LaidOutOnly(const std::string&) { return std::nullopt; }
std::optional<std::string> EncodedURL(const std::string& input) { return ReferenceEncodeURLComponent(input); }
std::optional<std::string> DecodedURL(const std::string& input) { return ReferenceDecodeURLComponent(input); }

TEST_F(CodecSweepTest, DecodeBase64AllShortInputs) {
  Sweep(kDecodeBase64, DecodedBase64, AllShortInputs());
  Sweep(kDecodeBase64, DecodedBase64, TwoGroupInputs());
}
TEST_F(CodecSweepTest, EncodeQuotedPrintableAllShortInputs) {
  Sweep(kEncodeQuotedPrintable, LaidOutOnly, AllShortInputs());
}
TEST_F(CodecSweepTest, DecodeQuotedPrintableAllShortInputs) {
  Sweep(kDecodeQuotedPrintable, DecodedQuotedPrintable, AllShortInputs());
}
TEST_F(CodecSweepTest, EncodeURLComponentAllShortInputs) { Sweep(kEncodeURLComponent, EncodedURL, AllShortInputs()); }
TEST_F(CodecSweepTest, DecodeURLComponentAllShortInputs) { Sweep(kDecodeURLComponent, DecodedURL, AllShortInputs()); }

TEST_F(CodecSweepTest, RandomTextsMatchTheModels) {
  Sweep(kDecodeBase64, DecodedBase64, RandomInputs());
  Sweep(kEncodeQuotedPrintable, LaidOutOnly, RandomInputs());
  Sweep(kDecodeQuotedPrintable, DecodedQuotedPrintable, RandomInputs());
  Sweep(kEncodeURLComponent, EncodedURL, RandomInputs());
  Sweep(kDecodeURLComponent, DecodedURL, RandomInputs());
}

}  // namespace
}  // namespace zova_test
