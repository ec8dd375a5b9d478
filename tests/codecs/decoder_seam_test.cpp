// The decoders' bulk paths against the models where they hand over to the byte-at-a-time walk and back.
#include <random>

#include "tests/codec_harness.h"
#include "tests/codec_references.h"

namespace zova_test {
namespace {

class DecoderSeamTest : public CodecTest {
 protected:
  // Every input through one decoder, each held to `model`; the first few failures are shown in full.
  template <typename Model> void Check(const CodecKind& kind, const std::vector<std::string>& inputs, Model model) {
    const standin::Registration& function = Function(kind);
    HostBatches batches(500);
    int failures = 0;
    for (const std::string& input : inputs) {
      const std::string expected = model(input);
      CallOutcome outcome = CheckedCall(function, kind, batches.NextInput(input), {}, expected);
      if (!outcome.problems.empty() && ++failures <= 5) {
        ADD_FAILURE() << kind.name << " of \"" << Show(input) << "\" gave \"" << Show(outcome.text) << "\":\n"
                      << outcome.problems;
      }
    }
    EXPECT_EQ(failures, 0) << "inputs that failed, of " << inputs.size();
  }

  // `length` bytes drawn from `alphabet`.
  std::string Filler(size_t length, std::string_view alphabet) {
    std::string text;
    for (size_t k = 0; k < length; ++k) text += alphabet[random_() % alphabet.size()];
    return text;
  }

  // Every text of 0 to 64 filler bytes with `piece` put in at each position within 16 of either end, once
  // written over the bytes there and once inserted between them: the bulk paths step 4, 8 and 16 bytes at a
  // time and stop short of the end, so this puts the piece at every offset of every step and of the tail.
  std::vector<std::string> PlacedNearTheEnds(std::string_view alphabet, std::string_view piece) {
    std::vector<std::string> inputs;
    for (size_t length = 0; length <= 64; ++length) {
      const std::string filler = Filler(length, alphabet);
      inputs.push_back(filler);
      for (size_t at = 0; at <= length; ++at) {
        if (at >= 16 && at + 16 < length) continue;
        std::string inserted = filler;
        inputs.push_back(inserted.insert(at, piece));
        if (at + piece.size() <= length) {
          inputs.push_back(filler.substr(0, at) + std::string(piece) + filler.substr(at + piece.size()));
        }
      }
    }
    return inputs;
  }

