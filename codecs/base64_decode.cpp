// Base64 decoding: every byte outside the RFC 4648 alphabet is passed over, the first "=" ends the data.
#include <atomic>

#include "codecs/codec_io.h"
#include "codecs/codec_sinks.h"
#include "plugin/codec_functions.h"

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
unsigned char AlphabetValue(unsigned c) {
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

// The one walk over the input: every alphabet character before the first "=" (or the end), in order. Both
// passes take it, so the writing pass places exactly the characters the counting pass counted.
template <typename Visit> void WalkBase64(const unsigned char* in, int32_t n, Visit& visit) {
  for (int32_t i = 0; i < n && in[i] != kPad; ++i) {
    if (T(in[i]) != kNotInAlphabet) visit.Character(in[i]);
  }
}

struct CharacterCounter {
  int64_t count = 0;
  void Character(unsigned char) { ++count; }
};

// Fills groups of four characters and decodes each full one; what is left at the end is a last group of two
// or three characters, padded with "=", or a single character, which adds no whole byte and is dropped.
struct GroupWriter {
  unsigned char* out;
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
    GroupWriter writer{text, {}, 0};
    WalkBase64(input.bytes, input.length, writer);
    writer.Finish();
    // The host's buffer holds one byte after the text, where the decoded string gets its terminating zero.
    text[length] = 0;
  }
  return zova::FinishDecoded(input, decoded, encoding);
}
