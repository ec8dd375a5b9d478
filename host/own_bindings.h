// Bodies of the bindings whose fallback or argument handling differs from the plain binding rule.
#pragma once

#include "host/binding_rule.h"

namespace zova::own {

// Without the host's service the caller gets its own string back, locked once more, as a result must be.
ZOVAstringStruct* ZOVAInterpretConstantValue(CacheSlot& slot, const char* key, ZOVAstringStruct* value);

// The key is looked up before the class reference is tested, so a first call with nil still binds the service.
ZOVAobjectStruct* ZOVAnewInstance(CacheSlot& slot, const char* key, ZOVAclassRefStruct* classRef);

// The service is handed word 1 of the event record, read at the call, and not the record's address.
ZOVAobjectStruct* ZOVAGetEventInstance(CacheSlot& slot, const char* key, ZOVAcontrolInstanceStruct* instance,
                                       ZOVAevent* event);

}  // namespace zova::own
