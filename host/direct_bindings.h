// The plain bindings as the plug-in's own code calls them: inlined, through the very cache slot that the exported
// binding uses, so that a codec's host call is a load, a test and the call, with no call of the binding itself.
#pragma once

#include "host/binding_rule.h"
#include "host/bindings.h"

namespace zova {

// The cache slot of the exported binding at `kBinding`. Hidden, like everything the plug-in does not export, so
// that every copy of the plug-in loaded at once keeps its own.
template <auto kBinding> struct SlotOf {
  static constinit inline CacheSlot slot{nullptr};
};

// The binding named `name` with these parameters, by its address (overloads share a name).
#define ZOVA_SLOT_OF(result, name, params) \
  ::zova::SlotOf<static_cast<result (*)(ZOVA_TYPES params)>(&::name)>::slot

namespace direct {

#define ZOVA_BINDING_Plain(result, name, key, params)                                                        \
  [[gnu::always_inline]] inline result name(ZOVA_REF_PARAMS params) {                                        \
    return CallBound<result ZOVA_COMMA_TYPES params>(ZOVA_SLOT_OF(result, name, params),                     \
                                                     key ZOVA_COMMA_WIRE_ARGS params);                       \
  }
#define ZOVA_BINDING_Own(result, name, key, params)
#define ZOVA_BINDING_Gated(result, name, key, params)
#define ZOVA_BINDING_Local(result, name, key, params)
#define ZOVA_BINDING(kind, result, name, key, params) ZOVA_BINDING_##kind(result, name, key, params)
#include "host/binding_list.h"
#undef ZOVA_BINDING
#undef ZOVA_BINDING_Plain
#undef ZOVA_BINDING_Own
#undef ZOVA_BINDING_Gated
#undef ZOVA_BINDING_Local

}  // namespace direct
}  // namespace zova
