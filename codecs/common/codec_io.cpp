// The rare ends of a codec's host-service steps, out of line so that the steps inlined into the codecs stay short.
#include "codecs/common/codec_io.h"

namespace zova {

ZOVAstringStruct* AbandonResult(const LockedInput& input, ZOVAstringStruct* wrongResult) {
  if (wrongResult != nullptr) direct::ZOVAUnlockString(wrongResult);
  direct::ZOVAUnlockString(input.handle);
  return nullptr;
}

}  // namespace zova
