// Base64 decoding with SSSE3: the counting scan and the writing pass, sixteen bytes a step, 76-column lines whole,
// lines of a form learned from the text line by line.
#include "codecs/base64/decode_lines_ssse3.h"
#include "codecs/base64/decode_steps_ssse3.h"
#include "codecs/common/kernel_attributes.h"

#include <cstring>

namespace zova::base64 {
namespace {

using namespace decode_steps;

// The sum of the byte counters in `counters`.
ZOVA_INLINE_SSSE3 int32_t SumOfBytes(__m128i counters) {
  const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
  return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
}

// A 76-column line at `line` decoded into `out`, which has room for 61 bytes: four blocks of sixteen
// characters, then the line's last sixteen. Writes either way, and returns whether it was such a line: 76
// alphabet characters, then CR LF.
// (Each store's four zeros are written over by the next, so the line's end goes last.)
ZOVA_INLINE_SSSE3 bool DecodeMimeLine(const unsigned char* line, unsigned char* out) {
  __m128i classes = _mm_setzero_si128();
  for (int k = 0; k < 4; ++k) {
    const Classified16 block = Classify16(Load16(line + 16 * k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12 * k), Decode16(block.values));
    classes = _mm_or_si128(classes, block.classes);
  }
  classes = _mm_or_si128(classes, DecodeMimeLineEnd(line, out));
  return AlphabetBits16(classes) == 0xFFFF && LineBreakAt(line + kMimeLineCharacters);
}

// As the AVX2 kernel's DecodeLines, in blocks of sixteen: lines of a learned form from the window at `at`,
// as long as each is as the form has it.
template <bool kBrokenGroups>
ZOVA_INLINE_SSSE3 void DecodeLines(const LineForm& form, const unsigned char* in, int32_t end, unsigned char* out,
                                   int32_t places, Position& at) {
  constexpr int32_t kBlock = 16;
  const int32_t characters = 4 * form.groups;  // at least a block
  const int32_t lastBlock = characters - kBlock;
  const int32_t lineBytes = form.windowStep + characters;
  const int32_t lineDecoded = form.groupBytes + 3 * form.groups;
  // Each line's last store reaches 4 bytes past its result: a block's 12 bytes in a 16-byte store.
  const int32_t most = MostSteps(end - at.read, lineBytes, places - at.written - 4, lineDecoded);
  const unsigned char* window = in + at.read;
  unsigned char* o = out + at.written;
  for (int32_t k = 0; k < most; ++k) {
    __m128i wrong = DecodeLineBreak<kBrokenGroups>(form, window, o);
    const unsigned char* groups = window + form.windowStep;
    unsigned char* decoded = o + form.groupBytes;
    for (int32_t c = 0; c < lastBlock; c += kBlock) {
      const Classified16 text = Classify16(Load16(groups + c));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(decoded + c / 4 * 3), Decode16(text.values));
      wrong = _mm_or_si128(wrong, text.classes);
    }
    const Classified16 last = Classify16(Load16(groups + lastBlock));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(decoded + lastBlock / 4 * 3), Decode16(last.values));
    wrong = _mm_or_si128(wrong, last.classes);
    if (AlphabetBits16(wrong) != 0xFFFF) break;
    window = groups + characters;
    o = decoded + 3 * form.groups;
  }
  MoveTo(at, in, window, out, o);
}

}  // namespace

