// The codecs on a nil input, on failing string creation, and on outputs too long for a host string.
#include <sys/mman.h>

#include "tests/codec_harness.h"

namespace zova_test {
namespace {

struct FailureCase {
  CodecKind kind;
  std::string input;  // any input whose output is longer than one byte
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.kind.name; }

class CodecFailureTest : public CodecTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CodecFailureTest, NilInputGivesNilWithoutAnyHostCall) {
  host_.ClearRecord();
  EXPECT_EQ(Call(GetParam().kind.name, {Argument::Nil()}), nullptr);
  EXPECT_TRUE(host_.calls().empty());
  EXPECT_TRUE(host_.lookups().empty()) << "DefineEncoding is not looked up either";
}

// The binding caches the first service it gets, so one service plays both faulty hosts.
HostString* gBuiltString = nullptr;
HostString* BuildStringBadly(const char* contents, int32_t length) {
  standin::Host::Current()->RecordCall({"ZOVABuildString",
                                        {uint32_t(reinterpret_cast<uintptr_t>(contents)), uint32_t(length)},
                                        uint32_t(reinterpret_cast<uintptr_t>(gBuiltString))});
  return gBuiltString;
}

TEST_P(CodecFailureTest, NoStringOrOneOfTheWrongLengthGivesNilAndWritesNothing) {
  host_.Answer("ZOVABuildString", reinterpret_cast<void*>(&BuildStringBadly));
  HostString* input = TightString(host_, GetParam().input);

  gBuiltString = nullptr;
  host_.ClearRecord();
  EXPECT_EQ(Call(GetParam().kind.name, {Argument::Of(input)}), nullptr);
  EXPECT_EQ(host_.CallSequence(), (std::vector<std::string>{"ZOVALockString", "ZOVABuildString", "ZOVAUnlockString"}))
      << "a decoder does not reach DefineEncoding";
  EXPECT_EQ(input->refCount, 1);

  // Unguarded, so that its bytes can still be read once it is released.
  host_.SetStringLayout({/*guardPages=*/false, /*sentinelFill=*/true, 0xA5});
  gBuiltString = host_.NewString("x");
  host_.ClearRecord();
  EXPECT_EQ(Call(GetParam().kind.name, {Argument::Of(input)}), nullptr);
  EXPECT_EQ(host_.CallSequence(), (std::vector<std::string>{"ZOVALockString", "ZOVABuildString", "ZOVAUnlockString",
                                                            "ZOVAUnlockString"}));
  EXPECT_EQ(input->refCount, 1);
  EXPECT_EQ(gBuiltString->refCount, 0) << "the wrong string is released";
  EXPECT_EQ(gBuiltString->Text(), "x") << "and nothing is written into it";
  EXPECT_TRUE(host_.misuses().empty());
  gBuiltString = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Codecs, CodecFailureTest,
                         ::testing::Values(FailureCase{kDecodeBase64, "YWJj"},
                                           FailureCase{kEncodeQuotedPrintable, "a=b"},
                                           FailureCase{kDecodeQuotedPrintable, "a=3Db"},
                                           FailureCase{kEncodeURLComponent, "a=b"},
                                           FailureCase{kDecodeURLComponent, "a%3Db"}),
                         [](const auto& info) { return std::string(info.param.kind.name); });

// Zero bytes are escaped by both encoders (=00, %00), so an input of zero bytes from untouched anonymous pages,
// which all map the one zero page and cost no memory, has the longest output for its length. Lengths:
// quoted-printable writes 3n + 3 × ((n - 1) / 23) bytes for it, which passes 2^31 - 1 from n = 686,001,722
// on; URL encoding writes 3n, which passes it from n = 715,827,883 on.
class OverlongOutputTest : public CodecTest {
 protected:
  void ExpectNilWithoutAString(const CodecKind& kind, int32_t length) {
    const size_t bytes = size_t(length) + 1;
    void* pages = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    HostString* input = String("");
    unsigned char* const ownBuffer = input->buffer;
    input->buffer = static_cast<unsigned char*>(pages);
    input->byteLength = length;
    host_.ClearRecord();
    EXPECT_EQ(Call(kind.name, {Argument::Of(input)}), nullptr);
    EXPECT_EQ(host_.CallSequence(), (std::vector<std::string>{"ZOVALockString", "ZOVAUnlockString"}));
    EXPECT_EQ(input->refCount, 1);
    input->buffer = ownBuffer;
    input->byteLength = 0;
    munmap(pages, bytes);
  }
};

TEST_F(OverlongOutputTest, QuotedPrintable) { ExpectNilWithoutAString(kEncodeQuotedPrintable, 686001722); }
TEST_F(OverlongOutputTest, URLComponent) { ExpectNilWithoutAString(kEncodeURLComponent, 715827883); }

}  // namespace
}  // namespace zova_test
