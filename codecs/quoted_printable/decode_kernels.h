// The vector kernels of quoted-printable decoding, one pair (counting, writing) per instruction set.
//
// The walk drives and the kernels take stretches: both passes go through the decoder's one walk, which hands
// the input to the chosen kernel wherever it stands at a character with no white space held; the kernel takes
// blocks, to the input's end where it can, and gives back where the walk goes on.
#pragma once

#include <cstdint>

#include "codecs/common/kernel_progress.h"

namespace zova::quoted_printable {

// Each kernel starts at `i`, where the walk stands at a character with no white space held, takes blocks of the
// input while they yield exactly what the walk would, the last bytes too (fewer than a block, through a zeroed
// buffer), and stops where the walk again stands at a character with nothing held: before a block it cannot take,
// or at the white space that ends the input. It reads nothing outside [in, in + n). The counting kernels only
// count; the writing kernels write the bytes at `out` and write nothing at or past `out + room`.
using CountKernel = KernelProgress (*)(const unsigned char* in, int32_t i, int32_t n);
using WriteKernel = KernelProgress (*)(const unsigned char* in, int32_t i, int32_t n, unsigned char* out, int32_t room);

// Block widths: an SSE2 or SSSE3 register, an AVX2 one, an AVX-512 one. A block also reads the two bytes after it
// (what an "=" in its last two bytes takes, and the characters of the escapes, whose bytes are computed for every
// position at once) and, but for a kernel's first block, the two bytes before it.
inline constexpr int32_t kSseBlock = 16;
inline constexpr int32_t kAvx2Block = 32;
inline constexpr int32_t kAvx512Block = 64;
inline constexpr int32_t kEscapeReach = 2;

struct DecodeKernels {
  CountKernel count;
  WriteKernel write;
};

KernelProgress CountDecodedSse2(const unsigned char* in, int32_t i, int32_t n);
KernelProgress WriteDecodedSse2(const unsigned char* in, int32_t i, int32_t n, unsigned char* out, int32_t room);
KernelProgress WriteDecodedSsse3(const unsigned char* in, int32_t i, int32_t n, unsigned char* out, int32_t room);
KernelProgress CountDecodedAvx2(const unsigned char* in, int32_t i, int32_t n);
KernelProgress WriteDecodedAvx2(const unsigned char* in, int32_t i, int32_t n, unsigned char* out, int32_t room);
KernelProgress CountDecodedAvx512(const unsigned char* in, int32_t i, int32_t n);
KernelProgress WriteDecodedAvx512(const unsigned char* in, int32_t i, int32_t n, unsigned char* out, int32_t room);

}  // namespace zova::quoted_printable
