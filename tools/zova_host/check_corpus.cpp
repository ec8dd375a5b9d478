// Corpus: the edge cases of Base64, quoted-printable and percent-encoding, every byte value, and random
// strings of six shapes at lengths from 0 to 384 KiB, drawn from a seeded generator.
#include "tools/zova_host/check_corpus.h"

#include <random>

#include "tools/zova_host/quoted_text.h"

namespace zova_host {
namespace {

// Labels quote inputs up to this length; longer ones are described.
constexpr size_t kQuotedLength = 24;

// Random lengths come in four tiers, so every round has short, medium, long and very long strings. The top
// bound, 384 KiB, is a few hundred KiB: big enough to cross many pages and any small-buffer path.
constexpr size_t kTierBounds[] = {0, 64, 4096, 65536, 384 * 1024};
constexpr int kTiers = 4;

std::string Repeat(const std::string& unit, size_t times) {
  std::string out;
  out.reserve(unit.size() * times);
  for (size_t i = 0; i < times; ++i) out += unit;
  return out;
}

class Builder {
 public:
  explicit Builder(uint64_t seed) : random_(seed) {}

  void Add(std::string bytes, std::string label = {}) {
    CorpusInput input;
    input.label = label.empty() || bytes.size() <= kQuotedLength ? QuoteBytes(bytes) : label + " (" + Length(bytes) + ")";
    input.bytes = std::move(bytes);
    inputs_.push_back(std::move(input));
  }
  void AddNil() { inputs_.push_back({true, {}, "nil"}); }

  uint32_t Next(uint32_t bound) { return bound == 0 ? 0 : uint32_t(random_() % bound); }
  char Pick(const std::string& from) { return from[Next(uint32_t(from.size()))]; }

  std::string RandomBytes(size_t length) {
    std::string bytes(length, '\0');
    for (char& c : bytes) c = char(Next(256));
    return bytes;
  }

  std::vector<CorpusInput> Take() { return std::move(inputs_); }

 private:
  static std::string Length(const std::string& bytes) { return std::to_string(bytes.size()) + " bytes"; }

