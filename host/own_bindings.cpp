// Bindings with a fallback or argument handling of their own; each still binds its key by the shared rule.
#include "host/own_bindings.h"

#include "host/bindings.h"

namespace zova::own {

ZOVAstringStruct* ZOVAInterpretConstantValue(CacheSlot& slot, const char* key, ZOVAstringStruct* value) {
  void* service = Bind(slot, key);
  if (service == nullptr) {
    ::ZOVALockString(value);
    return value;
  }
  return CallService<ZOVAstringStruct*, ZOVAstringStruct*>(service, value);
}

ZOVAobjectStruct* ZOVAnewInstance(CacheSlot& slot, const char* key, ZOVAclassRefStruct* classRef) {
  void* service = Bind(slot, key);
  if (service == nullptr || classRef == nullptr) return nullptr;
  return CallService<ZOVAobjectStruct*, ZOVAclassRefStruct*>(service, classRef);
}

ZOVAobjectStruct* ZOVAGetEventInstance(CacheSlot& slot, const char* key, ZOVAcontrolInstanceStruct* instance,
                                       ZOVAevent* event) {
  void* service = Bind(slot, key);
  if (service == nullptr) return nullptr;
  return CallService<ZOVAobjectStruct*, ZOVAcontrolInstanceStruct*, uint32_t>(service, instance, event->instanceWord);
}

}  // namespace zova::own
