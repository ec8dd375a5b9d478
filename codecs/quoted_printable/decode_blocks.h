// How quoted-printable decoding's vector kernels decide blocks of the input, and what their blocks share.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "codecs/common/compaction.h"
#include "codecs/common/kernel_attributes.h"
#include "codecs/common/two_passes.h"
#include "codecs/quoted_printable/decode_kernels.h"

namespace zova::quoted_printable::decode_steps {

// The kernels take the input in blocks of fixed width, one after the other, so that where a block starts never
// waits for the decisions of the one before. Every "=" that the walk reads takes one or two bytes after it; every
// other byte the walk reads on its own. So once the taken bytes are known, each byte's fate follows from its class
// and its neighbours':
//  - an "=" followed by CR or LF is a soft line break and vanishes with what it takes;
//  - any other "=" stands for its escaped byte, and the two bytes it takes vanish;
//  - a run of white space right before a CR or LF vanishes, any other is written;
//  - every other byte is written as it is.
// Two things cross from one block into the next:
//  - the one or two bytes that an "=" in the last two bytes takes from the next block, which the next block reads
//    off the bytes before it;
//  - a run of white space that reaches the block's end, whose fate a later block decides. It is written (or
//    counted) as if it stays; a later block that finds a line end after it takes it back, moving the write
//    position back over it, so that what comes next is written over it. Its length is carried.
// Only where an "=" is itself taken by the "=" before it does a block hand back to the walk, which sorts such
// chains out one escape at a time; the kernels also stop near the end of the input and of the text.
//
// Most blocks of encoded text and encoded bytes are usual: no "=" or white space is taken (no chain of escapes, no
// white space inside an escape), no white space stands right before a line end, and not all of the block is white
// space. A usual block is decided byte by byte from the classes of the two bytes before each byte, the byte itself
// and the byte after it:
//  - taken: the byte before is an "=" (which takes at least the byte after it), or the byte two before is an "="
//    that takes two bytes (the one between is no LF, and no CR unless LF follows it, here);
//  - written: neither taken nor the "=" of a soft line break (one that CR or LF follows);
//  - the run of white space carried into it is dropped exactly when byte 0 is a line end (were it white space
//    before a line end, the block would not be usual), and the run at its end is its last white space.
// Each "=" before the block is one the walk reads, since the block before was decided and had no chain. The
// kernels decide every other block, and their first, whose bytes before are the walk's, by DecideBlock.
struct BlockCarry {
  int32_t heldWhite = 0;  // bytes of white space at the end of the blocks so far, written as if they stay
};

struct BlockClasses {
  uint32_t equals, cr, lf, white;
  uint32_t crNext, lfNext;  // bit p: byte p + 1 is CR, is LF
  uint32_t lfAfterNext;     // bit p: byte p + 2 is LF
};

struct BlockDecision {
  uint32_t kept;      // bit p: the block writes byte p (an escape's "=" standing for its byte), in order
  int32_t takenBack;  // bytes of held white space written before this block that a line end here drops
};

// Whether the "=" at `equals` takes two bytes: it does unless LF follows it, or CR and then no LF.
ZOVA_PER_BYTE bool TakesTwo(const unsigned char* equals) {
  return equals[1] != '\n' && !(equals[1] == '\r' && equals[2] != '\n');
}

// The bytes of the block at `at` that an escape or a soft line break before it takes: bit 0 for byte 0, bit 1
// for byte 1. The block before was decided, so each "=" there is one the walk reads; at[1] lies in the input.
ZOVA_PER_BYTE uint32_t TakenAhead(const unsigned char* at) {
  const bool first = at[-1] == '=' || (at[-2] == '=' && TakesTwo(at - 2));
  const bool second = at[-1] == '=' && TakesTwo(at - 1);
  return (first ? 1u : 0u) | (second ? 2u : 0u);
}

// The bytes taken from the block at `i`: none for the kernel's first block, which starts at `start`.
ZOVA_PER_BYTE uint32_t TakenAhead(const unsigned char* in, int32_t start, int32_t i) {
  return i == start ? 0 : TakenAhead(in + i);
}

// Decides any block, or returns false, carry unchanged, where the walk must take over at the block's start.
// `takenAhead` holds the bits of the block that the one before takes.
template <int kWidth>
ZOVA_PER_BYTE bool DecideBlock(const BlockClasses& c, uint32_t takenAhead, BlockCarry& carry, BlockDecision& decision) {
  static_assert(kWidth == 16 || kWidth == 32);
  constexpr uint32_t kAll = ~uint32_t{0} >> (32 - kWidth);

  // An "=" followed by LF, or by CR and then no LF, takes the one byte after it; every other "=" takes two.
  const uint32_t takesOne = c.equals & (c.lfNext | (c.crNext & ~c.lfAfterNext));
  const uint32_t takesTwo = c.equals & ~takesOne;
  const uint32_t taken = (((c.equals << 1) | (takesTwo << 2)) & kAll) | takenAhead;
  if ((c.equals & taken) != 0) return false;
  const uint32_t softBreaks = c.equals & (c.crNext | c.lfNext);
  const uint32_t heldWhite = c.white & ~taken;
  const uint32_t lineEndsRead = (c.cr | c.lf) & ~taken;

  // White space before a line end is dropped, and so is the rest of its run, found one byte further down a step
  // (runs are short; each step adds the next byte down of every dropped run). A run at the block's end has no
  // line end after it here: it is carried.
  uint32_t dropped = heldWhite & (lineEndsRead >> 1);
  for (uint32_t more = dropped; more != 0;) {
    more = heldWhite & (more >> 1) & ~dropped;
    dropped |= more;
  }
  decision.kept = ~(taken | softBreaks | dropped) & kAll;

  // The carried run goes on into this block up to its first byte that is not white space read; it is dropped
  // when that byte is a line end, which shows as byte 0 being dropped white space or a line end itself. A
  // block of white space only carries it on, longer.
  const uint32_t carriedDropped = (dropped | lineEndsRead) & 1;
  decision.takenBack = carriedDropped != 0 ? carry.heldWhite : 0;
  const uint32_t notWhite = ~heldWhite & kAll;
  const int32_t whiteAtEnd = notWhite != 0 ? __builtin_clz(notWhite) - (32 - kWidth) : 0;
  carry.heldWhite = notWhite != 0 ? whiteAtEnd : carry.heldWhite + kWidth;
  return true;
}

// What a usual block at `at` does to the carry, given its white space `white` (not all of the block).
template <int kWidth>
ZOVA_PER_BYTE void CarryUsual(const unsigned char* at, uint32_t white, BlockCarry& carry, BlockDecision& decision) {
  constexpr uint32_t kAll = ~uint32_t{0} >> (32 - kWidth);
  decision.takenBack = at[0] == '\r' || at[0] == '\n' ? carry.heldWhite : 0;
  carry.heldWhite = __builtin_clz(~white & kAll) - (32 - kWidth);
}

// Where the walk goes on when the kernel stops before the block at `at` (position `i` of the input), given the
// bytes the blocks before take from it: at the start of the held run, which is handed back to the walk to find its
// fate (the kernel takes its bytes back from what it yields), or after the bytes an escape took from the block.
ZOVA_PER_BYTE int32_t StopAt(int32_t i, uint32_t takenAhead, const BlockCarry& carry) {
  return i - carry.heldWhite + static_cast<int32_t>((takenAhead & 1) + (takenAhead >> 1));
}
ZOVA_PER_BYTE int32_t StopAt(const unsigned char* in, int32_t start, int32_t i, const BlockCarry& carry) {
  return StopAt(i, TakenAhead(in, start, i), carry);
}

// `count` bytes from `from` to `to`, by moves of sixteen, eight, four, two and one bytes that overlap one another
// rather than reach past either end: a call of the C library's copy costs more than a short block's work.
ZOVA_INLINE_SSE2 void Move16(unsigned char* to, const unsigned char* from) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}
// Up to 80 bytes, a last block's most (written out: GCC turns a loop of moves into a slow string instruction).
inline constexpr int32_t kMostCopied = 80;
ZOVA_INLINE_SSE2 void CopyShort(unsigned char* to, const unsigned char* from, int32_t count) {
  if (count >= 16) {
    Move16(to, from);
    if (count > 32) {
      Move16(to + 16, from + 16);
      if (count > 48) {
        Move16(to + 32, from + 32);
        if (count > 64) Move16(to + 48, from + 48);
      }
    }
    Move16(to + count - 16, from + count - 16);
  } else if (count >= 8) {
    __builtin_memcpy(to, from, 8);
    __builtin_memcpy(to + count - 8, from + count - 8, 8);
  } else if (count >= 4) {
    __builtin_memcpy(to, from, 4);
    __builtin_memcpy(to + count - 4, from + count - 4, 4);
  } else if (count >= 2) {
    __builtin_memcpy(to, from, 2);
    __builtin_memcpy(to + count - 2, from + count - 2, 2);
  } else if (count == 1) {
    to[0] = from[0];
  }
}

