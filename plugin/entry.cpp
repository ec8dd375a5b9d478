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
  ZOVARegisterMethod(&EncodeBase64Method);
  ZOVARegisterMethod(&DecodeBase64Method);
  ZOVARegisterMethod(&EncodeQuotedPrintableMethod);
  ZOVARegisterMethod(&DecodeQuotedPrintableMethod);
  ZOVARegisterMethod(&EncodeURLComponentMethod);
  ZOVARegisterMethod(&DecodeURLComponentMethod);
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
