// Independent models of the codecs for the tests' expectations, written for plainness rather than speed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zova_test {

inline constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// RFC 4648 Base64 with "=" padding, CR LF after every `width` characters (every full line), none for width <= 0.
inline std::string ReferenceEncodeBase64(std::string_view in, int width) {
  std::string body;
  for (size_t i = 0; i < in.size(); i += 3) {
    uint32_t v = uint32_t(uint8_t(in[i])) << 16;
    if (i + 1 < in.size()) v |= uint32_t(uint8_t(in[i + 1])) << 8;
    if (i + 2 < in.size()) v |= uint8_t(in[i + 2]);
    body += kBase64Alphabet[v >> 18];
    body += kBase64Alphabet[(v >> 12) & 63];
    body += i + 1 < in.size() ? kBase64Alphabet[(v >> 6) & 63] : '=';
    body += i + 2 < in.size() ? kBase64Alphabet[v & 63] : '=';
  }
  if (width <= 0) return body;
  std::string out;
  for (size_t i = 0; i < body.size(); i += size_t(width)) {
    out += body.substr(i, size_t(width));
    if (i + size_t(width) <= body.size()) out += "\r\n";
  }
  return out;
}

// Lenient Base64: alphabet characters before the first "=" feed a bit accumulator; each whole byte is emitted,
// the bits left over at the end are dropped.
inline std::string ReferenceDecodeBase64(std::string_view in) {
  std::string out;
  uint32_t bits = 0;
  int held = 0;
  for (char c : in) {
    if (c == '=') break;
    const size_t value = kBase64Alphabet.find(c);
    if (value == std::string_view::npos) continue;
    bits = (bits << 6) | uint32_t(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out += char((bits >> held) & 0xFF);
      bits &= (1u << held) - 1;
    }
  }
  return out;
}

// Value of a hex digit for the decoders: uppercase only for quoted-printable, either case for URLs; -1 otherwise.
inline int ReferenceHex(int c, bool lowercaseToo) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (lowercaseToo && c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The byte of an escape from its two characters (-1 for one past the end): no hex digit gives zero bits.
inline char ReferenceEscapedByte(int c1, int c2, bool lowercaseToo) {
  const int high = ReferenceHex(c1, lowercaseToo), low = ReferenceHex(c2, lowercaseToo);
  return char(((high < 0 ? 0 : high) << 4) | (low < 0 ? 0 : low));
}

// Quoted-printable decoding, looking ahead over each run of spaces and tabs: a run that a CR, a LF or the end of
// the input follows is dropped, any other run is kept.
inline std::string ReferenceDecodeQuotedPrintable(std::string_view in) {
  std::string out;
  const size_t n = in.size();
  auto at = [&](size_t i) { return i < n ? int(uint8_t(in[i])) : -1; };
  size_t i = 0;
  while (i < n) {
    const char c = in[i];
    if (c == ' ' || c == '\t') {
      size_t end = i;
      while (end < n && (in[end] == ' ' || in[end] == '\t')) ++end;
      if (end < n && in[end] != '\r' && in[end] != '\n') out += in.substr(i, end - i);
      i = end;
    } else if (c != '=') {
      out += c;
      ++i;
    } else if (at(i + 1) == '\r') {
      i += at(i + 2) == '\n' ? 3 : 2;
    } else if (at(i + 1) == '\n') {
      i += 2;
    } else {
      out += ReferenceEscapedByte(at(i + 1), at(i + 2), /*lowercaseToo=*/false);
      i += 3;
    }
  }
  return out;
}

// Quoted-printable encoding unit by unit, the column read off the output: before an escape a line holding 68
// characters or more is cut, and after any unit one holding 75 or more, unless the input has ended.
inline std::string ReferenceEncodeQuotedPrintable(std::string_view in) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  size_t lineStart = 0;
  auto softBreak = [&] {
    out += "=\r\n";
    lineStart = out.size();
  };
  for (size_t i = 0; i < in.size();) {
    const unsigned char b = uint8_t(in[i]);
    const bool last = i + 1 == in.size();
    const char next = last ? '\0' : in[i + 1];
    const bool lineEndsHere = last || next == '\r' || next == '\n';
    if (b == '\r' && !last && next == '\n') {
      out += "\r\n";
      lineStart = out.size();
      i += 2;
    } else if ((b >= 0x21 && b <= 0x7E && b != '=') || ((b == ' ' || b == '\t') && !lineEndsHere)) {
      out += char(b);
      i += 1;
    } else {
      if (out.size() - lineStart >= 68) softBreak();
      out += '=';
      out += hex[b >> 4];
      out += hex[b & 15];
      i += 1;
    }
    if (out.size() - lineStart >= 75 && i < in.size()) softBreak();
  }
  return out;
}

