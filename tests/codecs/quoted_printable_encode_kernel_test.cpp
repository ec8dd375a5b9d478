// EncodeQuotedPrintable where its kernels hand over: line ends, white space, soft line breaks and the input's
// end put at every offset of the kernels' 32-byte blocks, on the column's every value, in blocks written
// straight into the result, in those near its end, and in the last block, which holds the last 1 to 32 bytes.
#include <string>
#include <vector>

#include "tests/codec_harness.h"
#include "tests/codec_references.h"

namespace zova_test {
namespace {

std::string Repeat(std::string_view piece, size_t times) {
  std::string s;
  for (size_t i = 0; i < times; ++i) s += piece;
  return s;
}

// Text before a piece: plain letters, which move the column one a byte, and letters with an escape in every
// seven bytes, which move it 15 in 7, so that a piece meets the column at values the first never gives it there.
std::string Plain(size_t n) {
  std::string s(n, 'a');
  for (size_t i = 0; i < n; ++i) s[i] = char('a' + i % 26);
  return s;
}
std::string Mixed(size_t n) {
  std::string s = Plain(n);
  for (size_t i = 6; i < n; i += 7) s[i] = '\xE9';
  return s;
}

class QuotedPrintableKernelTest : public CodecTest {
 protected:
  // Each input tight against its guard page, its output held to the model.
  void Check(const std::vector<std::string>& inputs) {
    const standin::Registration& function = Function(kEncodeQuotedPrintable);
    HostBatches batches(500, 20000);
    int failures = 0;
    for (const std::string& input : inputs) {
      const std::string expected = ReferenceEncodeQuotedPrintable(input);
      CallOutcome outcome = CheckedCall(function, kEncodeQuotedPrintable, batches.NextInput(input), {}, expected);
      if (!outcome.problems.empty() && ++failures <= 5) {
        ADD_FAILURE() << input.size() << " bytes \"" << Show(input.substr(0, 400)) << "\":\n"
                      << outcome.problems.substr(0, 1500);
      }
    }
    EXPECT_EQ(failures, 0) << "inputs that failed, of " << inputs.size();
  }

  // Each piece after 0 to 170 bytes of either text (five blocks and more: every block offset, at columns from 0
  // to 75), followed by nothing, one byte, or more: up to 31 puts the piece in the last block (from its end to
  // its start, where the blocks before may have taken it; and, with little before it, in an input shorter than
  // a block), 40 where the last block's stores reach past the result's end at every level, 100 where only the
  // widest level's do, 150 before them.
  static std::vector<std::string> AroundPieces(const std::vector<std::string>& pieces) {
    std::vector<std::string> inputs;
    for (const std::string& piece : pieces) {
      for (size_t before = 0; before <= 170; ++before) {
        for (size_t after : {0, 1, 7, 18, 31, 40, 100, 150}) {
          inputs.push_back(Plain(before) + piece + Plain(after));
          inputs.push_back(Mixed(before) + piece + Mixed(after));
        }
      }
    }
    return inputs;
  }

