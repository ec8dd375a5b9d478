// The codec plug-in's registration: its six functions, in the order the host lists them. The binding layer's
// ZOVAPluginMain calls it once the resolver is stored and the version announced.
#include "host/bindings.h"
#include "host/plugin_entry.h"
#include "plugin/method_records.h"

extern "C" ZOVA_EXPORT void PluginEntry() {
#define ZOVA_FUNCTION(name, parameters, declaration) ZOVARegisterMethod(&name##Method);
#include "codecs/function_list.h"
#undef ZOVA_FUNCTION
}
