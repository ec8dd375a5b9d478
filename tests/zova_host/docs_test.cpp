// The documents against what they describe: the codec rules, zova-host's page, and the README's and the usage
// page's examples for an installed user run as shown; the manual page has the options of zova-host --help; and
// the architecture page counts the binding list as it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/binding_table.h"
#include "tests/process_runner.h"
#include "tools/zova_host/text_encodings.h"

namespace zova_test {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// An example of a document: in an indented code block, a line "$ COMMAND" and the lines of output under it, up
// to the next "$ " line or the block's end.
struct Example {
  size_t line;  // of the command, counted from 1
  std::string command;
  std::string output;
};

// The examples of the section under the heading `section` (up to the next heading of its level or above), or
// of the whole document when `section` is empty.
std::vector<Example> ExamplesIn(const std::string& markdown, const std::string& section) {
  static const std::regex heading("^(#+) (.*)$");
  std::vector<Example> examples;
  bool inside = section.empty();
  size_t sectionLevel = 0;
  bool inExample = false;
  const std::vector<std::string> lines = Lines(markdown);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::smatch match;
    if (std::regex_match(line, match, heading)) {
      inExample = false;
      const size_t level = match[1].length();
      if (!section.empty() && match[2] == section) {
        inside = true;
        sectionLevel = level;
      } else if (!section.empty() && inside && level <= sectionLevel) {
        inside = false;
      }
      continue;
    }
    if (!inside) continue;
    if (line.rfind("    $ ", 0) == 0) {
      examples.push_back({i + 1, line.substr(6), ""});
      inExample = true;
    } else if (inExample && line.rfind("    ", 0) == 0) {
      examples.back().output += line.substr(4) + "\n";
    } else {
      inExample = false;
    }
  }
  return examples;
}

// Every `from` in `text` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Runs each example as a user types it into bash, in `directory`, with zova-host found on `path` and standard
// error shown with standard output, as a terminal shows them. A document that shows the directory as
// "<checkout>" gets the output with the directory in its place.
void ExpectEachExampleGivesItsOutput(const std::vector<Example>& examples, const std::string& document,
                                     const std::string& path, const std::string& directory) {
  ASSERT_FALSE(examples.empty()) << "no \"$ \" example found in " << document;
  RunOptions options;
  options.environment["PATH"] = path + ":/usr/bin:/bin";
  options.environment["LC_ALL"] = "C";
  options.environment["ZOVA_PLUGIN"] = std::nullopt;
  options.directory = directory;
  for (const Example& example : examples) {
    Ran ran = RunProgram("/bin/bash", {"-c", "exec 2>&1; " + example.command}, options);
    EXPECT_EQ(Replaced(ran.out, directory, "<checkout>"), example.output)
        << document << ":" << example.line << ": $ " << example.command;
  }
}

TEST(DocsExampleTest, TheCodecRulesGiveTheOutputShown) {
  ScratchDirectory scratch;
  const std::string rules = fs::path(ZOVA_SOURCE_DIR) / "docs/codec-rules.md";
  ExpectEachExampleGivesItsOutput(ExamplesIn(ReadFile(rules), "Codec rules"), "docs/codec-rules.md",
                                  fs::path(ZOVA_HOST_PATH).parent_path().string(), scratch.path());
}

// zova-host's page runs from the checkout's root on the build in its build/ folder, where the README's quick
// start puts it; another build folder has other paths, and the examples do not speak of it.
TEST(DocsExampleTest, TheZovaHostPagesExamplesGiveTheOutputShown) {
  const fs::path source = fs::canonical(ZOVA_SOURCE_DIR);
  if (fs::canonical(ZOVA_BINARY_DIR) != source / "build") {
    GTEST_SKIP() << "the examples run on <checkout>/build, and this build is in " << ZOVA_BINARY_DIR;
  }
  ExpectEachExampleGivesItsOutput(ExamplesIn(ReadFile(source / "docs/zova-host.md"), ""), "docs/zova-host.md",
                                  "/nonexistent", source.string());
}

// The installed README's examples for a user and the installed usage page, run with the installed zova-host
// on the PATH from a directory of the user's own.
TEST(DocsExampleTest, TheInstalledReadmeAndUsagePageRunAsShownForAnInstalledUser) {
  ScratchDirectory prefix;
  Ran install = RunProgram(ZOVA_CMAKE_COMMAND, {"--install", ZOVA_BINARY_DIR, "--prefix", prefix.path()});
  ASSERT_EQ(install.exitStatus, 0) << install.out << install.err;
  const fs::path documents = fs::path(prefix.path()) / "share/doc/zova-codecs";
  const std::string bin = (fs::path(prefix.path()) / "bin").string();
  const std::pair<const char*, const char*> pages[] = {{"README.md", "Calling the functions"}, {"usage.md", ""}};
  for (const auto& [page, section] : pages) {
    ScratchDirectory home;
    ExpectEachExampleGivesItsOutput(ExamplesIn(ReadFile(documents / page), section), page, bin, home.path());
  }
}

