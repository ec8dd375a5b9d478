// How Base64 text is broken into lines: a fixed width, CR LF or LF alone, and perhaps a shorter first line.
#pragma once

#include <string>
#include <string_view>

namespace zova_bench {

struct LineForm {
  int width = 0;        // characters per line; 0: the text is one line
  bool crlf = true;     // CR LF after each line, else LF alone
  int firstWidth = 0;   // the first line's width, when it is not `width`
};

// The one-line text broken into lines of the form: the line end after every full line, the last one too,
// as an encoder that wraps writes it.
std::string BreakLines(std::string_view oneLine, const LineForm& form);

// Whether every line holds whole groups of four characters, so that each line decodes on its own.
inline bool WholeGroupLines(const LineForm& form) {
  return form.width % 4 == 0 && form.firstWidth % 4 == 0;
}

}  // namespace zova_bench
