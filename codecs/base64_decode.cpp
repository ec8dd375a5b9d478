// Base64 decoding: every byte outside the RFC 4648 alphabet is passed over, the first "=" ends the data.
#include <emmintrin.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "codecs/codec_io.h"
#include "codecs/codec_sinks.h"
#include "codecs/codec_functions.h"

namespace {

constexpr unsigned char kPad = '=';

// Table entry of a byte outside the alphabet; every alphabet character has a 6-bit value, so none is 0xFF.
constexpr unsigned char kNotInAlphabet = 0xFF;

// The reverse of the alphabet, indexed by byte value: "A"-"Z" 0-25, "a"-"z" 26-51, "0"-"9" 52-61, "+" 62,
// "/" 63, kNotInAlphabet for the other 192 values ("=" among them). Built on the first call with an input.
// Every entry is atomic and only ever stored with its final value, so two first calls that race both store
// the same values and a reader can never see anything else; the ready flag's release store, read with
// acquire, makes a finished build visible to every later caller.
constinit std::atomic<unsigned char> gBase64DecodeTable[256];
constinit std::atomic<unsigned char> gBase64DecodeTableReady{0};
static_assert(sizeof(gBase64DecodeTable) == 256 && std::atomic<unsigned char>::is_always_lock_free);

// The 6-bit value of byte `c`, or kNotInAlphabet.
constexpr unsigned char AlphabetValue(unsigned c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return kNotInAlphabet;
}

void BuildBase64DecodeTable() {
  if (gBase64DecodeTableReady.load(std::memory_order_acquire) != 0) return;
  // Each entry is stored once with its final value (no clearing first): a racing build never shows a reader
  // an entry that is briefly wrong.
  for (unsigned c = 0; c < 256; ++c) gBase64DecodeTable[c].store(AlphabetValue(c), std::memory_order_relaxed);
  gBase64DecodeTableReady.store(1, std::memory_order_release);
}

ZOVA_PER_BYTE unsigned T(unsigned char c) { return gBase64DecodeTable[c].load(std::memory_order_relaxed); }

// Up to three bytes from a group of four characters, "=" in every slot after the last character: one byte for
// two characters, two for three, three for four. The bits of the last character that do not fill a whole
// byte are dropped unseen.
ZOVA_PER_BYTE void Base64DecodeGroup(const unsigned char* group, unsigned char* out) {
  out[0] = static_cast<unsigned char>(((T(group[0]) << 2) | (T(group[1]) >> 4)) & 0xFF);
  if (group[2] == kPad) return;
  out[1] = static_cast<unsigned char>(((T(group[1]) << 4) | (T(group[2]) >> 2)) & 0xFF);
  if (group[3] == kPad) return;
  out[2] = static_cast<unsigned char>(((T(group[2]) << 6) | T(group[3])) & 0xFF);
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

// All ones in each byte of `c` that is in [lo, lo + size), for size < 128. SSE2 compares bytes as signed only:
// adding 128 − lo (wrapping) maps lo .. lo + size − 1 onto −128 .. −128 + size − 1 and every other value above.
ZOVA_SSE2 __m128i InRange(__m128i c, unsigned char lo, unsigned char size) {
  const __m128i moved = _mm_add_epi8(c, _mm_set1_epi8(static_cast<char>(128 - lo)));
  return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(size - 128)));
}

