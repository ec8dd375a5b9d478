// The host's way in: store the resolver, announce the interface version, let the plug-in register its records.
#include "host/plugin_entry.h"
#include "host/resolver.h"

namespace {

// The plug-in interface version the binding layer is written against, announced to the host at every entry.
constexpr int kPluginVersion = 7;

using AnnounceVersion = void (*)(int version);

}  // namespace

extern "C" ZOVA_EXPORT void ZOVAPluginMain(ZOVAResolver resolver) {
  gResolver = resolver;
  // Looked up afresh at every entry and never cached. A host that offers no version service (or no
  // resolver at all) is not called through nil.
  if (auto announce = reinterpret_cast<AnnounceVersion>(zova::AskResolver("RegisterPluginVersion"))) {
    announce(kPluginVersion);
  }
  PluginEntry();
}
