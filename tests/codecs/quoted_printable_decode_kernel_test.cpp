// DecodeQuotedPrintable against its model where the vector kernels' blocks meet: white space held across block
// edges, escapes and soft line breaks that reach into the next block, hand-overs to the walk and back.
#include <random>

#include "tests/codec_harness.h"
#include "tests/codec_references.h"

namespace zova_test {
namespace {

// The kernels take blocks of 16, 32 or 64 bytes from where they start, which for these inputs is the first byte:
// offsets 0 to 70 put a piece at every position of a 64-byte block and past its end.
constexpr size_t kOffsets = 71;

class QuotedPrintableDecodeKernelTest : public CodecTest {
 protected:
  // Every input through the decoder, each held to the model; the first few failures are shown in full.
  void Check(const std::vector<std::string>& inputs, size_t capacity = 4000) {
    const standin::Registration& function = Function(kDecodeQuotedPrintable);
    HostBatches batches(500, capacity);
    int failures = 0;
    for (const std::string& input : inputs) {
      const std::string expected = ReferenceDecodeQuotedPrintable(input);
      CallOutcome outcome = CheckedCall(function, kDecodeQuotedPrintable, batches.NextInput(input), {}, expected);
      if (!outcome.problems.empty() && ++failures <= 5) {
        ADD_FAILURE() << "input of " << input.size() << " bytes: \"" << Show(input.substr(0, 400)) << "\"\ngave \""
                      << Show(outcome.text.substr(0, 400)) << "\":\n"
                      << outcome.problems.substr(0, 2000);
      }
    }
    EXPECT_EQ(failures, 0) << "inputs that failed, of " << inputs.size();
  }

  // Letters and digits: bytes every kernel writes as they are.
  std::string Plain(size_t length) {
    static constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string text;
    for (size_t k = 0; k < length; ++k) text += kPlain[random_() % kPlain.size()];
    return text;
  }

  // Spaces and tabs mixed, so that a run written back from the wrong place shows.
  std::string White(size_t length) {
    std::string run;
    for (size_t k = 0; k < length; ++k) run += random_() % 3 == 0 ? '\t' : ' ';
    return run;
  }

