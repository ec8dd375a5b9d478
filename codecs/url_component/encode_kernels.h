// EncodeURLComponent's vector kernels: the tables they look bytes up in, and their entry points per instruction set.
//
// The kernel owns the whole input: both passes hand all of it to the chosen kernel in one call each, and the
// kernel takes the last bytes itself, as blocks padded with a plain filler on the stack (at AVX-512, by masked
// loads and stores instead); the walk serves only a processor without the kernels.
#pragma once

#include <cstdint>

#include "codecs/common/hex.h"

namespace zova::url_component {

// The 65 plain characters: "A"-"Z", "a"-"z", "0"-"9", "-", "_" and "."; every other byte is escaped.
constexpr bool IsPlainURLByte(unsigned b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '_' ||
         b == '.';
}

// Plainness as two sixteen-entry tables that a byte shuffle looks up, one by each nibble of a byte: the byte is
// plain exactly when high[b >> 4] & low[b & 15] is not zero. Each high nibble that has plain characters gets
// one bit for the set of low nibbles that complete it, shared by high nibbles whose sets are equal ("A"-"O" and
// "a"-"o"); low[v] holds the bits of every set that v is in. The shuffle's own rule does the rest: a byte from
// 0x80 up, used as the index into `low`, looks up zero.
struct PlainNibbleTables {
  alignas(16) unsigned char high[16];
  alignas(16) unsigned char low[16];
};

constexpr PlainNibbleTables MakePlainNibbleTables() {
  PlainNibbleTables tables{};
  unsigned sets[8] = {};  // the distinct sets of low nibbles, as 16-bit masks, in the order they are met
  int used = 0;
  for (unsigned high = 0; high < 8; ++high) {
    unsigned set = 0;
    for (unsigned low = 0; low < 16; ++low) set |= IsPlainURLByte(high << 4 | low) ? 1u << low : 0;
    if (set == 0) continue;
    int bit = 0;
    while (bit < used && sets[bit] != set) ++bit;
    if (bit == used) sets[used++] = set;
    tables.high[high] = static_cast<unsigned char>(1u << bit);
    for (unsigned low = 0; low < 16; ++low) {
      if (set >> low & 1) tables.low[low] |= static_cast<unsigned char>(1u << bit);
    }
  }
  return tables;
}
inline constexpr PlainNibbleTables kPlainNibbles = MakePlainNibbleTables();

constexpr bool PlainNibbleTablesAreExact() {
  for (unsigned b = 0; b < 256; ++b) {
    const bool looksPlain = b < 0x80 && (kPlainNibbles.high[b >> 4] & kPlainNibbles.low[b & 15]) != 0;
    if (looksPlain != IsPlainURLByte(b)) return false;
  }
  return true;
}
static_assert(PlainNibbleTablesAreExact());

// The SSSE3 and AVX2 kernels write four input bytes at a time with one shuffle, from a source vector that holds
// each of the four bytes' first output byte (the byte itself or "%") in bytes 0-3, their high digits in 4-7 and
// their low digits in 8-11. For each 4-bit mask of which of the four are escaped, `control` picks the output in
// order (a plain byte gives one byte, an escaped byte three): 4 to 12 bytes. The shuffle's bytes past the group
// are written over by the next group, so the control's last byte is free to hold the group's length, where the
// kernel finds it beside the control.
inline constexpr int kGroupLengthByte = 15;
struct EscapeShuffles {
  alignas(16) unsigned char control[16][16];
};

constexpr EscapeShuffles MakeEscapeShuffles() {
  EscapeShuffles shuffles{};
  for (unsigned escaped = 0; escaped < 16; ++escaped) {
    unsigned char* control = shuffles.control[escaped];
    int out = 0;
    for (int k = 0; k < 4; ++k) {
      control[out++] = static_cast<unsigned char>(k);
      if (escaped >> k & 1) {
        control[out++] = static_cast<unsigned char>(4 + k);
        control[out++] = static_cast<unsigned char>(8 + k);
      }
    }
    control[kGroupLengthByte] = static_cast<unsigned char>(out);
  }
  return shuffles;
}
inline constexpr EscapeShuffles kEscapeShuffles = MakeEscapeShuffles();

// A filler for the padded stack buffers the tails go through: plain, so it counts as a plain byte, which the
// count takes off again, and encodes to one byte each, after the text's end.
inline constexpr unsigned char kPlainFiller = 'A';

// Each kernel works on whole blocks of its width in input bytes, and takes the input's last bytes by its own tail
// step. A block writes in pieces, each one store that may reach past the piece's own text (the next piece writes
// over that), so a kernel writes a block straight into the text only while its reach of input is left from the
// block's start: every input byte encodes to at least one byte, so the text left at a store is at least the input
// left after the bytes before its piece, and the reach is the input before the last store's piece plus that
// store's width. The rest, less than a reach, goes through the stack or, where loads and stores can be masked,
// is read by masked loads and stored clipped at the text's end. countPlain gives how many of `length` bytes at
// `in` are plain; encode writes their encoded form from `out` to the text's end `end`, storing nothing past it.
struct EncodeKernels {
  int32_t (*countPlain)(const unsigned char* in, int32_t length);
  void (*encode)(const unsigned char* in, int32_t length, unsigned char* out, unsigned char* end);
};

// SSE2: sixteen bytes a block, stored whole when all are plain, else a byte at a time four bytes wide.
inline constexpr int32_t kEncodeSse2Width = 16;
inline constexpr int32_t kEncodeSse2Reach = 15 + 4;
int32_t CountPlainSse2(const unsigned char* in, int32_t length);
void EncodeSse2(const unsigned char* in, int32_t length, unsigned char* out, unsigned char* end);

// SSSE3: sixteen bytes a block, four groups of four bytes each stored sixteen bytes wide.
inline constexpr int32_t kEncodeSsse3Width = 16;
inline constexpr int32_t kEncodeSsse3Reach = 3 * 4 + 16;
int32_t CountPlainSsse3(const unsigned char* in, int32_t length);
void EncodeSsse3(const unsigned char* in, int32_t length, unsigned char* out, unsigned char* end);

// AVX2: 32 bytes a block as two lanes of four groups each, the eight groups stored sixteen bytes wide in order.
inline constexpr int32_t kEncodeAvx2Width = 32;
inline constexpr int32_t kEncodeAvx2Reach = 7 * 4 + 16;
int32_t CountPlainAvx2(const unsigned char* in, int32_t length);
void EncodeAvx2(const unsigned char* in, int32_t length, unsigned char* out, unsigned char* end);

// AVX-512: 64 bytes a block, written sixteen input bytes (up to 48 output bytes) a step, each step one 64-byte
// store; the last bytes by masked loads and clipped stores.
inline constexpr int32_t kEncodeAvx512Width = 64;
inline constexpr int32_t kEncodeAvx512Reach = 3 * 16 + 64;
int32_t CountPlainAvx512(const unsigned char* in, int32_t length);
void EncodeAvx512(const unsigned char* in, int32_t length, unsigned char* out, unsigned char* end);

}  // namespace zova::url_component
