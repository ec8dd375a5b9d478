// Plug-in loading for list and call: the file checked first for a plain reason, then the loader's own.
#include "tools/zova_host/loaded_plugin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "tools/zova_host/crash_guard.h"
#include "tools/zova_host/failure.h"
#include "tools/zova_host/quoted_text.h"

namespace zova_host {

void CheckPluginFile(const std::string& path) {
  const std::string cannot = "cannot load the plug-in " + ShowText(path) + ": ";
  // The loader's own message for a missing file is vaguer than the system's: ask the system first.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Failure(cannot + std::strerror(errno));
  struct stat status {};
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  close(fd);
  if (!regular) throw Failure(cannot + (S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file"));
}

std::unique_ptr<standin::PluginLibrary> LoadPlugin(const std::string& path, bool guardCrashes) {
  const std::string cannot = "cannot load the plug-in " + ShowText(path) + ": ";
  // The loader's own message for a missing file is vaguer than the system's: ask the system first.
  CheckPluginFile(path);
  std::string error;
  std::unique_ptr<standin::PluginLibrary> plugin;
  {
    // A library's constructors run inside dlopen.
    std::optional<CrashGuard> guard;
    if (guardCrashes) guard.emplace("while it was being loaded");
    plugin = standin::PluginLibrary::Load(path, /*freshCopy=*/false, &error);
  }
  if (!plugin) {
    // The library names the file again in front of its reason ("PATH: ..." or "cannot load PATH: ...").
    for (const std::string& prefix : {"cannot load " + path + ": ", path + ": "}) {
      if (error.compare(0, prefix.size(), prefix) == 0) {
        error.erase(0, prefix.size());
        break;
      }
    }
    if (error == "not a 32-bit ELF file") error += " (plug-ins of this host are 32-bit x86 shared objects)";
    throw Failure(cannot + error);
  }
  if (plugin->Symbol("ZOVAPluginMain") == nullptr) {
    throw Failure(cannot + "it has no entry point ZOVAPluginMain, so it is no plug-in of this host");
  }
  return plugin;
}

void EnterPlugin(standin::PluginLibrary& plugin) {
  CrashGuard guard("in its entry point ZOVAPluginMain");
  plugin.Enter();
}

// The name a declaration that does not parse was registered under: what stands before its "(", if anything.
std::string_view UnparsedName(std::string_view text) {
  const size_t open = text.find('(');
  std::string_view name = text.substr(0, open == std::string_view::npos ? text.size() : open);
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front()))) name.remove_prefix(1);
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.remove_suffix(1);
  return name;
}

const standin::Registration& FindRegistered(const standin::Host& host, const std::string& name) {
  if (const standin::Registration* found = host.FindFunction(name)) return *found;
  // list shows every record's text, so a name taken from it may belong to one the host cannot read.
  for (auto it = host.registrations().rbegin(); it != host.registrations().rend(); ++it) {
    const std::string_view registered = UnparsedName(it->declarationText);
    if (!it->declaration && standin::SameName(registered, name)) {
      throw Failure("the declaration of " + ShowText(registered) + " does not parse, so it cannot be called: " +
                    it->parseError + "\n  " + it->declarationText);
    }
  }
  std::string names;
  for (const standin::Registration& registration : host.registrations()) {
    if (!registration.declaration) continue;
    if (!names.empty()) names += ", ";
    names += registration.declaration->name;
  }
  if (names.empty()) throw Failure("no function named " + QuoteBytes(name) + ": the plug-in registers no functions");
  throw Failure("no function named " + QuoteBytes(name) + "; the plug-in registers: " + names);
}

}  // namespace zova_host
