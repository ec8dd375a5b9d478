// Base64 decoding with AVX2: the counting scan and the writing pass, 32 bytes a step, 76-column lines whole,
// lines of a form learned from the text line by line, other breaks inside groups by packing each block's
// alphabet characters together through a staging buffer.
#include <cstring>

#include "codecs/base64/decode_lines_ssse3.h"
#include "codecs/base64/decode_steps_ssse3.h"
#include "codecs/common/kernel_attributes.h"

namespace zova::base64 {
namespace {

using namespace decode_steps;

ZOVA_INLINE_AVX2 __m256i Load32(const void* at) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(at));
}

ZOVA_INLINE_AVX2 __m256i BothHalves(const void* table) {
  return _mm256_broadcastsi128_si256(Load16(table));
}

// The steps of codecs/base64/decode_steps_ssse3.h on both halves of a 32-byte register.
struct Classified32 {
  __m256i values;
  __m256i classes;
};
ZOVA_INLINE_AVX2 Classified32 Classify32(__m256i text) {
  const __m256i high = _mm256_and_si256(_mm256_srli_epi32(text, 4), _mm256_set1_epi8(0x0F));
  const __m256i low = _mm256_and_si256(text, _mm256_set1_epi8(0x0F));
  const __m256i classes = _mm256_and_si256(_mm256_shuffle_epi8(BothHalves(kNibbleClasses.low), low),
                                           _mm256_shuffle_epi8(BothHalves(kNibbleClasses.high), high));
  const __m256i offsetIndex = _mm256_add_epi8(high, _mm256_cmpeq_epi8(text, _mm256_set1_epi8('/')));
  const __m256i values = _mm256_add_epi8(text, _mm256_shuffle_epi8(BothHalves(kValueOffsets.offset), offsetIndex));
  return {values, classes};
}

ZOVA_INLINE_AVX2 __m256i AlphabetBytes32(__m256i classes) {
  return _mm256_cmpeq_epi8(classes, _mm256_setzero_si256());
}

ZOVA_INLINE_AVX2 uint32_t AlphabetBits32(__m256i classes) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(AlphabetBytes32(classes)));
}

// The eight groups' 24 bytes in the low 24, zeros after them: each half's twelve as Decode16 packs them, then
// the halves' first three 32-bit words side by side (words 3 and 7 are the zeros).
ZOVA_INLINE_AVX2 __m256i Decode32(__m256i values) {
  const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
  const __m256i bits = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
  const __m256i halves = _mm256_shuffle_epi8(bits, _mm256_broadcastsi128_si256(PackedGroupsShuffle()));
  return _mm256_permutevar8x32_epi32(halves, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
}

ZOVA_INLINE_AVX2 void Store32(unsigned char* out, __m256i bytes) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
}

// As Store16UpTo, for up to 32 bytes.
ZOVA_INLINE_AVX2 void Store32UpTo(unsigned char* out, __m256i bytes, int32_t count, int32_t room) {
  if (room >= 32) {
    Store32(out, bytes);
    return;
  }
  alignas(32) unsigned char held[32];
  _mm256_store_si256(reinterpret_cast<__m256i*>(held), bytes);
  CopyUpTo32(out, held, count);
}

// For each 8-bit mask, the byte shuffle that packs the bytes of the set bits to the front of eight, in order;
// 0x80, which makes a zero, fills the rest (and stays a zero-maker with 8 added for the high eight).
struct PackShuffles {
  unsigned char index[256][8];
  constexpr PackShuffles() : index() {
    for (unsigned mask = 0; mask < 256; ++mask) {
      int packed = 0;
      for (int bit = 0; bit < 8; ++bit) {
        if (mask >> bit & 1) index[mask][packed++] = static_cast<unsigned char>(bit);
      }
      while (packed < 8) index[mask][packed++] = 0x80;
    }
  }
};
constexpr PackShuffles kPackShuffles;

// The alphabet characters' values among sixteen (their bits set in `alphabet`) appended to staged[0, count):
// each eight packed by its shuffle, then stored eight bytes wide where the characters before them end (the
// bytes past a piece's own are written over by the next piece, or are past the count).
ZOVA_INLINE_AVX2 void Stage16(__m128i values, uint32_t alphabet, unsigned char* staged, int32_t& count) {
  const uint32_t low = alphabet & 0xFF, high = alphabet >> 8 & 0xFF;
  const __m128i shuffle =
      _mm_add_epi8(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPackShuffles.index[low])),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPackShuffles.index[high]))),
                   _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8));
  const __m128i packed = _mm_shuffle_epi8(values, shuffle);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(staged + count), packed);
  count += __builtin_popcount(low);
  // The upper half through an integer store, which takes any address (a double's store asks for alignment).
  _mm_storel_epi64(reinterpret_cast<__m128i*>(staged + count), _mm_unpackhi_epi64(packed, packed));
  count += __builtin_popcount(high);
}

