// What the user asked for, read off the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zova_host {

struct CheckOptions {
  uint64_t seed = 1;            // the corpus's random inputs follow from it, so a run can be repeated
  int rounds = 1;               // how many times the random part of the corpus is drawn
  double timeoutSeconds = 5;    // a call that takes longer counts as hanging
  bool showAll = false;         // print every failing call, not only the first few of each function
};

struct CommandLine {
  enum class Command { kHelp, kVersion, kList, kCall, kCheck } command = Command::kHelp;
  std::optional<std::string> plugin;   // --plugin FILE
  bool verbose = false;                // -v
  std::string function;                // call: NAME
  std::vector<std::string> arguments;  // call: ARG...
  CheckOptions check;
};

// Throws Failure for an unknown command or option, a missing value, or a value out of its range.
CommandLine ParseCommandLine(int argc, char** argv);

}  // namespace zova_host
