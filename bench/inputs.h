// Realistic benchmark inputs: random binary, ASCII text, UTF-8 text with some non-ASCII words; reproducible.
#pragma once

#include <cstddef>
#include <string>

namespace zova_bench {

enum class Source { kBinary, kText, kUtf8 };

// `size` bytes of the given kind, the same bytes at every run; each `variant` number gives other bytes of the
// same kind. Text is mail-like: words, punctuation, and CR LF line ends every 60 to 78 characters.
std::string MakeSource(Source source, size_t size, unsigned variant = 0);

const char* SourceName(Source source);

}  // namespace zova_bench