  std::mt19937 random_{4242};
};

// A run of white space at every offset, of lengths around the block widths and longer than the widest, followed by
// each thing that decides its fate: a line end drops it, any other character keeps it, the end drops it. Text
// after it keeps the kernels going.
TEST_F(QuotedPrintableDecodeKernelTest, WhiteSpaceHeldAcrossBlockEdges) {
  const std::string_view after[] = {"\r\n", "\n", "\r", "x", "=41", "=\r\n", "=\n", "=", ""};
  std::vector<std::string> inputs;
  for (size_t runLength : {1, 2, 3, 15, 16, 17, 31, 32, 33, 63, 64, 65, 66, 127, 128, 129, 200}) {
    for (size_t offset = 0; offset < kOffsets; ++offset) {
      for (std::string_view decider : after) {
        const std::string head = Plain(offset) + White(runLength) + std::string(decider);
        inputs.push_back(head);
        inputs.push_back(head + Plain(90));
      }
    }
  }
  Check(inputs);
}

// White space right after a line end, between line ends, and runs in several blocks in a row, some dropped and
// some kept.
TEST_F(QuotedPrintableDecodeKernelTest, RunsOfWhiteSpaceAndLineEndsMixed) {
  std::vector<std::string> inputs;
  for (size_t offset = 0; offset < kOffsets; ++offset) {
    const std::string head = Plain(offset);
    inputs.push_back(head + "\r\n" + White(40) + "\r\n" + White(3) + "a" + White(70) + "\n" + Plain(80));
    inputs.push_back(head + White(1) + "\r" + White(1) + "\n" + White(1) + "=\r\n" + White(2) + "b" + Plain(80));
    std::string lines;
    while (lines.size() < 400) lines += White(random_() % 5) + Plain(random_() % 6) + White(random_() % 4) + "\r\n";
    inputs.push_back(head + lines);
  }
  Check(inputs);
}

// Each form an "=" takes, at every offset: escapes whose characters are hex digits or not (lowercase, white space,
// a line end, another "="), soft line breaks of three, two and one byte, and "=" after a soft line break. An "="
// in a block's last two bytes takes bytes of the next block; one taken by the "=" before it hands over to the walk.
TEST_F(QuotedPrintableDecodeKernelTest, EscapesAndSoftLineBreaksAcrossBlockEdges) {
  const std::string_view pieces[] = {"=41",     "=C3=A9",  "=\r\n",   "=\r",   "=\rx",     "=\n",  "=4\r\n",
                                     "=4\n",    "= x",     "=4 ",     "=4\t\n", "=\t\r\n",  "==41", "===",
                                     "=\r=41",  "=\n=41",  "=\r\n=41", "=3d",   "=4G",      "=\r\r\n",
                                     " =\r\n",  "\t=41",   "  \r\n",  "=20\r\n", "=\r\n \r\n", "=\r\n=\r\n"};
  std::vector<std::string> inputs;
  for (std::string_view piece : pieces) {
    for (size_t offset = 0; offset < kOffsets; ++offset) {
      const std::string head = Plain(offset) + std::string(piece);
      inputs.push_back(head);
      inputs.push_back(head + Plain(100));
      inputs.push_back(head + Plain(offset % 7) + std::string(piece) + Plain(100));
    }
  }
  Check(inputs);
}

// Mail text whose blocks keep every byte or drop only soft line breaks: lines of words of several widths, each
// ended by a line end or a soft line break of either form, now and then an escape, white space before a soft
// break (kept) or before a line end (dropped), and an "=" in a block's last bytes, at every offset.
TEST_F(QuotedPrintableDecodeKernelTest, MailLinesOfWordsAndSoftBreaks) {
  const std::string_view lineEnds[] = {"\r\n", "\n", "=\r\n", "=\n", " =\r\n", "\t=\n", " \r\n", "=41\r\n"};
  std::vector<std::string> inputs;
  for (size_t width : {15, 31, 60, 63, 64, 65, 76, 78}) {
    for (size_t offset = 0; offset < kOffsets; offset += 3) {
      std::string text = Plain(offset);
      while (text.size() < 600) {
        std::string line;
        while (line.size() < width) line += Plain(1 + random_() % 9) + " ";
        line.resize(width);
        text += line + std::string(lineEnds[random_() % std::size(lineEnds)]);
      }
      inputs.push_back(text);
    }
  }
  Check(inputs);
}

// The last bytes of an input, fewer than a block and the two bytes after it, are decided as a block of their own:
// each ending that reads past itself (an escape cut short, "=" CR at the end, white space the end drops, white
// space an escape takes) ends inputs of every length up to three of the widest blocks. Before it: plain text;
// escapes, whose text is a third of the input, so that the last blocks are written where fewer places than a
// block are left; and escapes whose second character is "=", each "=" taken by the one before it, which the walk
// takes for the widest block's width, so that the kernel starts again right after an "=" with the last bytes as
// its first block.
TEST_F(QuotedPrintableDecodeKernelTest, EndingsOfInputsOfEveryLength) {
  const std::string_view endings[] = {"",   "=",     "=4",    "=41", "=\r", "=\r\n", "=\n", " ",  "\t \t",
                                      " =", " \r\n", "=4 ",   "= \t", "==",  "=\r=",   "x",   "\r", "=C3=A9"};
  auto repeated = [](std::string_view unit, size_t length) {
    std::string text;
    while (text.size() < length) text += unit;
    text.resize(length);
    return text;
  };
  const std::string walked = repeated("=A=", 66);
  std::vector<std::string> inputs;
  for (size_t length = 0; length <= 200; ++length) {
    for (std::string_view ending : endings) {
      inputs.push_back(Plain(length) + std::string(ending));
      inputs.push_back(repeated("=C3=A9", length) + std::string(ending));
      inputs.push_back(walked + Plain(length) + std::string(ending));
      inputs.push_back(Plain(length) + White(1 + length % 5) + std::string(ending));
    }
  }
  Check(inputs);
}

// Long inputs that keep the kernels in one kind of block for thousands of bytes: escapes only, soft line breaks
// only (whose text is far shorter than the input, so the writing kernel meets the text's end early), white space
// held for longer than any count of a byte could hold, and lines that each end in dropped white space.
TEST_F(QuotedPrintableDecodeKernelTest, LongRunsOfOneKind) {
  auto repeated = [](std::string_view unit, size_t length) {
    std::string text;
    while (text.size() < length) text += unit;
    text.resize(length);
    return text;
  };
  std::vector<std::string> inputs;
  for (size_t length : {255, 256, 257, 4095, 4096, 4097, 70000}) {
    inputs.push_back(repeated("=3D", length));
    inputs.push_back(repeated("=C3=A9", length) + Plain(3));
    inputs.push_back(repeated("=\r\n", length));
    inputs.push_back(repeated("=\r\n", length) + Plain(200));
    inputs.push_back(Plain(300) + repeated("=\r\n", length));
    inputs.push_back(repeated("ab \t\r\n", length));
    inputs.push_back(repeated("=\n==41", length) + Plain(100));
    for (std::string_view decider : {"\r\n", "x", ""}) {
      inputs.push_back(Plain(5) + White(length) + std::string(decider) + Plain(70));
      inputs.push_back(White(length) + std::string(decider));
    }
  }
  Check(inputs, 70400);
}

}  // namespace
}  // namespace zova_test
