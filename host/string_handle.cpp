// The three read accessors of the host string handle; a nil handle reads as the empty string.
#include "host/zova_types.h"

namespace {

// One zero byte serves as both empty texts: a zero-terminated text with nothing before the zero, and a
// length-prefixed text whose prefix says 0.
constexpr char kEmptyText[1] = {0};

// Calling a member through nil is what the host does for an empty string, but the optimiser may assume
// `this` is never nil and delete the test. Passing the address through an empty asm hides where it came from.
inline const ZOVAstringStruct* Opaque(const ZOVAstringStruct* handle) {
  asm("" : "+r"(handle));
  return handle;
}

}  // namespace

int ZOVAstringStruct::Length() {
  const ZOVAstringStruct* self = Opaque(this);
  return self == nullptr ? 0 : self->byteLength;
}

const char* ZOVAstringStruct::CString() {
  const ZOVAstringStruct* self = Opaque(this);
  return self == nullptr ? kEmptyText : reinterpret_cast<const char*>(self->buffer + 1);
}

const char* ZOVAstringStruct::PString() {
  const ZOVAstringStruct* self = Opaque(this);
  return self == nullptr ? kEmptyText : reinterpret_cast<const char*>(self->buffer);
}
