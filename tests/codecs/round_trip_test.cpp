// Seeded random round trips: what each encoder writes, its decoder gives back byte for byte.
#include <random>

#include "tests/codec_harness.h"
#include "tests/codec_references.h"

namespace zova_test {
namespace {

class RoundTripTest : public CodecTest {
 protected:
  void SetUp() override {
    CodecTest::SetUp();
    encodings_ = {Argument::Nil(), Argument::Of(host_.NewTextEncoding(standin::kEncodingUTF8)),
                  Argument::Of(host_.NewTextEncoding(standin::kEncodingLatin1))};
  }

  // Any byte, or a zero byte, CR, LF, CR LF, space, tab, "=", "%", a run of white space, or a long run of
  // letters (so that quoted-printable lines fill up and get cut).
  std::string RandomInput(size_t maxLength) {
    static const std::string_view singles[] = {std::string_view("\0", 1), "\r", "\n", "\r\n", " ", "\t", "=", "%"};
    std::string input;
    const size_t length = random_() % (maxLength + 1);
    while (input.size() < length) {
      switch (random_() % 6) {
        case 0:
        case 1: input += char(random_()); break;
        case 2:
        case 3: input += singles[random_() % std::size(singles)]; break;
        case 4: input.append(1 + random_() % 4, random_() % 2 ? ' ' : '\t'); break;
        default: input.append(1 + random_() % 100, char('a' + random_() % 26)); break;
      }
    }
    return input;
  }

  // A decoder's encoding argument: nil, an encoding object, or left out for the declaration's nil.
  std::vector<Argument> SomeEncoding() {
    const size_t pick = random_() % (encodings_.size() + 1);
    if (pick == encodings_.size()) return {};
    return {encodings_[pick]};
  }

  std::mt19937 random_{4242};
  std::vector<Argument> encodings_;
};

TEST_F(RoundTripTest, Base64AtManyLineWraps) {
  const int fixed[] = {INT32_MIN, -7, -4, -1, 0, 1, 3, 4, 5, 7, 8, 9, 12, 60, 76, 77, 79, 80, 1000, INT32_MAX};
  for (int round = 0; round < 300; ++round) {
    const std::string input = RandomInput(round < 250 ? 300 : 3000);
    const int lineWrap = round < int(std::size(fixed)) ? fixed[round] : int(random_() % 211) - 10;
    const std::string encoded = Run(kEncodeBase64, input, {Argument::Of(int32_t(lineWrap))},
                                    ReferenceEncodeBase64(input, lineWrap - (lineWrap & 3)));
    Run(kDecodeBase64, encoded, SomeEncoding(), input);
  }
}

TEST_F(RoundTripTest, QuotedPrintable) {
  for (int round = 0; round < 300; ++round) {
    const std::string input = RandomInput(round < 250 ? 300 : 3000);
    const std::string encoded = Run(kEncodeQuotedPrintable, input);
    EXPECT_EQ(QuotedPrintableLayoutProblems(encoded), "") << Show(input);
    Run(kDecodeQuotedPrintable, encoded, SomeEncoding(), input);
  }
}

TEST_F(RoundTripTest, URLComponent) {
  for (int round = 0; round < 300; ++round) {
    const std::string input = RandomInput(round < 250 ? 300 : 3000);
    const std::string encoded = Run(kEncodeURLComponent, input, {}, ReferenceEncodeURLComponent(input));
    Run(kDecodeURLComponent, encoded, SomeEncoding(), input);
  }
}

// Every byte value once, in a random order, through all three pairs.
TEST_F(RoundTripTest, EveryByteValue) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  for (int round = 0; round < 4; ++round) {
    std::shuffle(all.begin(), all.end(), random_);
    Run(kDecodeBase64, Run(kEncodeBase64, all, {Argument::Of(int32_t(76))}, ReferenceEncodeBase64(all, 76)), {},
        all);
    Run(kDecodeQuotedPrintable, Run(kEncodeQuotedPrintable, all), {}, all);
    Run(kDecodeURLComponent, Run(kEncodeURLComponent, all, {}, ReferenceEncodeURLComponent(all)), {}, all);
  }
}

}  // namespace
}  // namespace zova_test
