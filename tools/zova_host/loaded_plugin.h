// Loading a plug-in and running its entry point, as the host does, with every failure a clear Failure.
#pragma once

#include <memory>
#include <string>

#include "standin/host.h"
#include "standin/plugin_library.h"

namespace zova_host {

// Throws Failure with the system's reason when `path` is no file that could be loaded.
void CheckPluginFile(const std::string& path);

// dlopen of `path`; throws Failure with the system's or the loader's reason when it cannot be loaded, or
// when it has no entry point ZOVAPluginMain. A crash in the library's constructors is reported and exits 2,
// unless `guardCrashes` is false (check's children, whose crashes their parent sees and reports).
std::unique_ptr<standin::PluginLibrary> LoadPlugin(const std::string& path, bool guardCrashes = true);

// Calls the entry point with the host's resolver. A crash in it is reported and exits 2.
void EnterPlugin(standin::PluginLibrary& plugin);

// The registered function named `name` (any case); throws Failure naming every registered function.
const standin::Registration& FindRegistered(const standin::Host& host, const std::string& name);

}  // namespace zova_host
