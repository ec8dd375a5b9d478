// EncodeURLComponent's SSE2 kernel, for processors without byte shuffles: plain bytes found by range compares,
// a plain block copied whole, any other written a byte at a time without a branch, from one table word each.
#include <emmintrin.h>

#include <cstring>

#include "codecs/common/kernel_attributes.h"
#include "codecs/url_component/encode_kernels.h"

namespace zova::url_component {
namespace {

ZOVA_INLINE_SSE2 __m128i Load(const unsigned char* from) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}

// 0xFF where `x` - `first` is at most `span`, bytes compared without sign.
ZOVA_INLINE_SSE2 __m128i InRange(__m128i x, char first, char span) {
  const __m128i offset = _mm_sub_epi8(x, _mm_set1_epi8(first));
  return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(span)), offset);
}

// 0xFF in each plain byte. Setting bit 5 folds "A"-"Z" onto "a"-"z" and nothing else onto them: it moves
// "@" and "[" to "`" and "{", and the bytes from 0xC1 to 0xDA stay from 0x80 up.
ZOVA_INLINE_SSE2 __m128i PlainBytes(__m128i x) {
  const __m128i letters = InRange(_mm_or_si128(x, _mm_set1_epi8(0x20)), 'a', 'z' - 'a');
  const __m128i digits = InRange(x, '0', '9' - '0');
  const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('-')),
                                                  _mm_cmpeq_epi8(x, _mm_set1_epi8('_'))),
                                     _mm_cmpeq_epi8(x, _mm_set1_epi8('.')));
  return _mm_or_si128(_mm_or_si128(letters, digits), marks);
}

// Each byte's output in the low three bytes of a word (the byte itself, or "%" and two digits) and its length
// in the top byte. Stored four bytes wide: the next byte's word writes over what is past the output.
struct EncodedWords {
  uint32_t word[256];
};

constexpr EncodedWords MakeEncodedWords() {
  EncodedWords words{};
  for (unsigned b = 0; b < 256; ++b) {
    words.word[b] = IsPlainURLByte(b) ? (b | 1u << 24)
                                      : ('%' | unsigned{kUppercaseHexDigits[b >> 4]} << 8 |
                                         unsigned{kUppercaseHexDigits[b & 15]} << 16 | 3u << 24);
  }
  return words;
}
constexpr EncodedWords kEncodedWords = MakeEncodedWords();

using Counters = __m128i;
constexpr int32_t kWidth = kEncodeSse2Width;
ZOVA_INLINE_SSE2 Counters NoCounts() { return _mm_setzero_si128(); }
// Each plain byte's flag is all ones (−1): subtracting it adds one.
ZOVA_INLINE_SSE2 Counters CountBlock(Counters counters, const unsigned char* block) {
  return _mm_sub_epi8(counters, PlainBytes(Load(block)));
}
ZOVA_INLINE_SSE2 Counters AddToTotal(Counters total, Counters counters) {
  return _mm_add_epi64(total, _mm_sad_epu8(counters, _mm_setzero_si128()));
}
ZOVA_INLINE_SSE2 int32_t TotalOf(Counters total) {
  return _mm_cvtsi128_si32(total) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(total, total));
}

// One block: stored whole when all its bytes are plain, else a byte at a time, each byte's word stored four
// bytes wide.
ZOVA_INLINE_SSE2 unsigned char* EncodeBlock(const unsigned char* in, unsigned char* out) {
  const __m128i x = Load(in);
  if (_mm_movemask_epi8(PlainBytes(x)) == 0xFFFF) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x);
    return out + kEncodeSse2Width;
  }
  for (int32_t t = 0; t < kEncodeSse2Width; ++t) {
    const uint32_t word = kEncodedWords.word[in[t]];
    std::memcpy(out, &word, sizeof word);
    out += word >> 24;
  }
  return out;
}

constexpr int32_t kReach = kEncodeSse2Reach;

#define ZOVA_LOOP_TARGET ZOVA_TARGET_SSE2
#include "codecs/url_component/encode_staged_writing.h"
#include "codecs/url_component/encode_loops.h"
#undef ZOVA_LOOP_TARGET

}  // namespace

ZOVA_KERNEL(ZOVA_TARGET_SSE2) int32_t CountPlainSse2(const unsigned char* in, int32_t length) {
  return CountPlainBytes(in, length);
}

ZOVA_KERNEL(ZOVA_TARGET_SSE2)
void EncodeSse2(const unsigned char* in, int32_t length, unsigned char* out, unsigned char* end) {
  EncodeBytes(in, length, out, end);
}

}  // namespace zova::url_component