  std::mt19937_64 random_;  // fully specified by the standard: the same numbers everywhere
  std::vector<CorpusInput> inputs_;
};

const std::string kHexDigits = "0123456789ABCDEFabcdef";
const std::string kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const std::string kUnreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~";

void AddEdgeCases(Builder& b) {
  const std::string A = "A", B = "B";
  const char* texts[] = {
      // Quoted-printable: escapes, soft line breaks, cut-short escapes, lowercase digits, white space at ends.
      "=", "==", "===", "====", "=\r", "=\n", "=\r\n", "=\r\n=\r\n", "a=", "=4", "x=4", "=4\r\nz", "=41", "=41=42",
      "=3D", "=3d", "x=3dy", "=4G", "x=4Gy", "= ", "=\t", "=G0", "=g0", "=0D=0A", "abc=20", "caf=C3=A9", "abc=\r\ndef",
      "abc=\rdef", "abc=\ndef", "abc  =\r\ndef", "a =\r\n \r\nb", "abc   ", "abc \t \rdef", "a \t=41b",
      // Percent-encoding: lone and cut-short escapes, non-hex digits, both cases, "+".
      "%", "%%", "%%%", "%4", "%%4", "x%", "x%4", "%4G", "%4Gx", "%G1", "% 1", "%41%42", "%4a", "%e9", "%C3%A9",
      "%c3%a9", "100%", "a+b", "a+b%20c", "~", "%00", "%0", "Hello World!", "a-b_c.d",
      // Line ends in every mix.
      "\r", "\n", "\r\n", "\n\r", "\r\r\n", "\r\n\r\n", "\n\n", "a\rb", "a\nb", "\t\n", " \r\n \r\n", "a \r\n",
      "a  \r\n", "a\t\r\n", " ", "\t", "a ", "a\t",
      // Base64: short groups, pads in the middle, characters outside the alphabet.
      "Y", "YW", "YWJ", "YWJj", "YWJjZ", "YWJjZA", "YWJjZA==", "ZA==YWJj", "ZB==", "=YWJj", "YW Jj", "Y-W_Jj",
      "YWJj\r\nZA==\r\n", "////", "++++", "AA==AA==",
      // Plain text, UTF-8, and bytes that need escaping everywhere.
      "abc", "caf\xC3\xA9", "\xFF\xFE\xFD", "\x7F\x80", "\xE2\x82\xAC 3",
  };
  for (const char* text : texts) b.Add(text);
  b.Add(std::string("\0", 1));
  b.Add(std::string("a\0b", 3));
  b.Add(std::string("\0\0\0", 3));
  b.Add(std::string("=\0", 2));
  b.Add(std::string("%\0", 2));
  // Long lines around the 76-column limits of Base64 and quoted-printable.
  for (size_t n : {67, 68, 74, 75, 76, 77, 150, 151, 1000}) b.Add(Repeat(A, n), "\"A\" x " + std::to_string(n));
  b.Add(Repeat(A, 74) + " ", "74 \"A\" and a space");
  b.Add(Repeat(A, 74) + " " + Repeat(B, 10), "74 \"A\", a space, 10 \"B\"");
  b.Add(Repeat(A, 67) + "=" + Repeat(B, 10), "67 \"A\", \"=\", 10 \"B\"");
  b.Add(Repeat(A, 68) + "=" + Repeat(B, 10), "68 \"A\", \"=\", 10 \"B\"");
  b.Add(Repeat(A, 74) + "\r\nB", "74 \"A\", CR LF, \"B\"");
  b.Add(Repeat(A, 75) + "\r\nB", "75 \"A\", CR LF, \"B\"");
  b.Add(Repeat("\xE9", 23), "0xE9 x 23");
  b.Add(Repeat("\xE9", 30), "0xE9 x 30");
  b.Add(Repeat(A, 10000) + "\r\n", "a line of 10000 \"A\"");
  b.Add(Repeat(" ", 100), "100 spaces");
  b.Add(Repeat(" \t", 50) + "\r\n", "100 spaces and tabs, CR LF");
  b.Add(Repeat("=", 1000), "\"=\" x 1000");
  b.Add(Repeat("%", 1000), "\"%\" x 1000");
  b.Add(Repeat("%4", 500), "\"%4\" x 500");
  b.Add(Repeat("=\r\n", 1000), "1000 soft line breaks");
  b.Add(Repeat("\r", 1000), "CR x 1000");
  b.Add(Repeat("\n", 1000), "LF x 1000");
}

void AddByteValues(Builder& b) {
  std::string ascending, descending;
  for (int v = 0; v < 256; ++v) {
    ascending += char(v);
    descending += char(255 - v);
  }
  b.Add(ascending, "every byte value, 0 to 255");
  b.Add(descending, "every byte value, 255 to 0");
  b.Add(Repeat(ascending, 4), "every byte value, 4 times");
  for (int v = 0; v < 256; ++v) b.Add(std::string(1, char(v)));
}

// Random bytes at the lengths where group, line and page arithmetic changes.
void AddBoundaryLengths(Builder& b) {
  for (size_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 54, 55, 56, 57, 58, 59, 60, 4093, 4094, 4095, 4096, 4097}) {
    b.Add(b.RandomBytes(n), "random bytes");
  }
}

enum class Shape { kBytes, kText, kBase64, kQuotedPrintable, kPercent, kWhitespace };
constexpr Shape kShapes[] = {Shape::kBytes,           Shape::kText,    Shape::kBase64,
                             Shape::kQuotedPrintable, Shape::kPercent, Shape::kWhitespace};
const char* const kShapeNames[] = {"random bytes",           "random text",          "random Base64 text",
                                   "random quoted-printable", "random percent-encoded", "random white space and escapes"};

// One unit of a shape: a character or a short run; the caller cuts the string to its length.
std::string Unit(Builder& b, Shape shape, size_t* column) {
  std::string unit;
  switch (shape) {
    case Shape::kBytes:
      unit = char(b.Next(256));
      break;
    case Shape::kText:
      unit = b.Next(40) == 0 ? std::string("\r\n") : std::string(1, char(b.Next(40) == 0 ? '\t' : 0x20 + b.Next(95)));
      break;
    case Shape::kBase64:
      // Lines of 76 as an encoder writes them, now and then a character outside the alphabet or a pad.
      if (++*column > 76) {
        *column = 0;
        unit = "\r\n";
      } else {
        unit = b.Next(200) == 0 ? std::string(1, b.Pick("= -_\t\x80\r\n")) : std::string(1, b.Pick(kBase64Alphabet));
      }
      break;
    case Shape::kQuotedPrintable:
      switch (b.Next(12)) {
        case 0: unit = std::string("=") + b.Pick(kHexDigits) + b.Pick(kHexDigits); break;
        case 1: unit = std::string("=") + b.Pick(kHexDigits + "G\r\n =") + b.Pick(kHexDigits + "g\r\n"); break;
        case 2: unit = b.Next(2) ? "=\r\n" : "=\n"; break;
        case 3: unit = std::string(b.Next(4), ' ') + "\r\n"; break;
        case 4: unit = b.Pick(" \t"); break;
        default: unit = char(0x21 + b.Next(94)); break;
      }
      break;
    case Shape::kPercent:
      switch (b.Next(6)) {
        case 0: unit = std::string("%") + b.Pick(kHexDigits) + b.Pick(kHexDigits); break;
        case 1: unit = std::string("%") + b.Pick(kHexDigits + "G% ") + b.Pick(kHexDigits + "g%"); break;
        case 2: unit = b.Pick("+%"); break;
        default: unit = b.Pick(kUnreserved); break;
      }
      break;
    case Shape::kWhitespace:
      unit = b.Pick(" \t\r\n=%a");
      break;
  }
  return unit;
}

void AddRandom(Builder& b, int round) {
  for (int tier = 0; tier < kTiers; ++tier) {
    for (size_t s = 0; s < std::size(kShapes); ++s) {
      const size_t low = kTierBounds[tier], high = kTierBounds[tier + 1];
      const size_t length = low + b.Next(uint32_t(high - low));
      std::string bytes;
      bytes.reserve(length + 3);
      size_t column = 0;
      while (bytes.size() < length) bytes += Unit(b, kShapes[s], &column);
      bytes.resize(length);
      b.Add(std::move(bytes), std::string(kShapeNames[s]) + ", round " + std::to_string(round + 1));
    }
  }
}

}  // namespace

std::vector<CorpusInput> BuildCorpus(uint64_t seed, int rounds) {
  Builder b(seed);
  b.AddNil();
  b.Add("");
  AddEdgeCases(b);
  AddByteValues(b);
  AddBoundaryLengths(b);
  for (int round = 0; round < rounds; ++round) AddRandom(b, round);
  return b.Take();
}

}  // namespace zova_host
