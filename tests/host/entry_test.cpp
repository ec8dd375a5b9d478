// The entry sequence: resolver stored, version announced, six records registered in order, and their contents.
#include <cstring>

#include "tests/plugin_fixture.h"

namespace zova_test {
namespace {

using EntryTest = PluginTest;

// The order matters: index i here is matched with the i-th registration and, further down, with
// the i-th declaration.
constexpr const char* kRecords[] = {"EncodeBase64Method",          "DecodeBase64Method",
                                    "EncodeQuotedPrintableMethod", "DecodeQuotedPrintableMethod",
                                    "EncodeURLComponentMethod",    "DecodeURLComponentMethod"};

TEST_F(EntryTest, AnnouncesVersionThenRegistersTheSixRecordsInOrder) {
  Enter(/*keepRecord=*/true);
  // Six registrations need one lookup, since the first answer is cached. keepRecord is what leaves
  // the entry's own lookups and calls to be inspected.
  EXPECT_EQ(host_.lookups(), (std::vector<std::string>{"RegisterPluginVersion", "PluginRegisterMethod"}));
  EXPECT_EQ(host_.CallSequence(),
            (std::vector<std::string>{"RegisterPluginVersion", "PluginRegisterMethod", "PluginRegisterMethod",
                                      "PluginRegisterMethod", "PluginRegisterMethod", "PluginRegisterMethod",
                                      "PluginRegisterMethod"}));
  EXPECT_EQ(host_.announcedVersions(), std::vector<int>{7});
  ASSERT_EQ(host_.registrations().size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    // Comparing addresses shows that the host is handed the plug-in's own exported record, not a
    // temporary copy.
    EXPECT_EQ(host_.registrations()[i].address, plugin_->Symbol(kRecords[i])) << kRecords[i];
  }
}

// The records are read without calling Enter(), so their contents must already be in place once
// the plug-in is loaded.
TEST_F(EntryTest, RecordsHoldFunctionDeclarationAndConsoleSafeFlag) {
  const char* declarations[] = {
      "EncodeBase64(data As String, lineWrap As Integer = 76) As String",
      "DecodeBase64(data As String, encoding as TextEncoding = nil) As String",
      "EncodeQuotedPrintable(data As String) As String",
      "DecodeQuotedPrintable(data As String, encoding as TextEncoding = nil) As String",
      "EncodeURLComponent(data As String) As String",
      "DecodeURLComponent(data As String, encoding as TextEncoding = nil) As String",
  };
  std::vector<const void*> functions;
  for (size_t i = 0; i < 6; ++i) {
    const auto* record = static_cast<const standin::MethodRecord*>(plugin_->Symbol(kRecords[i]));
    ASSERT_NE(record, nullptr) << kRecords[i];
    EXPECT_NE(record->function, nullptr);
    EXPECT_EQ(record->reserved, 0u);
    EXPECT_EQ(record->flags, 4u);
    EXPECT_STREQ(record->declaration, declarations[i]);
    functions.push_back(record->function);
  }
  // Six distinct functions, none of them exported under a name of its own.
  for (size_t i = 0; i < 6; ++i) {
    // Starting j at i + 1 compares each pair once, 15 in all, and never a function with itself.
    for (size_t j = i + 1; j < 6; ++j) EXPECT_NE(functions[i], functions[j]);
  }
  // The functions are reachable through their records alone; an export at the same address would
  // fail here.
  for (const auto& symbol : plugin_->exports()) {
    for (const void* f : functions) EXPECT_NE(plugin_->Symbol(symbol.mangled.c_str()), f) << symbol.demangled;
  }
}

TEST_F(EntryTest, ResolverIsStoredBeforeTheVersionIsAnnounced) {
  // These are static so that the lambda below can use them without a capture. Only a captureless
  // lambda converts to the plain function pointer that the host hands out as a service.
  static standin::Resolver seen = nullptr;
  static void* resolverGlobal = nullptr;
  resolverGlobal = plugin_->Symbol("gResolver");
  ASSERT_NE(resolverGlobal, nullptr);
  // Checking for nil first proves that the value seen later was stored by the entry, not present
  // from the start.
  EXPECT_EQ(*static_cast<standin::Resolver*>(resolverGlobal), nullptr) << "nil at load";
  // The replacement service reads the plug-in's global at the very moment of the announcement; a
  // check after Enter() returned could not tell which step came first.
  host_.Answer("RegisterPluginVersion", reinterpret_cast<void*>(+[](int version) {
                 seen = *static_cast<standin::Resolver*>(resolverGlobal);
                 // This stands in for the host's own service, so it has to record the call itself,
                 // or the check of the call sequence below would find no announcement.
                 standin::Host::Current()->RecordCall({"RegisterPluginVersion", {uint32_t(version)}, 0});
               }));
  Enter(/*keepRecord=*/true);
  EXPECT_EQ(seen, standin::Host::resolver());
  EXPECT_EQ(host_.CallSequence().front(), "RegisterPluginVersion");
}

TEST_F(EntryTest, UnansweredRegistrationIsAskedSixTimesAndRegistersNothing) {
  host_.Unanswer("PluginRegisterMethod");
  Enter(/*keepRecord=*/true);
  // One lookup for each of the six records: a nil answer is not kept, so every registration asks
  // again. The version announcement goes ahead regardless.
  EXPECT_EQ(host_.LookupCount("PluginRegisterMethod"), 6u);
  EXPECT_TRUE(host_.registrations().empty());
  EXPECT_EQ(host_.announcedVersions(), std::vector<int>{7});
}

TEST_F(EntryTest, SecondEntryAnnouncesAndRegistersAgainWithoutAskingForTheCachedKey) {
  Enter(/*keepRecord=*/true);
  Enter(/*keepRecord=*/true);
  EXPECT_EQ(host_.LookupCount("RegisterPluginVersion"), 2u) << "the version service is never cached";
  // The registration service stays cached from the first entry, so the second entry's six calls
  // need no lookup and bring the total to 6 + 6 = 12.
  EXPECT_EQ(host_.LookupCount("PluginRegisterMethod"), 1u);
  EXPECT_EQ(host_.announcedVersions(), (std::vector<int>{7, 7}));
  EXPECT_EQ(host_.registrations().size(), 12u);
}

TEST_F(EntryTest, NilResolverOrNilVersionServiceIsNeverCalled) {
  host_.Unanswer("RegisterPluginVersion");
  Enter(/*keepRecord=*/true);
  EXPECT_TRUE(host_.announcedVersions().empty());
  // A missing version service does not stop the entry: all six records are still registered.
  EXPECT_EQ(host_.registrations().size(), 6u);

  // With no resolver at all the entry still returns, and every binding falls back.
  ASSERT_TRUE(plugin_->Enter(nullptr));
  EXPECT_EQ(host_.registrations().size(), 12u) << "the cached registration service is still used";
  // This binding has not been called before, so it has no cached service to use. Nil shows that
  // the second entry replaced the stored resolver with nil, because the host would still have
  // answered this key.
  auto build = Export<void* (*)(const char*, int)>("ZOVABuildString(char const*, int)");
  EXPECT_EQ(build(nullptr, 3), nullptr);
}

}  // namespace
}  // namespace zova_test
