// Hex digits both ways: the uppercase digits the encoders write, and the values the decoders read.
#pragma once

#include "codecs/common/kernel_attributes.h"

namespace zova {

// The digit of each 4-bit value, uppercase; aligned for the kernels that look digits up by nibble in a register.
alignas(16) inline constexpr unsigned char kUppercaseHexDigits[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                                     '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

// Value of a hex digit, "0"-"9" and uppercase "A"-"F" only; anything else (lowercase letters and kEndOfText
// included) is no digit and gives -1.
ZOVA_PER_BYTE constexpr int UppercaseHexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Value of a hex digit in either case: "0"-"9", "A"-"F", "a"-"f"; anything else gives -1.
ZOVA_PER_BYTE constexpr int HexValue(int c) {
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return UppercaseHexValue(c);
}

}  // namespace zova
