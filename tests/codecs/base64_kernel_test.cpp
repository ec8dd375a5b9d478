// The Base64 pair against the models where their vector kernels decide: line widths and line ends, line forms
// learned from the text and lines that leave them, every byte value in every lane of a block, the first "=" at
// every offset, runs between groups, results that end near a line, and runs long enough to wrap byte counters.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>
#include <random>

#include "tests/codec_harness.h"
#include "tests/codec_references.h"

namespace zova_test {
namespace {

// Inputs of a host whose length-prefix byte is the first byte after a PROT_NONE page, so that a read of any
// byte before it faults: the host's own strings end at a guard page, and the bytes in front of them are
// ordinary memory, where a kernel that reads back from its groups would pass unseen. One string of the host
// is pointed at each input in turn.
class FrontGuardedInputs {
 public:
  FrontGuardedInputs(standin::Host& host, size_t capacity)
      : page_(size_t(sysconf(_SC_PAGESIZE))), bytes_(page_ + (capacity + 2 + page_ - 1) / page_ * page_) {
    void* mapping = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(mapping, MAP_FAILED);
    mapping_ = static_cast<unsigned char*>(mapping);
    mprotect(mapping_, page_, PROT_NONE);
    string_ = host.NewString("");
  }
  ~FrontGuardedInputs() {
    string_->buffer = saved_;
    munmap(mapping_, bytes_);
  }
  HostString* Holding(std::string_view bytes) {
    if (saved_ == nullptr) saved_ = string_->buffer;
    unsigned char* buffer = mapping_ + page_;
    buffer[0] = static_cast<unsigned char>(bytes.size() > 255 ? 255 : bytes.size());
    std::memcpy(buffer + 1, bytes.data(), bytes.size());
    buffer[1 + bytes.size()] = 0;
    string_->buffer = buffer;
    string_->byteLength = int32_t(bytes.size());
    return string_;
  }

 private:
  size_t page_;
  size_t bytes_;
  unsigned char* mapping_ = nullptr;
  HostString* string_ = nullptr;
  unsigned char* saved_ = nullptr;
};

// An input and, for the encoder, its lineWrap argument.
struct Input {
  std::string bytes;
  int lineWrap = 0;
};

class Base64KernelTest : public CodecTest {
 protected:
  // Every input through one codec, each call checked in full and held to the model; the first few failures
  // are shown. Inputs end tight against a guard page, or with `frontGuarded` begin right after one.
  void Check(const CodecKind& kind, const std::vector<Input>& inputs, bool frontGuarded = false) {
    const standin::Registration& function = Function(kind);
    size_t longest = 0;
    for (const Input& input : inputs) longest = std::max(longest, input.bytes.size());
    HostBatches batches(300, longest);
    std::optional<FrontGuardedInputs> guarded;
    if (frontGuarded) guarded.emplace(host_, longest);
    const bool encoder = kind.name == kEncodeBase64.name;
    int failures = 0;
    for (const Input& input : inputs) {
      const std::string expected = encoder ? ReferenceEncodeBase64(input.bytes, input.lineWrap & ~3)
                                           : ReferenceDecodeBase64(input.bytes);
      std::vector<Argument> extra;
      if (encoder) extra.push_back(Argument::Of(int32_t(input.lineWrap)));
      HostString* string = frontGuarded ? guarded->Holding(input.bytes) : batches.NextInput(input.bytes);
      CallOutcome outcome = CheckedCall(function, kind, string, extra, expected);
      if (!outcome.problems.empty() && ++failures <= 5) {
        ADD_FAILURE() << kind.name << " of " << input.bytes.size() << " bytes"
                      << (encoder ? ", lineWrap " + std::to_string(input.lineWrap) : "") << ": \""
                      << Show(input.bytes.substr(0, 400)) << "\"\n"
                      << outcome.problems.substr(0, 2000);
      }
    }
    EXPECT_EQ(failures, 0) << "failing inputs, of " << inputs.size();
  }

