// list: run the entry as the host does and print every registered declaration, one a line, in order.
#include <cstdio>
#include <string>

#include "tools/zova_host/commands.h"
#include "tools/zova_host/failure.h"
#include "tools/zova_host/loaded_plugin.h"
#include "tools/zova_host/plugin_location.h"
#include "tools/zova_host/quoted_text.h"
#include "tools/zova_host/record_words.h"
#include "tools/zova_host/standard_output.h"

namespace zova_host {

// Loads the plug-in, runs its entry point against a live host, then prints the registrations that
// run left in the host. Declarations go to standard output and all other text to standard error,
// so piped output holds declarations only.
int RunList(const CommandLine& line) {
  const std::string path = LocatePlugin(line.plugin);
  // Declared before the plug-in, so it is destroyed after it.
  standin::Host host;
  auto plugin = LoadPlugin(path);
  EnterPlugin(*plugin);
  if (line.verbose) {
    std::fprintf(stderr, "zova-host: plug-in %s\n", ShowText(path).c_str());
    std::fprintf(stderr, "zova-host: %s\n", DescribeAnnouncements(host.announcedVersions()).c_str());
  }
  size_t number = 0;
  for (const standin::Registration& registration : host.registrations()) {
    // A declaration that does not parse is printed too.
    WriteOut(registration.declarationText + "\n");
    if (line.verbose) {
      // Counts from 1, and the parse message below reuses the number.
      std::fprintf(stderr, "zova-host: record %zu: %s\n", ++number, DescribeRecordWords(registration.record).c_str());
      if (!registration.declaration) {
        std::fprintf(stderr, "zova-host: record %zu: the declaration does not parse: %s\n", number, registration.parseError.c_str());
      }
    }
  }
  // An empty plug-in still exits 0.
  if (host.registrations().empty()) std::fputs("zova-host: the plug-in registered no functions\n", stderr);
  return kExitOk;
}

}  // namespace zova_host
