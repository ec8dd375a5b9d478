// Base64 decoding: every byte outside the RFC 4648 alphabet is passed over, the first "=" ends the data.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "codecs/base64/decode_kernels.h"
#include "codecs/codec_functions.h"
#include "codecs/common/choose_kernels.h"
#include "codecs/common/codec_io.h"
#include "codecs/common/count_create_write.h"
#include "codecs/common/kernel_attributes.h"
#include "codecs/common/two_passes.h"

namespace {

using zova::InstructionSet;
using zova::base64::AlphabetValue;
using zova::base64::kNotInAlphabet;
using zova::base64::kPad;

// The reverse of the alphabet, indexed by byte value: "A"-"Z" 0-25, "a"-"z" 26-51, "0"-"9" 52-61, "+" 62,
// "/" 63, kNotInAlphabet for the other 192 values ("=" among them). Built on the first call with an input.
// Every entry is atomic and only ever stored with its final value, so two first calls that race both store
// the same values and a reader can never see anything else; the ready flag's release store, read with
// acquire, makes a finished build visible to every later caller.
constinit std::atomic<unsigned char> gBase64DecodeTable[256];
constinit std::atomic<unsigned char> gBase64DecodeTableReady{0};
static_assert(sizeof(gBase64DecodeTable) == 256 && std::atomic<unsigned char>::is_always_lock_free);

void BuildBase64DecodeTable() {
  if (gBase64DecodeTableReady.load(std::memory_order_acquire) != 0) return;
  // Each entry is stored once with its final value (no clearing first): a racing build never shows a reader
  // an entry that is briefly wrong.
  for (unsigned c = 0; c < 256; ++c) gBase64DecodeTable[c].store(AlphabetValue(c), std::memory_order_relaxed);
  gBase64DecodeTableReady.store(1, std::memory_order_release);
}

ZOVA_PER_BYTE unsigned ReverseValue(unsigned char c) { return gBase64DecodeTable[c].load(std::memory_order_relaxed); }

// Up to three bytes from a group of four characters, "=" in every slot after the last character: one byte for
// two characters, two for three, three for four. The bits of the last character that do not fill a whole
// byte are dropped unseen.
ZOVA_PER_BYTE void Base64DecodeGroup(const unsigned char* group, unsigned char* out) {
  out[0] = static_cast<unsigned char>(((ReverseValue(group[0]) << 2) | (ReverseValue(group[1]) >> 4)) & 0xFF);
  if (group[2] == kPad) return;
  out[1] = static_cast<unsigned char>(((ReverseValue(group[1]) << 4) | (ReverseValue(group[2]) >> 2)) & 0xFF);
  if (group[3] == kPad) return;
  out[2] = static_cast<unsigned char>(((ReverseValue(group[2]) << 6) | ReverseValue(group[3])) & 0xFF);
}

// The bulk paths below read plain constant tables made at compile time from AlphabetValue, the function
// BuildBase64DecodeTable fills gBase64DecodeTable from, so they hold the same values as the walk's table without
// an atomic load per byte.

// 1 for an alphabet character, else 0: the walk's count is the sum of these before the first "=".
constexpr struct AlphabetFlags {
  unsigned char flag[256];
  constexpr AlphabetFlags() : flag() {
    for (unsigned c = 0; c < 256; ++c) flag[c] = AlphabetValue(c) != kNotInAlphabet ? 1 : 0;
  }
} kAlphabetFlags;

// A group of four characters c0 c1 c2 c3 carries the 24 bits v0 v1 v2 v3, six each, first character highest.
// kPlaced.slot[k][c] is the value of `c` already shifted to slot k (18, 12, 6 and 0 bits up), so a group is four
// lookups and three ORs. A byte outside the alphabet has kOutside there instead, a bit above the 24 that the
// group's bits take, so one test of the OR tells whether all four were alphabet characters.
constexpr uint32_t kOutside = uint32_t{1} << 24;
constexpr struct PlacedValues {
  uint32_t slot[4][256];
  constexpr PlacedValues() : slot() {
    for (int k = 0; k < 4; ++k) {
      for (unsigned c = 0; c < 256; ++c) {
        const unsigned char v = AlphabetValue(c);
        slot[k][c] = v == kNotInAlphabet ? kOutside : uint32_t{v} << (6 * (3 - k));
      }
    }
  }
} kPlaced;

// The 24 bits of a group of four bytes, or kOutside set among them when one of the four is no alphabet character.
ZOVA_PER_BYTE uint32_t GroupBits(const unsigned char* group) {
  return kPlaced.slot[0][group[0]] | kPlaced.slot[1][group[1]] | kPlaced.slot[2][group[2]] |
         kPlaced.slot[3][group[3]];
}

// The three bytes of a group's 24 bits, highest first, in one four-byte store; the fourth byte is a zero.
ZOVA_PER_BYTE void StoreThreeOfFour(unsigned char* out, uint32_t bits) {
  const uint32_t bytes = __builtin_bswap32(bits << 8);
  std::memcpy(out, &bytes, sizeof bytes);
}

// The one walk over the input: every alphabet character of in[0, end), in order, where `end` is the first "="
// or the end of the input (WalkEnd). Both passes take it, so the writing pass places exactly the characters
// the counting pass counted. Before each byte the visitor may take a stretch in bulk: Bulk(in, i, end) returns
// where the walk goes on, having done for the bytes it passed exactly what Character would have been called
// for, in order.
template <typename Visit> void WalkBase64(const unsigned char* in, int32_t end, Visit& visit) {
  int32_t i = 0;
  while (i < end) {
    i = visit.Bulk(in, i, end);
    if (i == end) break;
    if (ReverseValue(in[i]) != kNotInAlphabet) visit.Character(in[i]);
    ++i;
  }
}

// The counting pass without kernels takes everything in bulk, summing the flags; four sums, one per byte of each
// four, so that the additions do not wait for each other.
struct CharacterCounter {
  int64_t count = 0;
  void Character(unsigned char) { ++count; }
  int32_t Bulk(const unsigned char* in, int32_t i, int32_t end) {
    int32_t sums[4] = {0, 0, 0, 0};
    for (; end - i >= 4; i += 4) {
      sums[0] += kAlphabetFlags.flag[in[i]];
      sums[1] += kAlphabetFlags.flag[in[i + 1]];
      sums[2] += kAlphabetFlags.flag[in[i + 2]];
      sums[3] += kAlphabetFlags.flag[in[i + 3]];
    }
    for (; i < end; ++i) sums[0] += kAlphabetFlags.flag[in[i]];
    count += int64_t{sums[0]} + sums[1] + sums[2] + sums[3];
    return i;
  }
};

// The kernels, best first; plain i686 has none of them and leaves both passes to the walk.
constexpr zova::KernelRow<zova::base64::DecodeKernels> kKernelRows[] = {
    {InstructionSet::kAvx512, {zova::base64::ScanAvx512, zova::base64::DecodeAvx512}, nullptr},
    {InstructionSet::kAvx2, {zova::base64::ScanAvx2, zova::base64::DecodeAvx2}, nullptr},
    {InstructionSet::kSsse3, {zova::base64::ScanSsse3, zova::base64::DecodeSsse3}, nullptr},
    {InstructionSet::kSse2, {zova::base64::ScanSse2, zova::base64::DecodeSse2}, nullptr},
};

// The counting pass: where the walk ends, and the count of alphabet characters before that; the kernel's scan,
// or the end found first and the walk counting up to it.
zova::base64::Base64Extent CountCharacters(const unsigned char* in, int32_t n,
                                           const zova::base64::DecodeKernels* kernels) {
  if (kernels != nullptr) return kernels->scan(in, n);
  const int32_t end = zova::base64::WalkEnd(in, n);
  CharacterCounter counter;
  WalkBase64(in, end, counter);
  return {end, static_cast<int32_t>(counter.count)};
}

// Fills groups of four characters and decodes each full one; what is left at the end is a last group of two
// or three characters, padded with "=", or a single character, which adds no whole byte and is dropped.
struct GroupWriter {
  unsigned char* out;
  unsigned char* textEnd;  // the ending byte after the text, written last
  const zova::base64::DecodeKernels* kernels;  // nullptr: the walk's own steps only
  unsigned char group[4];
  int filled = 0;

