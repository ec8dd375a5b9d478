// The host's way in: store the resolver, announce the plug-in version, register the six functions.
#include "host/bindings.h"
#include "host/resolver.h"
#include "plugin/method_records.h"

namespace {

// The plug-in interface version this library is written against, announced to the host at every entry.
constexpr int kPluginVersion = 7;

using AnnounceVersion = void (*)(int version);

}  // namespace

extern "C" ZOVA_EXPORT void PluginEntry() {
#define ZOVA_FUNCTION(name, parameters, declaration) ZOVARegisterMethod(&name##Method);
#include "host/function_list.h"
#undef ZOVA_FUNCTION
}

extern "C" ZOVA_EXPORT void ZOVAPluginMain(ZOVAResolver resolver) {
  gResolver = resolver;
  // Looked up afresh at every entry and never cached. A host that offers no version service (or no
  // resolver at all) is not called through nil.
  if (auto announce = reinterpret_cast<AnnounceVersion>(zova::AskResolver("RegisterPluginVersion"))) {
    announce(kPluginVersion);
  }
  PluginEntry();
}