// Percent-encoding with uppercase digits of every byte but the 65 plain characters.
inline std::string ReferenceEncodeURLComponent(std::string_view in) {
  static const std::string_view plain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.";
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char c : in) {
    if (plain.find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += hex[uint8_t(c) >> 4];
      out += hex[uint8_t(c) & 15];
    }
  }
  return out;
}

// Percent-decoding; an escape that the end cuts short takes what is left, a missing character being no digit.
inline std::string ReferenceDecodeURLComponent(std::string_view in) {
  std::string out;
  const size_t n = in.size();
  auto at = [&](size_t i) { return i < n ? int(uint8_t(in[i])) : -1; };
  for (size_t i = 0; i < n;) {
    if (in[i] == '%') {
      out += ReferenceEscapedByte(at(i + 1), at(i + 2), /*lowercaseToo=*/true);
      i += 3;
    } else {
      out += in[i++];
    }
  }
  return out;
}

}  // namespace zova_test

namespace zova_test {

// What any quoted-printable text the encoder writes must look like, whatever its input: the characters it may
// hold, uppercase escapes, lines of at most 76 characters cut only where they must be, no white space before a
// hard line break or the end, no soft line break at the end. Empty when the text keeps every rule.
inline std::string QuotedPrintableLayoutProblems(std::string_view text) {
  auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  std::string problems;
  size_t lineStart = 0;
  while (lineStart <= text.size()) {
    size_t lineEnd = text.find("\r\n", lineStart);
    const bool last = lineEnd == std::string_view::npos;
    if (last) lineEnd = text.size();
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    const std::string where = " in line at " + std::to_string(lineStart);
    const bool soft = !line.empty() && line.back() == '=';
    const std::string_view body = soft ? line.substr(0, line.size() - 1) : line;
    for (size_t i = 0; i < body.size(); ++i) {
      const char c = body[i];
      if (c == '=') {
        if (i + 2 >= body.size()) {
          problems += "cut escape" + where + "\n";
        } else if (!isHex(body[i + 1]) || !isHex(body[i + 2])) {
          problems += "escape without two uppercase hex digits" + where + "\n";
        } else if (i >= 68) {
          problems += "escape starting at column " + std::to_string(i) + where + "\n";
        }
        i += 2;
      } else if (!((c >= 0x21 && c <= 0x7E) || c == ' ' || c == '\t')) {
        problems += "byte " + std::to_string(uint8_t(c)) + where + "\n";
      }
    }
    if (soft) {
      if (last) problems += "soft line break at the end of the text\n";
      const size_t next = lineEnd + 2;
      const bool escapeNext = next < text.size() && text[next] == '=' && text.compare(next, 3, "=\r\n") != 0;
      if (body.size() != 75 && !(body.size() >= 68 && body.size() <= 74 && escapeNext)) {
        problems += "soft line break after " + std::to_string(body.size()) + " characters" + where + "\n";
      }
    } else {
      if (body.size() > (last ? 75u : 74u)) problems += "line of " + std::to_string(body.size()) + where + "\n";
      if (!body.empty() && (body.back() == ' ' || body.back() == '\t')) problems += "white space ends" + where + "\n";
    }
    if (last) break;
    lineStart = lineEnd + 2;
  }
  return problems;
}

}  // namespace zova_test
