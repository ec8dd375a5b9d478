// Base64 text broken into lines of a given form.
#include "bench/line_forms.h"

namespace zova_bench {

std::string BreakLines(std::string_view oneLine, const LineForm& form) {
  if (form.width <= 0) return std::string(oneLine);
  const std::string_view lineEnd = form.crlf ? "\r\n" : "\n";
  std::string text;
  text.reserve(oneLine.size() + oneLine.size() / size_t(form.width) * lineEnd.size() + lineEnd.size());
  size_t width = size_t(form.firstWidth > 0 ? form.firstWidth : form.width);
  // The step adds the width of the line just taken before the width changes, so a first width of 2
  // and a width of 4 start lines at 0, 2, 6 and 10.
  for (size_t at = 0; at < oneLine.size(); at += width, width = size_t(form.width)) {
    const std::string_view line = oneLine.substr(at, width);
    text += line;
    if (line.size() == width) text += lineEnd;
  }
  return text;
}

}  // namespace zova_bench
