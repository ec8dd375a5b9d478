// Benchmark inputs made from fixed seeds, so that every run and every contender sees the same bytes.
#include "bench/shapes.h"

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
// Common English words for prose, short and long as running text has them (about five letters on average).
constexpr std::array<std::string_view, 40> kProseWords = {
    "the", "of", "and", "to", "in", "that", "was", "for", "with", "his", "they", "from", "have", "which", "their",
    "about", "would", "there", "people", "could", "other", "after", "should", "through", "between", "because",
    "without", "another", "evening", "window", "question", "morning", "together", "nothing", "remember",
    "children", "business", "different", "yesterday", "understand"};
// The pieces identifiers are made of.
constexpr std::array<std::string_view, 16> kIdentifierParts = {
    "user", "id", "account", "session", "token", "order", "item", "name", "file", "path", "page", "key", "value",
    "list", "count", "version"};
constexpr std::array<std::string_view, 4> kIdentifierJoins = {"_", "-", ".", ""};  // "": camelCase

// Line widths in bytes, the least and the most, drawn afresh for each line.
struct Widths {
  unsigned least, most;
};
constexpr Widths kMailLines{60, 78};
constexpr Widths kShortLines{20, 64};
constexpr Widths kParagraphs{400, 3000};

// Lines of mail-like text: one word in six is non-ASCII in UTF-8 text, one in two hundred in short-line mail.
constexpr unsigned kNonAsciiOneIn = 6;
constexpr unsigned kShortLineNonAsciiOneIn = 200;

// Letters of the Greek (alpha to omega) and Cyrillic (a to ya) lowercase alphabets, two UTF-8 bytes each.
constexpr char32_t kGreekFirst = 0x03B1, kGreekLast = 0x03C9;
constexpr char32_t kCyrillicFirst = 0x0430, kCyrillicLast = 0x044F;
// The CJK Unified Ideographs block, three UTF-8 bytes each, and the ideographic comma and full stop.
constexpr char32_t kIdeographFirst = 0x4E00, kIdeographLast = 0x9FFF;
constexpr char32_t kIdeographicComma = 0x3001, kIdeographicFullStop = 0x3002;

void AppendUtf8(std::string& text, char32_t code) {
  if (code < 0x80) {
    text += char(code);
  } else if (code < 0x800) {
    text += char(0xC0 | (code >> 6));
    text += char(0x80 | (code & 0x3F));
  } else {
    text += char(0xE0 | (code >> 12));
    text += char(0x80 | ((code >> 6) & 0x3F));
    text += char(0x80 | (code & 0x3F));
  }
}

char32_t Between(std::mt19937& random, char32_t first, char32_t last) { return first + random() % (last - first + 1); }

template <typename Array> std::string Pick(std::mt19937& random, const Array& words) {
  return std::string(words[random() % words.size()]);
}

// Text made a piece at a time until it holds `size` bytes, then cut to exactly that many.
// More than any one piece adds: the longest, a sentence of prose, has at most 18 words of at most 10 letters,
// each with two characters after it.
constexpr size_t kRoomForLastPiece = 256;

template <typename AppendPiece> std::string Pieces(size_t size, AppendPiece appendPiece) {
  std::string text;
  text.reserve(size + kRoomForLastPiece);
  while (text.size() < size) appendPiece(text);
  text.resize(size);
  return text;
}

// Words, some followed by punctuation, a space between them, and `lineEnd` once a line reaches its width.
template <typename NextWord>
std::string WordLines(size_t size, std::mt19937& random, Widths widths, std::string_view lineEnd, NextWord nextWord) {
  const unsigned widthChoices = widths.most - widths.least + 1;
  size_t lineStart = 0;
  size_t lineWidth = widths.least + random() % widthChoices;
  return Pieces(size, [&](std::string& text) {
    text += nextWord();
    if (random() % 7 == 0) text += kPunctuation[random() % kPunctuation.size()];
    if (text.size() - lineStart >= lineWidth) {
      text += lineEnd;
      lineStart = text.size();
      lineWidth = widths.least + random() % widthChoices;
    } else {
      text += ' ';
    }
  });
}

std::string MailText(size_t size, std::mt19937& random, Widths widths, std::string_view lineEnd,
                     unsigned nonAsciiOneIn) {
  return WordLines(size, random, widths, lineEnd, [&] {
    if (nonAsciiOneIn != 0 && random() % nonAsciiOneIn == 0) return Pick(random, kNonAsciiWords);
    return Pick(random, kWords);
  });
}

std::string GreekOrCyrillicWord(std::mt19937& random) {
  const bool greek = random() % 2 == 0;
  const unsigned letters = 2 + random() % 8;
  std::string word;
  for (unsigned i = 0; i < letters; ++i) {
    AppendUtf8(word, greek ? Between(random, kGreekFirst, kGreekLast) : Between(random, kCyrillicFirst, kCyrillicLast));
  }
  return word;
}