// The options a text names: "-x" or "--name" standing on their own, not inside words such as "zova-host".
std::set<std::string> OptionsNamedIn(const std::string& text) {
  static const std::regex option("(^|[^A-Za-z0-9_-])(--?[a-z][a-z-]*)");
  std::set<std::string> options;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
    options.insert((*it)[2]);
  }
  return options;
}

// The manual page's text without its roff escapes: "\-" is a minus sign, "\fB" and the like change the font.
std::string ManPageText() {
  std::string text = ReadFile(fs::path(ZOVA_SOURCE_DIR) / "docs/zova-host.1");
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  return std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
}

TEST(ManPageTest, NamesExactlyTheOptionsOfHelp) {
  Ran help = RunZovaHost({"--help"});
  ASSERT_EQ(help.exitStatus, 0);
  const std::set<std::string> helpOptions = OptionsNamedIn(help.out);
  ASSERT_TRUE(helpOptions.count("--plugin") && helpOptions.count("--seed")) << help.out;
  EXPECT_EQ(OptionsNamedIn(ManPageText()), helpOptions);
}

// apropos and whatis read the NAME line: a search for any of the three formats finds zova-host.
TEST(ManPageTest, ItsNameLineNamesTheFormatsAndNoWordIsBroken) {
  const std::string text = ManPageText();
  std::smatch name;
  ASSERT_TRUE(std::regex_search(text, name, std::regex("\n\\.SH NAME\n([^\n]*)\n")));
  for (const char* word : {"zova-host - ", "Base64", "quoted-printable", "percent-encoding"}) {
    EXPECT_NE(name[1].str().find(word), std::string::npos) << word << " is not in: " << name[1];
  }
  // Hyphenation off, so that no function name is split across lines.
  EXPECT_NE(text.find("\n.nh\n"), std::string::npos);
}

// The table of text-encoding names in the manual page: each name zova-host takes, then its other spellings.
TEST(ManPageTest, ListsEveryTextEncodingNameWithItsOtherSpellings) {
  const std::string text = ManPageText();
  for (const zova_host::TextEncodingName& known : zova_host::KnownTextEncodings()) {
    std::string aliases = known.aliases;
    for (size_t at = aliases.find(' '); at != std::string::npos; at = aliases.find(' ', at + 2)) aliases.replace(at, 1, ", ");
    const std::string row = std::string(known.name) + std::string(15 - std::string(known.name).size(), ' ') + aliases;
    EXPECT_NE(text.find("\n" + row + "\n"), std::string::npos) << "no row \"" << row << "\"";
  }
}

TEST(ManPageTest, CarriesTheVersionOfZovaHost) {
  Ran version = RunZovaHost({"--version"});
  ASSERT_EQ(version.exitStatus, 0);
  const std::string number = version.out.substr(version.out.rfind(' ') + 1);  // "1.0.0\n"
  std::smatch title;
  const std::string text = ManPageText();
  ASSERT_TRUE(std::regex_search(text, title, std::regex("\n\\.TH ZOVA-HOST 1 \"[^\"]*\" \"zova codecs ([^\"]*)\"")));
  EXPECT_EQ(title[1].str() + "\n", number);
}

// The architecture page's counts of the binding list, whose wrapped lines are read as one text.
TEST(ArchitecturePageTest, CountsTheBindingListAsItIs) {
  size_t rows = 0, keyed = 0, plain = 0, gated = 0, own = 0, local = 0;
  for (const zova::BindingRow& row : zova::BindingRows()) {
    const std::string kind = row.kind;
    ++rows;
    keyed += kind != "Local";
    plain += kind == "Plain";
    gated += kind == "Gated";
    own += kind == "Own";
    local += kind == "Local";
  }
  const std::string page = std::regex_replace(ReadFile(fs::path(ZOVA_SOURCE_DIR) / "docs/architecture.md"),
                                              std::regex("\\s+"), " ");
  const std::string n = std::to_string(keyed);
  for (const std::string& phrase :
       {"(" + n + " bindings, one resolver key each)", "It has " + std::to_string(rows) + " lines",
        "the " + n + " bindings that ask the resolver", "(" + std::to_string(plain) + " that pass their call on",
        std::to_string(gated) + " version-gated registrations", std::to_string(own) + " with a fallback",
        "the " + std::to_string(local) + " exported functions", std::to_string(local) + " exported functions compute"}) {
    EXPECT_NE(page.find(phrase), std::string::npos) << "docs/architecture.md lacks \"" << phrase << "\"";
  }
  static const std::regex bindings("([0-9,]+) bindings");
  for (const char* document : {"README.md", "docs/architecture.md"}) {
    const std::string text = ReadFile(fs::path(ZOVA_SOURCE_DIR) / document);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), bindings); it != std::sregex_iterator(); ++it) {
      EXPECT_EQ((*it)[1].str(), n) << document << ": \"" << (*it)[0] << "\"";
    }
  }
}

}  // namespace
}  // namespace zova_test