// The input's last bytes, fewer than a block and the two after it need: copied, with the two bytes before them,
// into a buffer whose other bytes are zero, where a kernel decides and decodes them as a block of its width. A zero
// is no "=", white space, line end or hex digit, so the block yields what the walk does at the input's end, which
// reads an escape's missing characters as no digits. For the kernel's first block the bytes before stay zero:
// they are the walk's, and zeros take nothing from the block. Past the buffer the kernel reads nothing of the input.
template <int kWidth> struct LastBlock {
  static_assert(kEscapeReach + kWidth + kEscapeReach <= kMostCopied);
  alignas(64) unsigned char bytes[kEscapeReach + kWidth + kEscapeReach];
  int32_t length;  // of the block's bytes that lie in the input, up to kWidth

  const unsigned char* At() const { return bytes + kEscapeReach; }
};

// The last block at `i`, of the kernel that started at `start`, with fewer than kWidth + kEscapeReach bytes left.
template <int kWidth>
ZOVA_INLINE_SSE2 void FillLastBlock(LastBlock<kWidth>& last, const unsigned char* in, int32_t start, int32_t i,
                                 int32_t n) {
  const int32_t before = i == start ? 0 : kEscapeReach;
  __builtin_memset(last.bytes, 0, sizeof last.bytes);
  CopyShort(last.bytes + kEscapeReach - before, in + i - before, before + n - i);
  last.length = n - i < kWidth ? n - i : kWidth;
}

