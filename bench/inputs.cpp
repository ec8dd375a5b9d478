// Benchmark inputs made from a fixed seed, so that every run and every contender sees the same bytes.
#include "bench/inputs.h"

#include <array>
#include <random>
#include <string_view>

namespace zova_bench {
namespace {

constexpr std::array<std::string_view, 24> kWords = {
    "the", "message", "body", "is", "encoded", "before", "it", "leaves", "host", "and", "decoded", "again",
    "when", "a", "reply", "arrives", "with", "its", "headers", "plain", "text", "attachment", "of", "data"};
// Words a European or Asian writer would mix in: two-, three- and four-byte UTF-8 sequences.
constexpr std::array<std::string_view, 8> kNonAsciiWords = {
    "caf\xC3\xA9", "na\xC3\xAFve", "Gr\xC3\xB6\xC3\x9F" "e", "se\xC3\xB1or", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE2\x80\x94", "\xF0\x9F\x98\x80"};
constexpr std::array<std::string_view, 5> kPunctuation = {",", ".", ";", ":", "?"};

// One word in six is non-ASCII in UTF-8 text.
constexpr unsigned kNonAsciiOneIn = 6;

std::string MakeText(size_t size, bool utf8, std::mt19937& random) {
  std::string text;
  text.reserve(size + 80);
  size_t lineStart = 0;
  size_t lineWidth = 60 + random() % 19;
  while (text.size() < size) {
    if (utf8 && random() % kNonAsciiOneIn == 0) {
      text += kNonAsciiWords[random() % kNonAsciiWords.size()];
    } else {
      text += kWords[random() % kWords.size()];
    }
    if (random() % 7 == 0) text += kPunctuation[random() % kPunctuation.size()];
    if (text.size() - lineStart >= lineWidth) {
      text += "\r\n";
      lineStart = text.size();
      lineWidth = 60 + random() % 19;
    } else {
      text += ' ';
    }
  }
  text.resize(size);
  return text;
}

}  // namespace

std::string MakeSource(Source source, size_t size, unsigned variant) {
  // One seed per source and variant: three sources, so variants step by three.
  std::mt19937 random(20240601u + 3u * variant + unsigned(source));
  if (source == Source::kBinary) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(random());
    return bytes;
  }
  return MakeText(size, source == Source::kUtf8, random);
}

const char* SourceName(Source source) {
  switch (source) {
    case Source::kBinary: return "binary";
    case Source::kText: return "text";
    case Source::kUtf8: return "utf8";
  }
  return "?";
}

}  // namespace zova_bench