  std::string RandomBytes(size_t length) {
    std::string bytes(length, '\0');
    for (char& c : bytes) c = char(random_());
    return bytes;
  }

  std::string AlphabetText(size_t length) {
    std::string text(length, 'A');
    for (char& c : text) c = kBase64Alphabet[random_() % 64];
    return text;
  }

  // `lines` lines of 76 alphabet characters, each ended by CR LF, as the encoder writes them by default.
  std::string MimeLines(int lines) {
    std::string text;
    for (int k = 0; k < lines; ++k) text += AlphabetText(76) + "\r\n";
    return text;
  }

  std::mt19937 random_{4648};
};

// Each width takes a kernel through whole lines and a last piece of a line: the piece is every number of
// groups from none to a whole line (shorter than a step, exactly a step, a step and a few), then one or two
// bytes more. Widths run past 64 characters, the widest step, and include one wider than any input here.
TEST_F(Base64KernelTest, EncodeEveryWidthAroundWholeLines) {
  std::vector<Input> inputs;
  std::vector<int> widths;
  for (int width = 4; width <= 136; width += 4) widths.push_back(width);
  for (int width : {255, 256, 1000, 5000}) widths.push_back(width);
  for (int width : widths) {
    const size_t lineBytes = size_t(width) / 4 * 3;
    for (size_t lines : {0, 1, 2, 5}) {
      for (size_t extra = 0; extra <= std::min<size_t>(lineBytes + 2, 200); ++extra) {
        inputs.push_back({RandomBytes(lines * lineBytes + extra), width});
      }
    }
  }
  Check(kEncodeBase64, inputs);
}

// Text holding every character at every offset modulo 64, decoded to bytes, is input whose encoding has every
// 6-bit value in every lane of every kernel's step: each value's character comes from its own stretch of the
// alphabet, wherever it lands.
TEST_F(Base64KernelTest, EncodeEveryValueInEveryLane) {
  std::string rotations;
  for (size_t shift = 0; shift < 64; ++shift) {
    for (size_t k = 0; k < 64; ++k) rotations += kBase64Alphabet[(k * 7 + shift) % 64];
  }
  const std::string bytes = ReferenceDecodeBase64(rotations);
  std::vector<Input> inputs;
  for (int lineWrap : {0, 76, 64, 100}) {
    for (size_t start : {0, 1, 2}) inputs.push_back({bytes.substr(start), lineWrap});
  }
  Check(kEncodeBase64, inputs);
}

// Inputs of every short length that begin right after a guard page: no kernel reads back from its first
// groups (a step that loads the four bytes before its groups may do so only well inside the input).
TEST_F(Base64KernelTest, NothingBeforeTheInputIsRead) {
  std::vector<Input> encoderInputs, decoderInputs;
  for (size_t length = 0; length <= 160; ++length) {
    for (int lineWrap : {0, 4, 20, 28, 32, 36, 64, 76}) encoderInputs.push_back({RandomBytes(length), lineWrap});
    decoderInputs.push_back({ReferenceEncodeBase64(RandomBytes(length), 76)});
    decoderInputs.push_back({AlphabetText(length)});
  }
  Check(kEncodeBase64, encoderInputs, /*frontGuarded=*/true);
  Check(kDecodeBase64, decoderInputs, /*frontGuarded=*/true);
}

// Every byte value at many places of the middle one of three 76-column lines, its CR and LF among them: each
// value is classified in lanes at the start, middle and end of a block and of the line's last piece, and
// where the line break is expected. A byte outside the alphabet there ends the fixed-block line, and must be
// passed over (between groups) or handed to the walk (inside a group).
TEST_F(Base64KernelTest, DecodeEveryByteValueAcrossALine) {
  const std::string text = MimeLines(3);
  std::vector<Input> inputs;
  for (size_t at : {0, 1, 2, 3, 4, 15, 16, 17, 31, 32, 47, 48, 59, 60, 63, 64, 65, 72, 75, 76, 77}) {
    for (int value = 0; value < 256; ++value) {
      std::string changed = text;
      changed[78 + at] = char(value);
      inputs.push_back({changed});
    }
  }
  Check(kDecodeBase64, inputs);
}

// The first "=" at every offset of a text longer than a few blocks, both in a plain run and in 76-column
// lines, and with more Base64 text after it: the counting scan finds it in bulk and counts only what stands
// before it, and the writing pass stops there too.
TEST_F(Base64KernelTest, DecodeFirstPadAtEveryOffset) {
  const std::string run = AlphabetText(300);
  const std::string lines = MimeLines(4);
  std::vector<Input> inputs;
  for (size_t at = 0; at < run.size(); ++at) {
    std::string padded = run;
    padded[at] = '=';
    inputs.push_back({padded});
  }
  for (size_t at = 0; at < lines.size(); ++at) inputs.push_back({lines.substr(0, at) + "==" + lines.substr(at)});
  Check(kDecodeBase64, inputs);
}

// A byte outside the alphabet, or an "=", at each of the last 40 places of texts of every length from one
// block of sixteen to past three of 32: the count reads a text's last bytes in one block that overlaps bytes
// it counted before, which it must count once, and an "=" it meets there ends the text where it stands.
TEST_F(Base64KernelTest, DecodeBytesOutsideNearTheEnd) {
  std::vector<Input> inputs;
  for (size_t length = 16; length <= 100; ++length) {
    for (size_t back = 1; back <= 40 && back <= length; ++back) {
      for (char odd : {' ', '=', '\x80'}) {
        std::string text = AlphabetText(length);
        text[length - back] = odd;
        inputs.push_back({text});
      }
    }
  }
  Check(kDecodeBase64, inputs);
}

// 76-column lines among lines that only look like them, and back: a line a group short or a character long
// or short, a bare CR or LF, white space before the line break, a blank line, and other widths.
TEST_F(Base64KernelTest, DecodeLinesThatStopBeingMimeLines) {
  const std::string_view breaks[] = {"\r\n", "\n", "\r", " \r\n", "\r\n\r\n", "\r\r\n", "\n\r"};
  std::vector<Input> inputs;
  for (size_t odd : {72, 73, 74, 75, 77, 78, 80, 60, 64, 4, 0}) {
    for (std::string_view lineBreak : breaks) {
      for (size_t place : {0, 1, 3}) {
        std::string text;
        for (size_t line = 0; line < 5; ++line) {
          text += line == place ? AlphabetText(odd) + std::string(lineBreak) : AlphabetText(76) + "\r\n";
        }
        inputs.push_back({text});
      }
    }
  }
  // Every line of another width: the kernels leave line mode after each line and pass over its break.
  for (int width = 4; width <= 120; width += 4) inputs.push_back({ReferenceEncodeBase64(RandomBytes(2000), width)});
  Check(kDecodeBase64, inputs);
}

// Lines of every width from 1 to 130 characters, whole groups or not, ended by CR LF or LF alone, the first
// line shorter so that the breaks fall at every place within a group, and texts ending at several places of
// a line; then lines whose widths change from line to line. Whatever the form, every character in order
// counts, and the line ends are passed over wherever they stand.
TEST_F(Base64KernelTest, DecodeEveryLineForm) {
  auto broken = [](const std::string& oneLine, const std::vector<size_t>& widths, std::string_view lineEnd) {
    std::string text;
    size_t line = 0;
    for (size_t at = 0; at < oneLine.size(); ++line) {
      const size_t width = widths[std::min(line, widths.size() - 1)];
      text += oneLine.substr(at, width);
      at += width;
      if (at <= oneLine.size()) text += lineEnd;
    }
    return text;
  };
  std::vector<Input> inputs;
  for (std::string_view lineEnd : {std::string_view("\r\n"), std::string_view("\n")}) {
    for (size_t width = 1; width <= 130; ++width) {
      for (size_t firstShorter : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, width / 2}) {
        if (firstShorter >= width) continue;
        for (size_t length : {size_t{61}, size_t{400}, size_t{403}, size_t{1026}}) {
          inputs.push_back({broken(AlphabetText(length), {width - firstShorter, width}, lineEnd)});
        }
      }
    }
    for (int text = 0; text < 200; ++text) {
      std::vector<size_t> widths;
      for (int line = 0; line < 40; ++line) widths.push_back(1 + random_() % 100);
      inputs.push_back({broken(AlphabetText(300 + random_() % 2000), widths, lineEnd)});
    }
  }
  Check(kDecodeBase64, inputs);
}

// Lines of one width that the kernels learn from the text, at every place of a group where the breaks fall
// (a first line shorter by 0 to 3), and that stop being of their form at one line: a character there outside
// the alphabet (at either end of the line, inside it, beside the broken group), another break of the same
// length, a longer or a shorter one, or a line a character or a group longer or shorter. The forms: the
// common widths with CR LF and LF alone, the narrowest lines each level takes as lines, longer lines than
// learning looks for, and breaks as long as the window holds and longer. Every text also runs with its first
// byte right after a guard page.
TEST_F(Base64KernelTest, DecodeLinesThatStopBeingOfTheirForm) {
  struct Form {
    size_t width;
    std::string_view lineBreak;
  };
  const Form forms[] = {{72, "\r\n"}, {64, "\n"},          {76, "\n"},          {36, "\n"},
                        {20, "\r\n"}, {68, "\r\n"},       {260, "\n"},         {128, "\r\n"},
                        {76, "\t\t\t\t\t\t\t\t\t\t\t\t"}, {76, "\t\t\t\t\t\t\t\t\t\t\t\t\t"}};
  const std::string_view otherBreaks[] = {"\n\r", " ", "", "\r\n\r\n", "\n\n", "\r", std::string_view("\0", 1)};
  const int lineChanges[] = {-4, -1, 1, 4};
  std::vector<Input> inputs;
  for (const Form& form : forms) {
    for (size_t shorter = 0; shorter < 4; ++shorter) {
      auto line = [&](size_t k) { return k == 0 ? form.width - shorter : form.width; };
      auto text = [&](size_t lines, size_t changed, const std::function<void(std::string&, std::string&)>& change) {
        std::string whole;
        for (size_t k = 0; k < lines; ++k) {
          std::string characters = AlphabetText(line(k));
          std::string lineBreak(form.lineBreak);
          if (k == changed) change(characters, lineBreak);
          whole += characters + lineBreak;
        }
        return whole + AlphabetText(11);
      };
      // Enough lines that the kernels learn the form at the first break and take several lines after it.
      const size_t lines = 8 + 1200 / form.width;
      inputs.push_back({text(lines, 99, [](std::string&, std::string&) {})});
      for (size_t changed : {1, 2, 5}) {
        for (size_t at : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{17}, form.width - 4, form.width - 3,
                          form.width - 2, form.width - 1}) {
          inputs.push_back(
              {text(lines, changed, [at](std::string& characters, std::string&) { characters[at] = '-'; })});
        }
        for (std::string_view other : otherBreaks) {
          inputs.push_back({text(lines, changed, [other](std::string&, std::string& b) { b = std::string(other); })});
        }
        for (int change : lineChanges) {
          inputs.push_back({text(lines, changed, [&, change](std::string& characters, std::string&) {
            characters = AlphabetText(size_t(int(form.width) + change));
          })});
        }
      }
    }
  }
  Check(kDecodeBase64, inputs);
  Check(kDecodeBase64, inputs, /*frontGuarded=*/true);
}

