// Quoted-printable encoding, SSSE3 kernel: 32-byte blocks classified in two vectors, escapes made by pshufb.
#include <tmmintrin.h>

#include "codecs/common/kernel_attributes.h"
#include "codecs/quoted_printable/encode_blocks.h"
#include "codecs/quoted_printable/encode_end_ssse3.h"
#include "codecs/quoted_printable/encode_kernels.h"

namespace zova::quoted_printable {
namespace {

namespace steps = encode_steps;

// SSSE3 has no POPCNT.
using Bits = BitFieldSums;

ZOVA_INLINE_SSSE3 __m128i Bytes(int b) { return _mm_set1_epi8(static_cast<char>(b)); }
ZOVA_INLINE_SSSE3 __m128i Load16(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
ZOVA_INLINE_SSSE3 void Store16(unsigned char* at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); }
ZOVA_INLINE_SSSE3 uint32_t Mask(__m128i low, __m128i high) {
  return static_cast<uint32_t>(_mm_movemask_epi8(low)) | static_cast<uint32_t>(_mm_movemask_epi8(high)) << 16;
}

// A block as two halves of 16 bytes.
struct Block {
  __m128i bytes[2];
  __m128i eventKeys[2];  // see steps::kLastColumn
  steps::BlockMasks masks;
};

// One half's classes.
struct HalfClasses {
  __m128i copied, pairCR, pairLF, escaped;
};

ZOVA_INLINE_SSSE3 HalfClasses ClassifyHalf(__m128i x, __m128i before, __m128i next) {
  // Bytes from 0x80 up are negative as signed bytes, so two signed compares keep "!" (0x21) to "~" (0x7E).
  const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(x, Bytes(0x20)), _mm_cmplt_epi8(x, Bytes(0x7F)));
  const __m128i plain = _mm_andnot_si128(_mm_cmpeq_epi8(x, Bytes(steps::kEscape)), printable);
  const __m128i white = _mm_or_si128(_mm_cmpeq_epi8(x, Bytes(' ')), _mm_cmpeq_epi8(x, Bytes('\t')));
  const __m128i lineEndNext =
      _mm_or_si128(_mm_cmpeq_epi8(next, Bytes(steps::kCR)), _mm_cmpeq_epi8(next, Bytes(steps::kLF)));
  HalfClasses c;
  c.copied = _mm_or_si128(plain, _mm_andnot_si128(lineEndNext, white));
  c.pairCR = _mm_and_si128(_mm_cmpeq_epi8(x, Bytes(steps::kCR)), _mm_cmpeq_epi8(next, Bytes(steps::kLF)));
  c.pairLF = _mm_and_si128(_mm_cmpeq_epi8(x, Bytes(steps::kLF)), _mm_cmpeq_epi8(before, Bytes(steps::kCR)));
  c.escaped = _mm_cmpeq_epi8(_mm_or_si128(_mm_or_si128(c.copied, c.pairCR), c.pairLF), _mm_setzero_si128());
  return c;
}

// The half's running unit widths, summed in four doubling steps.
ZOVA_INLINE_SSSE3 __m128i RunningWidths(__m128i width) {
  width = _mm_add_epi8(width, _mm_slli_si128(width, 1));
  width = _mm_add_epi8(width, _mm_slli_si128(width, 2));
  width = _mm_add_epi8(width, _mm_slli_si128(width, 4));
  return _mm_add_epi8(width, _mm_slli_si128(width, 8));
}

// The event keys of a half's bytes (see steps::kLastColumn) from their running widths.
ZOVA_INLINE_SSSE3 __m128i EventKeys(const HalfClasses& c, __m128i widths, __m128i lastCopied) {
  __m128i keys = _mm_add_epi8(widths, _mm_and_si128(c.escaped, Bytes(steps::kEscapeKeyExtra)));
  keys = _mm_andnot_si128(_mm_or_si128(c.pairCR, lastCopied), keys);
  keys = _mm_and_si128(keys, _mm_or_si128(c.copied, c.escaped));
  return _mm_or_si128(keys, c.pairLF);
}

// A block's bytes as two halves, with the bytes before each (those at p - 1 on, for a block at p) and after
// each (at p + 1 on): read from the input where the block lies in it, each when it is needed, so that no more
// of them than the classes need are held at once.
struct BytesInInput {
  const unsigned char* p;
  __m128i beforeFirstHalf;
  ZOVA_INLINE_SSSE3 __m128i Half(int h) const { return Load16(p + 16 * h); }
  ZOVA_INLINE_SSSE3 __m128i Before(int h) const { return h == 0 ? beforeFirstHalf : Load16(p + 15); }
  ZOVA_INLINE_SSSE3 __m128i Next(int h) const { return Load16(p + 16 * h + 1); }
};

// The same for the input's last block, gathered.
struct GatheredBytes {
  __m128i half[2], before[2], next[2];
  ZOVA_INLINE_SSSE3 __m128i Half(int h) const { return half[h]; }
  ZOVA_INLINE_SSSE3 __m128i Before(int h) const { return before[h]; }
  ZOVA_INLINE_SSSE3 __m128i Next(int h) const { return next[h]; }
};

// Classifies a block's bytes. At the input's end (kAtEnd) the block's own bytes are those from `first` to
// `length` (see steps::BlockMasks), the last of them ends the input, and the bytes after them are CR bytes: a
// CR after the last byte gives it the class the end of the input gives it: white space and a CR before a CR
// are escaped, as at the end (a CR LF pair cannot form with it), and no other class depends on the next byte.
template <bool kAtEnd, class Source>
ZOVA_INLINE_SSSE3 Block ClassifyBlock(const Source& bytes, int32_t first = 0, int32_t length = steps::kBlock) {
  Block block;
  block.bytes[0] = bytes.Half(0);
  block.bytes[1] = bytes.Half(1);
  HalfClasses c[2] = {ClassifyHalf(block.bytes[0], bytes.Before(0), bytes.Next(0)),
                      ClassifyHalf(block.bytes[1], bytes.Before(1), bytes.Next(1))};
  __m128i lastCopied[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
  if constexpr (kAtEnd) {
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (int h = 0; h < 2; ++h) {
      const __m128i own = _mm_and_si128(_mm_cmpgt_epi8(index, Bytes(first - 1 - 16 * h)),
                                        _mm_cmplt_epi8(index, Bytes(length - 16 * h)));
      // What comes after the block's bytes counts for nothing, so the widths need no masking there; those
      // before them, neither escaped nor line ends, count one each.
      c[h].escaped = _mm_and_si128(c[h].escaped, own);
      c[h].pairLF = _mm_and_si128(c[h].pairLF, own);
      // No soft line break after the input's last byte.
      lastCopied[h] = _mm_and_si128(c[h].copied, _mm_cmpeq_epi8(index, Bytes(length - 1 - 16 * h)));
      c[h].copied = _mm_and_si128(c[h].copied, own);
    }
  }
  const __m128i width[2] = {_mm_add_epi8(_mm_and_si128(c[0].escaped, Bytes(2)), Bytes(1)),
                            _mm_add_epi8(_mm_and_si128(c[1].escaped, Bytes(2)), Bytes(1))};
  const __m128i low = RunningWidths(width[0]);
  // The second half's widths go on from the first half's total, its byte 15.
  const __m128i high = _mm_add_epi8(RunningWidths(width[1]), _mm_shuffle_epi8(low, Bytes(15)));
  block.eventKeys[0] = EventKeys(c[0], low, lastCopied[0]);
  block.eventKeys[1] = EventKeys(c[1], high, lastCopied[1]);
  block.masks = {Mask(c[0].escaped, c[1].escaped), Mask(c[0].pairLF, c[1].pairLF), first, length};
  return block;
}

// The bytes whose event key exceeds `threshold` (0 to 170).
ZOVA_INLINE_SSSE3 uint32_t EventsAbove(const Block& block, int32_t threshold) {
  const __m128i t = Bytes(threshold);
  const __m128i zero = _mm_setzero_si128();
  return ~Mask(_mm_cmpeq_epi8(_mm_subs_epu8(block.eventKeys[0], t), zero),
               _mm_cmpeq_epi8(_mm_subs_epu8(block.eventKeys[1], t), zero));
}

// The hex digit of each 4-bit value: "0" + v for 0-9, "0" + 7 + v ("A" to "F") for 10-15.
ZOVA_INLINE_SSSE3 __m128i HexDigits(__m128i nibbles) {
  const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(nibbles, Bytes(9)), Bytes(7));
  return _mm_add_epi8(_mm_add_epi8(nibbles, Bytes('0')), letters);
}

// The eight 4-bit fields of `v`, one a 32-bit lane: fields 0-3 in `first`, 4-7 in `second`.
ZOVA_INLINE_SSSE3 void FieldsToLanes(uint32_t v, __m128i& first, __m128i& second) {
  const __m128i word = _mm_cvtsi32_si128(static_cast<int>(v));
  const __m128i evenFields = _mm_and_si128(word, Bytes(0x0F));
  const __m128i oddFields = _mm_and_si128(_mm_srli_epi16(word, 4), Bytes(0x0F));
  const __m128i fieldBytes = _mm_unpacklo_epi8(evenFields, oddFields);
  const __m128i fieldWords = _mm_unpacklo_epi8(fieldBytes, _mm_setzero_si128());
  first = _mm_unpacklo_epi16(fieldWords, _mm_setzero_si128());
  second = _mm_unpackhi_epi16(fieldWords, _mm_setzero_si128());
}

// The plan of the block's eight groups, found four at a time; see steps::ExpandPatterns.
ZOVA_INLINE_SSSE3 void PlanGroups(uint32_t escapes, uint32_t breaks, steps::GroupPlan& plan) {
  __m128i m[2], breakBits[2];
  FieldsToLanes(escapes, m[0], m[1]);
  FieldsToLanes(breaks, breakBits[0], breakBits[1]);
  __m128i before = _mm_setzero_si128();  // the output bytes of the groups before
  for (int h = 0; h < 2; ++h) {
    // Pattern row b: 0 for no break, 1 + t for one before byte t (a group has one at most).
    const __m128i b = _mm_shuffle_epi8(_mm_setr_epi8(0, 1, 2, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0), breakBits[h]);
    _mm_store_si128(reinterpret_cast<__m128i*>(plan.patternOffset + 4 * h),
                    _mm_slli_epi32(_mm_add_epi32(_mm_slli_epi32(b, 4), m[h]), 4));
    // Each group writes 4 bytes, 2 more per escape, 3 more with a break; those before it, summed, are its start.
    const __m128i escapesInGroup =
        _mm_shuffle_epi8(_mm_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4), m[h]);
    const __m128i withBreak = _mm_and_si128(_mm_cmpgt_epi32(b, _mm_setzero_si128()), _mm_set1_epi32(3));
    const __m128i length =
        _mm_add_epi32(_mm_add_epi32(_mm_set1_epi32(4), withBreak), _mm_add_epi32(escapesInGroup, escapesInGroup));
    __m128i end = _mm_add_epi32(length, _mm_slli_si128(length, 4));
    end = _mm_add_epi32(_mm_add_epi32(end, _mm_slli_si128(end, 8)), before);
    _mm_store_si128(reinterpret_cast<__m128i*>(plan.start + 4 * h), _mm_sub_epi32(end, length));
    before = _mm_shuffle_epi32(end, 0xFF);
  }
}

