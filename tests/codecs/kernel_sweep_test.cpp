// Every codec against its model at the lengths and alignments where vector kernels take over and hand back.
#include <climits>
#include <functional>
#include <random>

#include "tests/codec_harness.h"
#include "tests/codec_references.h"

namespace zova_test {
namespace {

// Every length up to 200 puts an input's end at each offset of 16-, 32- and 64-byte steps and of a 76-column
// line and a half; then lengths around 256 and 4096, where byte counters of a kernel would wrap, around 512,
// where a short-input path on a stack buffer of that size gives way to the two passes, and inputs of 64 KiB,
// long enough for any kernel's main loop to run for a while.
std::vector<size_t> SweptLengths() {
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (size_t n = 250; n <= 262; ++n) lengths.push_back(n);
  for (size_t n = 500; n <= 530; ++n) lengths.push_back(n);
  for (size_t n = 4090; n <= 4106; ++n) lengths.push_back(n);
  for (size_t n : {65536, 65537, 65539, 65551}) lengths.push_back(n);
  return lengths;
}

// Lengths at which the input's first byte also takes every alignment to a 64-byte line.
constexpr size_t kAlignedLengths[] = {1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 77, 100, 127, 128, 129, 200, 4100};
constexpr size_t kAlignments = 64;
constexpr size_t kLongestInput = 70000;

// Makes an input of exactly `length` bytes of one shape.
using Shape = std::function<std::string(std::mt19937&, size_t length)>;

std::string RandomBytes(std::mt19937& random, size_t length) {
  std::string bytes(length, '\0');
  for (char& c : bytes) c = char(random());
  return bytes;
}

// Letters and digits only: what every codec passes through, or takes in bulk, without a decision.
std::string Letters(std::mt19937& random, size_t length) {
  static constexpr std::string_view kPlain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string text(length, 'a');
  for (char& c : text) c = kPlain[random() % kPlain.size()];
  return text;
}

// Mail-like text: words and punctuation, lines of 30 to 100 characters ended by CR LF (now and then by a bare
// LF, or after white space), "=", "%" and "+", tabs, and UTF-8 letters.
std::string MailText(std::mt19937& random, size_t length) {
  static constexpr std::string_view kPieces[] = {"the", "plug-in", "codec", "Host", "x=y", "100%", "a+b", "=3D",
                                                 "%41", ",", ".", "!", "caf\xC3\xA9", "\xE2\x82\xAC", "~", "_"};
  std::string text;
  size_t lineEnd = 30 + random() % 70;
  while (text.size() < length) {
    text += kPieces[random() % std::size(kPieces)];
    const unsigned pick = random() % 16;
    text += pick == 0 ? "\t" : pick == 1 ? "  " : " ";
    if (text.size() >= lineEnd) {
      const unsigned end = random() % 8;
      text += end == 0 ? "\n" : end == 1 ? " \r\n" : "\r\n";
      lineEnd = text.size() + 30 + random() % 70;
    }
  }
  text.resize(length);
  return text;
}

// `length` bytes cut from the encoded form of inputs of another shape (random bytes by default), so that
// groups, escapes and lines end anywhere.
Shape Encoded(std::function<std::string(std::string_view)> encode, Shape source = RandomBytes) {
  return [encode, source](std::mt19937& random, size_t length) {
    std::string text;
    while (text.size() < length) text += encode(source(random, length / 2 + 3));
    text.resize(length);
    return text;
  };
}

// Alphabet characters in lines of `width`, each ended by `lineBreak`, the first line `shorter` characters
// shorter, so that every break falls at the same place of a group.
Shape Base64Lines(size_t width, std::string_view lineBreak, size_t shorter = 0) {
  return [width, lineBreak = std::string(lineBreak), shorter](std::mt19937& random, size_t length) {
    static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t line = width - shorter; text.size() < length; line = width) {
      for (size_t k = 0; k < line; ++k) text += kAlphabet[random() % kAlphabet.size()];
      text += lineBreak;
    }
    text.resize(length);
    return text;
  };
}

// One shape's bytes with `special` bytes strewn in at about one in `every`.
Shape Strewn(Shape base, std::string_view special, unsigned every) {
  return [base, special = std::string(special), every](std::mt19937& random, size_t length) {
    std::string text = base(random, length);
    for (char& c : text) {
      if (random() % every == 0) c = special[random() % special.size()];
    }
    return text;
  };
}

// The rounded line length EncodeBase64 works with for `lineWrap`.
int Width(int lineWrap) { return int(unsigned(lineWrap) & ~3u); }

// Line lengths for EncodeBase64, taken in turn: the default, one line, the shortest, near and around 76,
// longer than any kernel's block, and the extremes.
constexpr int kLineWraps[] = {76, 0, 4, 72, 77, 80, 64, 8, 1000, -1, INT_MAX, INT_MIN};

class KernelSweepTest : public CodecTest {
 protected:
  // Every swept length of every shape, tight against the guard page, then the aligned lengths at every
  // alignment; each call checked in full and its text held to `model`.
  void Sweep(const CodecKind& kind, const std::vector<Shape>& shapes,
             const std::function<std::string(const std::string&, int lineWrap)>& model) {
    const standin::Registration& function = Function(kind);
    HostBatches batches(200, kLongestInput);
    int failures = 0;
    size_t calls = 0;
    auto check = [&](const std::string& input, size_t slack) {
      const int lineWrap = kLineWraps[calls++ % std::size(kLineWraps)];
      std::vector<Argument> extra;
      if (kind.name == kEncodeBase64.name) extra.push_back(Argument::Of(int32_t(lineWrap)));
      const std::string expected = model(input, lineWrap);
      CallOutcome outcome = CheckedCall(function, kind, batches.NextInput(input, slack), extra, expected);
      if (!outcome.problems.empty() && ++failures <= 5) {
        ADD_FAILURE() << kind.name << " of " << input.size() << " bytes at slack " << slack
                      << (extra.empty() ? "" : ", lineWrap " + std::to_string(lineWrap)) << ": \""
                      << Show(input.substr(0, 300)) << "\"\n"
                      << outcome.problems.substr(0, 2000);
      }
    };
    for (const Shape& shape : shapes) {
      for (size_t length : SweptLengths()) check(shape(random_, length), 0);
      for (size_t length : kAlignedLengths) {
        const std::string input = shape(random_, length);
        for (size_t slack = 1; slack < kAlignments; ++slack) check(input, slack);
      }
    }
    EXPECT_EQ(failures, 0) << "failing calls of " << calls;
  }

