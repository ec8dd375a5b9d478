// Version-gated registration: method arrays copied to the 12-byte record form for hosts older than 5.9.
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

#include "tests/definition_layouts.h"
#include "tests/observed_malloc.h"
#include "tests/row_fixture.h"

namespace zova_test {
namespace {

uint32_t Word(const void* address) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)); }


// What the host saw when its registration service was called: the definition's address and its method array, read
// as the 12-byte records an old host reads.
struct Registered {
  uint32_t definition;
  uint32_t methods;
  int32_t count;
  std::vector<uint32_t> records;  // function, reserved, declaration of each record
};
const DefinitionLayout* gLayout = nullptr;
std::vector<Registered>* gRegistered = nullptr;

void RegisterService(uint32_t* definition) {
  if (gLayout == nullptr || gRegistered == nullptr) return;
  Registered seen{Word(definition), definition[gLayout->methodsWord],
                  static_cast<int32_t>(definition[gLayout->countWord]), {}};
  const auto* records = reinterpret_cast<const uint32_t*>(uintptr_t{seen.methods});
  if (records != nullptr && seen.count > 0 && seen.count <= 64) {
    seen.records.assign(records, records + 3 * static_cast<size_t>(seen.count));
  }
  gRegistered->push_back(std::move(seen));
}

// A definition whose every word is recognisable, with an array of `count` 16-byte method records.
struct Definition {
  Definition(const DefinitionLayout& layout, int32_t count) : layout(layout), words(layout.words + 4) {
    for (size_t i = 0; i < words.size(); ++i) words[i] = 0xD0D00000u + static_cast<uint32_t>(i);
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t n = static_cast<uint32_t>(i);
      methods.insert(methods.end(), {0xF0000000u + n * 0x10, 0xE0u + n, 0xDEC00000u + n, 0xF1A60000u + n});
    }
    words[layout.methodsWord] = Word(methods.empty() ? nullptr : methods.data());
    words[layout.countWord] = static_cast<uint32_t>(count);
    originalWords = words;
    originalMethods = methods;
  }
  uint32_t MethodsWord() const { return words[layout.methodsWord]; }
  uint32_t OriginalMethodsWord() const { return originalWords[layout.methodsWord]; }
  // The 12-byte form of the original array: the first three words of each record.
  std::vector<uint32_t> ShrunkRecords() const {
    std::vector<uint32_t> shrunk;
    for (size_t i = 0; i < methods.size(); i += 4) shrunk.insert(shrunk.end(), {methods[i], methods[i + 1], methods[i + 2]});
    return shrunk;
  }
  // Every word but `methods` is as it was, and the original method array is untouched.
  void ExpectOnlyMethodsChanged() const {
    for (size_t i = 0; i < words.size(); ++i) {
      if (i != layout.methodsWord) {
        EXPECT_EQ(words[i], originalWords[i]) << "definition word " << i;
      }
    }
    EXPECT_EQ(methods, originalMethods) << "the old array must be left as it was";
  }

  const DefinitionLayout& layout;
  std::vector<uint32_t> words;
  std::vector<uint32_t> methods;
  std::vector<uint32_t> originalWords;
  std::vector<uint32_t> originalMethods;
};

const size_t kVersionRow = standin::RowWithKey("ZOVAGetQXVersion");

class VersionGatedTest : public RowTest {
 protected:
  VersionGatedTest() {
    layout_ = DefinitionLayoutOf(Row().parameters);
    gLayout = layout_;
    gRegistered = &registered_;
    host_.Answer(Key(), reinterpret_cast<void*>(&RegisterService));
    if (plugin_) ObserveMallocFrom(plugin_->Symbol("ZOVAPluginMain"));
  }
  ~VersionGatedTest() override {
    StopObservingMalloc();
    gLayout = nullptr;
    gRegistered = nullptr;
  }
  void SetUp() override { ASSERT_NE(layout_, nullptr) << "no record layout known for " << Row().parameters; }

  void HostVersion(double version) {
    standin::AnswerWithRecorder(host_, kVersionRow);
    standin::SetRecordedDouble(kVersionRow, std::bit_cast<uint64_t>(version));
  }
  void Register(Definition& d) { Call({Word(d.words.data())}); }

