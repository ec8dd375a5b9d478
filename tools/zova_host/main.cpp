// zova-host: reads the command line, runs the command, and turns every failure into a message and exit 2.
#include <cstdio>
#include <exception>
#include <new>

#include "tools/zova_host/commands.h"
#include "tools/zova_host/failure.h"
#include "tools/zova_host/standard_output.h"
#include "tools/zova_host/usage.h"

int main(int argc, char** argv) {
  using namespace zova_host;
  try {
    CommandLine line = ParseCommandLine(argc, argv);
    switch (line.command) {
      case CommandLine::Command::kHelp:
        WriteOut(HelpText());
        return kExitOk;
      case CommandLine::Command::kVersion:
        WriteOut(VersionText());
        return kExitOk;
      case CommandLine::Command::kList:
        return RunList(line);
      case CommandLine::Command::kCall:
        return RunCall(line);
      case CommandLine::Command::kCheck:
        return RunCheck(line);
    }
  } catch (const Failure& failure) {
    std::fprintf(stderr, "zova-host: %s\n", failure.what());
  } catch (const std::bad_alloc&) {
    std::fputs("zova-host: out of memory: this 32-bit host has no room left\n", stderr);
  } catch (const std::exception& exception) {
    // Anything else: still a message, never an abort.
    std::fprintf(stderr, "zova-host: %s\n", exception.what());
  }
  return kExitError;
}