  void Character(unsigned char c) {
    group[filled++] = c;
    if (filled == 4) {
      Base64DecodeGroup(group, out);
      out += 3;
      filled = 0;
    }
  }
  // Whole groups of four alphabet characters at a time, where that is what the walk would meet next: only when
  // no group is begun and the next four bytes, all before the walk's end, are alphabet characters. The walk
  // would then place exactly these four, fill the group and decode it to three bytes, as this does. At any
  // other byte (a pad, a byte outside, a group begun, fewer than four bytes left) it hands back to the walk,
  // which goes on character by character until a group is full again. The kernels of SSSE3 and up also pass
  // over bytes outside the alphabet that stand between whole groups, as the walk does with no group begun
  // (codecs/base64/decode_kernels.h); the steps below then take what the kernel left.
  int32_t Bulk(const unsigned char* in, int32_t i, int32_t end) {
    // Nothing to take in bulk at a byte outside the alphabet (the LF of a line break, say): no group starts there.
    if (filled != 0 || kAlphabetFlags.flag[in[i]] == 0) return i;
    unsigned char* o = out;
    const auto places = static_cast<int32_t>(textEnd - o);
    if (kernels != nullptr) {
      const zova::KernelProgress progress = kernels->decode(in + i, end - i, o, places);
      i += progress.read;
      o += progress.written;
    }
    // Two groups a step, each in one four-byte store whose fourth byte lands on the next place, written again
    // later: so only while seven places are left, the second store's fourth byte among them.
    while (end - i >= 8 && textEnd - o >= 7) {
      const uint32_t first = GroupBits(in + i);
      const uint32_t second = GroupBits(in + i + 4);
      if ((first | second) & kOutside) break;
      StoreThreeOfFour(o, first);
      StoreThreeOfFour(o + 3, second);
      o += 6;
      i += 8;
    }
    while (end - i >= 4) {
      const uint32_t bits = GroupBits(in + i);
      if (bits & kOutside) break;
      o[0] = static_cast<unsigned char>(bits >> 16);
      o[1] = static_cast<unsigned char>(bits >> 8);
      o[2] = static_cast<unsigned char>(bits);
      o += 3;
      i += 4;
    }
    out = o;
    return i;
  }
  void Finish() {
    if (filled < 2) return;
    for (int slot = filled; slot < 4; ++slot) group[slot] = kPad;
    Base64DecodeGroup(group, out);
    out += filled - 1;
  }
};

}  // namespace