// A 76-column line at `line` decoded into `out`, which has room for 61 bytes: two blocks of 32 characters,
// then the line's last sixteen. Writes either way, and returns whether it was such a line: 76 alphabet
// characters, then CR LF. (Each store's zeros are written over by the next, so the line's end goes last.)
ZOVA_INLINE_AVX2 bool DecodeMimeLine(const unsigned char* line, unsigned char* out) {
  const Classified32 first = Classify32(Load32(line));
  Store32(out, Decode32(first.values));
  const Classified32 second = Classify32(Load32(line + 32));
  Store32(out + 24, Decode32(second.values));
  const __m128i end = DecodeMimeLineEnd(line, out);
  const __m256i classes = _mm256_or_si256(_mm256_or_si256(first.classes, second.classes), _mm256_zextsi128_si256(end));
  return _mm256_testz_si256(classes, classes) && LineBreakAt(line + kMimeLineCharacters);
}

ZOVA_INLINE_AVX2 int32_t SumOfBytes(__m256i counters) {
  const __m256i sums = _mm256_sad_epu8(counters, _mm256_setzero_si256());
  const __m128i both = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  return _mm_cvtsi128_si32(both) + _mm_cvtsi128_si32(_mm_srli_si128(both, 8));
}

}  // namespace

// As ScanSsse3, 32 bytes a step. The text's last bytes, when it has a whole block, come from one load of its
// last 32 bytes, which overlaps bytes already counted: those hold no "=" (the scan would have stopped there),
// and their alphabet bits are shifted out. Only a text shorter than a block goes through a zero-filled copy.
ZOVA_KERNEL(ZOVA_TARGET_AVX2) Base64Extent ScanAvx2(const unsigned char* in, int32_t n) {
  constexpr int32_t kStepsPerSum = 255;
  int32_t count = 0;
  int32_t i = 0;
  alignas(32) unsigned char tail[32] = {};
  for (;;) {
    __m256i counters = _mm256_setzero_si256();
    for (int32_t step = 0; step < kStepsPerSum; ++step, i += 32) {
      const unsigned char* block = in + i;
      int32_t counted = 0;  // the block's first bytes, counted before
      if (n - i < 32) {
        if (i >= n) return {n, count + SumOfBytes(counters)};
        if (i == 0) {
          std::memcpy(tail, in, static_cast<size_t>(n));
          block = tail;
        } else {
          counted = 32 - (n - i);
          block = in + n - 32;
        }
      }
      const __m256i text = Load32(block);
      const __m256i alphabet = AlphabetBytes32(Classify32(text).classes);
      const __m256i pads = _mm256_cmpeq_epi8(text, _mm256_set1_epi8('='));
      const bool last = block == tail || counted != 0;
      if (!_mm256_testz_si256(pads, pads) || last) {
        const auto padBits = static_cast<uint32_t>(_mm256_movemask_epi8(pads));
        const int first = padBits == 0 ? 32 : __builtin_ctz(padBits);
        const uint32_t before = first == 32 ? ~0u : (1u << first) - 1;
        const uint32_t fresh = static_cast<uint32_t>(_mm256_movemask_epi8(alphabet)) & before;
        const int32_t at = block == tail ? 0 : static_cast<int32_t>(block - in);
        const int32_t endAt = padBits == 0 ? n : at + first;
        return {endAt, count + SumOfBytes(counters) + __builtin_popcount(fresh >> counted)};
      }
      counters = _mm256_sub_epi8(counters, alphabet);
    }
    count += SumOfBytes(counters);
  }
}

