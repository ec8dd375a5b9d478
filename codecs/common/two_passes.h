// The two sinks a codec walks its input into (one counts the bytes the walk produces, the other writes them),
// and the two passes that take them.
#pragma once

#include <cstdint>

#include "codecs/common/codec_io.h"
#include "codecs/common/count_create_write.h"
#include "codecs/common/kernel_attributes.h"

namespace zova {

// The counting pass. It counts in 64 bits so that an output too long for a host string shows as such instead
// of wrapping round to a small or negative length.
struct CountingSink {
  int64_t count = 0;

  void Put(unsigned char) { count += 1; }
  void Put(unsigned char, unsigned char, unsigned char) { count += 3; }
  void PutRun(const unsigned char*, int32_t length) { count += length; }
};

// The writing pass, into a string the host created at the length the counting pass found.
struct WritingSink {
  unsigned char* out;

  void Put(unsigned char b) { *out++ = b; }
  void Put(unsigned char b0, unsigned char b1, unsigned char b2) {
    out[0] = b0;
    out[1] = b1;
    out[2] = b2;
    out += 3;
  }
  // Runs are short (the white space before a character), too short for a block copy to pay off.
  void PutRun(const unsigned char* run, int32_t length) {
    for (int32_t k = 0; k < length; ++k) *out++ = run[k];
  }
};

// The two passes of a codec whose walk is `walk(bytes, length, sink)`, both through the one walk: the counting
// sink gives the length, the writing sink fills the result. Nil, with the input unlocked, when the result cannot
// be created.
template <typename Walk> ZOVAstringStruct* WriteInTwoPasses(const LockedInput& input, Walk walk) {
  return CountCreateWrite(
      input,
      [&walk](const unsigned char* in, int32_t n) {
        CountingSink counter;
        walk(in, n, counter);
        return counter.count;
      },
      [&walk](const unsigned char* in, int32_t n, unsigned char* text, int32_t) {
        WritingSink writer{text};
        walk(in, n, writer);
      });
}

// The byte `k` places after position `i` of a text of `n` bytes, or kEndOfText when the text ends before it.
// Written as a difference so that no position past the text is ever formed, let alone read.
inline constexpr int kEndOfText = -1;
ZOVA_PER_BYTE int ByteAfter(const unsigned char* text, int32_t n, int32_t i, int32_t k) {
  return k < n - i ? text[i + k] : kEndOfText;
}

// The read position after consuming `k` bytes from `i`, or just the bytes that are left when fewer remain.
ZOVA_PER_BYTE int32_t Consume(int32_t n, int32_t i, int32_t k) { return k < n - i ? i + k : n; }

}  // namespace zova
