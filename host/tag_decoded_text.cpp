// Finds the host's DefineEncoding by its declaration at the first decoder call that needs it, then keeps it.
#include "host/tag_decoded_text.h"

namespace zova {

constinit std::atomic<void*> gDefineEncodingMethod{nullptr};

ZOVAstringStruct* TagDecodedTextFirst(ZOVAstringStruct* decoded, ZOVAtextEncodingStruct* encoding) {
  void* method = ::ZOVALoadGlobalMethod(nullptr, kDefineEncodingDeclaration);
  if (method == nullptr) return decoded;  // untagged; the reference from ZOVABuildString goes with it
  gDefineEncodingMethod.store(method, std::memory_order_release);
  return CallDefineEncoding(method, decoded, encoding);
}

}  // namespace zova
