// The one protocol of every codec: count the result, have the host create it at exactly that length, write it.
#pragma once

#include <cstdint>

#include "codecs/common/codec_io.h"

namespace zova {

// `count(bytes, length)` gives the result's exact length (64 bits, so that a length too long for a host string
// shows as such); `write(bytes, length, text, textLength)` fills the created result. Nil, with the input
// unlocked, when the result cannot be created; then nothing is written.
template <typename Count, typename Write>
[[gnu::always_inline]] inline ZOVAstringStruct* CountCreateWrite(const LockedInput& input, Count&& count,
                                                                 Write&& write) {
  const int64_t length = count(input.bytes, input.length);
  ZOVAstringStruct* result = CreateResult(input, length);
  if (result == nullptr) return nullptr;
  write(input.bytes, input.length, WritableText(result), static_cast<int32_t>(length));
  return result;
}

// An encoder's whole call after locking its input: the three steps, then the input unlocked and the result
// tagged US-ASCII.
template <typename Count, typename Write>
[[gnu::always_inline]] inline ZOVAstringStruct* EncodeByCounting(const LockedInput& input, Count&& count,
                                                                 Write&& write) {
  ZOVAstringStruct* result = CountCreateWrite(input, count, write);
  return result == nullptr ? nullptr : FinishEncoded(input, result);
}

// A decoder's: the three steps, then the input unlocked and the caller's text encoding attached.
template <typename Count, typename Write>
[[gnu::always_inline]] inline ZOVAstringStruct* DecodeByCounting(const LockedInput& input,
                                                                 ZOVAtextEncodingStruct* encoding, Count&& count,
                                                                 Write&& write) {
  ZOVAstringStruct* result = CountCreateWrite(input, count, write);
  return result == nullptr ? nullptr : FinishDecoded(input, result, encoding);
}

}  // namespace zova
