// The bindings with a fallback or argument handling of their own, and the functions computed without the host.
#include <sys/mman.h>

#include <algorithm>

#include "tests/row_fixture.h"

namespace zova_test {
namespace {

uint32_t Word(const void* address) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)); }

// The built-in services answer (strings, locking); every key of the list that they lack is unanswered.
class OwnBindingTest : public PluginTest {
 protected:
  OwnBindingTest() {
    standin::ResetRecordedResults();
    if (plugin_) *static_cast<standin::Resolver*>(plugin_->Symbol("gResolver")) = standin::Host::resolver();
  }
  // The export of the row with this key, called through the row's own shape.
  Outcome CallKeyed(const char* key, const std::vector<uint64_t>& arguments) {
    const size_t row = standin::RowWithKey(key);
    EXPECT_NE(row, SIZE_MAX) << key;
    if (row == SIZE_MAX) return {};
    void* symbol = Export<void*>(zova::Signature(zova::BindingRows()[row]));
    return symbol ? CallRow(row, symbol, arguments) : Outcome{};
  }
  void Record(const char* key, uint32_t result) {
    const size_t row = standin::RowWithKey(key);
    standin::AnswerWithRecorder(host_, row);
    standin::SetRecordedWord(row, result);
  }
};

TEST_F(OwnBindingTest, InterpretConstantValueWithoutItsServiceReturnsItsArgumentLockedOnceMore) {
  HostString* s = String("&hFF");
  for (int call = 1; call <= 2; ++call) {
    EXPECT_EQ(CallKeyed("PluginInterpretConstantValue", {Word(s)}).word, Word(s));
    EXPECT_EQ(s->refCount, 1 + call) << "the caller's own string comes back with one more reference";
    EXPECT_EQ(host_.LookupCount("PluginInterpretConstantValue"), size_t(call));
  }
  EXPECT_EQ(host_.CallSequence(), (std::vector<std::string>{"ZOVALockString", "ZOVALockString"}));

  // Once answered, the service's result comes back and the argument is not locked.
  HostString* value = String("255");
  Record("PluginInterpretConstantValue", Word(value));
  EXPECT_EQ(CallKeyed("PluginInterpretConstantValue", {Word(s)}).word, Word(value));
  EXPECT_EQ(s->refCount, 3);
  EXPECT_EQ(host_.CallCount("ZOVALockString"), 2u);
}

TEST_F(OwnBindingTest, NewInstanceOfAClassReferenceBindsItsKeyEvenForNilButCallsOnlyForARealOne) {
  Record("CreateInstance", 0x0B1EC700);
  EXPECT_EQ(CallKeyed("CreateInstance", {0}).word, 0u);
  EXPECT_EQ(host_.LookupCount("CreateInstance"), 1u) << "the key is looked up before the nil test";
  EXPECT_EQ(host_.CallCount("CreateInstance"), 0u);

  EXPECT_EQ(CallKeyed("CreateInstance", {0xC1A55000}).word, 0x0B1EC700u);
  EXPECT_EQ(CallKeyed("CreateInstance", {0}).word, 0u);
  EXPECT_EQ(host_.LookupCount("CreateInstance"), 1u);
  ASSERT_EQ(host_.CallCount("CreateInstance"), 1u);
  EXPECT_EQ(host_.calls().back().words, std::vector<uint32_t>{0xC1A55000});
}

TEST_F(OwnBindingTest, GetEventInstancePassesWord1OfTheEventAsItIsAtTheCall) {
  uint32_t event[2] = {0xE0E0E0E0, 0x11111111};
  Record("GetEventInstance", 0x0B1EC701);
  EXPECT_EQ(CallKeyed("GetEventInstance", {0xC0470100, Word(event)}).word, 0x0B1EC701u);
  event[1] = 0x22222222;
  CallKeyed("GetEventInstance", {0xC0470200, Word(event)});
  ASSERT_EQ(host_.CallCount("GetEventInstance"), 2u);
  EXPECT_EQ(host_.calls()[0].words, (std::vector<uint32_t>{0xC0470100, 0x11111111}));
  EXPECT_EQ(host_.calls()[1].words, (std::vector<uint32_t>{0xC0470200, 0x22222222}));
}

TEST_F(OwnBindingTest, GetEventInstanceWithoutItsServiceNeverReadsTheEvent) {
  // A nil event, and one on a page that faults when touched.
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  EXPECT_EQ(CallKeyed("GetEventInstance", {0xC0470100, 0}).word, 0u);
  EXPECT_EQ(CallKeyed("GetEventInstance", {0xC0470100, Word(page)}).word, 0u);
  EXPECT_EQ(host_.LookupCount("GetEventInstance"), 2u);
  munmap(page, 4096);
}

