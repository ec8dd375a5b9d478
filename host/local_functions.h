// Exported helpers that compute their result inside the plug-in: no key, no cache slot, no host call.
#pragma once

#include <cstdint>
#include <cstring>

#include "host/zova_types.h"

// Defined here, inline, so that each exported function is its body alone: apart from the string accessors that
// ZOVAstringToOSType reads through, none of them makes a call of any kind.
namespace zova::local {

inline void SetClassConsoleSafe(ZOVAclassDefinition* definition) { definition->flags |= kZOVAConsoleSafeFlag; }

// The address advanced by a signed byte offset, in address arithmetic: the host may hand any address, nil
// included, and any offset, and pointer arithmetic outside one object (or on nil) is undefined in C++.
inline void* AdvancedBy(const void* address, int32_t offset) {
  return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) + static_cast<uintptr_t>(offset));
}

inline void* ZOVAGetClassData(ZOVAobjectStruct* object, ZOVAclassDefinition* definition) {
  return AdvancedBy(object, definition->dataOffset);
}

inline void* ZOVAGetControlData(ZOVAcontrolInstanceStruct* instance, ZOVAcontrol* control) {
  return AdvancedBy(instance, control->dataOffset);
}

// The first four bytes of the text over four spaces, in memory order: on this little-endian host the first
// character is the least significant byte, so "abc" gives 0x20636261. A nil handle reads as the empty string.
inline unsigned long ZOVAstringToOSType(ZOVAstringStruct* text) {
  constexpr int kCodeBytes = 4;
  unsigned char code[kCodeBytes] = {' ', ' ', ' ', ' '};
  // A nil handle is tested here rather than left to the accessor: a member call through nil is undefined.
  int length = text == nullptr ? 0 : text->Length();
  if (length > kCodeBytes) length = kCodeBytes;
  if (length > 0) std::memcpy(code, text->CString(), static_cast<size_t>(length));
  uint32_t value;
  std::memcpy(&value, code, sizeof value);
  return value;
}

}  // namespace zova::local
