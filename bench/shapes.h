// The shapes of plain data the benchmarks feed the codecs, each made reproducibly from a fixed seed.
#pragma once

#include <cstddef>
#include <string>

namespace zova_bench {

enum class Shape {
  kRandomBytes,        // every byte value alike
  kMailText,           // ASCII words, CR LF lines of 60 to 78 columns
  kMailUtf8,           // the same, one word in six a two- to four-byte UTF-8 one
  kShortLineMail,      // ASCII words, CR LF lines of 20 to 64 columns, a non-ASCII word in two hundred
  kLongParagraphMail,  // paragraphs of 400 to 3,000 bytes with no line break inside, a blank line between
  kUtf8Heavy,          // Greek and Cyrillic words (two bytes a letter), one word in six ASCII, CR LF lines
  kCjk,                // CJK ideographs (three bytes each) and CJK punctuation, no spaces or line breaks
  kProse,              // English sentences, no line breaks: a space every six bytes or so
  kIdentifiers,        // names and keys of letters, digits, "-", "_" and ".", a "/" between them
};

// `size` bytes of the shape, the same bytes at every run; each `variant` number gives other bytes of the
// same shape.
std::string MakeShape(Shape shape, size_t size, unsigned variant = 0);

// A short name for benchmark names ("binary", "text", "cjk", ...) and a description for tables.
const char* ShapeLabel(Shape shape);
const char* ShapeDescription(Shape shape);

// Whether the shape can hold zero bytes, which calls that read zero-terminated text cannot take.
inline bool HoldsZeroBytes(Shape shape) { return shape == Shape::kRandomBytes; }

}  // namespace zova_bench
