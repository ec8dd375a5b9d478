// The AVX-512 kernels' 64-bit masks to and from 32-bit general registers, without a trip through memory.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "codecs/common/kernel_attributes.h"

namespace zova {

// The low 32 bits of a mask, moved to a general register by kmovd, and back. Written as the instructions
// themselves: GCC turns any narrowing or widening of a 64-bit mask into a trip through memory and a register
// pair, and 32-bit code has no instruction that moves 64 general-register bits into a mask.
ZOVA_INLINE_AVX512 uint32_t Low32(__mmask64 m) {
  uint32_t low;
  __asm__("kmovd %1, %0" : "=r"(low) : "k"(m));
  return low;
}
ZOVA_INLINE_AVX512 uint32_t High32(__mmask64 m) { return Low32(_kshiftri_mask64(m, 32)); }
// A mask whose low 32 bits are `low` and whose high 32 are clear (kmovd clears them).
ZOVA_INLINE_AVX512 __mmask64 FromLow32(uint32_t low) {
  __mmask64 m;
  __asm__("kmovd %1, %0" : "=k"(m) : "r"(low));
  return m;
}
ZOVA_INLINE_AVX512 __mmask64 FromHalves(uint32_t high, uint32_t low) {
  return _kor_mask64(_kshiftli_mask64(FromLow32(high), 32), FromLow32(low));
}

ZOVA_INLINE_AVX512 int32_t Ones(__mmask64 m) {
  return __builtin_popcount(Low32(m)) + __builtin_popcount(High32(m));
}

}  // namespace zova