// Lines of learned forms whose text ends at every place within and after its last lines, with and without
// padding: the line kernels run out of text, or of room for their wide stores, at every offset.
TEST_F(Base64KernelTest, DecodeLearnedLinesEndingAtEveryPlace) {
  struct Form {
    int width;
    int shorter;  // the first line's width less
  };
  const Form forms[] = {{72, 0}, {64, 0}, {76, 2}, {76, 1}, {40, 3}, {128, 2}};
  std::vector<Input> inputs;
  for (const Form& form : forms) {
    for (std::string_view lineBreak : {std::string_view("\r\n"), std::string_view("\n")}) {
      // Too few lines for the kernels to learn the form, then enough that they take several lines.
      for (size_t lines : {2, 8, 16}) {
        const size_t characters = lines * size_t(form.width) - size_t(form.shorter);
        for (size_t extra = 0; extra <= size_t(form.width) + 8; ++extra) {
          const std::string encoded = ReferenceEncodeBase64(RandomBytes((characters + extra) / 4 * 3 + extra % 3), 0);
          std::string text;
          size_t at = 0;
          for (size_t k = 0; at < encoded.size(); ++k) {
            const size_t width = size_t(form.width - (k == 0 ? form.shorter : 0));
            text += encoded.substr(at, width);
            at += width;
            if (at <= encoded.size()) text += lineBreak;
          }
          inputs.push_back({text});
        }
      }
    }
  }
  Check(kDecodeBase64, inputs);
}