// Sixteen bytes a step; byte counters of alphabet characters (−1 each from the compare) added up before they
// could pass 255. The text's last bytes, when it has a whole block, come from one load of its last sixteen,
// which overlaps bytes already counted: those hold no "=" (the scan would have stopped there), and their
// alphabet bits are shifted out. Only a text shorter than a block is read from a copy padded with zeros, which
// are no alphabet characters and no "=".
ZOVA_KERNEL(ZOVA_TARGET_SSSE3) Base64Extent ScanSsse3(const unsigned char* in, int32_t n) {
  constexpr int32_t kStepsPerSum = 255;
  int32_t count = 0;
  int32_t i = 0;
  alignas(16) unsigned char tail[16] = {};
  for (;;) {
    __m128i counters = _mm_setzero_si128();
    for (int32_t step = 0; step < kStepsPerSum; ++step, i += 16) {
      const unsigned char* block = in + i;
      int32_t counted = 0;  // the block's first bytes, counted before
      if (n - i < 16) {
        if (i >= n) return {n, count + SumOfBytes(counters)};
        if (i == 0) {
          std::memcpy(tail, in, static_cast<size_t>(n));
          block = tail;
        } else {
          counted = 16 - (n - i);
          block = in + n - 16;
        }
      }
      const __m128i text = Load16(block);
      const __m128i alphabet = AlphabetBytes16(Classify16(text).classes);
      const uint32_t pads = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_set1_epi8('='))));
      if (pads != 0 || block == tail || counted != 0) {
        const int first = pads == 0 ? 16 : __builtin_ctz(pads);
        const uint32_t fresh = static_cast<uint32_t>(_mm_movemask_epi8(alphabet)) & ((1u << first) - 1);
        const int32_t at = block == tail ? 0 : static_cast<int32_t>(block - in);
        return {pads == 0 ? n : at + first, count + SumOfBytes(counters) + __builtin_popcount(fresh >> counted)};
      }
      counters = _mm_sub_epi8(counters, alphabet);
    }
    count += SumOfBytes(counters);
  }
}

// Whole groups sixteen bytes a step, passing over the bytes outside that stand between groups; at the first line
// break, the lines of the form learned there (DecodeLines), wherever in a group their breaks fall. A byte
// outside inside a group elsewhere hands back to the walk.
ZOVA_KERNEL(ZOVA_TARGET_SSSE3)
KernelProgress DecodeSsse3(const unsigned char* in, int32_t end, unsigned char* out, int32_t places) {
  Position at;
  for (;;) {
    if (at.tryLines) {
      // Each line's stores reach 61 bytes into the result: 4 past its 57.
      const int32_t most = MostSteps(end - at.read, kMimeLineBytes, places - at.written - 4, kMimeLineDecoded);
      const unsigned char* line = in + at.read;
      unsigned char* o = out + at.written;
      // The line's CR LF is looked at first: text of another line form pays two byte compares, not a line's decode.
      for (int32_t k = 0; k < most && LineBreakAt(line + kMimeLineCharacters) && DecodeMimeLine(line, o);
           ++k, line += kMimeLineBytes, o += kMimeLineDecoded) {
      }
      MoveTo(at, in, line, out, o);
      at.tryLines = false;
      at.lineStart = at.read;
    }
    if (end - at.read < 16) break;
    // Whole blocks of alphabet characters, each in one sixteen-byte store (four past its twelve), kept to a
    // tight loop of their own: the common case.
    const int32_t most = MostSteps(end - at.read, 16, places - at.written - 4, 12);
    const unsigned char* block = in + at.read;
    unsigned char* o = out + at.written;
    uint32_t alphabet = 0xFFFF;
    for (int32_t k = 0; k < most; ++k, block += 16, o += 12) {
      const Classified16 text = Classify16(Load16(block));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), Decode16(text.values));
      alphabet = AlphabetBits16(text.classes);
      if (alphabet != 0xFFFF) break;
    }
    MoveTo(at, in, block, out, o);
    if (alphabet == 0xFFFF) {
      // Out of whole blocks, or of room for their stores: one block more, stored to the byte.
      if (end - at.read < 16) break;
      const Classified16 text = Classify16(Load16(in + at.read));
      alphabet = AlphabetBits16(text.classes);
      Store16UpTo(out + at.written, Decode16(text.values), FirstOutside(alphabet, 16) / 4 * 3, places - at.written);
    }
    const int first = FirstOutside(alphabet, 16);
    if (at.learnLines && first < 16 && end - at.read >= kLearnLinesLeast) {
      // Once a call: text whose lines are not all of one form goes on as below.
      at.learnLines = false;
      const int32_t groupsBefore = first / 4 * 4;
      LineForm form;
      if (LearnLineForm(in + at.read + groupsBefore, end - at.read - groupsBefore, first % 4, form) &&
          4 * form.groups >= 16) {
        at.read += groupsBefore;
        at.written += groupsBefore / 4 * 3;
        if (form.groupBytes != 0) {
          DecodeLines<true>(form, in, end, out, places, at);
        } else {
          DecodeLines<false>(form, in, end, out, places, at);
        }
        continue;
      }
    }
    if (!PassBlock(in, at, 16, first, NextAlphabet(alphabet, first, 16))) break;
  }
  return {at.read, at.written};
}

}  // namespace zova::base64
