// ReverseBytes and CountByte: each borrows its input under a lock and hands back a new string of the host's.
#include "functions.h"

#include <cstdio>

#include "host/bindings.h"

namespace {

// The host's number for US-ASCII text, which a decimal count is.
constexpr unsigned long kUSASCII = 0x0600;

// A new host string of exactly `length` bytes, to be written in place; nil when the host gives none, or gives
// one of another length, which is released at once.
ZOVAstringStruct* NewString(int length) {
  ZOVAstringStruct* made = ZOVABuildString(nullptr, length);
  if (made != nullptr && made->Length() != length) {
    ZOVAUnlockString(made);
    return nullptr;
  }
  return made;
}

char* WritableText(ZOVAstringStruct* text) { return const_cast<char*>(text->CString()); }

}  // namespace

ZOVAstringStruct* ReverseBytes(ZOVAstringStruct* data) {
  if (data == nullptr) return nullptr;
  ZOVALockString(data);  // borrowed: locked while read, unlocked before returning
  const int length = data->Length();
  ZOVAstringStruct* result = NewString(length);
  if (result != nullptr) {
    const char* in = data->CString();
    char* out = WritableText(result);
    for (int i = 0; i < length; ++i) out[i] = in[length - 1 - i];
  }
  ZOVAUnlockString(data);
  return result;  // carries the one reference ZOVABuildString gave it, which passes to the caller
}

ZOVAstringStruct* CountByte(ZOVAstringStruct* data, int byte) {
  int count = 0;
  if (data != nullptr) {
    ZOVALockString(data);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(data->CString());
    for (int i = 0, length = data->Length(); i < length; ++i) count += in[i] == byte ? 1 : 0;
    ZOVAUnlockString(data);
  }
  char digits[16];
  const int length = std::snprintf(digits, sizeof digits, "%d", count);
  ZOVAstringStruct* result = NewString(length);
  if (result == nullptr) return nullptr;
  for (int i = 0; i < length; ++i) WritableText(result)[i] = digits[i];
  ZOVASetStringEncoding(result, kUSASCII);
  return result;
}
