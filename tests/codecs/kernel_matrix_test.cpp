// The codecs' kernel tables against themselves and against the kernels page: each row runs only kernels of its
// own level or below, says why wherever it borrows a lower level's pass, and the kernel matrix of docs/kernels.md
// is the one the six tables give.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace zova_test {
namespace {

std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(ZOVA_SOURCE_DIR) + "/" + relative, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << relative;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The levels of the enum in codecs/common/instruction_sets.h, lowest first, and how the kernels page names them.
struct Level {
  std::string name;  // the enum's name without its "k", the suffix of a kernel's name
  int number;
};
std::vector<Level> Levels() {
  static const std::regex entry("\\n  k([A-Za-z0-9]+) = ([0-9]+),");
  const std::string header = ReadSource("codecs/common/instruction_sets.h");
  std::vector<Level> levels;
  for (std::sregex_iterator it(header.begin(), header.end(), entry), end; it != end; ++it) {
    levels.push_back({(*it)[1], std::stoi((*it)[2])});
  }
  return levels;
}
const std::map<std::string, std::string> kShownAs = {
    {"Sse2", "SSE2"}, {"Ssse3", "SSSE3"}, {"Avx2", "AVX2"}, {"Avx512", "AVX-512"}};

// One row of a kernel table as its source spells it: `{InstructionSet::kLevel, {kernels...}, why}`.
struct Row {
  std::string level;
  std::vector<std::string> kernels;  // the entry points named `<Verb><Level>`
  std::string why;                   // empty for nullptr
};

// The rows of the table `kKernelRows` in a codec's walk, comments left out.
std::vector<Row> KernelRows(const std::string& source) {
  const std::string withoutComments = std::regex_replace(source, std::regex("//[^\\n]*"), "");
  const size_t start = withoutComments.find("kKernelRows[] = {");
  EXPECT_NE(start, std::string::npos) << "no kKernelRows table";
  if (start == std::string::npos) return {};
  std::vector<std::string> rowTexts;
  int depth = 0;
  size_t rowStart = 0;
  for (size_t i = withoutComments.find('{', start); i < withoutComments.size(); ++i) {
    const char c = withoutComments[i];
    if (c == '{' && ++depth == 2) rowStart = i;
    if (c == '}' && depth-- == 2) rowTexts.push_back(withoutComments.substr(rowStart, i + 1 - rowStart));
    if (depth == 0) break;
  }
  static const std::regex level("InstructionSet::k([A-Za-z0-9]+)");
  static const std::regex kernel("\\b[A-Z][A-Za-z0-9]*?(Sse2|Ssse3|Avx2|Avx512)\\b");
  static const std::regex literal("\"([^\"]*)\"");
  std::vector<Row> rows;
  for (const std::string& text : rowTexts) {
    Row row;
    std::smatch match;
    EXPECT_TRUE(std::regex_search(text, match, level)) << "a row without its level: " << text;
    row.level = match[1];
    const std::string rest = match.suffix();
    for (std::sregex_iterator it(rest.begin(), rest.end(), kernel), end; it != end; ++it) {
      row.kernels.push_back((*it)[0]);
    }
    for (std::sregex_iterator it(rest.begin(), rest.end(), literal), end; it != end; ++it) row.why += (*it)[1];
    rows.push_back(row);
  }
  return rows;
}

std::string LevelOf(const std::string& kernel) {
  static const std::regex suffix("(Sse2|Ssse3|Avx2|Avx512)$");
  std::smatch match;
  return std::regex_search(kernel, match, suffix) ? std::string(match[1]) : std::string();
}

struct Codec {
  const char* function;
  const char* walk;
};
constexpr Codec kCodecs[] = {
    {"EncodeBase64", "codecs/base64/encode.cpp"},
    {"DecodeBase64", "codecs/base64/decode.cpp"},
    {"EncodeQuotedPrintable", "codecs/quoted_printable/encode.cpp"},
    {"DecodeQuotedPrintable", "codecs/quoted_printable/decode.cpp"},
    {"EncodeURLComponent", "codecs/url_component/encode.cpp"},
    {"DecodeURLComponent", "codecs/url_component/decode.cpp"},
};

int NumberOf(const std::vector<Level>& levels, const std::string& name) {
  for (const Level& level : levels) {
    if (level.name == name) return level.number;
  }
  ADD_FAILURE() << "no level " << name << " in codecs/common/instruction_sets.h";
  return -1;
}

// The matrix the tables give: for a processor of each level, what each codec runs. The first row at or below
// the level is the one chosen; a pass it borrows is named beside it, and what it borrows for is listed below.
std::string Matrix() {
  const std::vector<Level> levels = Levels();
  std::string header = "| Codec |", rule = "|---|", notes;
  for (const Level& level : levels) {
    if (level.number == 0) continue;  // plain i686: every codec runs its walk
    EXPECT_TRUE(kShownAs.count(level.name)) << "no name on the kernels page for level " << level.name;
    header += " " + kShownAs.at(level.name) + " |";
    rule += "---|";
  }
  std::string table = header + "\n" + rule + "\n";
  for (const Codec& codec : kCodecs) {
    const std::vector<Row> rows = KernelRows(ReadSource(codec.walk));
    table += std::string("| ") + codec.function + " |";
    for (const Level& level : levels) {
      if (level.number == 0) continue;
      const Row* chosen = nullptr;
      for (const Row& row : rows) {
        if (NumberOf(levels, row.level) <= level.number) {
          chosen = &row;
          break;
        }
      }
      std::string cell = chosen == nullptr ? "walk" : kShownAs.at(chosen->level);
      if (chosen != nullptr) {
        for (const std::string& kernel : chosen->kernels) {
          if (LevelOf(kernel) != chosen->level) cell += ", `" + kernel + "`";
        }
      }
      table += " " + cell + " |";
    }
    table += "\n";
    for (const Row& row : rows) {
      if (!row.why.empty()) {
        notes += std::string("- ") + codec.function + " at " + kShownAs.at(row.level) + ": " + row.why + ".\n";
      }
    }
  }
  return table + (notes.empty() ? "" : "\n" + notes);
}

TEST(KernelTableTest, EveryRowRunsItsOwnLevelOrLowerAndSaysWhyItBorrows) {
  const std::vector<Level> levels = Levels();
  for (const Codec& codec : kCodecs) {
    SCOPED_TRACE(codec.walk);
    const std::vector<Row> rows = KernelRows(ReadSource(codec.walk));
    ASSERT_FALSE(rows.empty());
    int previous = 1 << 30;
    for (const Row& row : rows) {
      const int number = NumberOf(levels, row.level);
      EXPECT_LT(number, previous) << "rows go best first, one per level: " << row.level;
      EXPECT_GT(number, 0) << "the plain i686 path is the walk, not a row";
      previous = number;
      ASSERT_FALSE(row.kernels.empty()) << "a row names its kernels: " << row.level;
      bool borrows = false;
      for (const std::string& kernel : row.kernels) {
        EXPECT_LE(NumberOf(levels, LevelOf(kernel)), number)
            << kernel << " needs more than its row's level " << row.level << " guarantees";
        borrows = borrows || LevelOf(kernel) != row.level;
      }
      EXPECT_EQ(borrows, !row.why.empty())
          << "the " << row.level << " row says why exactly when it borrows another level's pass";
    }
  }
}

TEST(KernelTableTest, KernelsPageMatrixIsTheTables) {
  const std::string page = ReadSource("docs/kernels.md");
  const std::string begin = "<!-- kernel-matrix:begin -->\n", end = "<!-- kernel-matrix:end -->";
  const size_t from = page.find(begin);
  const size_t to = page.find(end);
  ASSERT_NE(from, std::string::npos) << "docs/kernels.md has no " << begin;
  ASSERT_NE(to, std::string::npos) << "docs/kernels.md has no " << end;
  ASSERT_LT(from, to);
  const std::string shown = page.substr(from + begin.size(), to - from - begin.size());
  EXPECT_EQ(shown, Matrix()) << "the kernel matrix of docs/kernels.md, between its markers, should read:\n" << Matrix();
}

}  // namespace
}  // namespace zova_test