  // The definition now holds a fresh 12-byte copy of its array, and nothing else changed.
  void ExpectConverted(const Definition& d) {
    EXPECT_NE(d.MethodsWord(), d.OriginalMethodsWord());
    EXPECT_NE(d.MethodsWord(), 0u);
    const auto* copy = reinterpret_cast<const uint32_t*>(uintptr_t{d.MethodsWord()});
    const std::vector<uint32_t> shrunk = d.ShrunkRecords();
    if (!shrunk.empty()) {
      EXPECT_EQ(std::vector<uint32_t>(copy, copy + shrunk.size()), shrunk);
    }
    d.ExpectOnlyMethodsChanged();
  }

  // The plug-in asked malloc for one block of 12 bytes a record, and the definition holds that very block.
  void ExpectTheBlockMallocReturned(const Definition& d, int32_t count) {
    const size_t bytes = 12 * static_cast<size_t>(std::max(count, 0));
    const std::vector<MallocCall> calls = ObservedMallocCalls();
    ASSERT_EQ(calls.size(), 1u) << "one allocation: the copy itself, with nothing in front of it";
    EXPECT_EQ(calls[0].size, bytes);
    EXPECT_EQ(Word(calls[0].result), d.MethodsWord());
  }

  const DefinitionLayout* layout_ = nullptr;
  std::vector<Registered> registered_;
};

constexpr char kMallocReplaced[] =
    "malloc is replaced by the tool this test runs under, so the plug-in's calls of it cannot be observed";

// Blocks handed to definitions, freed at the end as a host that owns them may free them: free() aborts on an
// address that malloc did not return.
struct HostOwnedBlocks {
  ~HostOwnedBlocks() {
    for (uint32_t block : blocks) std::free(reinterpret_cast<void*>(uintptr_t{block}));
  }
  std::vector<uint32_t> blocks;
};

TEST_P(VersionGatedTest, HostsBefore59GetA12ByteCopyOthersTheDefinitionUnchanged) {
  const double justBelow = std::nextafter(5.9, 0.0);
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double version;
    bool converts;
  } cases[] = {{5.8, true},   {justBelow, true}, {0.0, true}, {-inf, true}, {5.9, false},
               {6.0, false},  {inf, false},      {std::numeric_limits<double>::quiet_NaN(), false}};
  size_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "host version " << c.version);
    HostVersion(c.version);
    Definition d(*layout_, 3);
    Register(d);
    ++n;
    ASSERT_EQ(registered_.size(), n);
    const Registered& seen = registered_.back();
    EXPECT_EQ(seen.definition, Word(d.words.data()));
    EXPECT_EQ(seen.count, 3) << "methodCount stays as it was";
    EXPECT_EQ(seen.methods, d.MethodsWord()) << "the host is handed the definition as converted, before the call";
    if (c.converts) {
      ExpectConverted(d);
      EXPECT_EQ(seen.records, d.ShrunkRecords());
    } else {
      EXPECT_EQ(d.words, d.originalWords);
      EXPECT_EQ(d.methods, d.originalMethods);
    }
    EXPECT_EQ(host_.CallCount("ZOVAGetQXVersion"), n) << "the version is asked at every registration";
  }
}

// The version comes back in an x87 register, which can hold a value between two doubles. Such a version is rounded
// to the double it stands for before the compare: one 80-bit step below 5.9 is 5.9, a new host.
long double ExtendedJustBelow59() { return std::nextafter(static_cast<long double>(5.9), 0.0L); }

TEST_P(VersionGatedTest, AVersionHeldWithMorePrecisionIsComparedAsTheDoubleItRoundsTo) {
  static_assert(sizeof(long double) > sizeof(double), "the x87 register is wider than a double");
  ASSERT_LT(ExtendedJustBelow59(), static_cast<long double>(5.9));
  ASSERT_EQ(static_cast<double>(ExtendedJustBelow59()), 5.9);
  host_.Answer("ZOVAGetQXVersion", reinterpret_cast<void*>(&ExtendedJustBelow59));  // returns in st(0) like a double
  Definition d(*layout_, 2);
  Register(d);
  EXPECT_EQ(d.words, d.originalWords);
}

TEST_P(VersionGatedTest, WithoutAVersionServiceEveryRegistrationConverts) {
  Definition first(*layout_, 2), second(*layout_, 1);
  Register(first);
  Register(second);
  ExpectConverted(first);
  ExpectConverted(second);
  EXPECT_EQ(host_.LookupCount("ZOVAGetQXVersion"), 2u);
  ASSERT_EQ(registered_.size(), 2u);
  EXPECT_EQ(registered_[1].records, second.ShrunkRecords());
}