// The encoder's 76-column text of every length from a few lines on: the decoded result ends at every place
// within and after the last line, so the line kernels run out of room for their wide stores at every offset
// and the rest goes byte-exact.
TEST_F(Base64KernelTest, DecodeResultsEndingAtEveryPlaceNearALine) {
  std::vector<Input> inputs;
  for (size_t lines : {0, 1, 2, 3, 10}) {
    for (size_t extra = 0; extra <= 60; ++extra) {
      const std::string encoded = ReferenceEncodeBase64(RandomBytes(lines * 57 + extra), 76);
      inputs.push_back({encoded});
      inputs.push_back({encoded.substr(0, encoded.size() - std::min<size_t>(encoded.size(), 2))});
    }
  }
  Check(kDecodeBase64, inputs);
}

// Runs of 1 to 70 bytes outside the alphabet (longer than a block, and crossing from one into the next)
// between whole groups, at every group offset of the first blocks, and one inside a group for contrast.
TEST_F(Base64KernelTest, DecodeRunsOutsideBetweenGroups) {
  const std::string_view fillers[] = {" ", "\n", "\t\r\n", std::string_view("\0", 1), "-_\x80\xFF"};
  std::vector<Input> inputs;
  for (std::string_view filler : fillers) {
    for (size_t runLength : {1, 2, 3, 15, 16, 17, 33, 63, 64, 65, 70}) {
      std::string run;
      while (run.size() < runLength) run += filler;
      run.resize(runLength);
      for (size_t at = 0; at <= 160; at += 4) {
        const std::string text = AlphabetText(300);
        inputs.push_back({text.substr(0, at) + run + text.substr(at)});
        inputs.push_back({text.substr(0, at + 2) + run + text.substr(at + 2)});
      }
    }
  }
  Check(kDecodeBase64, inputs);
}

