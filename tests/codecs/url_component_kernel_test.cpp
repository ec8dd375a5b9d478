// The URL codecs' vector kernels against the models where they hand over: block edges of 16, 32 and 64 bytes,
// escapes carried from one block into the next, blocks that need the walk's rule, tails, and counters that wrap.
#include <random>

#include "tests/codec_harness.h"
#include "tests/codec_references.h"

namespace zova_test {
namespace {

// The kernels' block widths, and how much input each encoder kernel needs from a block's start to write it
// straight into the text (less goes through a stack buffer): the input before its last store's piece, at
// least a byte of text each, and that store's width: 15 + 4, 3 × 4 + 16, 7 × 4 + 16 and 3 × 16 + 64.
constexpr size_t kWidths[] = {16, 32, 64};
constexpr size_t kEncoderWidths[] = {16, 16, 32, 64};
constexpr size_t kEncoderReaches[] = {19, 28, 44, 112};

class URLComponentKernelTest : public CodecTest {
 protected:
  // Every input through one codec, each held to the model; the first few failures are shown in full.
  void Check(const CodecKind& kind, const std::vector<std::string>& inputs) {
    const standin::Registration& function = Function(kind);
    HostBatches batches(500, 70000);
    int failures = 0;
    for (const std::string& input : inputs) {
      const std::string expected =
          kind.decoder ? ReferenceDecodeURLComponent(input) : ReferenceEncodeURLComponent(input);
      CallOutcome outcome = CheckedCall(function, kind, batches.NextInput(input), {}, expected);
      if (!outcome.problems.empty() && ++failures <= 5) {
        ADD_FAILURE() << kind.name << " of " << input.size() << " bytes \"" << Show(input.substr(0, 400))
                      << "\":\n"
                      << outcome.problems.substr(0, 2000);
      }
    }
    EXPECT_EQ(failures, 0) << "inputs that failed, of " << inputs.size();
  }

  std::string Filler(size_t length, std::string_view alphabet) {
    std::string text;
    for (size_t k = 0; k < length; ++k) text += alphabet[random_() % alphabet.size()];
    return text;
  }