// What a level's block decision reads a last block from: its buffer, unless the level has a source of its own.
template <int kWidth>
ZOVA_PER_BYTE const unsigned char* LastSource(const LastBlock<kWidth>& last, const unsigned char*, int32_t, int32_t,
                                              int32_t) {
  return last.At();
}

// Whether an escape takes the byte at `at`: the "=" before it does, and the "=" two before it unless it takes one.
// Each "=" before `at` is one the walk reads (the blocks there were decided).
ZOVA_PER_BYTE bool TakenByEscape(const unsigned char* at) {
  return at[-1] == '=' || (at[-2] == '=' && TakesTwo(at - 2));
}

// The white space held at the end of the input once its last block is decided: the spaces and tabs that end the
// input, bar those an escape takes (they end the run), and the run carried into the block when they fill it. The
// end of the input drops the run; the kernel hands it to the walk like any other. Runs at the end are rare and
// short: a byte at a time.
template <int kWidth>
ZOVA_PER_BYTE int32_t HeldWhiteAtEnd(const LastBlock<kWidth>& last, int32_t carried) {
  const unsigned char* at = last.At();
  int32_t k = last.length;
  while (k > 0 && (at[k - 1] == ' ' || at[k - 1] == '\t') && !TakenByEscape(at + k - 1)) --k;
  return k == 0 ? carried + last.length : last.length - k;
}

// Whether the writing kernels that can store a block that keeps every byte and holds no escape as it is, skipping
// its compaction, do so. The branch that tells such plain blocks apart pays where the processor foresees it, as
// in text whose soft line breaks come at a fixed width; where plain blocks and others come at random, as in text
// with an accented letter every few words, it guesses wrong often, and a wrong guess costs more than the
// compaction it saves. So the kernel stores plain blocks only while they keep coming and stops once the blocks
// go against that twice in a row (two with escapes; likewise two plain blocks start it again): one block going
// against it is the line break of text that the processor foresees, two in a row seldom are. The choice is made
// without a branch on the block's own plainness, which only the stored path tests. A kernel starts storing, so
// that a short call of plain text stores from its first block.
struct PlainRun {
  static constexpr int32_t kTurnAfter = 2;  // blocks in a row going against the choice that turn it
  int32_t storing = 1;                      // 1 while plain blocks are stored as they are, else 0
  int32_t against = 0;                      // blocks in a row just before this one that went against the choice

  // Whether the block, plain or not (`notPlain` zero or not), is to be stored as it is; the choice for the blocks
  // after it follows. The empty asm hides from GCC what `plain` is, else it branches on it first and threads
  // both paths apart.
  ZOVA_PER_BYTE bool StoreAsItIs(uint32_t notPlain) {
    int32_t plain = notPlain == 0 ? 1 : 0;
    __asm__("" : "+r"(plain));
    const int32_t store = plain & storing;
    against = (against + 1) * (plain ^ storing);
    const int32_t turn = against >= kTurnAfter ? 1 : 0;
    storing ^= turn;
    against *= 1 - turn;
    return store != 0;
  }
};

// The places of a block's compacted bytes `staged` that lie before the text's end, `room` places from `out`,
// copied there: a block written where fewer places than its width are left goes through a buffer first.
ZOVA_INLINE_SSE2 void CopyBeforeEnd(unsigned char* out, const unsigned char* staged, int32_t count, int32_t room) {
  const int32_t places = count < room ? count : room;
  if (places > 0) CopyShort(out, staged, places);
}

}  // namespace zova::quoted_printable::decode_steps
