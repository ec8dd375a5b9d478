// The host-service steps the six codecs share, in the order the host sees them.
#include "codecs/common/codec_io.h"

#include "host/bindings.h"
#include "host/tag_decoded_text.h"

namespace zova {

LockedInput LockInput(ZOVAstringStruct* data) {
  ZOVALockString(data);
  return {data, reinterpret_cast<const unsigned char*>(data->CString()), data->Length()};
}

ZOVAstringStruct* CreateResult(const LockedInput& input, int64_t length) {
  if (length < 0 || length > kMaxStringLength) {
    ZOVAUnlockString(input.handle);
    return nullptr;
  }
  ZOVAstringStruct* result = ZOVABuildString(nullptr, static_cast<int>(length));
  if (result == nullptr || result->Length() != length) {
    if (result != nullptr) ZOVAUnlockString(result);
    ZOVAUnlockString(input.handle);
    return nullptr;
  }
  return result;
}

unsigned char* WritableText(ZOVAstringStruct* result) {
  return reinterpret_cast<unsigned char*>(const_cast<char*>(result->CString()));
}

ZOVAstringStruct* FinishEncoded(const LockedInput& input, ZOVAstringStruct* result) {
  ZOVAUnlockString(input.handle);
  ZOVASetStringEncoding(result, kUSASCII);
  return result;
}

ZOVAstringStruct* FinishDecoded(const LockedInput& input, ZOVAstringStruct* decoded, ZOVAtextEncodingStruct* encoding) {
  ZOVAUnlockString(input.handle);
  return TagDecodedText(decoded, encoding);
}

}  // namespace zova
