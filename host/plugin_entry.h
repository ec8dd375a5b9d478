// The two entry points every plug-in exports: ZOVAPluginMain, which the binding layer defines and the host
// calls, and PluginEntry, which each plug-in writes to register its own method records.
#pragma once

#include "host/zova_types.h"

// Hands the plug-in's method records to ZOVARegisterMethod, one call each, in the order the host should list them.
extern "C" ZOVA_EXPORT void PluginEntry();

// Stores the resolver in gResolver, announces the interface version the binding layer is written against, and
// calls PluginEntry; the host calls it again to re-enter, and each call repeats all three steps.
extern "C" ZOVA_EXPORT void ZOVAPluginMain(ZOVAResolver resolver);
