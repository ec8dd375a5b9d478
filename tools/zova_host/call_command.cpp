// call: one registered function on arguments from the command line; its result's bytes to standard output.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/zova_host/call_arguments.h"
#include "tools/zova_host/commands.h"
#include "tools/zova_host/crash_guard.h"
#include "tools/zova_host/failure.h"
#include "tools/zova_host/loaded_plugin.h"
#include "tools/zova_host/plugin_location.h"
#include "tools/zova_host/text_encodings.h"

namespace zova_host {
namespace {

void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t done = write(fd, bytes, length);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) throw Failure(std::string("cannot write the result to standard output: ") + std::strerror(errno));
    bytes += done;
    length -= size_t(done);
  }
}

// "ZOVALockString, ZOVABuildString, ZOVAUnlockString x2": the order kept, repeats in a row counted.
std::string InOrder(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size();) {
    size_t run = 1;
    while (i + run < names.size() && names[i + run] == names[i]) ++run;
    text += (text.empty() ? "" : ", ") + names[i] + (run > 1 ? " x" + std::to_string(run) : "");
    i += run;
  }
  return text.empty() ? "none" : text;
}

}  // namespace

int RunCall(const CommandLine& line) {
  const std::string path = LocatePlugin(line.plugin);
  // Guard pages make an overrun of a result buffer a reported crash instead of silent damage.
  standin::Host host(standin::StringLayout{/*guardPages=*/true, /*sentinelFill=*/false});
  auto plugin = LoadPlugin(path);
  EnterPlugin(*plugin);
  const standin::Registration& function = FindRegistered(host, line.function);
  const std::string& name = function.declaration ? function.declaration->name : line.function;
  MappedArguments mapped = MapArguments(function, line.arguments, host);
  if (line.verbose) {
    std::string parameters;
    for (const std::string& description : mapped.descriptions) parameters += (parameters.empty() ? "" : ", ") + description;
    std::fprintf(stderr, "zova-host: plug-in %s\nzova-host: %s(%s)\n", path.c_str(), name.c_str(), parameters.c_str());
  }

  host.ClearRecord();
  std::optional<standin::HostString*> result;
  std::string error;
  {
    CrashGuard guard("in " + name);
    result = host.Call(function, mapped.arguments, &error);
  }
  if (!result) throw Failure("cannot call " + name + ": " + error);
  auto describeServices = [&] {
    if (!line.verbose) return;
    std::fprintf(stderr, "zova-host: host services called: %s\n", InOrder(host.CallSequence()).c_str());
    if (!host.lookups().empty()) std::fprintf(stderr, "zova-host: resolver keys asked: %s\n", InOrder(host.lookups()).c_str());
    for (const standin::Misuse& misuse : host.misuses()) {
      std::fprintf(stderr, "zova-host: misuse of %s: %s\n", misuse.service.c_str(), misuse.what.c_str());
    }
  };
  standin::HostString* string = *result;
  if (string == nullptr) {
    describeServices();
    std::fprintf(stderr, "zova-host: %s returned nil\n", name.c_str());
    return kExitNilOrFailed;
  }
  if (!host.IsString(string) || string->refCount <= 0) {
    describeServices();
    throw Failure(name + " returned " + (host.IsString(string) ? "a string that was already released" : "an address that is no string of this host"));
  }
  WriteAll(STDOUT_FILENO, reinterpret_cast<const char*>(string->buffer + 1), size_t(string->byteLength));
  if (line.verbose) {
    std::fprintf(stderr, "zova-host: result: %d %s, text encoding %s\n", string->byteLength,
                 string->byteLength == 1 ? "byte" : "bytes", DescribeTextEncoding(string->encoding).c_str());
  }
  describeServices();
  return kExitOk;
}

}  // namespace zova_host