TEST_P(VersionGatedTest, WithoutItsOwnServiceAnOldHostsDefinitionIsStillConverted) {
  HostVersion(5.8);
  host_.Unanswer(Key());
  Definition first(*layout_, 2), second(*layout_, 2);
  Register(first);
  ExpectConverted(first);
  Register(second);
  ExpectConverted(second);
  EXPECT_TRUE(registered_.empty());
  EXPECT_EQ(host_.LookupCount(Key()), 2u) << "an unanswered key is asked again at the next call";

  host_.AnswerAgain(Key());
  Definition third(*layout_, 1);
  Register(third);
  ASSERT_EQ(registered_.size(), 1u);
  EXPECT_EQ(registered_[0].records, third.ShrunkRecords());
}

TEST_P(VersionGatedTest, EmptyAndNegativeCountsCopyNoRecord) {
  HostVersion(5.8);
  for (int32_t count : {0, -1, INT_MIN}) {
    SCOPED_TRACE(testing::Message() << "methodCount " << count);
    Definition d(*layout_, 0);
    d.words[layout_->countWord] = d.originalWords[layout_->countWord] = static_cast<uint32_t>(count);
    // `methods` is nil: reading a single record of it would fault.
    Register(d);
    EXPECT_NE(d.MethodsWord(), 0u) << "the definition gets the (empty) new array all the same";
    d.ExpectOnlyMethodsChanged();
  }
  EXPECT_EQ(registered_.size(), 3u);
}

TEST_P(VersionGatedTest, ACopyTooLargeForTheAddressSpaceLeavesTheDefinitionAsItIs) {
  HostVersion(5.8);
  // 0x15555556 records of 12 bytes are 2^32 + 8 bytes: a 32-bit size would wrap round to 8 and be overrun.
  for (int32_t count : {0x15555556, INT_MAX}) {
    SCOPED_TRACE(testing::Message() << "methodCount " << count);
    Definition d(*layout_, 1);
    d.words[layout_->countWord] = d.originalWords[layout_->countWord] = static_cast<uint32_t>(count);
    Register(d);
    EXPECT_EQ(d.words, d.originalWords);
    EXPECT_EQ(d.methods, d.originalMethods);
  }
  EXPECT_EQ(ObservedMallocCalls(), std::vector<MallocCall>{}) << "no size that wrapped round is asked for";
  EXPECT_EQ(registered_.size(), 2u) << "the host is still handed the definition";
}

TEST_P(VersionGatedTest, AnArrayThatIsAlreadyACopyIsNotShrunkAgain) {
  HostVersion(5.8);
  Definition d(*layout_, 3);
  Register(d);
  ExpectConverted(d);
  const uint32_t copy = d.MethodsWord();
  ForgetMallocCalls();
  Register(d);
  EXPECT_EQ(d.MethodsWord(), copy);
  // Another definition that was given the same copy keeps it too.
  Definition other(*layout_, 0);
  other.words[layout_->methodsWord] = copy;
  other.words[layout_->countWord] = 3;
  Register(other);
  EXPECT_EQ(other.MethodsWord(), copy);
  ASSERT_EQ(registered_.size(), 3u);
  for (const Registered& seen : registered_) {
    EXPECT_EQ(seen.methods, copy);
    EXPECT_EQ(seen.records, d.ShrunkRecords());
  }
  EXPECT_EQ(ObservedMallocCalls(), std::vector<MallocCall>{}) << "no second copy is made";
}

TEST_P(VersionGatedTest, EachCopyIsTheBlockMallocReturnedForTwelveBytesARecord) {
  if (!MallocIsObservable()) GTEST_SKIP() << kMallocReplaced;
  HostVersion(5.8);
  HostOwnedBlocks owned;
  for (int32_t count : {3, 1, 200, 0, -1, INT_MIN}) {
    SCOPED_TRACE(testing::Message() << "methodCount " << count);
    Definition d(*layout_, std::max(count, 0));
    d.words[layout_->countWord] = d.originalWords[layout_->countWord] = static_cast<uint32_t>(count);
    ForgetMallocCalls();
    Register(d);
    ExpectTheBlockMallocReturned(d, count);
    ExpectConverted(d);
    ASSERT_FALSE(registered_.empty());
    EXPECT_EQ(registered_.back().methods, d.MethodsWord()) << "the host is handed the block itself";
    owned.blocks.push_back(d.MethodsWord());
  }
}

