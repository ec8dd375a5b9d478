// The quoted-printable encoder's vector kernels, one pair per instruction set: the counting and the writing pass.
#pragma once

#include <cstdint>

namespace zova {

// Each pair takes the same steps through the `n` bytes at `in` as the per-byte walk and its counting pass
// returns the bytes its writing pass writes at `out`, which holds exactly that many; neither reads outside the
// input nor writes outside the result. Only for a processor with the pair's instruction set. The AVX-512 writing
// pass goes with the AVX2 counting pass: both classify the input and walk the column rule with the same code.
int64_t CountQuotedPrintableSsse3(const unsigned char* in, int32_t n);
void WriteQuotedPrintableSsse3(const unsigned char* in, int32_t n, unsigned char* out);
int64_t CountQuotedPrintableAvx2(const unsigned char* in, int32_t n);
void WriteQuotedPrintableAvx2(const unsigned char* in, int32_t n, unsigned char* out);
void WriteQuotedPrintableAvx512(const unsigned char* in, int32_t n, unsigned char* out);

}  // namespace zova