// All ones in each byte that is an alphabet character: "A"-"Z", "a"-"z", "/" with "0"-"9" (0x2F-0x39, one
// range), and "+". Also the value each byte needs added to become its 6-bit value, for alphabet bytes:
// "A" 65 → 0, "a" 97 → 26, "0" 48 → 52, "/" 47 → 63, "+" 43 → 62.
struct Classified {
  __m128i alphabet;
  __m128i offset;
};
ZOVA_SSE2 Classified Classify(__m128i c) {
  const __m128i upper = InRange(c, 'A', 26);
  const __m128i lower = InRange(c, 'a', 26);
  const __m128i digits = InRange(c, '0', 10);
  const __m128i slash = _mm_cmpeq_epi8(c, _mm_set1_epi8('/'));
  const __m128i plus = _mm_cmpeq_epi8(c, _mm_set1_epi8('+'));
  const __m128i offset = _mm_or_si128(
      _mm_or_si128(_mm_and_si128(upper, _mm_set1_epi8(static_cast<char>(0 - 'A'))),
                   _mm_and_si128(lower, _mm_set1_epi8(static_cast<char>(26 - 'a')))),
      _mm_or_si128(_mm_and_si128(digits, _mm_set1_epi8(static_cast<char>(52 - '0'))),
                   _mm_or_si128(_mm_and_si128(slash, _mm_set1_epi8(static_cast<char>(63 - '/'))),
                                _mm_and_si128(plus, _mm_set1_epi8(static_cast<char>(62 - '+'))))));
  return {_mm_or_si128(_mm_or_si128(upper, lower), _mm_or_si128(_mm_or_si128(digits, slash), plus)), offset};
}

// The number of alphabet characters in in[0, end), sixteen bytes a step. Each step subtracts its all-ones
// (−1) bytes from byte counters, which are added up (psadbw) before they could pass 255.
[[gnu::target("sse2"), gnu::force_align_arg_pointer]] int32_t CountAlphabetSse2(const unsigned char* in,
                                                                           int32_t end) {
  constexpr int32_t kStepsPerFlush = 255;
  int32_t total = 0;
  int32_t i = 0;
  while (end - i >= 16) {
    __m128i counters = _mm_setzero_si128();
    for (int32_t step = 0; step < kStepsPerFlush && end - i >= 16; ++step, i += 16) {
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      counters = _mm_sub_epi8(counters, Classify(c).alphabet);
    }
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    total += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
  }
  for (; i < end; ++i) total += kAlphabetFlags.flag[in[i]];
  return total;
}

// Groups of four alphabet characters from in[0, end) into `out`, four a step while the next sixteen bytes are
// all alphabet characters and thirteen places are left (four overlapping four-byte stores, as in
// GroupWriter::Bulk), then the whole groups before the first byte outside the alphabet in the next sixteen.
// Returns the number of groups decoded: the caller moves on by 4 bytes and 3 places for each.
[[gnu::target("sse2"), gnu::force_align_arg_pointer]] int32_t DecodeGroupsSse2(const unsigned char* in, int32_t end,
                                                                          unsigned char* out, int32_t places) {
  int32_t groups = 0;
  while (end - 4 * groups >= 16 && places - 3 * groups >= 13) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * groups));
    const Classified k = Classify(c);
    const unsigned alphabet = static_cast<unsigned>(_mm_movemask_epi8(k.alphabet));
    // Each 32-bit lane holds one group's values v0 v1 v2 v3, v0 lowest. First v0 << 6 | v1 in each 16-bit
    // half, then the two halves as one 24-bit number, v0 highest: (v0 v1) << 12 | (v2 v3).
    const __m128i v = _mm_add_epi8(c, k.offset);
    const __m128i pairs = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0x003F)), 6),
                                       _mm_srli_epi16(v, 8));
    const __m128i bits = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(pairs, _mm_set1_epi32(0x0000FFFF)), 12),
                                      _mm_srli_epi32(pairs, 16));
    // The three bytes highest first, as StoreThreeOfFour writes them: swap bytes 0 and 2 of each lane.
    const __m128i ordered =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(bits, 16), _mm_set1_epi32(0xFF)),
                                  _mm_and_si128(bits, _mm_set1_epi32(0xFF00))),
                     _mm_slli_epi32(_mm_and_si128(bits, _mm_set1_epi32(0xFF)), 16));
    unsigned char* o = out + 3 * groups;
    const uint32_t lane0 = static_cast<uint32_t>(_mm_cvtsi128_si32(ordered));
    const uint32_t lane1 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(ordered, 4)));
    const uint32_t lane2 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(ordered, 8)));
    const uint32_t lane3 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(ordered, 12)));
    if (alphabet == 0xFFFF) {
      std::memcpy(o, &lane0, sizeof lane0);
      std::memcpy(o + 3, &lane1, sizeof lane1);
      std::memcpy(o + 6, &lane2, sizeof lane2);
      std::memcpy(o + 9, &lane3, sizeof lane3);
      groups += 4;
      continue;
    }
    // A byte outside the alphabet (a line break, most often) ends the run; the whole groups before it still
    // count, so that a line's last few groups need not go one by one.
    const int whole = __builtin_ctz(~alphabet) / 4;
    if (whole >= 1) std::memcpy(o, &lane0, sizeof lane0);
    if (whole >= 2) std::memcpy(o + 3, &lane1, sizeof lane1);
    if (whole >= 3) std::memcpy(o + 6, &lane2, sizeof lane2);
    groups += whole;
    break;
  }
  return groups;
}

