// Escaping of shown texts: C-style escapes for the common controls, \xHH for every other byte outside ASCII's
// printable range.
#include "tools/zova_host/quoted_text.h"

#include <cstdio>

namespace zova_host {
namespace {

bool Printable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

std::string QuoteBytes(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (Printable(c)) {
          out += char(c);
        } else {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\x%02X", c);
          out += escape;
        }
    }
  }
  return out + "\"";
}

std::string ShowText(std::string_view text) {
  for (unsigned char c : text) {
    // A space or a quote would make a bare text's end or start unclear.
    if (!Printable(c) || c == ' ' || c == '"' || c == '\\') return QuoteBytes(text);
  }
  return text.empty() ? QuoteBytes(text) : std::string(text);
}

}  // namespace zova_host
