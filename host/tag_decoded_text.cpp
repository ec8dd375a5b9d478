// Hands decoded bytes to the host's DefineEncoding, found once by its declaration and then kept.
#include "host/tag_decoded_text.h"

#include <atomic>

#include "host/bindings.h"

namespace zova {
namespace {

using DefineEncodingMethod = ZOVAstringStruct* (*)(ZOVAstringStruct* text, ZOVAtextEncodingStruct* encoding);

// Like a binding's cache slot: nil until the host names the method, then that address for good.
constinit std::atomic<void*> gDefineEncodingMethod{nullptr};

}  // namespace

ZOVAstringStruct* TagDecodedText(ZOVAstringStruct* decoded, ZOVAtextEncodingStruct* encoding) {
  void* method = gDefineEncodingMethod.load(std::memory_order_acquire);
  if (method == nullptr) {
    method = ::ZOVALoadGlobalMethod(nullptr, kDefineEncodingDeclaration);
    if (method == nullptr) return decoded;  // untagged; the reference from ZOVABuildString goes with it
    gDefineEncodingMethod.store(method, std::memory_order_release);
  }
  ZOVAstringStruct* tagged = reinterpret_cast<DefineEncodingMethod>(method)(decoded, encoding);
  ::ZOVAUnlockString(decoded);
  return tagged;
}

}  // namespace zova
