// The Base64 alphabet (RFC 4648) both ways: the character of each 6-bit value, and the value of each byte.
#pragma once

namespace zova::base64 {

// Index i is the character for the 6-bit value i: "A"-"Z" 0-25, "a"-"z" 26-51, "0"-"9" 52-61, "+" 62, "/" 63.
inline constexpr char gBase64Alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Table entry of a byte outside the alphabet; every alphabet character has a 6-bit value, so none is 0xFF.
inline constexpr unsigned char kNotInAlphabet = 0xFF;

// The 6-bit value of byte `c`, or kNotInAlphabet: "A"-"Z" 0-25, "a"-"z" 26-51, "0"-"9" 52-61, "+" 62, "/" 63.
constexpr unsigned char AlphabetValue(unsigned c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return kNotInAlphabet;
}

// The pad character: it fills a last group of two or three characters, and the first one ends a decoder's input.
inline constexpr unsigned char kPad = '=';

}  // namespace zova::base64
