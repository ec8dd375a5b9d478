// Every row of the binding list through the built plug-in: its key, its fallback, its arguments and its result.
#include <algorithm>
#include <set>

#include "tests/row_fixture.h"

namespace zova_test {
namespace {

// The argument values of one call. Word parameter k gets wordBase + k + 1, so that each is told apart and none is
// nil; truth-value parameters get a stack word with garbage above the low 8 bits; doubles a bit pattern that an
// x87 load and store would change or that a value-preserving conversion would normalise.
struct ArgumentRound {
  const char* what;
  uint32_t wordBase;
  uint32_t truthSlot;      // the caller's whole stack word
  uint32_t truthReceived;  // what the service must see: the low 8 bits, zero-extended
  uint64_t doubleBits;
};
constexpr ArgumentRound kRounds[] = {
    {"signalling NaN; truth 1 under set upper bits", 0xA1B2C300, 0xFFFFFF01, 0x00000001, 0x7FF0000000000001},
    {"negative zero; truth 0x80 under mixed upper bits", 0x5E6F7000, 0xABCDEF80, 0x00000080, 0x8000000000000000},
    {"negative signalling NaN, full payload; false under garbage", 0x01020300, 0x7FFFFF00, 0, 0xFFF7FFFFFFFFFFFF},
};

uint32_t Word(const void* address) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)); }

class BindingRowTest : public RowTest {
 protected:
  // A call's arguments, and the stack words the service must receive for them.
  struct Arguments {
    std::vector<uint64_t> values;
    std::vector<uint32_t> received;
  };

  Arguments For(const ArgumentRound& round) {
    Arguments a;
    const auto& shape = Shape();
    for (size_t k = 0; k < shape.parameterCount; ++k) {
      switch (shape.parameters[k]) {
        case Kind::kTruth:
          a.values.push_back(round.truthSlot);
          a.received.push_back(round.truthReceived);
          break;
        case Kind::kDouble:
          a.values.push_back(round.doubleBits);
          a.received.push_back(static_cast<uint32_t>(round.doubleBits));
          a.received.push_back(static_cast<uint32_t>(round.doubleBits >> 32));
          break;
        default:
          a.values.push_back(round.wordBase + k + 1);
          a.received.push_back(round.wordBase + k + 1);
          break;
      }
    }
    // The bindings that read what they are given get real records. A version-gated registration converts its
    // definition while the version service is unanswered: a zeroed one has no methods to copy.
    if (IsKind(Row(), "Gated")) a.values[0] = a.received[0] = Word(definition_);
    if (std::strcmp(Row().name, "ZOVAGetEventInstance") == 0) {
      event_[1] = round.wordBase + 0x42;
      a.values[1] = Word(event_);
      a.received[1] = event_[1];  // the service is handed word 1 of the event record, not its address
    }
    return a;
  }

  // What the binding returns while its key is unanswered, as the full result register.
  uint32_t FallbackWord(const Arguments& a) const {
    // The one binding that falls back to its own argument, locked (the lock service is unanswered here too).
    if (std::strcmp(Row().key, "PluginInterpretConstantValue") == 0) return static_cast<uint32_t>(a.values[0]);
    return 0;
  }

  uint32_t definition_[32] = {};
  uint32_t event_[2] = {0xEEEE0000, 0};
};

TEST_P(BindingRowTest, FallsBackAndAsksAgainAtEveryCallWhileUnansweredThenLooksUpOnce) {
  const Arguments a = For(kRounds[0]);
  for (size_t call = 1; call <= 3; ++call) {
    SCOPED_TRACE("unanswered call " + std::to_string(call));
    const Outcome got = Call(a.values);
    EXPECT_EQ(got.word, FallbackWord(a));
    EXPECT_EQ(got.bits, 0u) << "a double falls back to +0.0";
    EXPECT_EQ(host_.LookupCount(Key()), call);
  }
  ASSERT_FALSE(host_.lookups().empty());
  EXPECT_EQ(host_.lookups().front(), Key()) << "the binding's own key is the first thing it asks for";
  EXPECT_TRUE(host_.calls().empty());

  AnswerWithRecorder();
  for (int call = 0; call < 3; ++call) Call(a.values);
  EXPECT_EQ(host_.LookupCount(Key()), 4u) << "bound at the first answered call, never asked again";
  EXPECT_EQ(RowCalls().size(), 3u);
}

#if ZOVA_SANITIZED
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif

// A NaN whose top fraction bit is clear: a signalling one.
bool IsSignallingNaN(uint64_t bits) {
  constexpr uint64_t kExponent = 0x7FF0000000000000, kQuiet = uint64_t{1} << 51;
  return (bits & kExponent) == kExponent && (bits & kQuiet) == 0 && (bits & (kQuiet - 1)) != 0;
}

