// What every codec does around its transform: lock and read the input, create the result at its exact
// length, release the input, and tag the result.
#pragma once

#include <cstdint>

#include "host/direct_bindings.h"
#include "host/tag_decoded_text.h"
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

// These steps are inlined into every codec: a small call pays for each call and its return, and for each
// function that finds the plug-in's data afresh. The handles they read are never nil, so the text and its
// length are read from the string's words as the exported accessors read them, without a call.
inline const unsigned char* TextOf(const ZOVAstringStruct* string) { return string->buffer + 1; }

// Locks a non-nil input and reads its text address and length.
[[gnu::always_inline]] inline LockedInput LockInput(ZOVAstringStruct* data) {
  direct::ZOVALockString(data);
  return {data, TextOf(data), data->byteLength};
}

// The failures of CreateResult, kept out of the codecs' way: releases what was given (a result string of the
// wrong length, when there is one) and the input, and gives nil.
ZOVAstringStruct* AbandonResult(const LockedInput& input, ZOVAstringStruct* wrongResult);

// Creates the result string at exactly `length` bytes, to be filled in place. Returns nil, having unlocked
// the input, when the length does not fit a host string, when the host gives no string, or when it gives
// one of another length (which is released at once): a codec then returns nil and writes nothing.
[[gnu::always_inline]] inline ZOVAstringStruct* CreateResult(const LockedInput& input, int64_t length) {
  if (length < 0 || length > kMaxStringLength) [[unlikely]] {
    return AbandonResult(input, nullptr);
  }
  ZOVAstringStruct* result = direct::ZOVABuildString(nullptr, static_cast<int>(length));
  if (result == nullptr || result->byteLength != length) [[unlikely]] {
    return AbandonResult(input, result);
  }
  return result;
}

// The result's bytes, writable in place; the host's buffer holds one byte more after the text.
[[gnu::always_inline]] inline unsigned char* WritableText(ZOVAstringStruct* result) {
  return const_cast<unsigned char*>(TextOf(result));
}

// Encoders end here: unlock the input, tag the result US-ASCII, hand it to the host.
[[gnu::always_inline]] inline ZOVAstringStruct* FinishEncoded(const LockedInput& input, ZOVAstringStruct* result) {
  direct::ZOVAUnlockString(input.handle);
  direct::ZOVASetStringEncoding(result, kUSASCII);
  return result;
}

// Decoders end here: unlock the input, then let the host attach the caller's text encoding.
[[gnu::always_inline]] inline ZOVAstringStruct* FinishDecoded(const LockedInput& input, ZOVAstringStruct* decoded,
                                                              ZOVAtextEncodingStruct* encoding) {
  direct::ZOVAUnlockString(input.handle);
  return TagDecodedText(decoded, encoding);
}

}  // namespace zova
