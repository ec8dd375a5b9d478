// The naive encoders: character tests by comparison, output appended to a std::string.
#include "bench/naive_encoders.h"

#include <cstdint>

namespace zova_bench {
namespace {

// Takes 0 to 15 only, one half of a byte: 10 gives 'A'.
char HexDigit(unsigned value) { return char(value < 10 ? '0' + value : 'A' + (value - 10)); }

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }

// An output line holds at most 76 characters: 75 and the "=" of a soft line break.
constexpr int kMaxColumn = 75;
// An escape must end by column 70, so that it and a following soft break's "=" never pass 76.
constexpr int kLastEscapeStart = 67;

}  // namespace

std::string NaiveEncodeBase64(std::string_view bytes, int lineWrap) {
  std::string out;
  int column = 0;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = bytes.size() - i;
    // Each byte goes through uint8_t first, since a negative char would set the bits above its
    // own.
    uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
    if (left > 1) group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    if (left > 2) group |= uint8_t(bytes[i + 2]);
    for (int k = 0; k < 4; ++k) {
      const unsigned value = (group >> (18 - 6 * k)) & 0x3F;
      char c;
      // With one byte left, characters 2 and 3 are padding; with two left, only character 3 is.
      if (size_t(k) > left) {
        c = '=';
      } else if (value < 26) {
        c = char('A' + value);
      } else if (value < 52) {
        c = char('a' + value - 26);
      } else if (value < 62) {
        c = char('0' + value - 52);
      } else {
        c = value == 62 ? '+' : '/';
      }
      out += c;
    }
    column += 4;
    // A full last line gets its CR LF too. The column moves in fours, so a wrap of 10 would break
    // at 12.
    if (lineWrap > 0 && column >= lineWrap) {
      out += "\r\n";
      column = 0;
    }
  }
  return out;
}

std::string NaiveEncodeQuotedPrintable(std::string_view bytes) {
  std::string out;
  int column = 0;
  auto softBreak = [&] {
    out += "=\r\n";
    column = 0;
  };
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = uint8_t(bytes[i]);
    const bool hasNext = i + 1 < bytes.size();
    const unsigned char next = hasNext ? uint8_t(bytes[i + 1]) : 0;
    // Only the pair passes as a line break. A lone CR or LF is escaped, as is a blank before
    // either or at the end of the input.
    if (c == '\r' && hasNext && next == '\n') {
      out += "\r\n";
      column = 0;
      i += 2;
    } else if ((c >= 0x21 && c <= 0x7E && c != '=') || (IsBlank(c) && hasNext && next != '\r' && next != '\n')) {
      out += char(c);
      ++column;
      ++i;
    } else {
      // At column 67 an escape still fits and ends at 70; at 68 the soft break goes first.
      if (column > kLastEscapeStart) softBreak();
      out += '=';
      out += HexDigit(c >> 4);
      out += HexDigit(c & 0x0F);
      column += 3;
      ++i;
    }
    // Only copied characters reach column 75, as escapes end by 70. The test for input left keeps
    // the result from ending in a soft break.
    if (column >= kMaxColumn && i < bytes.size()) softBreak();
  }
  return out;
}

std::string NaiveEncodeURLComponent(std::string_view bytes) {
  std::string out;
  // Unsigned, so that the shift below gives 0 to 15 for bytes from 0x80 up: 0xC3 becomes "%C3".
  for (unsigned char c : bytes) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.';
    if (plain) {
      out += char(c);
    } else {
      out += '%';
      out += HexDigit(c >> 4);
      out += HexDigit(c & 0x0F);
    }
  }
  return out;
}

}  // namespace zova_bench