// Writes one half's four groups, each expanded by one shuffle and stored where its units start, in order, so
// that each store writes over the bytes the one before left past its units.
ZOVA_INLINE_SSSE3 void ExpandHalf(__m128i x, const steps::GroupPlan& plan, int first, unsigned char* out) {
  const __m128i high = HexDigits(_mm_and_si128(_mm_srli_epi16(x, 4), Bytes(0x0F)));
  const __m128i low = HexDigits(_mm_and_si128(x, Bytes(0x0F)));
  // The groups' sources: bytes, high digits, low digits, then "=", CR, LF, "=".
  const __m128i bytesHigh01 = _mm_unpacklo_epi32(x, high);
  const __m128i bytesHigh23 = _mm_unpackhi_epi32(x, high);
  const __m128i groupTail = _mm_set1_epi32(steps::kGroupTail);
  const __m128i lowTail01 = _mm_unpacklo_epi32(low, groupTail);
  const __m128i lowTail23 = _mm_unpackhi_epi32(low, groupTail);
  const __m128i source[4] = {_mm_unpacklo_epi64(bytesHigh01, lowTail01), _mm_unpackhi_epi64(bytesHigh01, lowTail01),
                             _mm_unpacklo_epi64(bytesHigh23, lowTail23), _mm_unpackhi_epi64(bytesHigh23, lowTail23)};
  const unsigned char* table = &steps::kExpandPatterns.pattern[0][0][0];
  for (int g = 0; g < 4; ++g) {
    const __m128i pattern = _mm_load_si128(reinterpret_cast<const __m128i*>(table + plan.patternOffset[first + g]));
    Store16(out + plan.start[first + g], _mm_shuffle_epi8(source[g], pattern));
  }
}