namespace {

// Every alphabet character of the text in order, whatever stands between them (the walk passes over every byte
// outside the alphabet), as DecodeAvx512 takes them, for text whose line breaks fall inside groups: blocks of
// characters alone go straight through while none are staged; any other block has its characters packed
// (Stage16) into a stack buffer, and every 32 staged are decoded to 24 bytes. The staged characters are read
// back a few blocks after they were stored (kLag), when the stores are done: a load that spans several stores
// still in flight waits for all of them. The text's last bytes come through a zero-filled copy (zeros are
// outside the alphabet). The walk takes the last one to three characters, which begin a group the text does
// not finish.
ZOVA_KERNEL(ZOVA_TARGET_AVX2)
KernelProgress DecodeStaged(const unsigned char* in, int32_t end, unsigned char* out, int32_t places) {
  constexpr int32_t kBlock = 32, kBlockDecoded = 24;
  constexpr int32_t kLag = 2 * kBlock;
  // Staged characters move back to the front once this many are decoded: then fewer than kLag + kBlock remain.
  constexpr int32_t kMoveBackAt = 512;
  constexpr int32_t kMoved = kLag + kBlock;
  // The most staged: a block more than remain, and a decode's 32-byte load and a piece's 8-byte store past it.
  alignas(32) unsigned char staged[kMoveBackAt + kMoved + 2 * kBlock + 8];
  int32_t decoded = 0, count = 0;  // staged[decoded, count) are not yet decoded
  alignas(32) unsigned char tail[kBlock];
  unsigned char* o = out;
  const unsigned char* const lastPlace = out + places;
  int32_t i = 0;
  for (;;) {
    if (decoded == count) {
      // Whole blocks of characters, each in one 32-byte store (eight past its 24), in a tight loop of their own.
      const int32_t most = MostSteps(end - i, kBlock, static_cast<int32_t>(lastPlace - o) - 8, kBlockDecoded);
      const unsigned char* block = in + i;
      for (int32_t k = 0; k < most; ++k, block += kBlock, o += kBlockDecoded) {
        const Classified32 text = Classify32(Load32(block));
        if (!_mm256_testz_si256(text.classes, text.classes)) break;
        Store32(o, Decode32(text.values));
      }
      i = static_cast<int32_t>(block - in);
    }
    if (i >= end || lastPlace - o < kBlock) break;
    const unsigned char* block = in + i;
    if (end - i < kBlock) {
      std::memset(tail, 0, sizeof tail);
      std::memcpy(tail, in + i, static_cast<size_t>(end - i));
      block = tail;
    }
    const Classified32 text = Classify32(Load32(block));
    const uint32_t alphabet = AlphabetBits32(text.classes);
    Stage16(_mm256_castsi256_si128(text.values), alphabet & 0xFFFF, staged, count);
    Stage16(_mm256_extracti128_si256(text.values, 1), alphabet >> 16, staged, count);
    i = block == tail ? end : i + kBlock;
    while (count - decoded >= kBlock + kLag && lastPlace - o >= kBlock) {
      Store32(o, Decode32(Load32(staged + decoded)));
      o += kBlockDecoded;
      decoded += kBlock;
    }
    if (decoded >= kMoveBackAt) {
      for (int32_t k = 0; k < kMoved; k += kBlock) Store32(staged + k, Load32(staged + decoded + k));
      count -= decoded;
      decoded = 0;
    }
  }
  // The staged characters' whole groups, as far as the result has room.
  while (count - decoded >= kBlock && lastPlace - o >= kBlockDecoded) {
    Store32UpTo(o, Decode32(Load32(staged + decoded)), kBlockDecoded, static_cast<int32_t>(lastPlace - o));
    o += kBlockDecoded;
    decoded += kBlock;
  }
  const int32_t roomGroups = static_cast<int32_t>(lastPlace - o) / 3;
  const int32_t groups = (count - decoded) / 4 < roomGroups ? (count - decoded) / 4 : roomGroups;
  Store32UpTo(o, Decode32(Load32(staged + decoded)), 3 * groups, static_cast<int32_t>(lastPlace - o));
  o += 3 * groups;
  return {BeforeLastCharacters(in, i, count - decoded - 4 * groups), static_cast<int32_t>(o - out)};
}

// DecodeStaged from where the walk would go on (no group begun), in the whole text's terms; with less text
// left than a few blocks, the walk finishes the group instead, which costs less than setting up the staging.
constexpr int32_t kStagedLeast = 4 * 32;
ZOVA_INLINE_AVX2 KernelProgress StagedFrom(const Position& at, const unsigned char* in, int32_t end,
                                           unsigned char* out, int32_t places) {
  if (end - at.read < kStagedLeast) return {at.read, at.written};
  const KernelProgress rest = DecodeStaged(in + at.read, end - at.read, out + at.written, places - at.written);
  return {at.read + rest.read, at.written + rest.written};
}

// Lines of a learned form from the window at `at` (see LineForm), as long as each is as the form has it: a
// window's break (and with `kBrokenGroups` the group it falls in), then the whole groups up to the next window
// in blocks of 32, each in one 32-byte store, and the last eight groups or fewer as the last 32 or sixteen
// characters, overlapping the block before (the same bytes again). Stops at the first window whose line is not
// as the form has it, or where the text or the result runs out; no group is begun there.
template <bool kBrokenGroups>
ZOVA_INLINE_AVX2 void DecodeLines(const LineForm& form, const unsigned char* in, int32_t end, unsigned char* out,
                                  int32_t places, Position& at) {
  constexpr int32_t kBlock = 32, kHalf = 16;
  const int32_t characters = 4 * form.groups;  // at least a block
  const int32_t wholeBlocks = characters / kBlock * kBlock;
  const int32_t rest = characters - wholeBlocks;
  const int32_t lineBytes = form.windowStep + characters;
  const int32_t lineDecoded = form.groupBytes + 3 * form.groups;
  // Each line's last store reaches at most 8 bytes past its result: a block's 24 bytes in a 32-byte store.
  const int32_t most = MostSteps(end - at.read, lineBytes, places - at.written - 8, lineDecoded);
  const unsigned char* window = in + at.read;
  unsigned char* o = out + at.written;
  for (int32_t k = 0; k < most; ++k) {
    __m256i wrong = _mm256_zextsi128_si256(DecodeLineBreak<kBrokenGroups>(form, window, o));
    const unsigned char* groups = window + form.windowStep;
    unsigned char* decoded = o + form.groupBytes;
    for (int32_t c = 0; c < wholeBlocks; c += kBlock) {
      const Classified32 text = Classify32(Load32(groups + c));
      Store32(decoded + c / 4 * 3, Decode32(text.values));
      wrong = _mm256_or_si256(wrong, text.classes);
    }
    if (rest > kHalf) {
      const Classified32 last = Classify32(Load32(groups + characters - kBlock));
      Store32(decoded + (characters - kBlock) / 4 * 3, Decode32(last.values));
      wrong = _mm256_or_si256(wrong, last.classes);
    } else if (rest > 0) {
      const Classified16 last = Classify16(Load16(groups + characters - kHalf));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(decoded + (characters - kHalf) / 4 * 3), Decode16(last.values));
      wrong = _mm256_or_si256(wrong, _mm256_zextsi128_si256(last.classes));
    }
    if (!_mm256_testz_si256(wrong, wrong)) break;
    window = groups + characters;
    o = decoded + 3 * form.groups;
  }
  MoveTo(at, in, window, out, o);
}

}  // namespace

