// The vector kernels of quoted-printable decoding, one pair (counting, writing) per instruction set.
#pragma once

#include <cstdint>

namespace zova::quoted_printable {

// What a kernel did: the input position where the walk goes on, and how many bytes the windows it took yield.
struct KernelProgress {
  int32_t read;
  int32_t written;
};

// Each kernel starts at `i`, where the walk stands at a character with no white space held, takes whole windows
// of the input while each yields exactly what the walk would, and stops where the walk again stands at a
// character with nothing held: before a window it cannot take, or when fewer than its reach of bytes are left.
// It reads nothing outside [in, in + n). The counting kernels only count; the writing kernels write the bytes at
// `out` and write nothing at or past `out + room`.
using CountKernel = KernelProgress (*)(const unsigned char* in, int32_t i, int32_t n);
using WriteKernel = KernelProgress (*)(const unsigned char* in, int32_t i, int32_t n, unsigned char* out, int32_t room);

// Window widths: an SSE2 or SSSE3 register, an AVX2 one, an AVX-512 one. A counting window reads its own bytes; a
// writing window also reads the two bytes after it, since each escaped byte is computed from the two characters
// after every position at once.
inline constexpr int32_t kSseWindow = 16;
inline constexpr int32_t kAvx2Window = 32;
inline constexpr int32_t kAvx512Window = 64;
inline constexpr int32_t kEscapeReach = 2;

struct Kernels {
  CountKernel count;
  WriteKernel write;
  int32_t countReach;  // bytes from `i` to the end of the input that one counting window needs
  int32_t writeReach;  // the same for one writing window
};

KernelProgress CountSse2(const unsigned char* in, int32_t i, int32_t n);
KernelProgress WriteSse2(const unsigned char* in, int32_t i, int32_t n, unsigned char* out, int32_t room);
KernelProgress WriteSsse3(const unsigned char* in, int32_t i, int32_t n, unsigned char* out, int32_t room);
KernelProgress CountAvx2(const unsigned char* in, int32_t i, int32_t n);
KernelProgress WriteAvx2(const unsigned char* in, int32_t i, int32_t n, unsigned char* out, int32_t room);
KernelProgress CountAvx512(const unsigned char* in, int32_t i, int32_t n);
KernelProgress WriteAvx512(const unsigned char* in, int32_t i, int32_t n, unsigned char* out, int32_t room);

}  // namespace zova::quoted_printable