ZOVA_INLINE_SSSE3 void ExpandBlock(const Block& block, uint32_t breaks, unsigned char* out) {
  if ((block.masks.escapes | breaks) == 0) {
    Store16(out, block.bytes[0]);
    Store16(out + 16, block.bytes[1]);
    return;
  }
  steps::GroupPlan plan;
  PlanGroups(block.masks.escapes, breaks, plan);
  ExpandHalf(block.bytes[0], plan, 0, out);
  ExpandHalf(block.bytes[1], plan, 4, out);
}

// Blocks go straight into the result while their group stores stay in it.
constexpr int32_t kStraightMargin = steps::kGroupStoresMargin;

// Takes a classified block: counts it and, with kWrite, writes it at the progress's place, straight there or
// (kStraight false: near the result's end) on the stack first, its own units copied out.
template <bool kWrite, bool kStraight>
ZOVA_INLINE_SSSE3 void TakeClassified(const Block& block, steps::Progress& progress) {
  steps::BlockScan scan = steps::StartScan(progress.column, progress.breakBefore, block.masks);
  int32_t threshold = 0;
  while (steps::NeedsCompare<Bits>(scan, block.masks, threshold) &&
         steps::TakeEvent<Bits>(scan, block.masks, EventsAbove(block, threshold))) {
  }
  const int32_t length = steps::EndBlock<Bits>(progress, scan, block.masks);
  if constexpr (kWrite) {
    if constexpr (kStraight) {
      ExpandBlock(block, scan.breaks, progress.out);
    } else {
      steps::StagedBlock staged;
      ExpandBlock(block, scan.breaks, staged.bytes);
      steps::CopyStaged(progress.out, staged.bytes + block.masks.first, length);
    }
    progress.out += length;
  }
}