// Runs of alphabet characters long enough for every kernel's byte counters to be added up several times
// (255 steps of 16 and of 32 bytes), ending just before, at and after such a sum, with and without an "="
// that stops the count, and with a line break now and then.
TEST_F(Base64KernelTest, DecodeLongRunsAcrossCounterSums) {
  std::vector<Input> inputs;
  for (size_t step : {16, 32, 64}) {
    for (size_t sums : {1, 2, 3}) {
      for (int nudge : {-5, -1, 0, 1, 5}) {
        const size_t length = size_t(int(255 * step * sums) + nudge);
        const std::string run = AlphabetText(length);
        inputs.push_back({run});
        inputs.push_back({run + "=" + AlphabetText(40)});
        inputs.push_back({ReferenceEncodeBase64(ReferenceDecodeBase64(run), 76)});
      }
    }
  }
  Check(kDecodeBase64, inputs);
}

// Results of 16 MiB and more go out through streaming stores, which take only whole 64-byte lines: such
// results starting on a line, one to five bytes past one and as many before the next, and halfway, each with the
// groups that follow its last whole line. A guarded result's text starts its 4G bytes (G groups), its ending
// byte and the slack before a page end, which gives each start its slack (mod 4) and G (mod 16). The inputs
// are prefixes of one, whose encoding holds each of theirs. Every string stays mapped until the test ends,
// so the starts are these sixteen and not all 64.
TEST_F(Base64KernelTest, EncodeLongResultsStartingAnywhereInALine) {
  const size_t leastGroups = (size_t{16} << 20) / 4 + 64;  // a multiple of 16
  const std::string longest = RandomBytes(3 * (leastGroups + 15));
  const std::string model = ReferenceEncodeBase64(longest, 0);
  for (size_t start : {0, 1, 2, 3, 4, 5, 59, 60, 61, 62, 63, 16, 31, 32, 33, 48}) {
    const size_t slack = (64 * 4 - 1 - start) % 4;
    const size_t groups = leastGroups + (64 * 4 - 1 - start - slack) % 64 / 4;
    host_.SetStringLayout({/*guardPages=*/true, /*sentinelFill=*/true, 0xA5, slack});
    const CallOutcome outcome =
        CheckedCall(Function(kEncodeBase64), kEncodeBase64, std::string_view(longest).substr(0, 3 * groups),
                    {Argument::Of(0)}, model.substr(0, 4 * groups));
    ASSERT_EQ(outcome.problems, "") << "result starting " << start << " bytes into a line";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(outcome.result->Text().data()) % 64, start);
  }
}

