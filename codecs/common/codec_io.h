// What every codec does around its transform: lock and read the input, create the result at its exact
// length, release the input, and tag the result.
#pragma once

#include <cstdint>

#include "host/zova_types.h"

namespace zova {

// Text encoding value the host gives US-ASCII; the encoders tag their results with it.
inline constexpr unsigned long kUSASCII = 0x0600;

// The longest text a host string can hold: its length is a signed 32-bit integer.
inline constexpr int64_t kMaxStringLength = INT32_MAX;

// A borrowed input string, locked from LockInput until the codec releases it.
struct LockedInput {
  ZOVAstringStruct* handle;
  const unsigned char* bytes;
  int32_t length;
};

// Locks a non-nil input and reads its text address and length.
LockedInput LockInput(ZOVAstringStruct* data);

// Creates the result string at exactly `length` bytes, to be filled in place. Returns nil, having unlocked
// the input, when the length does not fit a host string, when the host gives no string, or when it gives
// one of another length (which is released at once): a codec then returns nil and writes nothing.
ZOVAstringStruct* CreateResult(const LockedInput& input, int64_t length);

// The result's bytes, writable in place; the host's buffer holds one byte more after the text.
unsigned char* WritableText(ZOVAstringStruct* result);

// Encoders end here: unlock the input, tag the result US-ASCII, hand it to the host.
ZOVAstringStruct* FinishEncoded(const LockedInput& input, ZOVAstringStruct* result);

// Decoders end here: unlock the input, then let the host attach the caller's text encoding.
ZOVAstringStruct* FinishDecoded(const LockedInput& input, ZOVAstringStruct* decoded, ZOVAtextEncodingStruct* encoding);

}  // namespace zova
