// Bodies of the bindings whose fallback or argument handling differs from the plain binding rule.
#pragma once

#include "host/binding_rule.h"
#include "host/bindings.h"

// Inline, so that each exported binding is its body alone, as cheap as a plain one once its key is answered. Each
// binds its key by the shared rule; only what it does around the call is its own.
namespace zova::own {

// Without the host's service the caller gets its own string back, locked once more, as a result must be.
inline ZOVAstringStruct* ZOVAInterpretConstantValue(CacheSlot& slot, const char* key, ZOVAstringStruct* value) {
  void* service = Bind(slot, key);
  if (service == nullptr) {
    ::ZOVALockString(value);
    return value;
  }
  return CallService<ZOVAstringStruct*, ZOVAstringStruct*>(service, value);
}

// The key is looked up before the class reference is tested, so a first call with nil still binds the service.
inline ZOVAobjectStruct* ZOVAnewInstance(CacheSlot& slot, const char* key, ZOVAclassRefStruct* classRef) {
  void* service = Bind(slot, key);
  if (service == nullptr || classRef == nullptr) return nullptr;
  return CallService<ZOVAobjectStruct*, ZOVAclassRefStruct*>(service, classRef);
}

// The service is handed word 1 of the event record, read at the call, and not the record's address; while the
// key is unanswered the record is not touched, so a nil event is harmless then.
inline ZOVAobjectStruct* ZOVAGetEventInstance(CacheSlot& slot, const char* key, ZOVAcontrolInstanceStruct* instance,
                                              ZOVAevent* event) {
  void* service = Bind(slot, key);
  if (service == nullptr) return nullptr;
  return CallService<ZOVAobjectStruct*, ZOVAcontrolInstanceStruct*, uint32_t>(service, instance, event->instanceWord);
}

}  // namespace zova::own
