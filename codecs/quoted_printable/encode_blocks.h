// What the quoted-printable encoder's vector kernels share: blocks, the column rule applied to a block's masks.
#pragma once

#include <cstdint>

#include "codecs/common/bits.h"

namespace zova::quoted_printable::encode_steps {

inline constexpr unsigned char kEscape = '=';
inline constexpr unsigned char kCR = 0x0D;
inline constexpr unsigned char kLF = 0x0A;

// A kernel takes its input in blocks of 32 bytes. It classifies a block's bytes all at once, from the block, the
// byte before it and the byte after it (the classes need no column): each byte is a unit of its own, copied (one
// output byte), escaped (three), or one of the two bytes of a CR LF pair, each copied, the pair's LF setting the
// column to 0. Then the column rule walks the block: it goes through the block in bulk up to the places where a
// line could reach a threshold, and finds the exact place of a soft line break with one vector compare there.
// The bytes and breaks it finds are the per-byte walk's, so the counting and the writing pass decide alike.
inline constexpr int32_t kBlock = 32;

// A block's output stores reach past its units (the bytes beyond are written over by the next block's). A level
// takes blocks straight from the input into the result while its stores cannot pass the result's end, which
// holds at least one byte per input byte left (no unit writes less than it takes); nearer the end a block's
// stores are clipped there (AVX-512) or it is written on the stack and its units alone copied out. A block
// reads 34 bytes, the one before it to the one after it, so blocks are read straight from the input while more
// than kBlock bytes are left; the last 1 to 32 bytes make the last block, whose loads read none past the end.
//
// The most a block writes: three bytes per input byte and a soft line break after at least 68 characters of
// them, and one before its first byte.
inline constexpr int32_t kLongestBlockOutput = 3 * kBlock + 3 * (3 * kBlock / 68 + 1);

// The SSSE3 and AVX2 kernels store each group of four bytes as 16 at its units' start, after the groups before
// (see ExpandPatterns): the units take 4 bytes at least, so the stores pass the block's output by 12 at most.
// Such a block's output is 32 bytes at least and the result holds one byte per input byte after it, so its
// stores stay in the result while 44 input bytes are left.
inline constexpr int32_t kGroupStoreOverhang = 16 - 4;
inline constexpr int32_t kGroupStoresMargin = kBlock + kGroupStoreOverhang;

// A block near the end written on the stack, from its byte 0 (its own units start at `first`: each byte below
// writes one), and the stores past its output.
struct StagedBlock {
  alignas(32) unsigned char bytes[(kLongestBlockOutput + kGroupStoreOverhang + 31) / 32 * 32];
};

// How a kernel counts the bits of a mask (PopcntInstruction or BitFieldSums): a template parameter Bits.

// A block's masks, one bit per byte, byte 0 lowest. The block's own bytes are those from `first` to `length`:
// all 32 but in the input's last block, which holds its last bytes either from byte 0 on (length below 32) or
// up to byte 31 (first above 0; the bytes below are earlier input, taken already, and no byte is escaped or
// a line end there, so that each counts one in the widths below).
struct BlockMasks {
  uint32_t escapes;    // the bytes escaped
  uint32_t lineFeeds;  // the LF of each CR LF pair, after which the column is 0
  int32_t first;       // the block's first byte: 0, or more in the input's last block
  int32_t length;      // the end of the block's bytes: 32, or less in the input's last block
};

// The bits below bit k, k from 0 to 32.
inline uint32_t LowBits(int32_t k) { return k < kBlock ? (uint32_t{1} << k) - 1 : ~uint32_t{0}; }

// The output width of the block's first k units: one byte for each, two more for each escape.
template <class Bits>
[[gnu::always_inline]] inline int32_t WidthBefore(const BlockMasks& masks, int32_t k) {
  return k + 2 * Bits::Ones(masks.escapes & LowBits(k));
}

// Where a line can reach a threshold. Let width(k) be the output width of the block's units up to and including
// byte k, and `base` the column at the scan's position less the width before it, so that byte k's unit ends at
// column base + width(k) while no line break comes between. A soft line break goes before an escape that would
// start at column 68 or later, so end at 71 or later, and after a copied byte that ends at column 75 or later.
// A kernel holds for each byte its event key: width(k) for a copied byte, width(k) + 4 for an escape, 0 for the
// CR of a CR LF pair (the pair's LF follows at once) and 255 for its LF. Then the bytes from the scan's position
// on where a line break happens are those whose key exceeds 74 - base: the first of them is the walk's next
// line break. Keys run up to 3 x 32 + 4; base from -96 (after 32 escapes, the line starting anew) to 75 (74
// characters and a pair's CR, counted as one; its LF comes next, and its key is above any threshold, so 0 stands
// for -1), so the threshold from 0 to 170: all fit unsigned bytes.
inline constexpr int32_t kLastColumn = 74;
inline constexpr int32_t kEscapeKeyExtra = 4;

// The column rule's walk through one block.
struct BlockScan {
  int32_t at;          // the next byte of the block to take
  int32_t base;        // the column at `at` less WidthBefore(at)
  uint32_t breaks;     // bit j: a soft line break goes before byte j
  bool breakAfter;     // a soft line break goes after the block's last byte, before the next block's first
};

[[gnu::always_inline]] inline BlockScan StartScan(int32_t column, bool breakBefore, const BlockMasks& masks) {
  return {masks.first, column - masks.first, breakBefore ? uint32_t{1} << masks.first : 0u, false};
}

// Takes the block from the scan's position up to the next place where a line could reach a threshold, without
// a compare: stretches that end at column 70 at the most hold no line break (their keys end 4 higher at most),
// and a CR LF pair after one starts the line anew. Returns false when the block is done, or true with the
// threshold that a compare of the keys must find the next line break with.
template <class Bits>
[[gnu::always_inline]] inline bool NeedsCompare(BlockScan& scan, const BlockMasks& masks, int32_t& threshold) {
  constexpr int32_t kClearOfBreaks = kLastColumn - kEscapeKeyExtra;
  while (scan.at < masks.length) {
    const uint32_t lineFeedsAhead = masks.lineFeeds >> scan.at;
    const int32_t end = lineFeedsAhead != 0 ? scan.at + __builtin_ctz(lineFeedsAhead) : masks.length;
    if (scan.base + WidthBefore<Bits>(masks, end) > kClearOfBreaks) {
      threshold = scan.base > kLastColumn ? 0 : kLastColumn - scan.base;
      return true;
    }
    if (lineFeedsAhead == 0) return false;
    scan.at = end + 1;
    scan.base = -WidthBefore<Bits>(masks, scan.at);
  }
  return false;
}

// Takes the first event that the compare found (`events`, the bytes whose key exceeds the threshold) from the
// scan's position on. Returns false when there is none: the block is done.
template <class Bits>
[[gnu::always_inline]] inline bool TakeEvent(BlockScan& scan, const BlockMasks& masks, uint32_t events) {
  events &= ~uint32_t{0} << scan.at;
  if (events == 0) return false;
  // Without branches: what the event is varies from one to the next. A LF ends a hard line break; before an
  // escape, which starts the next line, and after a copied byte goes a soft line break, the one after the
  // block's last byte before the next block's first.
  const int32_t k = __builtin_ctz(events);
  const uint32_t bit = uint32_t{1} << k;
  const bool lineFeed = (masks.lineFeeds & bit) != 0;
  const bool escape = (masks.escapes & bit) != 0;
  scan.at = k + !escape;
  scan.breaks |= lineFeed ? 0 : bit << !escape;  // 0 after byte 31: the shift takes the bit out
  scan.breakAfter = !lineFeed && scan.at == kBlock;
  scan.base = -WidthBefore<Bits>(masks, scan.at);
  return true;
}

// The column after the block, which the scan has taken to its end.
template <class Bits>
[[gnu::always_inline]] inline int32_t ColumnAfter(const BlockScan& scan, const BlockMasks& masks) {
  return scan.base + WidthBefore<Bits>(masks, masks.length);
}

// The block's output bytes: its units and the soft line breaks before its bytes.
template <class Bits>
[[gnu::always_inline]] inline int32_t OutputLength(const BlockScan& scan, const BlockMasks& masks) {
  return WidthBefore<Bits>(masks, masks.length) - masks.first + 3 * Bits::Ones(scan.breaks);
}

// Shuffle patterns that expand a group of four bytes into their units. The source vector holds the four bytes
// at 0-3, their high hex digits at 4-7, their low hex digits at 8-11, and "=", CR, LF, "=" at 12-15. Pattern
// [b][m] (bit t of m set when byte t is escaped; b = 0, or 1 + t for a soft line break before byte t) picks
// byte t for a copied byte and "=" (12), high digit, low digit for an escape, one after the other, with "=", CR,
// LF (12-14) before byte t when b says so: 4 + 2 x popcount(m) bytes, 3 more with the break, 15 at most. The
// bytes after them pick 0x80, which gives zero.
struct ExpandPatterns {
  alignas(16) unsigned char pattern[5][16][16];
  constexpr ExpandPatterns() : pattern() {
    for (int b = 0; b < 5; ++b) {
      for (int m = 0; m < 16; ++m) {
        unsigned char* p = pattern[b][m];
        int at = 0;
        for (int t = 0; t < 4; ++t) {
          if (b == 1 + t) {
            p[at++] = 12;
            p[at++] = 13;
            p[at++] = 14;
          }
          if ((m >> t) & 1) {
            p[at++] = 12;
            p[at++] = static_cast<unsigned char>(4 + t);
            p[at++] = static_cast<unsigned char>(8 + t);
          } else {
            p[at++] = static_cast<unsigned char>(t);
          }
        }
        while (at < 16) p[at++] = 0x80;
      }
    }
  }
};
inline constexpr ExpandPatterns kExpandPatterns;

// Where each of a block's eight groups of four bytes is written, and its shuffle pattern, as a byte offset into
// kExpandPatterns.pattern; kernels find both for several groups at once.
struct GroupPlan {
  alignas(32) int32_t patternOffset[8];
  alignas(32) int32_t start[8];
};

// The four bytes at 12-15 of every group's source vector: "=", CR, LF, "=", first byte lowest.
inline constexpr int32_t kGroupTail = kEscape | kCR << 8 | kLF << 16 | kEscape << 24;

// Where the walk stands between blocks, and what the pass has done so far. The counting pass sums escapes and
// soft line breaks, each below 2^31 (there are fewer than input bytes), in 32 bits: the output, one byte per
// input byte, 2 more per escape and 3 per break, may take more.
struct Progress {
  int32_t column = 0;
  bool breakBefore = false;      // a soft line break before the next block's first byte
  uint32_t escapes = 0;          // escapes so far
  uint32_t breaks = 0;           // soft line breaks so far
  unsigned char* out = nullptr;  // where the writing pass puts the next block's output
  bool plainBlocksPrevail = false;  // see PlainBlocksPrevail; a constant of the kernel instance
};

// Whether most blocks of the input hold no escape: the result of the `n` bytes, `outLength` bytes long, grows
// by no more than an escape's two bytes per block on average (soft line breaks count too: three bytes in some
// 76). A kernel may then write such blocks by a shortcut whose branch rarely goes the other way; in between, as
// in text with a letter above 0x7F in most words, the branch would go either way at random.
inline bool PlainBlocksPrevail(int32_t n, int32_t outLength) {
  return int64_t{outLength} - n <= int64_t{2} * n / kBlock;
}

inline int64_t OutputBytes(const Progress& progress, int32_t n) {
  return n + 2 * int64_t{progress.escapes} + 3 * int64_t{progress.breaks};
}

// Carries the scan's column and break over to the next block and adds up its escapes and breaks; gives the
// block's output length.
template <class Bits>
[[gnu::always_inline]] inline int32_t EndBlock(Progress& progress, const BlockScan& scan, const BlockMasks& masks) {
  progress.column = ColumnAfter<Bits>(scan, masks);
  progress.breakBefore = scan.breakAfter;
  progress.escapes += static_cast<uint32_t>(Bits::Ones(masks.escapes & LowBits(masks.length)));
  progress.breaks += static_cast<uint32_t>(Bits::Ones(scan.breaks));
  return OutputLength<Bits>(scan, masks);
}

}  // namespace zova::quoted_printable::encode_steps
