// DefineEncoding through each decoder: the caller's encoding passed on, or, with none on offer, retried; a nil
// from it passed on, with the decoded string released.
#include "tests/codec_harness.h"

namespace zova_test {
namespace {

// One decoder with a valid input and the exact text it must give. `input` and `decoded` have to
// change together, because both the checked calls and the refusing method below compare against
// `decoded`.
struct DecoderCase {
  CodecKind kind;
  std::string input;
  std::string decoded;
};

void PrintTo(const DecoderCase& c, std::ostream* os) { *os << c.kind.name; }

class DecodedTextTest : public CodecTest, public ::testing::WithParamInterface<DecoderCase> {
 protected:
  // Calls the decoder under test through CheckedCall. `input` counts only when `decoded` is given:
  // with a null `decoded` it is ignored and the case's own pair is used. A pointer is taken so
  // that an expected empty text can be told from no expectation at all.
  CallOutcome Decode(std::vector<Argument> extra, std::string_view input = {}, const std::string* decoded = nullptr) {
    const DecoderCase& c = GetParam();
    return CheckedCall(Function(c.kind), c.kind, decoded ? input : std::string_view(c.input), std::move(extra),
                       decoded ? *decoded : c.decoded);
  }
};

TEST_P(DecodedTextTest, CallersEncodingIsPassedOnAndTheResultIsWhatDefineEncodingGave) {
  standin::TextEncodingObject* latin1 = host_.NewTextEncoding(standin::kEncodingLatin1);
  CallOutcome first = Decode({Argument::Of(latin1)});
  EXPECT_EQ(first.problems, "");
  EXPECT_TRUE(first.tagged);
  ASSERT_NE(first.result, nullptr);
  EXPECT_EQ(first.result->encoding, standin::kEncodingLatin1);
  // The counts cover one Decode at a time: 1 here, then 0 after each of the later calls.
  EXPECT_EQ(host_.CallCount("ZOVALoadGlobalMethod"), 1u);

  // Nil, passed explicitly or left to the declaration's default, is passed on as nil; the method is not looked
  // up again once found.
  for (std::vector<Argument> extra : {std::vector<Argument>{Argument::Nil()}, std::vector<Argument>{}}) {
    CallOutcome later = Decode(extra);
    EXPECT_EQ(later.problems, "");
    EXPECT_TRUE(later.tagged);
    ASSERT_NE(later.result, nullptr);
    // The Latin-1 object of the first call must not carry over into a call that offers none.
    EXPECT_EQ(later.result->encoding, standin::kNoEncoding);
    EXPECT_EQ(host_.CallCount("ZOVALoadGlobalMethod"), 0u);
    EXPECT_EQ(host_.LookupCount("ZOVALoadGlobalMethod"), 0u);
  }
}

TEST_P(DecodedTextTest, EmptyDecodedTextStillGoesThroughDefineEncoding) {
  const std::string none;
  // Passing the address of `none` selects the empty input and makes the empty string the expected
  // text; a null pointer would run the case's own input instead.
  CallOutcome outcome = Decode({Argument::Of(host_.NewTextEncoding(standin::kEncodingUTF8))}, "", &none);
  EXPECT_EQ(outcome.problems, "");
  EXPECT_TRUE(outcome.tagged);
  ASSERT_NE(outcome.result, nullptr);
  EXPECT_EQ(outcome.result->encoding, standin::kEncodingUTF8);
}

TEST_P(DecodedTextTest, UnansweredLookupGivesTheDecodedStringAndIsAskedAgain) {
  host_.Unanswer("ZOVALoadGlobalMethod");
  standin::TextEncodingObject* utf8 = host_.NewTextEncoding(standin::kEncodingUTF8);
  // Two rounds, since a failed lookup that was remembered would show only in the second, as a
  // count of 0.
  for (int call = 0; call < 2; ++call) {
    CallOutcome outcome = Decode({Argument::Of(utf8)});
    EXPECT_EQ(outcome.problems, "");
    EXPECT_FALSE(outcome.tagged);
    ASSERT_NE(outcome.result, nullptr);
    EXPECT_EQ(outcome.result->encoding, standin::kNoEncoding) << "no encoding attached";
    EXPECT_EQ(host_.LookupCount("ZOVALoadGlobalMethod"), 1u) << "call " << call;
  }
  host_.AnswerAgain("ZOVALoadGlobalMethod");
  CallOutcome answered = Decode({Argument::Of(utf8)});
  EXPECT_EQ(answered.problems, "");
  EXPECT_TRUE(answered.tagged);
}

// A host that answers the lookup service but has no DefineEncoding yet, and gets one later.
bool gDefineEncodingOffered = false;
// Stands in for the lookup service. The flag switches its behaviour from inside, so the address
// the plug-in obtained stays valid when the method appears.
void* LoadGlobalMethodSometimes(const char* scope, const char* declaration) {
  standin::Host* host = standin::Host::Current();
  if (gDefineEncodingOffered) return host->LoadGlobalMethod(scope, declaration);
  // This path does not reach the host's own LoadGlobalMethod, so it records the call itself; the
  // count of 1 for each failed attempt depends on it.
  host->RecordCall({"ZOVALoadGlobalMethod",
                    {uint32_t(reinterpret_cast<uintptr_t>(scope)), uint32_t(reinterpret_cast<uintptr_t>(declaration))},
                    0});
  return nullptr;
}

TEST_P(DecodedTextTest, MissingMethodGivesTheDecodedStringAndIsLookedUpAgain) {
  // The flag is global and the test runs once per decoder, so the previous run has left it true.
  gDefineEncodingOffered = false;
  host_.Answer("ZOVALoadGlobalMethod", reinterpret_cast<void*>(&LoadGlobalMethodSometimes));
  for (int call = 0; call < 2; ++call) {
    CallOutcome outcome = Decode({});
    EXPECT_EQ(outcome.problems, "");
    EXPECT_FALSE(outcome.tagged);
    EXPECT_EQ(host_.CallCount("ZOVALoadGlobalMethod"), 1u) << "call " << call;
  }
  gDefineEncodingOffered = true;
  CallOutcome found = Decode({});
  EXPECT_EQ(found.problems, "");
  EXPECT_TRUE(found.tagged);
  EXPECT_EQ(host_.CallCount("ZOVALoadGlobalMethod"), 1u);
  CallOutcome kept = Decode({});
  EXPECT_EQ(kept.problems, "");
  EXPECT_TRUE(kept.tagged);
  EXPECT_EQ(host_.CallCount("ZOVALoadGlobalMethod"), 0u) << "the found method is kept";
}

// A DefineEncoding that refuses: it notes the string it was handed (holding the plug-in's reference) and gives nil.
HostString* gHandedToDefineEncoding = nullptr;
// Noted during the call, because the count has dropped to 0 by the time the test looks.
int32_t gReferencesWhenHanded = 0;
// A copy of the text, so the check does not depend on the string's contents after its release.
std::string gTextWhenHanded;
HostString* RefusingDefineEncoding(HostString* text, standin::TextEncodingObject*) {
  gHandedToDefineEncoding = text;
  gReferencesWhenHanded = text ? text->refCount : 0;
  gTextWhenHanded = text ? std::string(text->Text()) : "<nil>";
  return nullptr;
}
// Gives the refusing method whatever scope and declaration are asked for, and records no call.
void* LoadRefusingDefineEncoding(const char*, const char*) { return reinterpret_cast<void*>(&RefusingDefineEncoding); }

TEST_P(DecodedTextTest, ANilFromDefineEncodingIsTheResultAndTheDecodedStringIsReleased) {
  host_.Answer("ZOVALoadGlobalMethod", reinterpret_cast<void*>(&LoadRefusingDefineEncoding));
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(testing::Message() << "call " << call);
    // Cleared each round, so a round that never reaches the method is not mistaken for one that
    // did.
    gHandedToDefineEncoding = nullptr;
    HostString* input = String(GetParam().input);
    // Taken after the input is created, so that only strings made during the call are counted;
    // taken earlier, `made` would hold two.
    const size_t mark = host_.StringCount();
    EXPECT_EQ(Call(GetParam().kind.name, {Argument::Of(input), Argument::Nil()}), nullptr);
    EXPECT_EQ(input->refCount, 1) << "the input is unlocked";
    const std::vector<HostString*> made = host_.StringsSince(mark);
    // Must stop the test on failure, as `made[0]` is read next.
    ASSERT_EQ(made.size(), 1u);
    ASSERT_EQ(gHandedToDefineEncoding, made[0]) << "DefineEncoding is handed the decoded string";
    EXPECT_EQ(gTextWhenHanded, GetParam().decoded);
    EXPECT_EQ(gReferencesWhenHanded, 1);
    EXPECT_EQ(made[0]->refCount, 0) << "the plug-in drops its reference all the same";
    EXPECT_TRUE(host_.misuses().empty());
  }
  EXPECT_EQ(host_.LookupCount("ZOVALoadGlobalMethod"), 1u) << "the method's address is kept";
}

// Each case gives non-empty text. "YWJj" is four characters of 6 bits, 24 bits in all, hence the
// three bytes "abc". In "a=3Db=\r\n", "=3D" becomes "=" and the closing "=\r\n" is a soft line
// break that adds nothing, leaving "a=b".
INSTANTIATE_TEST_SUITE_P(Decoders, DecodedTextTest,
                         ::testing::Values(DecoderCase{kDecodeBase64, "YWJj", "abc"},
                                           DecoderCase{kDecodeQuotedPrintable, "a=3Db=\r\n", "a=b"},
                                           DecoderCase{kDecodeURLComponent, "a%3Db", "a=b"}),
                         [](const auto& info) { return std::string(info.param.kind.name); });

}  // namespace
}  // namespace zova_test