TEST_P(VersionGatedTest, WhenMallocGivesNothingTheDefinitionKeepsItsArrayUntilALaterRegistration) {
  if (!MallocIsObservable()) GTEST_SKIP() << kMallocReplaced;
  HostVersion(5.8);
  RefuseMallocWhen([](size_t) { return true; });
  Definition d(*layout_, 3);
  Register(d);
  EXPECT_EQ(d.words, d.originalWords) << "no copy: an old host reads the array it was given rather than nothing";
  ASSERT_EQ(registered_.size(), 1u) << "the host is still handed the definition";
  EXPECT_EQ(registered_[0].methods, d.OriginalMethodsWord());

  // Nothing was noted, so the array is no copy: once memory is back the definition is converted.
  RefuseMallocWhen(nullptr);
  ForgetMallocCalls();
  Register(d);
  ExpectTheBlockMallocReturned(d, 3);
  ExpectConverted(d);
  HostOwnedBlocks owned{{d.MethodsWord()}};
}

TEST_P(VersionGatedTest, AnEmptyArrayTakesWhatTheAllocationOfNoBytesGaveNilIncluded) {
  if (!MallocIsObservable()) GTEST_SKIP() << kMallocReplaced;
  HostVersion(5.8);
  RefuseMallocWhen([](size_t size) { return size == 0; });
  Definition d(*layout_, 1);
  d.words[layout_->countWord] = d.originalWords[layout_->countWord] = 0;
  Register(d);
  ExpectTheBlockMallocReturned(d, 0);
  EXPECT_EQ(d.MethodsWord(), 0u);
  d.ExpectOnlyMethodsChanged();
}

// A plug-in registers tens of definitions; thousands more must each be noted, however the notes are kept.
constexpr int kManyDefinitions = 2500;
constexpr int32_t kRecordsEach = 2;
constexpr size_t kCopyBytes = 12 * kRecordsEach;

TEST_P(VersionGatedTest, ThousandsOfCopiesAreExactBlocksAndEachIsNotShrunkAgain) {
  if (!MallocIsObservable()) GTEST_SKIP() << kMallocReplaced;
  HostVersion(5.8);
  std::vector<Definition> definitions;
  definitions.reserve(kManyDefinitions);
  for (int i = 0; i < kManyDefinitions; ++i) definitions.emplace_back(*layout_, kRecordsEach);
  HostOwnedBlocks owned;
  for (Definition& d : definitions) {
    Register(d);
    owned.blocks.push_back(d.MethodsWord());
  }
  std::vector<uint32_t> copies, notes;
  for (const MallocCall& call : ObservedMallocCalls()) {
    (call.size == kCopyBytes ? copies : notes).push_back(Word(call.result));
  }
  EXPECT_EQ(copies, owned.blocks) << "each definition holds the block of its own allocation, in order";
  for (uint32_t note : notes) {
    EXPECT_EQ(std::count(owned.blocks.begin(), owned.blocks.end(), note), 0) << "the notes are not a copy";
  }
  for (const Definition& d : definitions) ExpectConverted(d);

  ForgetMallocCalls();
  for (Definition& d : definitions) Register(d);
  for (size_t i = 0; i < definitions.size(); ++i) {
    ASSERT_EQ(definitions[i].MethodsWord(), owned.blocks[i]) << "definition " << i << " was shrunk again";
  }
  EXPECT_EQ(ObservedMallocCalls(), std::vector<MallocCall>{});
}

// Without memory for its notes the plug-in still converts: the host gets its 12-byte copy at this registration,
// and only a second registration of the same definition, which the host's contract rules out, is unguarded.
TEST_P(VersionGatedTest, WithoutMemoryForItsNotesAnOldHostStillGetsEachCopy) {
  if (!MallocIsObservable()) GTEST_SKIP() << kMallocReplaced;
  HostVersion(5.8);
  RefuseMallocWhen([](size_t size) { return size != kCopyBytes; });
  std::vector<Definition> definitions;
  definitions.reserve(kManyDefinitions + 1);
  for (int i = 0; i < kManyDefinitions; ++i) definitions.emplace_back(*layout_, kRecordsEach);
  HostOwnedBlocks owned;
  for (Definition& d : definitions) {
    Register(d);
    ExpectConverted(d);
    owned.blocks.push_back(d.MethodsWord());
  }
  const std::vector<MallocCall> calls = ObservedMallocCalls();
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const MallocCall& c) { return c.size != kCopyBytes; }))
      << "so many copies need memory for notes beyond a fixed table";
  ForgetMallocCalls();
  Register(definitions.front());
  EXPECT_EQ(definitions.front().MethodsWord(), owned.blocks.front()) << "the first copies are noted without malloc";

  // Memory is back: later copies are noted again, past the tables that could not be had.
  RefuseMallocWhen(nullptr);
  Definition& late = definitions.emplace_back(*layout_, kRecordsEach);
  Register(late);
  owned.blocks.push_back(late.MethodsWord());
  ForgetMallocCalls();
  Register(late);
  EXPECT_EQ(late.MethodsWord(), owned.blocks.back());
  EXPECT_EQ(ObservedMallocCalls(), std::vector<MallocCall>{});
}