TEST_P(BindingRowTest, ServiceReceivesTheArgumentsUnchangedAndInOrder) {
  AnswerWithRecorder();
  const auto& shape = Shape();
  const bool takesDouble = std::find(shape.parameters, shape.parameters + shape.parameterCount, Kind::kDouble) !=
                           shape.parameters + shape.parameterCount;
  size_t calls = 0;
  std::string skipped;
  for (const ArgumentRound& round : kRounds) {
    SCOPED_TRACE(round.what);
    if (kSanitizedBuild && takesDouble && IsSignallingNaN(round.doubleBits)) {
      skipped += std::string(skipped.empty() ? "" : "; ") + round.what;
      continue;
    }
    const Arguments a = For(round);
    Call(a.values);
    ++calls;
    const auto recorded = RowCalls();
    ASSERT_FALSE(recorded.empty()) << "the service was not called";
    EXPECT_EQ(recorded.back().words, a.received);
  }
  EXPECT_EQ(RowCalls().size(), calls);
  if (!skipped.empty()) {
    GTEST_SKIP() << "not run in a sanitizer build, whose instrumentation copies a double argument through the x87, "
                    "which makes a signalling NaN quiet: "
                 << skipped;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRowWithAKey, BindingRowTest,
                         ::testing::ValuesIn(RowsWhere([](const zova::BindingRow& r) { return r.key != nullptr; })),
                         RowName);

using BindingResultTest = BindingRowTest;

TEST_P(BindingResultTest, ServiceResultComesBackAsTheResultKindSays) {
  AnswerWithRecorder();
  const Arguments a = For(kRounds[0]);
  if (Shape().result == Kind::kDouble) {
    // 5.9, negative zero, a quiet NaN with a payload, the smallest subnormal, minus infinity: all bit for bit.
    for (uint64_t bits : {std::bit_cast<uint64_t>(5.9), uint64_t{0x8000000000000000}, uint64_t{0x7FF8000000000123},
                          uint64_t{1}, uint64_t{0xFFF0000000000000}}) {
      standin::SetRecordedDouble(Index(), bits);
      EXPECT_EQ(Call(a.values).bits, bits);
    }
    return;
  }
  // A truth value is the low 8 bits of the service's word, zero-extended in the whole register; a word is the word.
  for (uint32_t word : {0x00000100u, 0x00000101u, 0xFFFFFFFEu, 0x12345678u, 0x00000000u}) {
    SCOPED_TRACE(testing::Message() << std::hex << "service word 0x" << word);
    standin::SetRecordedWord(Index(), word);
    EXPECT_EQ(Call(a.values).word, Shape().result == Kind::kTruth ? (word & 0xFFu) : word);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRowWithAKeyAndAResult, BindingResultTest,
                         ::testing::ValuesIn(RowsWhere([](const zova::BindingRow& r) {
                           return r.key != nullptr && ShapeOf(r).result != Kind::kNone;
                         })),
                         RowName);

// The functions computed inside the plug-in ask the resolver nothing and call no service, whatever the host offers.
using LocalRowTest = RowTest;

TEST_P(LocalRowTest, AsksAndCallsNothingInTheHost) {
  for (size_t row = 0; row < zova::BindingRows().size(); ++row) standin::AnswerWithRecorder(host_, row);
  // Zeroed records: a string of length 0, offsets of 0, flags of 0.
  uint32_t records[4][32] = {};
  std::vector<uint64_t> arguments;
  for (size_t k = 0; k < Shape().parameterCount; ++k) arguments.push_back(Word(records[k]));
  Call(arguments);
  EXPECT_TRUE(host_.lookups().empty());
  EXPECT_TRUE(host_.calls().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryRowWithoutAKey, LocalRowTest,
                         ::testing::ValuesIn(RowsWhere([](const zova::BindingRow& r) { return IsKind(r, "Local"); })),
                         RowName);

// Rules of the list itself, which the bindings' expansion relies on.
TEST(BindingListTest, EveryBindingHasAKeyOfItsOwnAndOnlyLocalRowsHaveNone) {
  ASSERT_EQ(standin::rows::kCount, zova::BindingRows().size());
  std::set<std::string> keys;
  for (const auto& row : zova::BindingRows()) {
    SCOPED_TRACE(zova::Signature(row));
    EXPECT_EQ(row.key == nullptr, IsKind(row, "Local"));
    if (row.key == nullptr) continue;
    EXPECT_GT(std::strlen(row.key), 0u);
    EXPECT_TRUE(keys.insert(row.key).second) << "key used twice: " << row.key;
  }
}

}  // namespace
}  // namespace zova_test