  std::mt19937 random_{20261224};
};

std::string EncodedBase64(std::string_view bytes, int width) { return ReferenceEncodeBase64(bytes, width); }

TEST_F(KernelSweepTest, EncodeBase64) {
  Sweep(kEncodeBase64, {RandomBytes, Letters, MailText},
        [](const std::string& input, int lineWrap) { return ReferenceEncodeBase64(input, Width(lineWrap)); });
}

TEST_F(KernelSweepTest, DecodeBase64) {
  const std::vector<Shape> shapes = {
      Encoded([](std::string_view b) { return EncodedBase64(b, 76); }),
      Encoded([](std::string_view b) { return EncodedBase64(b, 0); }),
      Encoded([](std::string_view b) { return EncodedBase64(b, 64); }),
      // Bare LF line ends, and lines the encoder would not write.
      Strewn(Encoded([](std::string_view b) { return EncodedBase64(b, 0); }), "\n", 50),
      Strewn(Encoded([](std::string_view b) { return EncodedBase64(b, 0); }), " \t\r\n-_*\x80\xFF", 9),
      // Lines of one width: the kernels learn the form from the text, the breaks between groups or inside them.
      Base64Lines(72, "\r\n"), Base64Lines(64, "\n"), Base64Lines(76, "\n", 2), Base64Lines(40, "\r\n", 1),
      Strewn(Letters, "=", 300),
      // Alphabet characters only: at the swept lengths around 4096 a decoder counts past 4096 of them in one go.
      Letters,
      RandomBytes,
  };
  Sweep(kDecodeBase64, shapes, [](const std::string& input, int) { return ReferenceDecodeBase64(input); });
}

TEST_F(KernelSweepTest, EncodeQuotedPrintable) {
  const std::vector<Shape> shapes = {MailText, Letters, RandomBytes, Strewn(Letters, " \t\r\n=", 12),
                                     Strewn(Letters, "\xE9", 3)};
  Sweep(kEncodeQuotedPrintable, shapes,
        [](const std::string& input, int) { return ReferenceEncodeQuotedPrintable(input); });
}

TEST_F(KernelSweepTest, DecodeQuotedPrintable) {
  const std::vector<Shape> shapes = {
      Encoded([](std::string_view b) { return ReferenceEncodeQuotedPrintable(b); }),
      Encoded([](std::string_view b) { return ReferenceEncodeQuotedPrintable(b); }, MailText),
      MailText,
      Strewn(Letters, " \t\r\n=", 10),
      Strewn(Letters, "=", 4),
      RandomBytes,
  };
  Sweep(kDecodeQuotedPrintable, shapes,
        [](const std::string& input, int) { return ReferenceDecodeQuotedPrintable(input); });
}

TEST_F(KernelSweepTest, EncodeURLComponent) {
  const std::vector<Shape> shapes = {MailText, Letters, RandomBytes, Strewn(Letters, " %~+-_./", 8)};
  Sweep(kEncodeURLComponent, shapes,
        [](const std::string& input, int) { return ReferenceEncodeURLComponent(input); });
}

TEST_F(KernelSweepTest, DecodeURLComponent) {
  const std::vector<Shape> shapes = {
      Encoded([](std::string_view b) { return ReferenceEncodeURLComponent(b); }),
      // No "%" at all: n bytes in, n bytes out, so a buffer sized for the input is filled to its last byte.
      Letters,
      MailText,
      Strewn(Letters, "%", 3),
      Strewn(Letters, "%+", 12),
      RandomBytes,
  };
  Sweep(kDecodeURLComponent, shapes,
        [](const std::string& input, int) { return ReferenceDecodeURLComponent(input); });
}

}  // namespace
}  // namespace zova_test
