// zova-host: reads the command line, runs the command, and turns every failure into a message and exit 2.
#include <cstdio>
#include <exception>

#include "tools/zova_host/commands.h"
#include "tools/zova_host/failure.h"
#include "tools/zova_host/usage.h"

int main(int argc, char** argv) {
  using namespace zova_host;
  try {
    CommandLine line = ParseCommandLine(argc, argv);
    switch (line.command) {
      case CommandLine::Command::kHelp:
        std::fputs(HelpText().c_str(), stdout);
        return kExitOk;
      case CommandLine::Command::kVersion:
        std::fputs(VersionText().c_str(), stdout);
        return kExitOk;
      case CommandLine::Command::kList:
        return RunList(line);
      case CommandLine::Command::kCall:
        return RunCall(line);
      case CommandLine::Command::kCheck:
        return RunCheck(line);
    }
  } catch (const Failure& failure) {
    std::fflush(stdout);
    std::fprintf(stderr, "zova-host: %s\n", failure.what());
  } catch (const std::exception& exception) {
    // Out of memory and the like: still a message, never an abort.
    std::fflush(stdout);
    std::fprintf(stderr, "zova-host: %s\n", exception.what());
  }
  return kExitError;
}