// Results of 16 MiB and more in lines go out through a staging buffer whose whole 64-byte lines are streamed,
// in blocks of 32 lines: such results starting on a cache line, just past one, halfway and just before the
// next, at the common widths (a line of 16 groups and two or three more, and of 16 exactly), one of fewer
// groups than a vector step, the widest one staged and the first that is not. Each call's group count differs by
// up to a block of lines, so the lines left after the last streamed block, and the groups after the last
// line, differ too. The inputs are prefixes of one, whose encoding at each width holds each of theirs.
TEST_F(Base64KernelTest, EncodeLongLinesStartingAnywhereInACacheLine) {
  constexpr size_t kBlockLines = 32;
  const size_t leastGroups = (size_t{16} << 20) / 4;
  const size_t widest = 128;
  const std::string longest = RandomBytes(3 * (leastGroups + kBlockLines * widest / 4));
  for (int width : {76, 72, 64, 32, 124, 128}) {
    const size_t groupsPerLine = size_t(width) / 4;
    const std::string model = ReferenceEncodeBase64(longest, width);
    for (size_t start : {0, 1, 31, 33, 62, 63}) {
      const size_t groups = leastGroups + (start * 97 + groupsPerLine * 13) % (kBlockLines * groupsPerLine);
      const size_t length = 4 * groups + 2 * (groups / groupsPerLine);
      // The text, its ending byte and the slack end at a page, which is a multiple of 64.
      const size_t slack = (64 * 64 - (length + 1 + start) % 64) % 64;
      host_.SetStringLayout({/*guardPages=*/true, /*sentinelFill=*/true, 0xA5, slack});
      const CallOutcome outcome =
          CheckedCall(Function(kEncodeBase64), kEncodeBase64, std::string_view(longest).substr(0, 3 * groups),
                      {Argument::Of(width)}, model.substr(0, length));
      ASSERT_TRUE(outcome.problems.empty()) << "width " << width << ", result starting " << start
                                            << " bytes into a cache line:\n" << outcome.problems.substr(0, 2000);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(outcome.result->Text().data()) % 64, start);
    }
  }
}

}  // namespace
}  // namespace zova_test