template <bool kWrite, bool kStraight>
ZOVA_INLINE_SSSE3 void TakeBlock(const unsigned char* p, __m128i before, steps::Progress& progress, unsigned char*) {
  TakeClassified<kWrite, kStraight>(ClassifyBlock<false>(BytesInInput{p, before}), progress);
}

// The last `n - i` bytes (1 to 32), at the top of the last 32 bytes of the input, or of all of it (after zero
// bytes: the input's first byte, then, after a zero, which is no CR) when it is shorter; reads no byte outside
// the input. A CR after the last byte (see ClassifyBlock).
template <bool kWrite>
ZOVA_INLINE_SSSE3 void TakeLastBlock(const unsigned char* in, int32_t i, int32_t n, steps::Progress& progress,
                                     unsigned char*) {
  GatheredBytes bytes;
  const int32_t high = n < 16 ? n : 16;
  bytes.half[1] = steps::LoadTop16(in + n - high, high);
  bytes.half[0] = n >= steps::kBlock ? Load16(in + n - steps::kBlock) : steps::LoadTop16(in, n - high);
  bytes.before[0] = n > steps::kBlock ? Load16(in + n - steps::kBlock - 1) : _mm_slli_si128(bytes.half[0], 1);
  bytes.before[1] = _mm_alignr_epi8(bytes.half[1], bytes.half[0], 15);
  bytes.next[0] = _mm_alignr_epi8(bytes.half[1], bytes.half[0], 1);
  bytes.next[1] = _mm_alignr_epi8(Bytes(steps::kCR), bytes.half[1], 1);
  TakeClassified<kWrite, false>(ClassifyBlock<true>(bytes, steps::kBlock - (n - i)), progress);
}

// The input's first byte has none before it: a zero byte, which is no CR, stands in.
ZOVA_INLINE_SSSE3 __m128i BytesBeforeFirst(const unsigned char* in) { return _mm_slli_si128(Load16(in), 1); }
ZOVA_INLINE_SSSE3 __m128i BytesBefore(const unsigned char* p) { return Load16(p - 1); }

#define ZOVA_LOOP_TARGET ZOVA_TARGET_SSSE3
#include "codecs/quoted_printable/encode_block_loops.h"
#undef ZOVA_LOOP_TARGET

}  // namespace

ZOVA_KERNEL(ZOVA_TARGET_SSSE3) int64_t CountEncodedSsse3(const unsigned char* in, int32_t n) {
  return EncodeBlocks<false>(in, n, nullptr, 0);
}

ZOVA_KERNEL(ZOVA_TARGET_SSSE3)
void WriteEncodedSsse3(const unsigned char* in, int32_t n, unsigned char* out, int32_t outLength) {
  EncodeBlocks<true>(in, n, out, outLength);
}

}  // namespace zova::quoted_printable
