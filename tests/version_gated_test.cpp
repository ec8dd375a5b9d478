// Version-gated registration: method arrays copied to the 12-byte record form for hosts older than 5.9.
#include <array>
#include <climits>
#include <cmath>
#include <limits>

#include "row_fixture.h"

namespace zova_test {
namespace {

uint32_t Word(const void* address) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)); }

// Where the host reads `methods` and `methodCount` in each kind of definition, as 32-bit word indices, and the
// words up to the last one the plug-in touches.
struct DefinitionLayout {
  const char* parameters;  // the gated row's parameter list
  size_t methodsWord;
  size_t countWord;
  size_t words;
};
constexpr DefinitionLayout kLayouts[] = {
    {"(ZOVAclassDefinition*)", 9, 10, 21},
    {"(ZOVAcontrol*)", 10, 11, 16},
    {"(ZOVAinterfaceDefinition*)", 2, 3, 4},
    {"(ZOVAmoduleDefinition*)", 2, 3, 4},
};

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
    for (const auto& layout : kLayouts) {
      if (std::strcmp(layout.parameters, Row().parameters) == 0) layout_ = &layout;
    }
    gLayout = layout_;
    gRegistered = &registered_;
    host_.Answer(Key(), reinterpret_cast<void*>(&RegisterService));
  }
  ~VersionGatedTest() override {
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

  const DefinitionLayout* layout_ = nullptr;
  std::vector<Registered> registered_;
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
  EXPECT_EQ(registered_.size(), 2u) << "the host is still handed the definition";
}

TEST_P(VersionGatedTest, AnArrayThatIsAlreadyACopyIsNotShrunkAgain) {
  HostVersion(5.8);
  Definition d(*layout_, 3);
  Register(d);
  ExpectConverted(d);
  const uint32_t copy = d.MethodsWord();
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
  for (const auto& layout : kLayouts) {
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
