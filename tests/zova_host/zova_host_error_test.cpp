// Every way zova-host can be used wrongly or fail to load a plug-in: a clear message, nothing on standard
// output, exit status 2, never a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/process_runner.h"

namespace zova_test {
namespace {

// Runs zova-host with bad command lines, arguments, files and plug-ins, and compares what it
// prints with the text expected. Tests write ErrorCase rows and hand them to ExpectError, which
// starts the program and makes the checks. No row depends on another, so their order does not
// matter. Texts shared by several rows, such as this declaration, are kept apart and joined on
// with +. It opens with a line break and two spaces because zova-host prints the declaration
// indented on the line after its complaint.
constexpr char kBase64Declaration[] = "\n  EncodeBase64(data As String, lineWrap As Integer = 76) As String\n";
// Compared byte for byte, so the small "as" in "encoding as" has to stay just as zova-host prints
// it.
constexpr char kDecodeDeclaration[] = "\n  DecodeBase64(data As String, encoding as TextEncoding = nil) As String\n";

// Rows are filled by position, so the order of the members matters: a row that sets the
// environment has to write out false for the part flag first.
struct ErrorCase {
  std::vector<std::string> arguments;
  std::string message;  // the whole of standard error, or, when `part` is set, a piece of it
  bool part = false;
  std::map<std::string, std::optional<std::string>> environment = {};
};

// Uses EXPECT throughout, so a wrong row reports all its differences and the rows after it still
// run. The arguments go into the failure texts because a loop calls this from a single line, which
// would not tell which row failed.
void ExpectError(const ErrorCase& c) {
  RunOptions options;
  options.environment = c.environment;
  Ran ran = RunZovaHost(c.arguments, options);
  const std::string shown = ::testing::PrintToString(c.arguments);
  EXPECT_EQ(ran.signal, 0) << shown;
  EXPECT_EQ(ran.exitStatus, 2) << shown << "\n" << ran.err;
  EXPECT_EQ(ran.out, "") << shown;
  // Searching backwards from position 0 can match only at the very start: the result is 0 when the
  // text opens with the prefix and npos otherwise.
  EXPECT_EQ(ran.err.rfind("zova-host: ", 0), 0u) << shown << ": " << ran.err;
  if (c.part) {
    EXPECT_NE(ran.err.find(c.message), std::string::npos) << shown << "\nwanted: " << c.message << "\ngot:    " << ran.err;
  } else {
    EXPECT_EQ(ran.err, c.message) << shown;
  }
}

TEST(ErrorTest, CommandLineMistakes) {
  // Closes only some of the messages. Those that already say what is wanted, such as the range of
  // --seed, end at their own line break, and the whole text is compared.
  const std::string seeHelp = "\nRun zova-host --help for how to use it.\n";
  // Ranges are tried just outside their ends: --rounds allows 1 to 10000, so 0 and 10001 must
  // fail. The "-1" after --seed has to be taken as its value, not as an option, for the message to
  // quote it. Values are given both as a separate word and after an equals sign.
  const ErrorCase cases[] = {
      {{}, "zova-host: no command given: the commands are list, call and check" + seeHelp},
      {{"frobnicate"}, "zova-host: unknown command \"frobnicate\": the commands are list, call and check" + seeHelp},
      {{"--bogus", "list"}, "zova-host: unknown option \"--bogus\"" + seeHelp},
      {{"list", "extra"}, "zova-host: list takes no arguments, not \"extra\"" + seeHelp},
      {{"call"}, "zova-host: call needs the name of a function (zova-host list shows them)\n"},
      {{"call", "-x", "EncodeBase64"}, "zova-host: call does not take \"-x\"" + seeHelp},
      {{"list", "--plugin"}, "zova-host: --plugin needs a value" + seeHelp},
      {{"--plugin=", "list"}, "zova-host: --plugin needs a file name\n"},
      {{"check", "stray"}, "zova-host: check does not take \"stray\"" + seeHelp},
      {{"check", "--seed", "x"}, "zova-host: --seed takes a whole number from 0 to 18446744073709551615, not \"x\"\n"},
      {{"check", "--seed", "-1"}, "zova-host: --seed takes a whole number from 0 to 18446744073709551615, not \"-1\"\n"},
      {{"check", "--rounds", "0"}, "zova-host: --rounds takes a whole number from 1 to 10000, not \"0\"\n"},
      {{"check", "--rounds=10001"}, "zova-host: --rounds takes a whole number from 1 to 10000, not \"10001\"\n"},
      {{"check", "--timeout", "0"}, "zova-host: --timeout takes a number of seconds above 0 and up to 3600, not \"0\"\n"},
      {{"check", "--timeout", "soon"}, "zova-host: --timeout takes a number of seconds above 0 and up to 3600, not \"soon\"\n"},
      // check's options may stand before its name; before another command's they say whose they are.
      {{"--timeout", "0", "check"}, "zova-host: --timeout takes a number of seconds above 0 and up to 3600, not \"0\"\n"},
      {{"--seed", "3", "list"}, "zova-host: --seed is an option of check; list does not take it" + seeHelp},
      {{"--all", "call", "EncodeBase64", "x"}, "zova-host: --all is an option of check; call does not take it" + seeHelp},
      {{"list", "--rounds=2"}, "zova-host: --rounds is an option of check; list does not take it" + seeHelp},
      // "--" ends the options: what follows is a command, a NAME or an argument, never an option.
      {{"--", "--help"}, "zova-host: unknown command \"--help\": the commands are list, call and check" + seeHelp},
      {{"check", "--", "--all"}, "zova-host: check does not take \"--all\"" + seeHelp},
      {{"call", "--"}, "zova-host: call needs the name of a function (zova-host list shows them)\n"},
  };
  for (const ErrorCase& c : cases) ExpectError(c);
}

TEST(ErrorTest, UnknownFunctionListsTheRegisteredNames) {
  // The whole message is compared, so the names and their order are fixed here: a function added
  // to the plug-in, or a change in the order shown, means changing this text.
  ExpectError({{"call", "EncodeBase65", "x"},
               "zova-host: no function named \"EncodeBase65\"; the plug-in registers: EncodeBase64, DecodeBase64, "
               "EncodeQuotedPrintable, DecodeQuotedPrintable, EncodeURLComponent, DecodeURLComponent\n"});
}

TEST(ErrorTest, ARecordWhoseDeclarationDoesNotParseIsNamedAsSuch) {
  // list shows the record, so its name is one a user may well try.
  const std::string message =
      "zova-host: the declaration of Broken does not parse, so it cannot be called: parameter without \"As\": "
      "\"data String\"\n  Broken(data String) As String\n";
  // Both spellings must give the same message, which says Broken: the name is matched without
  // regard to case, and the declaration's own spelling is the one shown.
  for (const char* name : {"Broken", "BROKEN"}) {
    ExpectError({{"--plugin", ZOVA_FAULTY_PLUGIN_PATH, "call", name, "x"}, message});
  }
}

TEST(ErrorTest, ArgumentsThatDoNotFitShowTheDeclaration) {
  const std::string lineWrap = "zova-host: lineWrap takes an Integer (a decimal number), not ";
  // For whole numbers that do not fit in 32 bits. 2147483648 and -2147483649 lie one past either
  // end; 99999999999999999999 is too long even for 64 bits, whose unsigned top is
  // 18446744073709551615, and must still be quoted digit for digit.
  const std::string range = "zova-host: lineWrap takes an Integer from -2147483648 to 2147483647; ";
  // Where a row would join two plain character arrays, one is made a std::string first, since +
  // does not join arrays. The Klingon call stands twice because its message is checked in two
  // pieces, the encodings allowed and the closing declaration.
  const ErrorCase cases[] = {
      {{"call", "EncodeBase64", "a", "76", "more"},
       std::string("zova-host: EncodeBase64 takes at most 2 arguments, not 3:") + kBase64Declaration},
      {{"call", "EncodeQuotedPrintable", "a", "b"},
       "zova-host: EncodeQuotedPrintable takes at most 1 argument, not 2:\n  EncodeQuotedPrintable(data As String) As "
       "String\n"},
      {{"call", "EncodeBase64", "a", "seventy"}, lineWrap + "\"seventy\"" + kBase64Declaration},
      {{"call", "EncodeBase64", "a", ""}, lineWrap + "\"\"" + kBase64Declaration},
      {{"call", "EncodeBase64", "a", "1.5"}, lineWrap + "\"1.5\"" + kBase64Declaration},
      {{"call", "EncodeBase64", "a", "0x10"}, lineWrap + "\"0x10\"" + kBase64Declaration},
      {{"call", "EncodeBase64", "a", "-"}, lineWrap + "\"-\"" + kBase64Declaration},
      {{"call", "EncodeBase64", "a", " 1"}, lineWrap + "\" 1\"" + kBase64Declaration},
      {{"call", "EncodeBase64", "a", "2147483648"}, range + "2147483648 is out of range" + kBase64Declaration},
      {{"call", "EncodeBase64", "a", "-2147483649"}, range + "-2147483649 is out of range" + kBase64Declaration},
      {{"call", "EncodeBase64", "a", "99999999999999999999"},
       range + "99999999999999999999 is out of range" + kBase64Declaration},
      {{"call", "DecodeBase64", "YQ==", "Klingon"},
       "encoding takes a TextEncoding: nil, a number such as 0x0600, or one of UTF-8, US-ASCII, ISO-8859-1, "
       "windows-1252, UTF-16LE, UTF-16BE",
       true},
      {{"call", "DecodeBase64", "YQ==", "Klingon"}, std::string("not \"Klingon\"") + kDecodeDeclaration, true},
      {{"--plugin", ZOVA_FAULTY_PLUGIN_PATH, "call", "Skipped", "1.5"},
       "zova-host: x is Double, which zova-host cannot pass (it passes String, Integer and TextEncoding):\n  "
       "Skipped(x As Double) As String\n"},
  };
  for (const ErrorCase& c : cases) ExpectError(c);
}

TEST(ErrorTest, FilesThatCannotBeRead) {
  ScratchDirectory scratch;
  const ErrorCase cases[] = {
      {{"call", "EncodeBase64", "@" + scratch.path() + "/missing"},
       "zova-host: cannot read " + scratch.path() + "/missing: No such file or directory\n"},
      {{"call", "EncodeBase64", "@" + scratch.path()}, "zova-host: cannot read " + scratch.path() + ": Is a directory\n"},
      {{"call", "EncodeBase64", "@"}, "zova-host: \"@\" needs a file name after it (or \"@-\" for standard input)\n"},
  };
  for (const ErrorCase& c : cases) ExpectError(c);
}

TEST(ErrorTest, PluginsThatCannotBeLoadedSayWhy) {
  ScratchDirectory scratch;
  const std::string text = scratch.Write("notes.txt", "not a shared object\n");
  const std::string missing = scratch.path() + "/missing.so";
  const std::string cannot = "zova-host: cannot load the plug-in ";
  // The /bin/sh row needs a machine whose shell is not a 32-bit program. The unloadable plug-in's
  // path stands twice in its message, once from zova-host and once from the loader. The last row
  // names the plug-in through ZOVA_PLUGIN and expects the same text that --plugin gives.
  const ErrorCase cases[] = {
      {{"--plugin", missing, "list"}, cannot + missing + ": No such file or directory\n"},
      {{"--plugin", scratch.path(), "list"}, cannot + scratch.path() + ": Is a directory\n"},
      {{"--plugin", text, "list"}, cannot + text + ": not an ELF file\n"},
      {{"--plugin", "/bin/sh", "list"},
       cannot + "/bin/sh: not a 32-bit ELF file (plug-ins of this host are 32-bit x86 shared objects)\n"},
      {{"--plugin", ZOVA_NOT_A_PLUGIN_PATH, "list"},
       cannot + ZOVA_NOT_A_PLUGIN_PATH + ": it has no entry point ZOVAPluginMain, so it is no plug-in of this host\n"},
      // The loader's own reason, word for word.
      {{"--plugin", ZOVA_UNLOADABLE_PLUGIN_PATH, "list"},
       cannot + ZOVA_UNLOADABLE_PLUGIN_PATH + ": " + ZOVA_UNLOADABLE_PLUGIN_PATH +
           ": undefined symbol: zova_symbol_that_nothing_defines\n"},
      {{"--plugin", ZOVA_UNLOADABLE_PLUGIN_PATH, "call", "EncodeBase64", "x"}, "undefined symbol", true},
      {{"--plugin", ZOVA_UNLOADABLE_PLUGIN_PATH, "check"}, "undefined symbol", true},
      {{"--plugin", missing, "check"}, cannot + missing + ": No such file or directory\n"},
      {{"list"}, cannot + missing + ": No such file or directory\n", false, {{"ZOVA_PLUGIN", missing}}},
  };
  for (const ErrorCase& c : cases) ExpectError(c);
}

}  // namespace
}  // namespace zova_test
