// Console-safe marking, instance data addresses and four-character codes, computed without the host.
#include "host/local_functions.h"

#include <cstring>

namespace zova::local {

void SetClassConsoleSafe(ZOVAclassDefinition* definition) { definition->flags |= kZOVAConsoleSafeFlag; }

void* ZOVAGetClassData(ZOVAobjectStruct* object, ZOVAclassDefinition* definition) {
  return reinterpret_cast<char*>(object) + definition->dataOffset;
}

void* ZOVAGetControlData(ZOVAcontrolInstanceStruct* instance, ZOVAcontrol* control) {
  return reinterpret_cast<char*>(instance) + control->dataOffset;
}

// The first four bytes of the text over four spaces, in memory order: on this little-endian host the first
// character is the least significant byte, so "abc" gives 0x20636261.
unsigned long ZOVAstringToOSType(ZOVAstringStruct* text) {
  unsigned char code[4] = {' ', ' ', ' ', ' '};
  int length = text->Length();
  if (length > 4) length = 4;
  if (length > 0) std::memcpy(code, text->CString(), static_cast<size_t>(length));
  uint32_t value;
  std::memcpy(&value, code, sizeof value);
  return value;
}

}  // namespace zova::local
