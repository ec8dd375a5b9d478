// Percent-decoding of a URL component: each "%" and the two characters after it become one byte, "+" stays "+".
#include <emmintrin.h>

#include <cstring>

#include "codecs/codec_io.h"
#include "codecs/codec_sinks.h"
#include "codecs/codec_functions.h"

namespace {

// Value of a hex digit, either case: "0"-"9", "A"-"F", "a"-"f"; anything else (the end of the text included)
// is no digit and gives -1.
ZOVA_PER_BYTE constexpr int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The byte of an escape "%" c1 c2: c1's value in the high four bits, c2's in the low four; a character that is
// no hex digit gives zero bits there, so the byte never depends on what the new string held before.
ZOVA_PER_BYTE constexpr unsigned char EscapedByte(int c1, int c2) {
  const int high = HexValue(c1);
  const int low = HexValue(c2);
  return static_cast<unsigned char>((high < 0 ? 0 : high << 4) | (low < 0 ? 0 : low));
}

// EscapedByte's two halves for every byte value, made from it at compile time, so that the bulk paths look an
// escape up instead of branching on the kind of each character: each half depends on its own character only,
// so EscapedByte(c1, c2) is kHalves.high[c1] | kHalves.low[c2].
constexpr struct EscapeHalves {
  unsigned char high[256];
  unsigned char low[256];
  constexpr EscapeHalves() : high(), low() {
    for (int c = 0; c < 256; ++c) {
      high[c] = EscapedByte(c, '0');
      low[c] = EscapedByte('0', c);
    }
  }
} kHalves;

// The bulk paths take sixteen bytes a step from a position where the walk is at a character. They know where
// the "%" are from a mask with bit k set for a "%" at byte k; bits 16 and 17 are the two bytes after the block,
// which an escape in its last two bytes reaches into.
constexpr int32_t kBlock = 16;
constexpr uint32_t kBlockBits = (uint32_t{1} << kBlock) - 1;

ZOVA_SSE2 uint32_t EscapeMask(const unsigned char* in) {
  const __m128i percent = _mm_set1_epi8('%');
  const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2));  // bytes 2 to 17
  const uint32_t first = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(head, percent)));
  const uint32_t last = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(tail, percent)));
  return first | ((last >> (kBlock - 2)) << kBlock);
}

// Set bits of a 16-bit value, added in pairs, fours, eights and then both halves.
ZOVA_PER_BYTE uint32_t Ones16(uint32_t x) {
  x = x - ((x >> 1) & 0x5555);
  x = (x & 0x3333) + ((x >> 2) & 0x3333);
  x = (x + (x >> 4)) & 0x0F0F;
  return (x + (x >> 8)) & 0x1F;
}

// The walk through one block, given its mask, is a few steps: from byte `at`, every byte before the next "%" is
// a character on its own, and that "%" starts an escape taking the next two bytes, whatever they are (a "%"
// among them too); the walk goes on after them. NextEscape gives the next "%" at or after `at` (16 when there
// is none left in the block); the block's walk ends at 16, 17 or 18.
ZOVA_PER_BYTE int32_t NextEscape(uint32_t mask, int32_t at) {
  const uint32_t ahead = at < kBlock ? mask & kBlockBits & ~((uint32_t{1} << at) - 1) : 0;
  return ahead == 0 ? kBlock : __builtin_ctz(ahead);
}

// The one walk over the input, taken by the counting pass and the writing pass alike. An escape takes "%" and
// the two characters after it, whatever they are ("%" included), and yields one byte; one that the end of the
// input cuts short takes what is left, the missing characters counting as no hex digit, so that nothing past
// the input is read and the count stays exact. Before each character the sink may take blocks in bulk:
// Bulk(in, i, n) returns where the walk goes on, having done what Put would have been called for, in order.
template <typename Sink> void WalkURLComponent(const unsigned char* in, int32_t n, Sink& sink) {
  int32_t i = 0;
  while (i < n) {
    i = sink.Bulk(in, i, n);
    if (i >= n) break;
    if (in[i] != '%') {
      sink.Put(in[i]);
      i += 1;
    } else {
      sink.Put(EscapedByte(zova::ByteAfter(in, n, i, 1), zova::ByteAfter(in, n, i, 2)));
      i = zova::Consume(n, i, 3);
    }
  }
}

// The counting pass. A block in which no "%" has another one or two bytes after it needs no walk: every "%" in
// it starts an escape (one inside an escape would have a "%" one or two bytes before it), each turning three
// bytes into one, so it yields 16 − 2 × escapes bytes, plus the bytes after the block that an escape in its last
// two bytes takes (2 for byte 15, 1 for byte 14; both at once are too close), after which the walk goes on.
struct BlockCounter : zova::CountingSink {
  bool sse2 = zova::Has(zova::InstructionSet::kSse2);

