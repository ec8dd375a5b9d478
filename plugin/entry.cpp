// The codec plug-in's registration: its six functions, in the order the host lists them. The binding layer's
// ZOVAPluginMain calls it once the resolver is stored and the version announced.
#include "host/bindings.h"
#include "host/plugin_entry.h"
#include "plugin/method_records.h"

extern "C" ZOVA_EXPORT void PluginEntry() {
  ZOVARegisterMethod(&EncodeBase64Method);
  ZOVARegisterMethod(&DecodeBase64Method);
  ZOVARegisterMethod(&EncodeQuotedPrintableMethod);
  ZOVARegisterMethod(&DecodeQuotedPrintableMethod);
  ZOVARegisterMethod(&EncodeURLComponentMethod);
  ZOVARegisterMethod(&DecodeURLComponentMethod);
}