  // Each piece at every offset of a block and at every column near the line-length thresholds (and a few
  // others): a line of `column` letters starts after a CR LF pair that 0 to 31 bytes put anywhere, and the
  // piece follows it; then nothing, one byte, a few (the piece in the last block), or enough to have it in the
  // blocks near the result's end or before them.
  static std::vector<std::string> PiecesAtColumns(const std::vector<std::string>& pieces) {
    std::vector<size_t> columns = {0, 1, 2, 30, 60};
    for (size_t column = 64; column <= 80; ++column) columns.push_back(column);
    std::vector<std::string> inputs;
    for (const std::string& piece : pieces) {
      for (size_t shift = 0; shift < 32; ++shift) {
        for (size_t column : columns) {
          for (size_t after : {0, 1, 12, 25, 100, 150}) {
            inputs.push_back(Plain(shift) + "\r\n" + Plain(column) + piece + Plain(after));
          }
        }
      }
    }
    return inputs;
  }
};

// A CR LF pair at every offset, split between two blocks at the last; CR and LF apart from pairs; and many line
// ends in one block.
TEST_F(QuotedPrintableKernelTest, LineEndsAtEveryOffset) {
  Check(AroundPieces({"\r\n", "\r", "\n", "\r\r\n", "\n\r\n", "\n\r", "\r\n\r", Repeat("\r\n", 20),
                      Repeat("\r\r\n\n", 9)}));
}

// Every piece whose unit or line end the column rule weighs, at every column and offset: a line that reaches
// 75 right before a pair's CR at a block's last byte, the LF opening the next block, starts anew after it.
TEST_F(QuotedPrintableKernelTest, PiecesAtEveryColumnAndOffset) {
  Check(PiecesAtColumns({"\r\n", "\r\n\r\n", "\r", "\n", " \r\n", "\t\n", " ", "=", "\xE9\xE9", "xy"}));
}

// Spaces and tabs before a line end, a bare CR or LF, or the input's end are escaped; the one at a block's last
// byte is decided by the next block's first.
TEST_F(QuotedPrintableKernelTest, WhiteSpaceBeforeLineEnds) {
  Check(AroundPieces({" ", "\t", " \r\n", "\t\r\n", "  \r\n", " \t\n", " \r", "\t\r\r\n", " x", Repeat(" ", 40)}));
}

// Escapes meeting the column rule at every offset: one "=" or a few bytes above 0x7F, and runs long enough for
// two soft line breaks in a block and for a break before a block's first byte.
TEST_F(QuotedPrintableKernelTest, EscapesMeetTheColumnRule) {
  Check(AroundPieces({"=", "\xE9\xE9\xE9", Repeat("\xE9", 50), Repeat("=\x7F", 40), "\xE9 \xE9\r\n\xE9"}));
}

// Copied bytes only, of every length up to 400: the soft line break after column 75 at every offset, and none
// after the input's last byte when it reaches 75 there.
TEST_F(QuotedPrintableKernelTest, CopiedBytesReachColumn75) {
  std::vector<std::string> inputs;
  for (size_t n = 0; n <= 400; ++n) {
    inputs.push_back(Plain(n));
    inputs.push_back(Plain(n) + "\r\n" + Plain(n % 80));
  }
  Check(inputs);
}

// Every input of up to five bytes drawn from the bytes the rules weigh, then the same after 1 to 40 letters:
// the last block's bytes gathered from the shortest inputs, each byte's class at each place, and inputs ending
// anywhere in a block.
TEST_F(QuotedPrintableKernelTest, EveryShortInputOfTheRulesBytes) {
  constexpr std::string_view kBytes = "a \t\r\n=\xE9";
  std::vector<std::string> inputs = {""};
  for (size_t start = 0, length = 1; length <= 5; ++length) {
    const size_t end = inputs.size();
    for (size_t k = start; k < end; ++k) {
      for (char b : kBytes) inputs.push_back(inputs[k] + b);
    }
    start = end;
  }
  const size_t shortInputs = inputs.size();
  for (size_t k = 0; k < shortInputs; k += 7) inputs.push_back(Plain(1 + k % 40) + inputs[k]);
  Check(inputs);
}

// Long runs of one kind, longer than any count a kernel could keep in a byte or in a block.
TEST_F(QuotedPrintableKernelTest, LongRuns) {
  std::vector<std::string> inputs;
  for (size_t n : {4096, 4097, 5000}) {
    inputs.push_back(Plain(n));
    inputs.push_back(Repeat("\xE9", n));
    inputs.push_back(Repeat(" ", n));
    inputs.push_back(Repeat("\r\n", n / 2));
    inputs.push_back(Repeat("\r", n));
    inputs.push_back(Repeat("\n", n));
    inputs.push_back(Repeat(" \r\n", n / 3));
    inputs.push_back(Mixed(n));
  }
  Check(inputs);
}

}  // namespace
}  // namespace zova_test
