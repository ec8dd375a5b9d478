// Finds the default plug-in from zova-host's own location, as built (bin/) or as installed (<prefix>/bin).
#include "tools/zova_host/plugin_location.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tools/zova_host/failure.h"

namespace zova_host {
namespace {

// The directory that holds the running executable, from the kernel's own link to it.
std::string ExecutableDirectory() {
  std::vector<char> path(4096);
  ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return ".";
  std::string text(path.data(), size_t(length));
  size_t slash = text.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
}

}  // namespace

std::string LocatePlugin(const std::optional<std::string>& option) {
  if (option) {
    if (option->empty()) throw Failure("--plugin needs a file name");
    return *option;
  }
  if (const char* variable = std::getenv(kPluginVariable); variable != nullptr && *variable != '\0') {
    return variable;
  }
  // The build puts the plug-in next to zova-host; an installation puts it in its own directory under lib/,
  // which the build tells us relative to bin/.
  const std::string directory = ExecutableDirectory();
  // Lexically normal, so that reports name ".../lib/zova-codecs/..." and not ".../bin/../lib/...".
  const std::string candidates[] = {
      std::filesystem::path(directory + "/" ZOVA_PLUGIN_FILE).lexically_normal().string(),
      std::filesystem::path(directory + "/" ZOVA_PLUGIN_DIR_FROM_BIN "/" ZOVA_PLUGIN_FILE).lexically_normal().string(),
  };
  for (const std::string& candidate : candidates) {
    if (access(candidate.c_str(), F_OK) == 0) return candidate;
  }
  throw Failure("no plug-in found beside zova-host: looked for " + candidates[0] + " and " + candidates[1] +
                "\nName one with --plugin FILE or the environment variable " + kPluginVariable + ".");
}

}  // namespace zova_host
