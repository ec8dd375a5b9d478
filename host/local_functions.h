// Exported helpers that compute their result inside the plug-in: no key, no cache slot, no host call.
#pragma once

#include "host/zova_types.h"

namespace zova::local {

void SetClassConsoleSafe(ZOVAclassDefinition* definition);
void* ZOVAGetClassData(ZOVAobjectStruct* object, ZOVAclassDefinition* definition);
void* ZOVAGetControlData(ZOVAcontrolInstanceStruct* instance, ZOVAcontrol* control);
unsigned long ZOVAstringToOSType(ZOVAstringStruct* text);

}  // namespace zova::local