// As DecodeSsse3, 32 bytes a step and sixteen near the end; at the first line break, the lines of the form
// learned there (DecodeLines). Once a byte outside the alphabet stands inside a group other than there, the
// rest goes through DecodeStaged, which takes breaks anywhere (a line form whose breaks fall
// inside groups would otherwise hand each one to the walk).
ZOVA_KERNEL(ZOVA_TARGET_AVX2)
KernelProgress DecodeAvx2(const unsigned char* in, int32_t end, unsigned char* out, int32_t places) {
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
    if (end - at.read < 32) {
      // The text's last blocks of sixteen, stored to the byte.
      const Classified16 text = Classify16(Load16(in + at.read));
      const uint32_t alphabet = AlphabetBits16(text.classes);
      const int first = FirstOutside(alphabet, 16);
      Store16UpTo(out + at.written, Decode16(text.values), first / 4 * 3, places - at.written);
      if (!PassBlock(in, at, 16, first, NextAlphabet(alphabet, first, 16))) {
        return StagedFrom(at, in, end, out, places);
      }
      continue;
    }
    // Whole blocks of alphabet characters, each in one 32-byte store (eight past its 24), kept to a tight loop
    // of their own: the common case.
    const int32_t most = MostSteps(end - at.read, 32, places - at.written - 8, 24);
    const unsigned char* block = in + at.read;
    unsigned char* o = out + at.written;
    uint32_t alphabet = ~0u;
    for (int32_t k = 0; k < most; ++k, block += 32, o += 24) {
      const Classified32 text = Classify32(Load32(block));
      Store32(o, Decode32(text.values));
      if (!_mm256_testz_si256(text.classes, text.classes)) {
        alphabet = AlphabetBits32(text.classes);
        break;
      }
    }
    MoveTo(at, in, block, out, o);
    if (alphabet == ~0u) {
      // Out of whole blocks, or of room for their stores: one block more, stored to the byte.
      if (end - at.read < 32) continue;
      const Classified32 text = Classify32(Load32(in + at.read));
      alphabet = AlphabetBits32(text.classes);
      Store32UpTo(out + at.written, Decode32(text.values), FirstOutside(alphabet, 32) / 4 * 3, places - at.written);
    }
    const int first = FirstOutside(alphabet, 32);
    if (at.learnLines && first < 32 && end - at.read >= kLearnLinesLeast) {
      // Once a call: text whose lines are not all of one form goes on as below.
      at.learnLines = false;
      const int32_t groupsBefore = first / 4 * 4;
      LineForm form;
      if (LearnLineForm(in + at.read + groupsBefore, end - at.read - groupsBefore, first % 4, form) &&
          4 * form.groups >= 32) {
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
    if (!PassBlock(in, at, 32, first, NextAlphabet(alphabet, first, 32))) {
      return StagedFrom(at, in, end, out, places);
    }
  }
  return {at.read, at.written};
}

}  // namespace zova::base64
