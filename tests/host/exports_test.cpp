// The plug-in's dynamic symbol table and libraries: exactly the interface's exports, libc alone at run time.
#include <algorithm>
#include <set>

#include "host/binding_table.h"
#include "tests/plugin_fixture.h"

namespace zova_test {
namespace {

// The codec plug-in's own method records, exported beside the binding layer's symbols.
constexpr const char* kCodecRecords[] = {"EncodeBase64Method",          "DecodeBase64Method",
                                         "EncodeQuotedPrintableMethod", "DecodeQuotedPrintableMethod",
                                         "EncodeURLComponentMethod",    "DecodeURLComponentMethod"};

// The two loops check opposite directions. A name missing from the plug-in has count 0 in the
// first loop and one exported twice has count 2, while a stray export has count 0 in the second.
TEST(ExportsTest, ExportsExactlyTheInterfaceWithItsDecoratedSignatures) {
  std::vector<standin::ExportedSymbol> symbols;
  std::string error;
  ASSERT_TRUE(standin::ReadDynamicSymbols(PluginPath(), &symbols, nullptr, &error)) << error;
  // A multiset keeps duplicates; a plain set would merge two symbols with one demangled name and
  // hide the doubling.
  std::multiset<std::string> exported;
  for (const auto& symbol : symbols) exported.insert(symbol.demangled);
  std::vector<std::string> expected = zova::ExpectedExports();
  for (const char* record : kCodecRecords) expected.push_back(record);
  const std::multiset<std::string> wanted(expected.begin(), expected.end());
  for (const auto& name : wanted) EXPECT_EQ(exported.count(name), 1u) << "missing or doubled: " << name;
  for (const auto& name : exported) EXPECT_EQ(wanted.count(name), 1u) << "exported but not in the interface: " << name;
}

TEST(ExportsTest, NeedsLibcAloneAtRunTime) {
#if ZOVA_SANITIZED
  // GTEST_SKIP returns from the test, so the comparison below is not reached in such a build.
  GTEST_SKIP() << "a sanitizer build of the plug-in needs the sanitizers' runtimes besides libc";
#endif
  std::vector<std::string> needed;
  std::string error;
  ASSERT_TRUE(standin::ReadDynamicSymbols(PluginPath(), nullptr, &needed, &error)) << error;
  // Comparing whole vectors makes an additional library fail as well as a missing libc.
  EXPECT_EQ(needed, std::vector<std::string>{"libc.so.6"});
}

TEST(ExportsTest, UndecoratedEntryPointsAndDataRecords) {
  std::vector<standin::ExportedSymbol> symbols;
  std::string error;
  ASSERT_TRUE(standin::ReadDynamicSymbols(PluginPath(), &symbols, nullptr, &error)) << error;
  // Searches by raw symbol name and gives symbols.end() when nothing matches, so each caller
  // asserts on the iterator before dereferencing it.
  auto find = [&](const std::string& name) {
    return std::find_if(symbols.begin(), symbols.end(), [&](const auto& s) { return s.mangled == name; });
  };
  // A function compiled with C++ linkage would carry a decorated raw name and not be found here.
  for (const char* name : {"ZOVAPluginMain", "PluginEntry"}) {
    auto it = find(name);
    ASSERT_NE(it, symbols.end()) << name;
    EXPECT_TRUE(it->isFunction) << name;
  }
  // Variables at global scope keep their plain names in the symbol table; inside a namespace they
  // would be decorated and this lookup would fail.
  for (const char* name : {"gResolver", "EncodeBase64Method", "DecodeURLComponentMethod"}) {
    auto it = find(name);
    ASSERT_NE(it, symbols.end()) << name;
    EXPECT_FALSE(it->isFunction) << name;
  }
}

}  // namespace
}  // namespace zova_test
