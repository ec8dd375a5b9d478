// The quoted-printable encoder's vector kernels, one pair per instruction set: the counting and the writing pass.
//
// The kernel owns the whole input, its last bytes too, which it reads without reading past them: each pass hands
// all of the input to its kernel; the walk serves only a processor without the kernels.
#pragma once

#include <cstdint>

namespace zova::quoted_printable {

// Each pair takes the same steps through the `n` bytes at `in` as the per-byte walk and its counting pass
// returns the bytes its writing pass writes at `out`, which holds exactly that many (`outLength`); neither
// reads outside the input nor writes outside the result. Only for a processor with the pair's instruction set.
// The AVX-512 writing pass goes with the AVX2 counting pass (see the kernel table in
// codecs/quoted_printable/encode.cpp): both classify the input and walk the column rule with the same code.
using CountEncodedKernel = int64_t (*)(const unsigned char* in, int32_t n);
using WriteEncodedKernel = void (*)(const unsigned char* in, int32_t n, unsigned char* out,
                                    int32_t outLength);
struct EncodeKernels {
  CountEncodedKernel count;
  WriteEncodedKernel write;
};

int64_t CountEncodedSsse3(const unsigned char* in, int32_t n);
void WriteEncodedSsse3(const unsigned char* in, int32_t n, unsigned char* out, int32_t outLength);
int64_t CountEncodedAvx2(const unsigned char* in, int32_t n);
void WriteEncodedAvx2(const unsigned char* in, int32_t n, unsigned char* out, int32_t outLength);
void WriteEncodedAvx512(const unsigned char* in, int32_t n, unsigned char* out, int32_t outLength);

}  // namespace zova::quoted_printable
