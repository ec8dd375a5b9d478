// Each copy of the plug-in runs the level it is named for: the level its processor check keeps, read from the
// copy's own data after a codec call, is the copy's cap (or, for the shipped copy, the machine's level).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/common/instruction_sets.h"
#include "codec_harness.h"

namespace zova_test {
namespace {

using zova::InstructionSet;

// The level the processor check keeps (instruction_sets.cpp), a data object of the plug-in's full symbol table.
constexpr std::string_view kKeptLevel = "zova::gBestInstructionSet";

struct Copy {
  std::string path;
  int level;  // what the copy is named for; the shipped copy: the best the machine has
};

// ZOVA_CAPPED_COPIES: the capped copies' paths, lowest level first, each ended by '|'.
std::vector<Copy> Copies() {
  std::vector<Copy> copies;
  std::string_view paths = ZOVA_CAPPED_COPIES;
  for (size_t end; (end = paths.find('|')) != std::string_view::npos; paths.remove_prefix(end + 1)) {
    copies.push_back({std::string(paths.substr(0, end)), int(copies.size())});
  }
  copies.push_back({ZOVA_PLUGIN_PATH, int(zova::ProcessorInstructionSet())});
  return copies;
}

// Loads a fresh copy, calls one codec so that the level is chosen, and reads what was kept.
int KeptLevel(const std::string& path) {
  standin::Host host({true, true, 0xA5});
  std::string error;
  std::unique_ptr<standin::PluginLibrary> plugin = standin::PluginLibrary::Load(path, /*freshCopy=*/true, &error);
  if (!plugin || !plugin->Enter()) {
    ADD_FAILURE() << path << ": " << error;
    return -1;
  }
  const standin::Registration* encode = host.FindFunction(kEncodeURLComponent.name);
  if (encode == nullptr) {
    ADD_FAILURE() << path << ": no " << kEncodeURLComponent.name;
    return -1;
  }
  const CallOutcome outcome = CheckedCall(*encode, kEncodeURLComponent, "a b", {}, std::string("a%20b"));
  EXPECT_EQ(outcome.problems, "") << path;
  std::vector<standin::ObjectSymbol> objects;
  if (!standin::ReadObjectSymbols(path, &objects, &error)) {
    ADD_FAILURE() << path << ": " << error;
    return -1;
  }
  for (const standin::ObjectSymbol& object : objects) {
    if (object.demangled == kKeptLevel) return *reinterpret_cast<const int*>(plugin->LoadBase() + object.offset);
  }
  ADD_FAILURE() << path << " has no " << kKeptLevel << " in its symbol table";
  return -1;
}

TEST(CopyLevel, EachCopyRunsTheLevelItIsNamedFor) {
  const int machine = int(zova::ProcessorInstructionSet());
  for (const Copy& copy : Copies()) {
    if (copy.level > machine) continue;  // its kernels cannot run here (MachineLacksLevels names them)
    EXPECT_EQ(KeptLevel(copy.path), copy.level) << copy.path;
  }
}

// Under an emulated processor (tools/run-emulated.sh), the level its model is known to allow.
TEST(CopyLevel, ProcessorCheckFindsTheLevelExpected) {
  const char* expected = std::getenv("ZOVA_TEST_EXPECTED_LEVEL");
  if (expected == nullptr || *expected == '\0') return;  // on the machine's own processor: nothing to expect
  EXPECT_EQ(int(zova::ProcessorInstructionSet()), std::atoi(expected));
}

// Shown as skipped where the processor lacks a level: those kernels ran nowhere in this test run.
TEST(CopyLevel, MachineLacksLevels) {
  constexpr int highest = int(InstructionSet::kAvx512);
  static const char* const kNames[highest + 1] = {"portable", "SSE2", "SSSE3", "AVX2", "AVX-512"};
  const int machine = int(zova::ProcessorInstructionSet());
  if (machine >= highest) return;
  std::string lacking;
  for (int level = machine + 1; level <= highest; ++level) {
    if (!lacking.empty()) lacking += ", ";
    lacking += kNames[level];
  }
  GTEST_SKIP() << "this processor lacks " << lacking << ": the " << lacking << " kernels did not run";
}

}  // namespace
}  // namespace zova_test