double OldHostVersion() { return 5.8; }
void IgnoreDefinition(void*) {}

TEST_P(VersionGatedTest, DefinitionsRegisteredOnManyThreadsAtOnceAreEachCopiedAndNoted) {
  if (!MallocIsObservable()) GTEST_SKIP() << kMallocReplaced;
  // Services that keep no record, so that threads may call them at once; one registration binds both keys first.
  host_.Answer("ZOVAGetQXVersion", reinterpret_cast<void*>(&OldHostVersion));
  host_.Answer(Key(), reinterpret_cast<void*>(&IgnoreDefinition));
  HostOwnedBlocks owned;
  Definition first(*layout_, kRecordsEach);
  Register(first);
  owned.blocks.push_back(first.MethodsWord());
  auto registerDefinition = Export<void (*)(uint32_t*)>(zova::Signature(Row()));
  ASSERT_NE(registerDefinition, nullptr);

  constexpr int kThreads = 8, kEach = 400;  // 3,200 copies: tables are added while threads race for entries
  std::vector<Definition> definitions;
  definitions.reserve(kThreads * kEach);
  for (int i = 0; i < kThreads * kEach; ++i) definitions.emplace_back(*layout_, kRecordsEach);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = t; i < kThreads * kEach; i += kThreads) registerDefinition(definitions[i].words.data());
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const Definition& d : definitions) {
    ExpectConverted(d);
    owned.blocks.push_back(d.MethodsWord());
  }
  std::vector<uint32_t> copies;
  for (const MallocCall& call : ObservedMallocCalls()) {
    if (call.size == kCopyBytes) copies.push_back(Word(call.result));
  }
  std::vector<uint32_t> held = owned.blocks;
  std::sort(held.begin(), held.end());
  std::sort(copies.begin(), copies.end());
  EXPECT_EQ(copies, held) << "every definition holds a block of its own, as malloc returned it";

  ForgetMallocCalls();
  for (size_t i = 0; i < definitions.size(); ++i) {
    registerDefinition(definitions[i].words.data());
    ASSERT_EQ(definitions[i].MethodsWord(), owned.blocks[i + 1]) << "definition " << i << " was not noted";
  }
  EXPECT_EQ(ObservedMallocCalls(), std::vector<MallocCall>{});
}

INSTANTIATE_TEST_SUITE_P(EveryGatedRow, VersionGatedTest,
                         ::testing::ValuesIn(RowsWhere([](const zova::BindingRow& r) { return IsKind(r, "Gated"); })),
                         RowName);

// The other registrations hand on what they are given, whatever the host's version: the method records of
// ZOVARegisterMethod and the database definitions stay in their own form.
using UngatedRegistrationTest = RowTest;

TEST_P(UngatedRegistrationTest, NeverConvertsAndNeverAsksTheVersion) {
  standin::AnswerWithRecorder(host_, kVersionRow);
  standin::SetRecordedDouble(kVersionRow, std::bit_cast<uint64_t>(5.8));
  AnswerWithRecorder();
  // Method arrays with counts at every place a gated definition keeps them.
  std::array<uint32_t, 64> methods{};
  std::array<uint32_t, 32> record{};
  for (const auto& layout : kDefinitionLayouts) {
    record[layout.methodsWord] = Word(methods.data());
    record[layout.countWord] = 4;
  }
  const auto before = record;
  Call({Word(record.data())});
  EXPECT_EQ(record, before);
  EXPECT_EQ(host_.LookupCount("ZOVAGetQXVersion"), 0u);
  EXPECT_EQ(RowCalls().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EveryOtherRegistration, UngatedRegistrationTest,
                         ::testing::ValuesIn(RowsWhere([](const zova::BindingRow& r) {
                           return IsKind(r, "Plain") && std::strncmp(r.name, "ZOVARegister", 12) == 0 &&
                                  ShapeOf(r).parameterCount == 1;
                         })),
                         RowName);

}  // namespace
}  // namespace zova_test