  [[gnu::target("sse2"), gnu::force_align_arg_pointer]] int32_t Blocks(const unsigned char* in, int32_t i, int32_t n) {
    constexpr int32_t kReach = kBlock + 2;  // the mask reads the two bytes after the block
    while (n - i >= kReach) {
      const uint32_t mask = EscapeMask(in + i);
      const uint32_t block = mask & kBlockBits;
      if ((block & ((mask >> 1) | (mask >> 2))) == 0) {
        const int32_t overhang = static_cast<int32_t>(((block >> 15) << 1) | ((block >> 14) & 1));
        count += kBlock - 2 * int32_t(Ones16(block)) + overhang;
        i += kBlock + overhang;
      } else {
        // Each escape and the characters before it: k − at + 1 bytes.
        int32_t at = 0;
        for (int32_t k = NextEscape(mask, at); k < kBlock; k = NextEscape(mask, at)) {
          count += k - at + 1;
          at = k + 3;
        }
        if (at < kBlock) count += kBlock - at;
        i += at < kBlock ? kBlock : at;
      }
    }
    return i;
  }
  int32_t Bulk(const unsigned char* in, int32_t i, int32_t n) { return sse2 ? Blocks(in, i, n) : i; }
};

// The writing pass walks each block: a stretch of characters is copied sixteen bytes at once (the places after
// it are written again later), an escape written from the tables. So a block goes in bulk only while the input
// holds a whole sixteen bytes from any stretch's start (at most byte 15) and 32 places are left: a block yields
// at most 16 bytes, and every copy stays before the end of the text (the byte after it, which the decoder never
// writes, included).
struct BlockWriter : zova::WritingSink {
  unsigned char* textEnd;
  bool sse2 = zova::Has(zova::InstructionSet::kSse2);

  [[gnu::target("sse2"), gnu::force_align_arg_pointer]] int32_t Blocks(const unsigned char* in, int32_t i, int32_t n) {
    constexpr int32_t kReach = 2 * kBlock - 1;
    constexpr int32_t kRoom = 2 * kBlock;
    unsigned char* o = out;
    while (n - i >= kReach && textEnd - o >= kRoom) {
      const unsigned char* b = in + i;
      const uint32_t mask = EscapeMask(b);
      int32_t at = 0;
      for (int32_t k = NextEscape(mask, at); k < kBlock; k = NextEscape(mask, at)) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
        o += k - at;
        *o++ = kHalves.high[b[k + 1]] | kHalves.low[b[k + 2]];
        at = k + 3;
      }
      if (at < kBlock) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
        o += kBlock - at;
      }
      i += at < kBlock ? kBlock : at;
    }
    out = o;
    return i;
  }
  int32_t Bulk(const unsigned char* in, int32_t i, int32_t n) { return sse2 ? Blocks(in, i, n) : i; }
};

// For short inputs the blocks' setup and their less predictable branches cost more than they save: the walk
// goes character by character.
struct CharacterWriter : zova::WritingSink {
  int32_t Bulk(const unsigned char*, int32_t i, int32_t) { return i; }
};

// Inputs up to this many bytes take one walk instead of two; the buffer lives on the stack.
constexpr int32_t kShortInput = 512;

}  // namespace

ZOVAstringStruct* DecodeURLComponent(ZOVAstringStruct* data, ZOVAtextEncodingStruct* encoding) {
  if (data == nullptr) return nullptr;
  zova::LockedInput input = zova::LockInput(data);

  // A short input is walked once, into a buffer here, whose bytes are then the text: the walk yields at most one
  // byte per input byte. Its length is what the counting pass would have found, the same walk having put each
  // byte.
  if (input.length <= kShortInput) {
    unsigned char buffer[kShortInput];
    CharacterWriter writer{{buffer}};
    WalkURLComponent(input.bytes, input.length, writer);
    const int64_t length = writer.out - buffer;
    ZOVAstringStruct* decoded = zova::CreateResult(input, length);
    if (decoded == nullptr) return nullptr;
    std::memcpy(zova::WritableText(decoded), buffer, static_cast<size_t>(length));
    return zova::FinishDecoded(input, decoded, encoding);
  }

  BlockCounter counter;
  WalkURLComponent(input.bytes, input.length, counter);
  ZOVAstringStruct* decoded = zova::CreateResult(input, counter.count);
  if (decoded == nullptr) return nullptr;

  unsigned char* text = zova::WritableText(decoded);
  BlockWriter writer{{text}, text + counter.count};
  WalkURLComponent(input.bytes, input.length, writer);
  return zova::FinishDecoded(input, decoded, encoding);
}
