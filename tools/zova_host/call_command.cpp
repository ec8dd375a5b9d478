// call: one registered function on arguments from the command line; its result's bytes to standard output.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tools/zova_host/call_arguments.h"
#include "tools/zova_host/commands.h"
#include "tools/zova_host/crash_guard.h"
#include "tools/zova_host/failure.h"
#include "tools/zova_host/loaded_plugin.h"
#include "tools/zova_host/plugin_location.h"
#include "tools/zova_host/quoted_text.h"
#include "tools/zova_host/standard_output.h"
#include "tools/zova_host/text_encodings.h"
#include "tools/zova_host/unread_input.h"

namespace zova_host {
namespace {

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

// Why a call came back with nil, from what the host saw of its string requests.
std::string WhyNil(const standin::StringRequests& requests) {
  if (requests.refused > 0) {
    const int32_t length = requests.lastRefusedLength;
    if (length < 0) return ": the host refused it a string of " + std::to_string(length) + " bytes, a negative length";
    return ": the host could not create its result string of " + std::to_string(length) +
           " bytes (this 32-bit host has no room left for it)";
  }
  if (requests.asked == 0) {
    return " without asking the host for a string, as a codec does when its result would be longer than "
           "2147483647 bytes, the most a host string holds";
  }
  return "";
}

}  // namespace

int RunCall(const CommandLine& line) {
  const std::string path = LocatePlugin(line.plugin);
  // A lean host: strings are neither filled nor copied on the way, the services keep a record of the call
  // only for -v, and a decoder's result is tagged in place. Each string still ends right before a guard page,
  // which costs no time, so that a plug-in that writes past its result is reported rather than left to
  // corrupt memory.
  standin::Host host(standin::StringLayout{/*guardPages=*/true, /*sentinelFill=*/false});
  host.SetRecording(line.verbose);
  host.SetRetagInPlace(true);
  auto plugin = LoadPlugin(path);
  EnterPlugin(*plugin);
  const standin::Registration& function = FindRegistered(host, line.function);
  const std::string& name = function.declaration ? function.declaration->name : line.function;
  MappedArguments mapped = MapArguments(function, line.arguments, host);
  if (!mapped.readsStandardInput) {
    std::string example = name + " @-";
    for (const std::string& argument : line.arguments) {
      // Appended in two steps: GCC 12 at -O3 takes " " + string for an overlapping copy (a false -Wrestrict).
      example += ' ';
      example += ShowText(argument);
    }
    RefuseUnreadStandardInput(example);
  }
  for (const std::string& note : mapped.notes) std::fprintf(stderr, "zova-host: note: %s\n", note.c_str());
  for (const std::string& argument : line.arguments) {
    if (LooksLikeOption(argument)) {
      std::fprintf(stderr, "zova-host: note: %s after the function's name was taken as an argument; options go before the name\n",
                   QuoteBytes(argument).c_str());
      break;
    }
  }
  if (line.verbose) {
    std::string parameters;
    for (const std::string& description : mapped.descriptions) parameters += (parameters.empty() ? "" : ", ") + description;
    std::fprintf(stderr, "zova-host: plug-in %s\nzova-host: %s(%s)\n", ShowText(path).c_str(), name.c_str(), parameters.c_str());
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
    std::fprintf(stderr, "zova-host: %s returned nil%s\n", name.c_str(), WhyNil(host.stringRequests()).c_str());
    return kExitNilOrFailed;
  }
  if (!host.IsString(string) || string->refCount <= 0) {
    describeServices();
    throw Failure(name + " returned " + (host.IsString(string) ? "a string that was already released" : "an address that is no string of this host"));
  }
  WriteOut(string->Text(), "the result to standard output");
  if (line.verbose) {
    // On a terminal the result and the lines below share the screen: they start on a line of their own.
    const std::string_view text = string->Text();
    if (!text.empty() && text.back() != '\n' && isatty(STDOUT_FILENO) && isatty(STDERR_FILENO)) std::fputc('\n', stderr);
    std::fprintf(stderr, "zova-host: result: %d %s, text encoding %s\n", string->byteLength,
                 string->byteLength == 1 ? "byte" : "bytes", DescribeTextEncoding(string->encoding).c_str());
  }
  describeServices();
  return kExitOk;
}

}  // namespace zova_host