  std::mt19937 random_{3986};
};

// Offsets where a piece meets a block edge of every width, from both sides.
std::vector<size_t> EdgeOffsets() {
  std::vector<size_t> offsets;
  for (size_t edge : {size_t(16), size_t(32), size_t(48), size_t(64), size_t(128)}) {
    for (size_t at = edge - 4; at <= edge + 3; ++at) offsets.push_back(at);
  }
  return offsets;
}

TEST_F(URLComponentKernelTest, EncoderSeesEveryByteValueInEveryPlaceOfABlock) {
  // All 256 values and one byte more, 64 times over: 257 is prime to every block width, so each value stands
  // at every offset of every block.
  std::string input;
  for (int round = 0; round < 64; ++round) {
    for (int b = 0; b < 256; ++b) input += char(b);
    input += 'q';
  }
  Check(kEncodeURLComponent, {input, input.substr(1), input.substr(0, input.size() - 1)});
}

TEST_F(URLComponentKernelTest, EncoderHandsOverAroundEachReach) {
  // Lengths at which the last block goes straight into the text or through the stack buffer, and the stack
  // buffer's fullest tails, for input that encodes to the least (plain), the most (no plain byte) and a mix.
  std::vector<std::string> inputs;
  for (size_t k = 0; k < std::size(kEncoderWidths); ++k) {
    const size_t reach = kEncoderReaches[k];
    const size_t width = kEncoderWidths[k];
    for (size_t length : {reach - 1, reach, reach + 1, reach + width - 1, reach + width, reach + width + 1,
                          2 * reach - 1, 2 * reach + 1}) {
      inputs.push_back(Filler(length, "abcXYZ019-_."));
      inputs.push_back(Filler(length, std::string_view("%~ \x00\x7F\x80\xFF+/", 9)));
      inputs.push_back(Filler(length, "ab %"));
      // One escape right at the end; one at the start and plain after it, so that the last block is written
      // in pieces and its last stores find the least text left.
      // (The second built by appending: gcc 12 at -O3 takes "~" + a temporary for an overlapping copy.)
      inputs.push_back(Filler(length - 1, "abc") + "~");
      inputs.push_back(std::string("~").append(Filler(length - 1, "abc")));
    }
  }
  Check(kEncodeURLComponent, inputs);
}

TEST_F(URLComponentKernelTest, EncoderCountsPastByteCounterWraps) {
  // The counting kernels sum plain bytes per byte lane and empty the lanes every 255 blocks: lengths at and
  // around 255 and 256 blocks of each width, all plain (every lane gains one a block) or all escaped.
  std::vector<std::string> inputs;
  for (size_t width : kWidths) {
    for (size_t blocks : {size_t(255), size_t(256), size_t(511), size_t(512)}) {
      for (size_t length : {blocks * width - 1, blocks * width, blocks * width + 1}) {
        inputs.push_back(std::string(length, 'a'));
        inputs.push_back(std::string(length, ' '));
      }
    }
  }
  Check(kEncodeURLComponent, inputs);
}

TEST_F(URLComponentKernelTest, DecoderEscapesAtBlockEdges) {
  // Escapes whole, of either case, cut short by the end or by the next "%", "%" inside an escape, chains of
  // escapes that cross an edge, each put at every offset around the edges of 16-, 32- and 64-byte blocks, in
  // inputs long enough for blocks to take them, or ending right after them.
  // Bytes from 0x80 are no hex digits, though their low seven bits may be ("\xC1\xB4" would read as "A4").
  const std::string_view pieces[] = {"%41",   "%e9",   "%4",   "%",     "%%",           "%%%",  "%%41",
                                     "%4%41", "%%%%",  "%4%%41", "%g1", "%1g%2", "%41%42%43%44", "%%4%",
                                     "+%2B+", "%\xC1\xB4", "%4\xB6"};
  std::vector<std::string> inputs;
  for (std::string_view piece : pieces) {
    for (size_t at : EdgeOffsets()) {
      const std::string before = Filler(at, "abcXYZ019-_.~ ");
      inputs.push_back(before + std::string(piece) + Filler(300, "abcXYZ019-_.~ "));
      inputs.push_back(before + std::string(piece));
      inputs.push_back(before + std::string(piece) + Filler(3, "abc"));
    }
  }
  Check(kDecodeURLComponent, inputs);
}

TEST_F(URLComponentKernelTest, DecoderCarryMeetsPercentSigns) {
  // An escape at a block's last or next-to-last byte whose characters are "%" themselves, followed in the next
  // block by more "%": the carried bytes must be passed over before the next escape is found.
  std::vector<std::string> inputs;
  for (size_t width : kWidths) {
    for (size_t back : {size_t(1), size_t(2), size_t(3)}) {
      for (std::string_view after : {"%%%41", "%%41", "%41", "%%%%%%", "4%41", "41%%4"}) {
        std::string input = Filler(width - back, "abc") + "%" + std::string(after);
        input += Filler(200, "abc%41");
        inputs.push_back(input);
        inputs.push_back(Filler(width, "xyz") + input);  // the same one block later
      }
    }
  }
  Check(kDecodeURLComponent, inputs);
}

TEST_F(URLComponentKernelTest, DecoderTailsAndRoom) {
  // Lengths around each width plus the two bytes a block's escapes may read after it, where blocks hand over to
  // the stack buffer; input that yields a third of its length, so that the text's room runs out first; and the
  // lengths around 512, where short inputs once took a path of their own.
  std::vector<std::string> inputs;
  std::vector<size_t> lengths;
  for (size_t width : kWidths) {
    for (size_t length = width; length <= 3 * width + 4; ++length) lengths.push_back(length);
  }
  for (size_t length = 508; length <= 518; ++length) lengths.push_back(length);
  for (size_t length : lengths) {
    std::string escapes;
    while (escapes.size() < length) escapes += "%7e%41%C3";
    escapes.resize(length);
    inputs.push_back(escapes);
    inputs.push_back(Filler(length, "abc%41"));
    inputs.push_back(Filler(length - 1, "abc") + "%");
    inputs.push_back(Filler(length - 2, "abc") + "%4");
    // One escape at each place before the end, where the last blocks' stretches after it start.
    for (size_t back = 3; back <= 48 && back <= length; ++back) {
      inputs.push_back(Filler(length - back, "abc") + "%41" + Filler(back - 3, "abc"));
    }
  }
  Check(kDecodeURLComponent, inputs);
}

TEST_F(URLComponentKernelTest, DecoderLongRuns) {
  // Blocks with nothing to decode, blocks of nothing but "%" (every one needs the walk's rule), escapes back to
  // back, and long runs with one odd piece far in.
  std::vector<std::string> inputs;
  for (size_t length : {size_t(20000), size_t(20001), size_t(20002)}) {
    inputs.push_back(Filler(length, "abcdefghijklmnopqrstuvwxyz"));
    inputs.push_back(std::string(length, '%'));
    std::string escapes;
    while (escapes.size() < length) escapes += "%0A%fF";
    escapes.resize(length);
    inputs.push_back(escapes);
    for (std::string_view odd : {"%%", "%%%", "%4%"}) {
      std::string input = escapes;
      input.replace(length / 2, odd.size(), odd);
      inputs.push_back(input);
    }
  }
  Check(kDecodeURLComponent, inputs);
}

TEST_F(URLComponentKernelTest, DecoderRunsOfEscapesBrokenAnywhere) {
  // Percent-encoded CJK text is nothing but escapes, which the kernels take sixteen at a time; a byte that is no
  // "%" where the next escape would start, a run that starts after the carry of a block's last escape, and a
  // "%" among the digits must each end or shift the run exactly where the walk has it.
  std::string escapes;
  while (escapes.size() < 400) escapes += "%E4%B8%AD";
  std::vector<std::string> inputs;
  for (size_t at = 0; at < 200; ++at) {
    for (std::string_view odd : {"x", "%", "xy"}) {
      std::string input = escapes;
      input.insert(at, odd);
      inputs.push_back(input);
    }
    std::string percentDigit = escapes;
    percentDigit[at] = '%';
    inputs.push_back(percentDigit);
  }
  Check(kDecodeURLComponent, inputs);
}

TEST_F(URLComponentKernelTest, DecoderRunsEndingInPercentDigits) {
  // A run of escapes takes any two bytes after each "%", so its last escape's digits may be "%" themselves:
  // after the run the walk is at the next character, not at those "%". Runs of lengths around the kernels' run
  // steps (16 and 32 escapes), shifted by a few bytes before them so that they end at every place around a
  // block edge, each ended by such an escape and followed by text that a mistaken "%" would change.
  std::vector<std::string> inputs;
  for (size_t escapes : {size_t(15), size_t(16), size_t(17), size_t(31), size_t(32), size_t(33), size_t(64),
                         size_t(65)}) {
    std::string run;
    for (size_t k = 0; k < escapes; ++k) run += k % 2 ? "%B8" : "%e4";
    for (size_t lead = 0; lead < 8; ++lead) {
      for (std::string_view last : {"%%%", "%4%", "%%4", "%41"}) {
        for (std::string_view after : {"41abc", "%41%42", "4%%41", "%"}) {
          std::string input = Filler(lead, "xyz") + run + std::string(last) + std::string(after);
          inputs.push_back(input + Filler(150, "abc"));
          inputs.push_back(input);
        }
      }
    }
  }
  Check(kDecodeURLComponent, inputs);
}

}  // namespace
}  // namespace zova_test