// ---- The functions computed in the plug-in: no key, no host call, the record's own words.
class LocalFunctionTest : public OwnBindingTest {
 protected:
  void ExpectNoHostTraffic() {
    EXPECT_TRUE(host_.lookups().empty());
    EXPECT_TRUE(host_.calls().empty());
  }
};

TEST_F(LocalFunctionTest, StringToOSTypePacksUpToFourBytesOverSpacesFirstByteLowest) {
  auto toOSType = Export<uint32_t (*)(HostString*)>("ZOVAstringToOSType(ZOVAstringStruct*)");
  const struct {
    std::string_view text;
    uint32_t code;
  } cases[] = {
      {"abc", 0x20636261},          // 'a' 'b' 'c' ' ' in memory
      {"ABCDEF", 0x44434241},       // the first four only
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", 0x44434241},  // and of a long text
      {"WXYZ", 0x5A595857},
      {"", 0x20202020},
      {std::string_view("a\0b", 3), 0x20620061},  // a zero byte is copied like any other
      {"\xFF\x80\x7F\x01", 0x017F80FF},
  };
  for (const auto& c : cases) {
    HostString* s = String(c.text);
    EXPECT_EQ(toOSType(s), c.code) << '"' << c.text << '"';
    EXPECT_EQ(s->refCount, 1) << "neither locked nor unlocked";
  }
  EXPECT_EQ(toOSType(nullptr), 0x20202020u) << "nil reads as the empty string";
  ExpectNoHostTraffic();
}

TEST_F(LocalFunctionTest, SetClassConsoleSafeSetsBit4OfTheFlagsWordAndNothingElse) {
  auto setConsoleSafe = Export<void (*)(uint32_t*)>("SetClassConsoleSafe(ZOVAclassDefinition*)");
  constexpr size_t kFlagsWord = 20;
  for (uint32_t flags : {0x00000000u, 0x00000004u, 0xFFFFFFFBu, 0x80000001u}) {
    uint32_t definition[kFlagsWord + 2];
    for (uint32_t i = 0; i < std::size(definition); ++i) definition[i] = 0xC1A50000u + i;
    definition[kFlagsWord] = flags;
    uint32_t expected[std::size(definition)];
    std::copy(std::begin(definition), std::end(definition), expected);
    expected[kFlagsWord] = flags | 4u;
    setConsoleSafe(definition);
    EXPECT_TRUE(std::equal(std::begin(definition), std::end(definition), expected)) << std::hex << flags;
    setConsoleSafe(definition);
    EXPECT_TRUE(std::equal(std::begin(definition), std::end(definition), expected)) << "twice is once";
  }
  ExpectNoHostTraffic();
}

TEST_F(LocalFunctionTest, DataAddressesAdvanceBySignedByteOffsetsFromTheirDefinitions) {
  auto classData = Export<uint32_t (*)(uint32_t, const uint32_t*)>("ZOVAGetClassData(ZOVAobjectStruct*, ZOVAclassDefinition*)");
  auto controlData =
      Export<uint32_t (*)(uint32_t, const uint32_t*)>("ZOVAGetControlData(ZOVAcontrolInstanceStruct*, ZOVAcontrol*)");
  constexpr size_t kClassOffsetWord = 4, kControlOffsetWord = 15;
  for (int32_t offset : {0, 24, 1, -8}) {
    SCOPED_TRACE(offset);
    uint32_t definition[kControlOffsetWord + 2];
    for (uint32_t i = 0; i < std::size(definition); ++i) definition[i] = 0x1000u * (i + 1);  // a wrong word shows
    definition[kClassOffsetWord] = static_cast<uint32_t>(offset);
    EXPECT_EQ(classData(0x40000000, definition), 0x40000000u + static_cast<uint32_t>(offset));
    // Nothing is tested for nil, nor for an address the offset carries past either end: plain address sums.
    EXPECT_EQ(classData(0, definition), static_cast<uint32_t>(offset));
    EXPECT_EQ(classData(0xFFFFFFF0, definition), 0xFFFFFFF0u + static_cast<uint32_t>(offset));
    definition[kClassOffsetWord] = 0x1000u * (kClassOffsetWord + 1);
    definition[kControlOffsetWord] = static_cast<uint32_t>(offset);
    EXPECT_EQ(controlData(0x50000000, definition), 0x50000000u + static_cast<uint32_t>(offset));
    EXPECT_EQ(controlData(0, definition), static_cast<uint32_t>(offset));
  }
  ExpectNoHostTraffic();
}

}  // namespace
}  // namespace zova_test
