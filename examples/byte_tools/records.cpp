// The records that describe this plug-in's functions to the host, and their registration.
#include "functions.h"
#include "host/bindings.h"
#include "host/plugin_entry.h"

// Exported by name (zova_add_plugin's RECORDS): the host reads each one's four words as they stand.
ZOVA_EXPORT ZOVAmethodDefinition ReverseBytesMethod = {
    reinterpret_cast<const void*>(&ReverseBytes), 0, "ReverseBytes(data As String) As String", kZOVAConsoleSafeFlag};
ZOVA_EXPORT ZOVAmethodDefinition CountByteMethod = {
    reinterpret_cast<const void*>(&CountByte), 0, "CountByte(data As String, byte As Integer = 10) As String",
    kZOVAConsoleSafeFlag};

// The kit's ZOVAPluginMain calls this once the resolver is stored and the version announced.
extern "C" ZOVA_EXPORT void PluginEntry() {
  ZOVARegisterMethod(&ReverseBytesMethod);
  ZOVARegisterMethod(&CountByteMethod);
}