std::string Utf8Heavy(size_t size, std::mt19937& random) {
  return WordLines(size, random, kMailLines, "\r\n", [&] {
    return random() % kNonAsciiOneIn == 0 ? Pick(random, kWords) : GreekOrCyrillicWord(random);
  });
}

// Runs of 4 to 20 ideographs, each closed by a comma or, one in three, a full stop.
std::string Cjk(size_t size, std::mt19937& random) {
  return Pieces(size, [&](std::string& text) {
    for (unsigned n = 4 + random() % 17; n > 0; --n) AppendUtf8(text, Between(random, kIdeographFirst, kIdeographLast));
    AppendUtf8(text, random() % 3 == 0 ? kIdeographicFullStop : kIdeographicComma);
  });
}

// Sentences of 5 to 18 words, the first capitalised, a comma after one word in eight.
std::string Prose(size_t size, std::mt19937& random) {
  return Pieces(size, [&](std::string& text) {
    const unsigned words = 5 + random() % 14;
    for (unsigned i = 0; i < words; ++i) {
      std::string word = Pick(random, kProseWords);
      if (i == 0) word[0] = char(word[0] - 'a' + 'A');
      text += word;
      if (i + 1 == words) {
        text += ". ";
      } else {
        text += random() % 8 == 0 ? ", " : " ";
      }
    }
  });
}

// One to three parts joined alike, a number after one identifier in three.
std::string Identifiers(size_t size, std::mt19937& random) {
  return Pieces(size, [&](std::string& text) {
    if (!text.empty()) text += '/';
    const std::string_view join = kIdentifierJoins[random() % kIdentifierJoins.size()];
    for (unsigned parts = 1 + random() % 3, i = 0; i < parts; ++i) {
      std::string part = Pick(random, kIdentifierParts);
      if (i > 0 && join.empty()) part[0] = char(part[0] - 'a' + 'A');
      if (i > 0) text += join;
      text += part;
    }
    if (random() % 3 == 0) text += std::to_string(random() % 1000);
  });
}

std::mt19937 Seeded(Shape shape, unsigned variant) {
  // The first three shapes keep the seeds they have always had (variants step by three), so their rows still
  // measure the same bytes; the others seed from a sequence.
  if (shape <= Shape::kMailUtf8) return std::mt19937(20240601u + 3u * variant + unsigned(shape));
  std::seed_seq seeds{20240601u, unsigned(shape), variant};
  return std::mt19937(seeds);
}

}  // namespace

std::string MakeShape(Shape shape, size_t size, unsigned variant) {
  std::mt19937 random = Seeded(shape, variant);
  switch (shape) {
    case Shape::kRandomBytes: {
      std::string bytes(size, '\0');
      for (char& c : bytes) c = char(random());
      return bytes;
    }
    case Shape::kMailText: return MailText(size, random, kMailLines, "\r\n", 0);
    case Shape::kMailUtf8: return MailText(size, random, kMailLines, "\r\n", kNonAsciiOneIn);
    case Shape::kShortLineMail: return MailText(size, random, kShortLines, "\r\n", kShortLineNonAsciiOneIn);
    case Shape::kLongParagraphMail: return MailText(size, random, kParagraphs, "\r\n\r\n", kShortLineNonAsciiOneIn);
    case Shape::kUtf8Heavy: return Utf8Heavy(size, random);
    case Shape::kCjk: return Cjk(size, random);
    case Shape::kProse: return Prose(size, random);
    case Shape::kIdentifiers: return Identifiers(size, random);
  }
  return {};
}

const char* ShapeLabel(Shape shape) {
  switch (shape) {
    case Shape::kRandomBytes: return "binary";
    case Shape::kMailText: return "text";
    case Shape::kMailUtf8: return "utf8";
    case Shape::kShortLineMail: return "short-lines";
    case Shape::kLongParagraphMail: return "paragraphs";
    case Shape::kUtf8Heavy: return "utf8-heavy";
    case Shape::kCjk: return "cjk";
    case Shape::kProse: return "prose";
    case Shape::kIdentifiers: return "identifiers";
  }
  return "?";
}

const char* ShapeDescription(Shape shape) {
  switch (shape) {
    case Shape::kRandomBytes: return "random bytes";
    case Shape::kMailText: return "mail-like text";
    case Shape::kMailUtf8: return "mail-like UTF-8 text";
    case Shape::kShortLineMail: return "short-line mail, almost no escapes";
    case Shape::kLongParagraphMail: return "long-paragraph mail";
    case Shape::kUtf8Heavy: return "Greek and Cyrillic text";
    case Shape::kCjk: return "CJK text";
    case Shape::kProse: return "English prose";
    case Shape::kIdentifiers: return "identifiers, \"/\" between them";
  }
  return "?";
}

}  // namespace zova_bench
