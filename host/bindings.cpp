// Every host binding, expanded from the one binding list; each kind of row gets its body from one template.
#include "host/bindings.h"

#include "host/binding_rule.h"
#include "host/direct_bindings.h"
#include "host/local_functions.h"
#include "host/own_bindings.h"
#include "host/version_gated.h"

// Each binding owns a slot: overloads share a name but never a slot. A plain binding's is the one its direct form
// uses (host/direct_bindings.h), the others' a function-local one. Each slot is constant-initialised to nil, so it
// needs no guard and is in place before any call.
#define ZOVA_BINDING_Plain(result, name, key, params)                                                    \
  result name(ZOVA_PARAMS params) {                                                                      \
    return zova::CallBound<result ZOVA_COMMA_TYPES params>(ZOVA_SLOT_OF(result, name, params),           \
                                                           key ZOVA_COMMA_WIRE_ARGS params);             \
  }
#define ZOVA_BINDING_Own(result, name, key, params)                \
  result name(ZOVA_PARAMS params) {                                \
    static constinit zova::CacheSlot slot{nullptr};                \
    return zova::own::name(slot, key, ZOVA_ARGS params);           \
  }
#define ZOVA_BINDING_Gated(result, name, key, params)             \
  result name(ZOVA_PARAMS params) {                               \
    static constinit zova::CacheSlot slot{nullptr};               \
    zova::RegisterVersionGated(slot, key, ZOVA_ARGS params);      \
  }
#define ZOVA_BINDING_Local(result, name, key, params) \
  result name(ZOVA_PARAMS params) { return zova::local::name(ZOVA_ARGS params); }

#define ZOVA_BINDING(kind, result, name, key, params) ZOVA_BINDING_##kind(result, name, key, params)
#include "host/binding_list.h"
#undef ZOVA_BINDING
