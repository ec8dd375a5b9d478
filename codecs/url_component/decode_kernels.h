// DecodeURLComponent's vector kernels: how they find escapes in a block, the tables they look bytes up in, and
// their entry points per instruction set.
//
// The kernel owns the whole input with a padded tail for writing, and is a kernel head and a walk tail for
// counting: the counting kernel takes whole blocks and the walk counts what is left, while the writing kernel
// takes the last bytes too, as blocks padded with zeros on the stack.
#pragma once

#include <cstdint>

#include "codecs/common/compaction.h"
#include "codecs/common/hex.h"
#include "codecs/common/kernel_progress.h"

namespace zova::url_component {

// A kernel takes fixed blocks of its width from a position where the walk is at a character, and carries into
// the next block which of its first two bytes an escape in the last two bytes of this one takes. In a block, with
// bit k of a mask for byte k:
//  - `percents` marks every "%"; those the carry covers are characters of an earlier escape;
//  - an escape starts at each "%" left that no escape started before it takes. When no "%" left has another
//    one or two bytes before it, that is every one of them; otherwise the walk's rule is followed start by start
//    (EscapeStartsInTurn), which only text the encoder never writes needs;
//  - the bytes an escape takes after its "%", and the carry, are dropped; the others are kept, each yielding one
//    byte: a "%" that starts an escape the escaped byte, any other byte itself.
template <typename Mask> struct BlockEscapes {
  Mask starts;  // the "%" that start escapes
  Mask kept;    // the bytes that yield one each
  Mask carry;   // the next block's first bytes that escapes of this one take: none, the first, or the first two
};

// The walk's rule start by start, for masks that need it: the next "%" starts an escape, which takes it and the
// two bytes after it.
uint64_t EscapeStartsInTurn(uint64_t percents);

template <int kWidth, typename Mask>
[[gnu::always_inline]] inline BlockEscapes<Mask> FindBlockEscapes(Mask percents, Mask carry) {
  static_assert(kWidth <= 8 * static_cast<int>(sizeof(Mask)));
  const Mask open = percents & ~carry;
  const bool startsAreOpen = (open & (open << 1 | open << 2)) == 0;
  const Mask starts = startsAreOpen ? open : static_cast<Mask>(EscapeStartsInTurn(open));
  const Mask blockBits = static_cast<Mask>(~Mask{0} >> (8 * sizeof(Mask) - kWidth));
  // An escape at the last byte takes the next block's first two, one at the next-to-last its first.
  const Mask last = starts >> (kWidth - 2);  // bit 0: an escape at the next-to-last byte; bit 1: at the last
  return {starts, static_cast<Mask>(~(carry | starts << 1 | starts << 2) & blockBits),
          static_cast<Mask>(last | last >> 1)};
}

// How many bytes of the carry the walk has to step over.
template <typename Mask> [[gnu::always_inline]] inline int32_t CarriedBytes(Mask carry) {
  return static_cast<int32_t>((carry & 1) + (carry >> 1 & 1));
}

// Hex values by nibble, for the byte shuffles of the SSSE3 and AVX2 kernels: a byte's value is
// (low nibble + add[high nibble]) where its nibbles pass both class tables, high[h] & low[l] not zero, and
// zero elsewhere ("0"-"9" are 0x30-0x39; "A"-"F" and "a"-"f" are 0x41-0x46 and 0x61-0x66, nine less than their
// value in the low nibble).
struct HexNibbleTables {
  alignas(16) unsigned char high[16];
  alignas(16) unsigned char low[16];
  alignas(16) unsigned char add[16];
};

constexpr HexNibbleTables MakeHexNibbleTables() {
  constexpr unsigned char kDigit = 1, kLetter = 2;
  HexNibbleTables tables{};
  tables.high[3] = kDigit;
  tables.high[4] = tables.high[6] = kLetter;
  tables.add[4] = tables.add[6] = 9;
  for (int low = 0; low < 16; ++low) {
    tables.low[low] = static_cast<unsigned char>((low <= 9 ? kDigit : 0) | (low >= 1 && low <= 6 ? kLetter : 0));
  }
  return tables;
}
inline constexpr HexNibbleTables kHexNibbles = MakeHexNibbleTables();

constexpr bool HexNibbleTablesAreExact() {
  for (int b = 0; b < 256; ++b) {
    const bool digit = b < 0x80 && (kHexNibbles.high[b >> 4] & kHexNibbles.low[b & 15]) != 0;
    const int value = digit ? (b & 15) + kHexNibbles.add[b >> 4] : -1;
    if (value != HexValue(b)) return false;
  }
  return true;
}
static_assert(HexNibbleTablesAreExact());

// The SSSE3 and AVX2 kernels squeeze the dropped bytes out of each eight with one shuffle (kKeptBytes).

// CountBlocks counts what blocks yield while a whole block is left. DecodeBlocks writes them at `out`, which has
// `room` places, while the kernel's `reach` bytes of input are left from a block's start and its `room` places
// of the text: enough for a block's loads and stores.
struct DecodeKernels {
  int32_t reach;
  int32_t room;
  KernelProgress (*countBlocks)(const unsigned char* in, int32_t n);
  KernelProgress (*decodeBlocks)(const unsigned char* in, int32_t n, unsigned char* out, int32_t room);
};

// The SSE2 and SSSE3 writing kernels take sixteen bytes a block, AVX2 32, AVX-512 64 (counting takes 32 on all
// but AVX-512, which counts with the AVX2 kernel). The SSE2 kernel copies each stretch between escapes with one
// sixteen-byte load and store from wherever it starts in the block (byte 15 at most), so it reads up to 31
// bytes from a block's start and writes up to 32 places; the others load a block and the same shifted by one
// and two (for the escapes' characters), and store at most a block's width.
inline constexpr int32_t kDecodeSse2Width = 16;
inline constexpr int32_t kDecodeSse2Reach = 2 * kDecodeSse2Width - 1;
inline constexpr int32_t kDecodeSse2Room = 2 * kDecodeSse2Width;
inline constexpr int32_t kDecodeSsse3Width = 16;
inline constexpr int32_t kDecodeAvx2Width = 32;
inline constexpr int32_t kDecodeAvx512Width = 64;

// The SSSE3 kernel counts as the SSE2 one does: the count needs no shuffle.
KernelProgress CountDecodedSse2(const unsigned char* in, int32_t n);
KernelProgress DecodeSse2(const unsigned char* in, int32_t n, unsigned char* out, int32_t room);
KernelProgress DecodeSsse3(const unsigned char* in, int32_t n, unsigned char* out, int32_t room);
KernelProgress CountDecodedAvx2(const unsigned char* in, int32_t n);
KernelProgress DecodeAvx2(const unsigned char* in, int32_t n, unsigned char* out, int32_t room);
KernelProgress CountDecodedAvx512(const unsigned char* in, int32_t n);
KernelProgress DecodeAvx512(const unsigned char* in, int32_t n, unsigned char* out, int32_t room);

}  // namespace zova::url_component