  std::mt19937 random_{771};
};

std::string DecodedBase64(const std::string& input) { return ReferenceDecodeBase64(input); }
std::string DecodedURL(const std::string& input) { return ReferenceDecodeURLComponent(input); }

TEST_F(DecoderSeamTest, Base64BytesOutsideTheAlphabetAndPadsNearEitherEnd) {
  // A pad, white space, a line break, bytes outside the alphabet that sit next to alphabet characters in value
  // ("*", ",", ":", "@", "[", "`", "{") or far from them, and a pad followed by more Base64 text.
  const std::string_view pieces[] = {"=", " ", "\r\n", "*", ",", ":", "@", "[", "`", "{", "\x80", "\xFF",
                                     std::string_view("\0", 1), "==", "=QUJD", "-_"};
  for (std::string_view piece : pieces) {
    Check(kDecodeBase64, PlacedNearTheEnds(kBase64Alphabet, piece), DecodedBase64);
  }
}

TEST_F(DecoderSeamTest, Base64LinesOfEveryWidth) {
  std::vector<std::string> inputs;
  for (size_t plainLength : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(200), size_t(201), size_t(202)}) {
    const std::string plain = Filler(plainLength, std::string_view("\0\x01\x7F\x80\xFF" "abc", 8));
    for (int width = 1; width <= 100; ++width) {
      inputs.push_back(ReferenceEncodeBase64(plain, width));
      // A bare LF in place of each CR LF, and a line break that the encoder would not write at the very end.
      std::string lf;
      for (char c : ReferenceEncodeBase64(plain, width)) {
        if (c != '\r') lf += c;
      }
      inputs.push_back(lf + "\n");
    }
  }
  Check(kDecodeBase64, inputs, DecodedBase64);
}

TEST_F(DecoderSeamTest, Base64LongRuns) {
  std::vector<std::string> inputs;
  for (size_t length : {size_t(3000), size_t(3001), size_t(3002), size_t(3003)}) {
    const std::string run = Filler(length, kBase64Alphabet);
    inputs.push_back(run);
    inputs.push_back(run + "=");
    inputs.push_back(std::string(length, '\n'));
    // One byte outside the alphabet at scattered offsets, each putting the groups after it out of step.
    for (size_t at : {size_t(1), size_t(7), size_t(1000), size_t(1001), length - 9, length - 2}) {
      std::string broken = run;
      broken[at] = '.';
      inputs.push_back(broken);
      inputs.push_back(run.substr(0, at) + "\r\n" + run.substr(at));
    }
    // Bytes outside the alphabet every few characters.
    for (size_t every : {size_t(3), size_t(5), size_t(9), size_t(17)}) {
      std::string sparse;
      for (size_t k = 0; k < length; ++k) sparse += k % every == every - 1 ? '\t' : run[k];
      inputs.push_back(sparse);
    }
  }
  Check(kDecodeBase64, inputs, DecodedBase64);
}

TEST_F(DecoderSeamTest, URLEscapesNearEitherEnd) {
  // Whole escapes of both cases, escapes with characters that are no hex digit, escapes cut short by the end
  // when they stand last, "%" inside an escape, and "+", which stays.
  const std::string_view pieces[] = {"%",   "%4",  "%41", "%e9", "%C3%A9", "%%",
                                     "%%%", "%4%", "%g1", "%1g", "+",      "%0D%0A"};
  const std::string_view plain = "abcXYZ019-_.~ ";
  for (std::string_view piece : pieces) Check(kDecodeURLComponent, PlacedNearTheEnds(plain, piece), DecodedURL);
}

// The same after a run long enough that the decoder walks sixteen bytes at a time (shorter inputs take one walk
// character by character); the run's length puts each piece at every offset of a sixteen-byte step.
TEST_F(DecoderSeamTest, URLEscapesNearEitherEndOfLongInputs) {
  const std::string_view pieces[] = {"%", "%4", "%41", "%%", "%%%", "%4%", "%g1", "%C3%A9"};
  const std::string_view plain = "abcXYZ019-_.~ ";
  for (std::string_view piece : pieces) {
    for (size_t runLength : {size_t(600), size_t(601), size_t(602), size_t(615)}) {
      const std::string run = Filler(runLength, plain);
      std::vector<std::string> inputs = PlacedNearTheEnds(plain, piece);
      for (std::string& input : inputs) input = run + input;
      Check(kDecodeURLComponent, inputs, DecodedURL);
    }
  }
}

TEST_F(DecoderSeamTest, URLLongRuns) {
  std::vector<std::string> inputs;
  for (size_t length : {size_t(1200), size_t(1201), size_t(1202)}) {
    const std::string run = Filler(length, "abcdefghijklmnopqrstuvwxyz");
    inputs.push_back(run);
    std::string escapes;
    for (size_t k = 0; k < length; ++k) escapes += k % 2 ? "%41" : "%7e";
    inputs.push_back(escapes);
    inputs.push_back(std::string(length, '%'));
    for (const char* end : {"%", "%4", "%41", "%%"}) inputs.push_back(run + end);
    // Runs of every length between escapes.
    std::string mixed;
    for (size_t k = 0; mixed.size() < length; ++k) mixed += run.substr(0, k % 40) + "%2C";
    inputs.push_back(mixed);
  }
  Check(kDecodeURLComponent, inputs, DecodedURL);
}

}  // namespace
}  // namespace zova_test
