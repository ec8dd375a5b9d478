// zova-host list and check, run as a user runs them: the declarations in order, the record words under -v,
// a clean check of the shipped plug-in, and every violation of the faulty plug-in reported.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/process_runner.h"

namespace zova_test {
namespace {

// This is the whole of what list prints, compared byte for byte, so the order, the lower-case "as"
// before TextEncoding and the final newline all count.
const char kDeclarations[] =
    "EncodeBase64(data As String, lineWrap As Integer = 76) As String\n"
    "DecodeBase64(data As String, encoding as TextEncoding = nil) As String\n"
    "EncodeQuotedPrintable(data As String) As String\n"
    "DecodeQuotedPrintable(data As String, encoding as TextEncoding = nil) As String\n"
    "EncodeURLComponent(data As String) As String\n"
    "DecodeURLComponent(data As String, encoding as TextEncoding = nil) As String\n";

// A closing newline adds no empty last element: "a\nb\n" and "a\nb" both give two lines, and empty
// text gives none. A test that cares about the final newline has to look at the text itself.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "N passed, M failed" as the last line, and the two numbers.
bool Summary(const std::string& out, size_t* passed, size_t* failed) {
  // Lines drops the final newline, so the last element is the summary whether or not the output
  // ended properly; the return below tests for that newline.
  const std::vector<std::string> lines = Lines(out);
  std::smatch match;
  static const std::regex summary("^([0-9]+) passed, ([0-9]+) failed$");
  // The numbers are written only once the last line has matched, so on this early return the
  // caller's variables keep the values they were given.
  if (lines.empty() || !std::regex_match(lines.back(), match, summary)) return false;
  *passed = std::stoul(match[1]);
  *failed = std::stoul(match[2]);
  return out.back() == '\n';
}

TEST(ListTest, PrintsTheSixDeclarationsInRegistrationOrder) {
  Ran ran = RunZovaHost({"list"});
  EXPECT_EQ(ran.exitStatus, 0);
  EXPECT_EQ(ran.out, kDeclarations);
  EXPECT_EQ(ran.err, "");
}

TEST(ListTest, VerboseShowsTheVersionAndEachRecordsWords) {
  Ran ran = RunZovaHost({"list", "-v"});
  EXPECT_EQ(ran.exitStatus, 0);
  EXPECT_EQ(ran.out, kDeclarations) << "-v adds nothing to standard output";
  // A search rather than a comparison, because the record lines share standard error with this
  // one.
  EXPECT_NE(ran.err.find("zova-host: announced plug-in version 7\n"), std::string::npos) << ran.err;
  // regex_match has to cover the whole line, so extra text after "(console-safe)" or a flags value
  // other than 0x4 keeps a line from counting.
  static const std::regex record("zova-host: record [1-6]: function 0x[0-9a-f]+, reserved 0, flags 0x4 \\(console-safe\\)");
  size_t records = 0;
  for (const std::string& line : Lines(ran.err)) records += std::regex_match(line, record);
  EXPECT_EQ(records, 6u) << ran.err;
}

TEST(ListTest, ShowsWhatTheFaultyPluginRegistersEvenWhenItIsMalformed) {
  // Here -v and --plugin stand before the command name, while the test above puts -v after it;
  // both orders have to work.
  Ran ran = RunZovaHost({"-v", "--plugin", ZOVA_FAULTY_PLUGIN_PATH, "list"});
  // list describes what was registered without judging it, so even a declaration that does not
  // parse leaves the status at 0. It is check that turns such a record into status 1.
  EXPECT_EQ(ran.exitStatus, 0);
  const std::vector<std::string> lines = Lines(ran.out);
  // An ASSERT, because the fixed index below would run past the end of a shorter vector.
  ASSERT_EQ(lines.size(), 16u) << ran.out;
  EXPECT_EQ(lines.front(), "Echo(data As String, encoding As TextEncoding = nil) As String");
  // Records are numbered from 1 and the vector from 0, so lines[12] is the record 13 that standard
  // error names below. The malformed text is printed as it was registered.
  EXPECT_EQ(lines[12], "Broken(data String) As String");
  EXPECT_NE(ran.err.find("announced plug-in version 3"), std::string::npos) << ran.err;
  EXPECT_NE(ran.err.find("record 14: function 0x"), std::string::npos);
  // 0x14 is 0x10 + 0x4: the console-safe bit together with a bit the interface does not define.
  // The newline directly after the number shows that no "(console-safe)" follows it here.
  EXPECT_NE(ran.err.find("reserved 1, flags 0x14\n"), std::string::npos) << ran.err;
  EXPECT_NE(ran.err.find("record 13: the declaration does not parse"), std::string::npos) << ran.err;
}

TEST(HelpTest, HelpAndVersionGoToStandardOutput) {
  Ran help = RunZovaHost({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.err, "");
  // Only fragments are looked for, so the help text can be reworded around them; the version line
  // below is compared exactly.
  for (const char* part : {"Usage:", "zova-host [--plugin FILE] [-v] call NAME [ARG...]", "@FILE", "ZOVA_PLUGIN",
                           "windows-1252", "N passed, M failed"}) {
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  }
  Ran version = RunZovaHost({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, "zova-host 1.0.0\n");
}

TEST(CheckTest, TheShippedPluginPassesEveryCheck) {
  Ran ran = RunZovaHost({"check"});
  EXPECT_EQ(ran.exitStatus, 0) << ran.out << ran.err;
  const std::vector<std::string> lines = Lines(ran.out);
  // Without -v a function that passes prints no line of its own, so a fourth line would mean
  // something was reported. The ASSERT also guards the indexes below.
  ASSERT_EQ(lines.size(), 3u) << "a header, the entry's line and the summary, no violation:\n" << ran.out;
  // No option is given, so this line also fixes the defaults: seed 1 and one round. The path is
  // joined in by literal concatenation, which needs ZOVA_PLUGIN_PATH to be a string literal.
  EXPECT_EQ(lines[0], "checking " ZOVA_PLUGIN_PATH " (seed 1, 1 round)");
  EXPECT_EQ(lines[1], "entry: announced plug-in version 7, registered 6 functions");
  // failed starts at 1 so that the 0 expected below can only have come from the summary.
  size_t passed = 0, failed = 1;
  ASSERT_TRUE(Summary(ran.out, &passed, &failed)) << ran.out;
  EXPECT_EQ(failed, 0u);
  // The entry, the six records, and the corpus through each of the six functions.
  EXPECT_GT(passed, 7u + 6u * 300u);
}

TEST(CheckTest, RoundsScaleTheRandomPartAndVerboseCountsEachFunction) {
  // Both runs use seed 42 and differ in rounds, so whatever does not depend on rounds cancels out
  // and the second passes 6 * 24 = 144 checks more. The -v of the second run adds lines, not
  // checks.
  Ran one = RunZovaHost({"check", "--seed", "42"});
  Ran two = RunZovaHost({"-v", "check", "--seed", "42", "--rounds", "2"});
  EXPECT_EQ(two.exitStatus, 0) << two.out;
  size_t onePassed = 0, twoPassed = 0, failed = 0;
  ASSERT_TRUE(Summary(one.out, &onePassed, &failed));
  ASSERT_TRUE(Summary(two.out, &twoPassed, &failed));
  // Every round draws 24 more random strings for each of the six functions.
  EXPECT_EQ(twoPassed, onePassed + 6u * 24u);
  // "0 failed" is part of the pattern, so a function with a failing call would not be counted and
  // the total would fall below six.
  static const std::regex perFunction("^[A-Za-z0-9]+: [0-9]+ calls, 0 failed, [0-9]+ returned nil, [0-9.]+ s$");
  size_t functions = 0;
  for (const std::string& line : Lines(two.out)) functions += std::regex_match(line, perFunction);
  EXPECT_EQ(functions, 6u) << two.out;
}

TEST(CheckTest, ItsOptionsMayStandBeforeItsName) {
  Ran after = RunZovaHost({"check", "--seed", "3"});
  Ran before = RunZovaHost({"--seed", "3", "check"});
  EXPECT_EQ(before.exitStatus, 0) << before.err;
  // at() throws on empty output, which fails the test instead of reading past the end.
  EXPECT_EQ(Lines(before.out).at(0), "checking " ZOVA_PLUGIN_PATH " (seed 3, 1 round)");
  // The whole reports can be compared because the elapsed seconds appear only in the per-function
  // lines of -v.
  EXPECT_EQ(before.out, after.out);
}

// GoogleTest makes a new fixture object for every TEST_F, so the shared run is kept in a static
// member. The tests only read it, which lets them run in any order or alone.
class FaultyCheckTest : public ::testing::Test {
 protected:
  // One run for the whole suite: the hanging function costs two timeouts.
  static void SetUpTestSuite() {
    // The one-second timeout keeps the hanging calls short, and it shows up in the report: the
    // Hang entry below expects "within 1 s", so the two must change together.
    ran_ = new Ran(RunZovaHost({"--plugin", ZOVA_FAULTY_PLUGIN_PATH, "check", "--timeout", "1"}));
  }
  static void TearDownTestSuite() {
    delete ran_;
    ran_ = nullptr;
  }
  // The pattern is a regular expression that must match a whole line: literal parentheses need
  // escaping, and a line with a variable tail needs a closing ".*".
  static bool HasLine(const std::string& pattern) {
    const std::regex wanted(pattern);
    for (const std::string& line : Lines(ran_->out)) {
      if (std::regex_match(line, wanted)) return true;
    }
    return false;
  }
  static size_t LinesStartingWith(const std::string& prefix) {
    size_t count = 0;
    // rfind with position 0 can match only at the start of the line, so this is a prefix test; its
    // result adds 0 or 1.
    for (const std::string& line : Lines(ran_->out)) count += line.rfind(prefix, 0) == 0;
    return count;
  }
  static Ran* ran_;
};
Ran* FaultyCheckTest::ran_ = nullptr;

TEST_F(FaultyCheckTest, FailsWithTheSummaryLast) {
  EXPECT_EQ(ran_->exitStatus, 1);
  // Signal 0 means zova-host itself ended normally, although functions it called died of SIGSEGV
  // or had to be killed.
  EXPECT_EQ(ran_->signal, 0);
  size_t passed = 0, failed = 0;
  ASSERT_TRUE(Summary(ran_->out, &passed, &failed)) << ran_->out;
  EXPECT_GT(failed, 0u);
  EXPECT_GT(passed, 0u) << "the functions that keep the contract pass";
}

TEST_F(FaultyCheckTest, ReportsTheEntryAndTheRecords) {
  // Each entry is a pattern for HasLine. Record 14 appears twice because its reserved word and its
  // flags are separate violations; of flags 0x14 only 0x10 is reported, since 0x4 is defined.
  const char* const lines[] = {
      "entry: announced plug-in version 3, registered 16 functions",
      "entry: announced its version after registering a function: it comes first",
      "record 13 \"Broken\\(data String\\) As String\": the declaration does not parse: .*",
      "record 14 \"Flagged\\(data As String\\) As String\": the reserved word is 1; this interface wants 0",
      "record 14 \"Flagged.*\": flags 0x14 set bits this interface does not define \\(0x10\\); .*",
      "record 16 \"Changed\\(data As String\\) As String\": the record changed after it was registered",
      "record 13 \"Broken.*\": not called: its declaration does not parse",
      "Skipped: not called: parameter x is Double; check makes String, Integer and TextEncoding arguments only",
  };
  for (const char* line : lines) EXPECT_TRUE(HasLine(line)) << line << "\n" << ran_->out;
}

TEST_F(FaultyCheckTest, ReportsEachBrokenFunctionForWhatItDoes) {
  struct Expected {
    const char* function;
    const char* violation;  // a regular expression for the part after "Function(arguments): "
  };
  const Expected expected[] = {
      {"Overrun", "crashed: SIGSEGV \\(Segmentation fault\\)"},
      {"Unwritten", "left 1 of its [0-9]+ result bytes unwritten, the first at offset [0-9]+"},
      {"Leak", "left 1 string it created unreleased \\(3 bytes\\)"},
      {"KeepLock", "left its argument data with 2 references \\(it had 1\\): a lock without its unlock"},
      {"ExtraUnlock", "left its argument data with 0 references \\(it had 1\\): an unlock too many"},
      {"TwoReferences", "returned a string carrying 2 references; the receiver gets exactly one"},
      {"Crash", "crashed: SIGSEGV \\(Segmentation fault\\)"},
      {"Hang", "did not return within 1 s \\(its process was killed\\)"},
      {"Foreign", "returned an address that is no string of this host"},
  };
  // The loop puts "Name(arguments): " before each violation, and the match runs to the end of the
  // line, so the texts have to be complete. One matching call per function is enough.
  for (const Expected& e : expected) {
    EXPECT_TRUE(HasLine(std::string(e.function) + "\\(.*\\): " + e.violation)) << e.function << "\n" << ran_->out;
  }
  // An exact line for a known input: "=" is the third corpus input, after nil and the empty string.
  EXPECT_TRUE(HasLine("Unwritten\\(\"=\"\\): left 1 of its 2 result bytes unwritten, the first at offset 1"));
  // After the second timeout the remaining calls are skipped, which bounds the cost of a hanging
  // function. This line speaks of the function as a whole, so a colon follows the name instead of
  // arguments.
  EXPECT_TRUE(HasLine("Hang: hung 2 times; its other [0-9]+ calls were not made"));
}

TEST_F(FaultyCheckTest, FunctionsThatKeepTheContractAreNotReported) {
  for (const char* function : {"Echo", "Copy", "Nothing"}) {
    // A failing call is reported as "Name(arguments): ..." and a remark on the whole function as
    // "Name: ...", so both prefixes have to be absent.
    EXPECT_EQ(LinesStartingWith(std::string(function) + "("), 0u) << function;
    EXPECT_EQ(LinesStartingWith(std::string(function) + ":"), 0u) << function;
  }
}

TEST_F(FaultyCheckTest, ShowsFiveFailingCallsOfAFunctionAndCountsTheRest) {
  // Five is the limit without --all. The line that counts the rest starts with "Leak:" and is
  // therefore not included here.
  EXPECT_EQ(LinesStartingWith("Leak("), 5u);
  EXPECT_TRUE(HasLine("Leak: [0-9]+ more failing calls not shown \\(--all shows every one\\)"));
}

TEST(CheckTest, TheSameSeedGivesTheSameReportAndAllShowsEveryFailure) {
  // Unwritten's report names offsets that follow from the inputs: two runs must agree line for line.
  const std::vector<std::string> arguments = {"--plugin", ZOVA_FAULTY_PLUGIN_PATH, "check", "--seed", "9", "--all",
                                              "--timeout", "1"};
  Ran first = RunZovaHost(arguments);
  Ran second = RunZovaHost(arguments);
  EXPECT_EQ(first.out, second.out);
  size_t unwritten = 0;
  // The opening parenthesis limits the count to reports of single calls.
  for (const std::string& line : Lines(first.out)) unwritten += line.rfind("Unwritten(", 0) == 0;
  EXPECT_GT(unwritten, 300u) << "--all shows every failing call";
  EXPECT_EQ(first.out.find("more failing calls not shown"), std::string::npos);
}

}  // namespace
}  // namespace zova_test
