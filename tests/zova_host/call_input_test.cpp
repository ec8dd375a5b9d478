// zova-host call where a user's data could be lost or garbled without a word: standard input that no argument
// reads, a file name taken as text, a home-relative @~/FILE, options written after the function's name, the help
// that tells them apart, and -v's lines on a terminal, each run as a user runs it.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/codec_references.h"
#include "tests/process_runner.h"

namespace zova_test {
namespace {

struct InputCase {
  std::vector<std::string> arguments;  // after "call"
  std::string input;                   // piped in
  std::string inputFile;               // or standard input opened on this file
  int exitStatus;
  std::string out;
  std::string err;                     // the whole of standard error
};

void ExpectRun(const InputCase& c, const std::string& directory = "") {
  std::vector<std::string> arguments = {"call"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  RunOptions options;
  options.input = c.input;
  options.inputFile = c.inputFile;
  options.directory = directory;
  Ran ran = RunZovaHost(arguments, options);
  const std::string shown = ::testing::PrintToString(c.arguments) + (c.input.empty() ? "" : " piped") +
                            (c.inputFile.empty() ? "" : " < " + c.inputFile);
  EXPECT_EQ(ran.exitStatus, c.exitStatus) << shown << "\n" << ran.err;
  EXPECT_EQ(ran.out, c.out) << shown;
  EXPECT_EQ(ran.err, c.err) << shown;
}

TEST(UnreadInputTest, DataOnStandardInputThatNoArgumentReadsIsRefused) {
  ScratchDirectory scratch;
  const std::string file = scratch.Write("rnd.bin", "\x01\x02\x03 random bytes");
  const std::string refused = "zova-host: standard input holds data, but no argument of this call reads it.\n"
                              "Pass it as @- where it belongs: zova-host call ";
  const std::string orNull = "\nor give </dev/null to call without it.\n";
  const InputCase cases[] = {
      // The argument meant for lineWrap fills data's place: the bytes piped in would be lost.
      {{"EncodeBase64", "0"}, "piped bytes", "", 2, "", refused + "EncodeBase64 @- 0" + orNull},
      {{"DecodeBase64", "UTF-8"}, "", file, 2, "", refused + "DecodeBase64 @- UTF-8" + orNull},
      {{"EncodeURLComponent", "a b"}, "x", "", 2, "", refused + "EncodeURLComponent @- \"a b\"" + orNull},
      {{"EncodeBase64", "@" + file}, "piped bytes", "", 2, "", refused + "EncodeBase64 @- @" + file + orNull},
      // Read: by @- or by a String left out.
      {{"EncodeBase64", "@-", "0"}, "piped bytes", "", 0, ReferenceEncodeBase64("piped bytes", 0), ""},
      {{"EncodeBase64"}, "piped bytes", "", 0, ReferenceEncodeBase64("piped bytes", 76), ""},
      // Nothing given: an empty closed pipe, /dev/null, an empty file.
      {{"EncodeBase64", "abc"}, "", "", 0, "YWJj", ""},
      {{"EncodeBase64", "abc"}, "", "/dev/null", 0, "YWJj", ""},
      {{"EncodeBase64", "abc"}, "", scratch.Write("empty", ""), 0, "YWJj", ""},
  };
  for (const InputCase& c : cases) ExpectRun(c);
}

TEST(FileNameTest, AStringArgumentNamingAFileIsTakenAsTextWithANote) {
  ScratchDirectory scratch;
  scratch.Write("rnd.bin", "file bytes");
  const InputCase cases[] = {
      {{"EncodeBase64", "rnd.bin"}, "", "", 0, ReferenceEncodeBase64("rnd.bin", 76),
       "zova-host: note: rnd.bin names a file, but was taken as text; write @rnd.bin for the file's bytes\n"},
      {{"EncodeBase64", "@rnd.bin"}, "", "", 0, ReferenceEncodeBase64("file bytes", 76), ""},
      {{"EncodeBase64", "@@rnd.bin"}, "", "", 0, ReferenceEncodeBase64("@rnd.bin", 76), ""},
      {{"EncodeBase64", "other.bin"}, "", "", 0, ReferenceEncodeBase64("other.bin", 76), ""},  // no such file
      {{"EncodeBase64", "."}, "", "", 0, ReferenceEncodeBase64(".", 76), ""},                  // a directory
  };
  for (const InputCase& c : cases) ExpectRun(c, scratch.path());
}

TEST(FileNameTest, ALeadingTildeSlashAfterTheAtIsTheHomeDirectory) {
  ScratchDirectory home;
  home.Write("notes.txt", "at home");
  RunOptions options;
  options.environment["HOME"] = home.path();
  Ran ran = RunZovaHost({"call", "EncodeBase64", "@~/notes.txt"}, options);
  EXPECT_EQ(ran.exitStatus, 0) << ran.err;
  EXPECT_EQ(ran.out, ReferenceEncodeBase64("at home", 76));
  // Only "~/" at the very start: "~user" and a "~" elsewhere stay as written.
  Ran named = RunZovaHost({"call", "EncodeBase64", "@~nobody/notes.txt"}, options);
  EXPECT_EQ(named.exitStatus, 2);
  EXPECT_EQ(named.err, "zova-host: cannot read ~nobody/notes.txt: No such file or directory\n");
}

TEST(OptionAfterNameTest, AnArgumentThatLooksLikeAnOptionNamesTheRule) {
  const std::string rule = " stands after the function's name, where every word is an argument; options go "
                           "before the name.\n";
  const std::string declaration = "\n  EncodeBase64(data As String, lineWrap As Integer = 76) As String\n";
  const std::string note = " after the function's name was taken as an argument; options go before the name\n";
  const InputCase cases[] = {
      {{"EncodeBase64", "--wrap=76", "abc"}, "", "", 2, "",
       "zova-host: lineWrap takes an Integer (a decimal number), not \"abc\"" + declaration + "\"--wrap=76\"" + rule},
      {{"EncodeBase64", "x", "--plugin", "FILE"}, "", "", 2, "",
       "zova-host: EncodeBase64 takes at most 2 arguments, not 3:" + declaration + "\"--plugin\"" + rule},
      {{"EncodeBase64", "abc", "-v"}, "", "", 2, "",
       "zova-host: lineWrap takes an Integer (a decimal number), not \"-v\"" + declaration + "\"-v\"" + rule},
      {{"EncodeBase64", "abc", "-w", "0"}, "", "", 2, "",
       "zova-host: EncodeBase64 takes at most 2 arguments, not 3:" + declaration + "\"-w\"" + rule},
      // Data that fits still goes through, with a note; a number or a lone dash is no option.
      {{"EncodeBase64", "-v"}, "", "", 0, "LXY=", "zova-host: note: \"-v\"" + note},
      {{"EncodeBase64", "--help"}, "", "", 0, "LS1oZWxw", "zova-host: note: \"--help\"" + note},
      {{"EncodeBase64", "-1"}, "", "", 0, "LTE=", ""},
      {{"EncodeBase64", "-", "0"}, "", "", 0, "LQ==", ""},
      {{"EncodeBase64", "--"}, "", "", 0, "LS0=", ""},
  };
  for (const InputCase& c : cases) ExpectRun(c);
}

TEST(HelpTest, EveryLineFitsAnEightyColumnTerminal) {
  Ran help = RunZovaHost({"--help"});
  ASSERT_EQ(help.exitStatus, 0);
  size_t number = 0;
  for (size_t start = 0; start < help.out.size(); ++number) {
    const size_t end = help.out.find('\n', start);
    const std::string line = help.out.substr(start, end - start);
    EXPECT_LT(line.size(), 80u) << "line " << number + 1 << ": " << line;
    start = end == std::string::npos ? help.out.size() : end + 1;
  }
  EXPECT_GT(number, 20u);
}

// What a terminal shows when zova-host writes both its output and its standard error to it: a pseudo-terminal
// stands in for the screen.
std::string OnATerminal(const std::vector<std::string>& arguments) {
  const int screen = posix_openpt(O_RDWR | O_NOCTTY);
  if (screen < 0 || grantpt(screen) != 0 || unlockpt(screen) != 0) return "no pseudo-terminal";
  const std::string side = ptsname(screen);
  std::vector<char*> argv = {const_cast<char*>(ZOVA_HOST_PATH)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  char* environment[] = {const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    const int terminal = open(side.c_str(), O_RDWR);
    const int nothing = open("/dev/null", O_RDONLY);
    if (terminal < 0 || nothing < 0) _exit(126);
    dup2(nothing, STDIN_FILENO);
    dup2(terminal, STDOUT_FILENO);
    dup2(terminal, STDERR_FILENO);
    execve(ZOVA_HOST_PATH, argv.data(), environment);
    _exit(127);
  }
  std::string shown;
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(screen, chunk, sizeof chunk);
    if (got > 0) shown.append(chunk, size_t(got));
    if (got == 0 || (got < 0 && errno != EINTR)) break;  // EIO once the last writer has gone
  }
  waitpid(child, nullptr, 0);
  close(screen);
  return shown;
}

TEST(VerboseTest, OnATerminalTheResultEndsItsLineBeforeTheNextMessage) {
  // The terminal turns each "\n" into "\r\n".
  const std::string shown = OnATerminal({"-v", "call", "EncodeURLComponent", "caf\xC3\xA9"});
  EXPECT_NE(shown.find("caf%C3%A9\r\nzova-host: result: 9 bytes"), std::string::npos) << ::testing::PrintToString(shown);
  // A result that ends its own line gets no second one.
  const std::string line = OnATerminal({"-v", "call", "DecodeURLComponent", "line%0A"});
  EXPECT_NE(line.find("line\r\nzova-host: result: 5 bytes"), std::string::npos) << ::testing::PrintToString(line);
}

}  // namespace
}  // namespace zova_test
