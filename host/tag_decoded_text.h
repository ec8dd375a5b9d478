// The decoders' last step: the host's DefineEncoding attaches the caller's text encoding to the decoded bytes.
#pragma once

#include <atomic>

#include "host/bindings.h"
#include "host/direct_bindings.h"
#include "host/zova_types.h"

namespace zova {

// The declaration by which the host finds its DefineEncoding method.
inline constexpr char kDefineEncodingDeclaration[] = "DefineEncoding( s as String, enc as TextEncoding ) as String";

// Like a binding's cache slot: nil until the host names the method, then that address for good.
extern constinit std::atomic<void*> gDefineEncodingMethod;

// Hands the bytes to the host's method and drops the decoder's reference to them.
[[gnu::always_inline]] inline ZOVAstringStruct* CallDefineEncoding(void* method, ZOVAstringStruct* decoded,
                                                                   ZOVAtextEncodingStruct* encoding) {
  using DefineEncodingMethod = ZOVAstringStruct* (*)(ZOVAstringStruct* text, ZOVAtextEncodingStruct* encoding);
  ZOVAstringStruct* tagged = reinterpret_cast<DefineEncodingMethod>(method)(decoded, encoding);
  direct::ZOVAUnlockString(decoded);
  return tagged;
}

// The first call's way, out of line: asks the host for the method, keeps it, and tags as TagDecodedText does; a
// host that names none gets the bytes untagged, with the reference from ZOVABuildString.
ZOVAstringStruct* TagDecodedTextFirst(ZOVAstringStruct* decoded, ZOVAtextEncodingStruct* encoding);

// Takes the decoder's reference to `decoded`; returns the string for the host, carrying one reference. Inlined
// into the decoders: once the method is known, a load and the host's two calls, with no call of the plug-in's own.
[[gnu::always_inline]] inline ZOVAstringStruct* TagDecodedText(ZOVAstringStruct* decoded,
                                                               ZOVAtextEncodingStruct* encoding) {
  void* method = gDefineEncodingMethod.load(std::memory_order_acquire);
  if (method == nullptr) [[unlikely]] return TagDecodedTextFirst(decoded, encoding);
  return CallDefineEncoding(method, decoded, encoding);
}

}  // namespace zova
