// Command-line parsing: options before or after the command name, up to "--"; call's NAME ends them too.
#include "tools/zova_host/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "tools/zova_host/failure.h"
#include "tools/zova_host/quoted_text.h"

namespace zova_host {
namespace {

// Starts with a line break so that it stands below the error it is added to. It is a plain array,
// so one side of the + before it must already be a std::string.
constexpr char kSeeHelp[] = "\nRun zova-host --help for how to use it.";

// Bounds that keep a mistyped value from turning into a run of hours.
constexpr int kMostRounds = 10000;
// The error text in ParseSeconds spells this number out, so change both together.
constexpr double kLongestTimeout = 3600;

// Hands out the words after the program name, in order and once each. Take does not check the end,
// so ask Done first.
class Reader {
 public:
  Reader(int argc, char** argv) : args_(argv + 1, argv + argc) {}
  bool Done() const { return next_ >= args_.size(); }
  std::string_view Peek() const { return args_[next_]; }
  std::string Take() { return args_[next_++]; }

  // The value of an option given as "--name VALUE" or "--name=VALUE"; nullopt when `arg` is not that option.
  std::optional<std::string> Value(std::string_view arg, std::string_view name) {
    // Moves on to the next word only when the name matches, so callers can try one option after
    // another on the same arg. The next word is the value whatever it looks like: "--plugin -v"
    // names a file "-v".
    if (arg == name) {
      if (Done()) throw Failure(std::string(name) + " needs a value" + kSeeHelp);
      return Take();
    }
    // The '=' must follow the name directly, so "--seeds=3" is not taken for "--seed". "--seed="
    // gives an empty value, which ParseUnsigned refuses.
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
  // A repeated --plugin replaces the earlier one.
  if (auto value = reader.Value(arg, "--plugin")) {
    line.plugin = *value;
    return true;
  }
  return false;
}

uint64_t ParseUnsigned(const std::string& text, std::string_view option, uint64_t least, uint64_t most) {
  uint64_t value = 0;
  auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts no sign, leading space or prefix and reports overflow in status; the test
  // on end refuses trailing characters, as in "3x". For --rounds, "10001" parses but lies above
  // the bound.
  if (text.empty() || status != std::errc() || end != text.data() + text.size() || value < least || value > most) {
    throw Failure(std::string(option) + " takes a whole number from " + std::to_string(least) + " to " +
                  std::to_string(most) + ", not " + QuoteBytes(text));
  }
  return value;
}

double ParseSeconds(const std::string& text) {
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // strtod also reads "inf" and "nan". A nan would pass both range comparisons, since each is
  // false for it, so isfinite has to refuse it. "0.5" and "1e3" are accepted, the latter as 1000.
  if (text.empty() || *end != '\0' || !std::isfinite(value) || value <= 0 || value > kLongestTimeout) {
    throw Failure("--timeout takes a number of seconds above 0 and up to 3600, not " + QuoteBytes(text));
  }
  return value;
}

// check's own options; true when `arg` was one of them.
bool CheckOption(Reader& reader, std::string_view arg, CommandLine& line) {
  if (auto value = reader.Value(arg, "--seed")) {
    line.check.seed = ParseUnsigned(*value, "--seed", 0, UINT64_MAX);
  } else if (auto rounds = reader.Value(arg, "--rounds")) {
    // The range check comes before the cast, so the value is at most 10000 and fits an int.
    line.check.rounds = int(ParseUnsigned(*rounds, "--rounds", 1, kMostRounds));
  } else if (auto seconds = reader.Value(arg, "--timeout")) {
    line.check.timeoutSeconds = ParseSeconds(*seconds);
  } else if (arg == "--all") {
    line.check.showAll = true;
  } else {
    return false;
  }
  return true;
}

// "--seed" of "--seed=3".
std::string OptionName(const std::string& arg) { return arg.substr(0, arg.find('=')); }

const char* CommandName(CommandLine::Command command) {
  switch (command) {
    case CommandLine::Command::kList: return "list";
    case CommandLine::Command::kCall: return "call";
    case CommandLine::Command::kCheck: return "check";
    default: return "zova-host";
  }
}

// Where an option of check given to another command belongs.
std::string NotCheck(const std::string& option, CommandLine::Command command) {
  return option + " is an option of check; " + CommandName(command) + " does not take it" + kSeeHelp;
}

// Matches whole words with exact case. The version command has no word here; only --version
// selects it.
std::optional<CommandLine::Command> CommandNamed(std::string_view word) {
  if (word == "list") return CommandLine::Command::kList;
  if (word == "call") return CommandLine::Command::kCall;
  if (word == "check") return CommandLine::Command::kCheck;
  if (word == "help") return CommandLine::Command::kHelp;
  return std::nullopt;
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
  using Command = CommandLine::Command;
  Reader reader(argc, argv);
  CommandLine line;
  // Kept apart from line.command, whose default is kHelp and so cannot show that no command was
  // given yet.
  std::optional<Command> command;
  std::string checkOption;  // a check option given before the command was known, to be checked against it
  bool optionsEnded = false;
  while (!reader.Done()) {
    const std::string arg = reader.Take();
    // A lone "-" is not an option and falls through to be read as a command or an operand.
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        optionsEnded = true;
      } else if (GlobalOption(reader, arg, line)) {
        // -v or --plugin, taken wherever it stands.
      } else if (arg == "-h" || arg == "--help") {
        // Returns at once: later words are not looked at, though an error in an earlier one has
        // already been thrown.
        line.command = Command::kHelp;
        return line;
      } else if (arg == "--version") {
        line.command = Command::kVersion;
        return line;
      } else if (CheckOption(reader, arg, line)) {
        // The value has been parsed by now, so "list --seed x" complains about x, and "list --seed
        // 3" about the option.
        if (command && *command != Command::kCheck) throw Failure(NotCheck(OptionName(arg), *command));
        // Only the first one is kept, to be named in the error should the command turn out not to
        // be check.
        if (checkOption.empty()) checkOption = OptionName(arg);
      } else if (command) {
        throw Failure(std::string(CommandName(*command)) + " does not take " + QuoteBytes(arg) + kSeeHelp);
      } else {
        throw Failure("unknown option " + QuoteBytes(arg) + kSeeHelp);
      }
      continue;
    }
    if (!command) {
      command = CommandNamed(arg);
      if (!command) {
        throw Failure("unknown command " + QuoteBytes(arg) + ": the commands are list, call and check" + kSeeHelp);
      }
      if (*command == Command::kHelp) {
        line.command = Command::kHelp;
        return line;
      }
      continue;
    }
    // Options are still read between call and NAME: in "call -v Foo -v" the first -v turns verbose
    // on and the second is passed to Foo.
    if (*command == Command::kCall) {
      // Everything after NAME is an argument, "-1" and "--" included.
      line.function = arg;
      while (!reader.Done()) line.arguments.push_back(reader.Take());
      break;
    }
    if (*command == Command::kList) throw Failure("list takes no arguments, not " + QuoteBytes(arg) + kSeeHelp);
    throw Failure("check does not take " + QuoteBytes(arg) + kSeeHelp);
  }
  if (!command) throw Failure(std::string("no command given: the commands are list, call and check") + kSeeHelp);
  // Catches "--seed 3 list", where the option came before the command that does not take it.
  if (!checkOption.empty() && *command != Command::kCheck) throw Failure(NotCheck(checkOption, *command));
  // Covers call with nothing after it as well as an empty NAME.
  if (*command == Command::kCall && line.function.empty()) {
    throw Failure("call needs the name of a function (zova-host list shows them)");
  }
  line.command = *command;
  return line;
}

}  // namespace zova_host