// Where the walk stops: the first "=", or the end of the input.
int32_t WalkEnd(const unsigned char* in, int32_t n) {
  if (n <= 0) return 0;
  const void* pad = std::memchr(in, kPad, static_cast<size_t>(n));
  return pad == nullptr ? n : static_cast<int32_t>(static_cast<const unsigned char*>(pad) - in);
}

// The one walk over the input: every alphabet character before the first "=" (or the end), in order. Both
// passes take it, so the writing pass places exactly the characters the counting pass counted. Before each
// byte the visitor may take a stretch in bulk: Bulk(in, i, end) returns where the walk goes on, having done
// for the bytes it passed exactly what Character would have been called for, in order.
template <typename Visit> void WalkBase64(const unsigned char* in, int32_t n, Visit& visit) {
  const int32_t end = WalkEnd(in, n);
  int32_t i = 0;
  while (i < end) {
    i = visit.Bulk(in, i, end);
    if (i == end) break;
    if (T(in[i]) != kNotInAlphabet) visit.Character(in[i]);
    ++i;
  }
}

// The counting pass takes everything in bulk, summing the flags; four sums, one per byte of each four, so
// that the additions do not wait for each other.
struct CharacterCounter {
  int64_t count = 0;
  void Character(unsigned char) { ++count; }
  bool sse2 = zova::Has(zova::InstructionSet::kSse2);
  int32_t Bulk(const unsigned char* in, int32_t i, int32_t end) {
    if (sse2) {
      count += CountAlphabetSse2(in + i, end - i);
      return end;
    }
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

// Fills groups of four characters and decodes each full one; what is left at the end is a last group of two
// or three characters, padded with "=", or a single character, which adds no whole byte and is dropped.
struct GroupWriter {
  unsigned char* out;
  unsigned char* textEnd;  // the ending byte after the text, written last
  bool sse2;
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
  // which goes on character by character until a group is full again.
  int32_t Bulk(const unsigned char* in, int32_t i, int32_t end) {
    // Nothing to take in bulk at a byte outside the alphabet (the LF of a line break, say): no group starts there.
    if (filled != 0 || kAlphabetFlags.flag[in[i]] == 0) return i;
    unsigned char* o = out;
    if (sse2) {
      const int32_t groups = DecodeGroupsSse2(in + i, end - i, o, static_cast<int32_t>(textEnd - o));
      i += 4 * groups;
      o += 3 * groups;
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

  CharacterCounter counter;
  WalkBase64(input.bytes, input.length, counter);
  // Four characters carry three bytes (4 × 6 = 3 × 8 bits); a last group of two or three characters carries one
  // or two, a lone last character none. That is 3 × count / 4 rounded down in every case.
  const int64_t length = 3 * counter.count / 4;
  ZOVAstringStruct* decoded = zova::CreateResult(input, length);
  if (decoded == nullptr) return nullptr;

  if (length > 0) {
    unsigned char* text = zova::WritableText(decoded);
    GroupWriter writer{text, text + length, zova::Has(zova::InstructionSet::kSse2), {}, 0};
    WalkBase64(input.bytes, input.length, writer);
    writer.Finish();
    // The host's buffer holds one byte after the text, where the decoded string gets its terminating zero.
    text[length] = 0;
  }
  return zova::FinishDecoded(input, decoded, encoding);
}
