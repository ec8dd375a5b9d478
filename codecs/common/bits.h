// Counting the set bits of a mask, with the popcnt instruction where a kernel's level has it and without it below.
#pragma once

#include <cstdint>

#include "codecs/common/kernel_attributes.h"

namespace zova {

// Set bits of a 32-bit value, added in pairs, fours, eights and then all four bytes at once, for the levels that
// may lack popcnt (GCC would call a library routine for __builtin_popcount there): the multiply adds every
// byte's count into the top byte.
ZOVA_PER_BYTE int32_t OnesWithoutPopcnt(uint32_t v) {
  v = v - ((v >> 1) & 0x55555555);                      // 16 two-bit counts
  v = (v & 0x33333333) + ((v >> 2) & 0x33333333);       // 8 four-bit counts
  v = (v + (v >> 4)) & 0x0F0F0F0F;                      // 4 byte counts
  return static_cast<int32_t>((v * 0x01010101) >> 24);  // their sum, in the top byte
}

// How a kernel template counts the bits of a mask: with POPCNT (AVX2 and up), or by summing bit fields.
struct PopcntInstruction {
  static int32_t Ones(uint32_t v) { return __builtin_popcount(v); }
};
struct BitFieldSums {
  static int32_t Ones(uint32_t v) { return OnesWithoutPopcnt(v); }
};

}  // namespace zova
