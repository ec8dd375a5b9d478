// Command-line parsing: global options, then a command, then that command's own options and arguments.
#include "tools/zova_host/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "tools/zova_host/failure.h"

namespace zova_host {
namespace {

constexpr char kSeeHelp[] = "\nRun zova-host --help for how to use it.";

// Bounds that keep a mistyped value from turning into a run of hours.
constexpr int kMostRounds = 10000;
constexpr double kLongestTimeout = 3600;

class Reader {
 public:
  Reader(int argc, char** argv) : args_(argv + 1, argv + argc) {}
  bool Done() const { return next_ >= args_.size(); }
  std::string_view Peek() const { return args_[next_]; }
  std::string Take() { return args_[next_++]; }

  // The value of an option given as "--name VALUE" or "--name=VALUE"; nullopt when `arg` is not that option.
  std::optional<std::string> Value(std::string_view arg, std::string_view name) {
    if (arg == name) {
      if (Done()) throw Failure(std::string(name) + " needs a value" + kSeeHelp);
      return Take();
    }
    if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
      return std::string(arg.substr(name.size() + 1));
    }
    return std::nullopt;
  }

 private:
  std::vector<std::string> args_;
  size_t next_ = 0;
};

// Options every command takes; true when `arg` was one of them.
bool GlobalOption(Reader& reader, std::string_view arg, CommandLine& line) {
  if (arg == "-v" || arg == "--verbose") {
    line.verbose = true;
    return true;
  }
  if (auto value = reader.Value(arg, "--plugin")) {
    line.plugin = *value;
    return true;
  }
  return false;
}

uint64_t ParseUnsigned(const std::string& text, std::string_view option, uint64_t least, uint64_t most) {
  uint64_t value = 0;
  auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || status != std::errc() || end != text.data() + text.size() || value < least || value > most) {
    throw Failure(std::string(option) + " takes a whole number from " + std::to_string(least) + " to " +
                  std::to_string(most) + ", not \"" + text + "\"");
  }
  return value;
}

double ParseSeconds(const std::string& text) {
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(value) || value <= 0 || value > kLongestTimeout) {
    throw Failure("--timeout takes a number of seconds above 0 and up to 3600, not \"" + text + "\"");
  }
  return value;
}

void ParseCheckOptions(Reader& reader, CommandLine& line) {
  while (!reader.Done()) {
    const std::string arg = reader.Take();
    if (GlobalOption(reader, arg, line)) continue;
    if (auto value = reader.Value(arg, "--seed")) {
      line.check.seed = ParseUnsigned(*value, "--seed", 0, UINT64_MAX);
    } else if (auto rounds = reader.Value(arg, "--rounds")) {
      line.check.rounds = int(ParseUnsigned(*rounds, "--rounds", 1, kMostRounds));
    } else if (auto seconds = reader.Value(arg, "--timeout")) {
      line.check.timeoutSeconds = ParseSeconds(*seconds);
    } else if (arg == "--all") {
      line.check.showAll = true;
    } else {
      throw Failure("check does not take \"" + arg + "\"" + kSeeHelp);
    }
  }
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
  Reader reader(argc, argv);
  CommandLine line;
  while (!reader.Done()) {
    const std::string arg = reader.Take();
    if (GlobalOption(reader, arg, line)) continue;
    if (arg == "-h" || arg == "--help" || arg == "help") {
      line.command = CommandLine::Command::kHelp;
      return line;
    }
    if (arg == "--version") {
      line.command = CommandLine::Command::kVersion;
      return line;
    }
    if (arg == "list") {
      line.command = CommandLine::Command::kList;
      while (!reader.Done()) {
        const std::string extra = reader.Take();
        if (!GlobalOption(reader, extra, line)) throw Failure("list takes no arguments, not \"" + extra + "\"" + kSeeHelp);
      }
      return line;
    }
    if (arg == "call") {
      line.command = CommandLine::Command::kCall;
      // Options may stand before NAME; everything after NAME is an argument, "-1" included.
      while (!reader.Done() && reader.Peek().size() > 1 && reader.Peek()[0] == '-') {
        const std::string option = reader.Take();
        if (option == "--") break;
        if (!GlobalOption(reader, option, line)) throw Failure("call does not take \"" + option + "\"" + kSeeHelp);
      }
      if (reader.Done()) throw Failure("call needs the name of a function (zova-host list shows them)");
      line.function = reader.Take();
      while (!reader.Done()) line.arguments.push_back(reader.Take());
      return line;
    }
    if (arg == "check") {
      line.command = CommandLine::Command::kCheck;
      ParseCheckOptions(reader, line);
      return line;
    }
    if (!arg.empty() && arg[0] == '-') throw Failure("unknown option \"" + arg + "\"" + kSeeHelp);
    throw Failure("unknown command \"" + arg + "\": the commands are list, call and check" + kSeeHelp);
  }
  throw Failure(std::string("no command given: the commands are list, call and check") + kSeeHelp);
}

}  // namespace zova_host