ZOVAstringStruct* DecodeBase64(ZOVAstringStruct* data, ZOVAtextEncodingStruct* encoding) {
  if (data == nullptr) return nullptr;
  zova::LockedInput input = zova::LockInput(data);
  BuildBase64DecodeTable();

  const zova::base64::DecodeKernels* kernels = zova::ChooseKernels(kKernelRows);
  zova::base64::Base64Extent extent{};
  auto count = [kernels, &extent](const unsigned char* in, int32_t n) {
    extent = CountCharacters(in, n, kernels);
    // Four characters carry three bytes (4 × 6 = 3 × 8 bits); a last group of two or three characters carries
    // one or two, a lone last character none. That is 3 × count / 4 rounded down in every case.
    return 3 * int64_t{extent.count} / 4;
  };
  auto write = [kernels, &extent](const unsigned char* in, int32_t, unsigned char* text, int32_t length) {
    if (length == 0) return;
    GroupWriter writer{text, text + length, kernels, {}, 0};
    WalkBase64(in, extent.end, writer);
    writer.Finish();
    // The host's buffer holds one byte after the text, where the decoded string gets its terminating zero.
    text[length] = 0;
  };
  return zova::DecodeByCounting(input, encoding, count, write);
}

int32_t zova::base64::WalkEnd(const unsigned char* in, int32_t n) {
  if (n <= 0) return 0;
  const void* pad = std::memchr(in, kPad, static_cast<size_t>(n));
  return pad == nullptr ? n : static_cast<int32_t>(static_cast<const unsigned char*>(pad) - in);
}
