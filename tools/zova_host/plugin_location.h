// Where the plug-in is: --plugin, else $ZOVA_PLUGIN, else the plug-in built or installed beside zova-host.
#pragma once

#include <optional>
#include <string>

namespace zova_host {

// The environment variable that names the plug-in when --plugin is not given.
inline constexpr char kPluginVariable[] = "ZOVA_PLUGIN";

// The path to load. `option` is --plugin's value, if given. Throws Failure when nothing names a plug-in and
// none lies beside the executable, saying where it looked.
std::string LocatePlugin(const std::optional<std::string>& option);

}  // namespace zova_host
