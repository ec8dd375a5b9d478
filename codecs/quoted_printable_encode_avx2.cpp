// Quoted-printable encoding, AVX2 kernel: 32-byte blocks classified in one vector, escapes made by byte shuffles.
#include <immintrin.h>

#include "codecs/instruction_sets.h"
#include "codecs/quoted_printable_encode_kernels.h"
#include "codecs/quoted_printable_encode_steps.h"

namespace zova {
namespace {

namespace qp = quoted_printable_encode;

#define ZOVA_AVX2 ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX2)

ZOVA_AVX2 __m256i Bytes(int b) { return _mm256_set1_epi8(static_cast<char>(b)); }

struct Block {
  __m256i bytes;
  __m256i eventKeys;  // see qp::kLastColumn
  qp::BlockMasks masks;
};

// The 32 bytes at `p` each moved one place up, the first after a zero byte: the bytes before those at `p`, for
// the input's first block, which has none before it to read.
ZOVA_AVX2 __m256i BytesBeforeFirst(const unsigned char* p) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return _mm256_alignr_epi8(x, _mm256_permute2x128_si256(x, x, 0x08), 15);
}

// Classifies the 32 bytes at `p`, the bytes before them being `before` (the bytes at p - 1 on), reading the one
// after them too. At the input's end (kAtEnd) only the first `left` are input, and the last of them ends it.
template <bool kAtEnd>
ZOVA_AVX2 Block ClassifyBlock(const unsigned char* p, __m256i before, int32_t left) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
  // Bytes from 0x80 up are negative as signed bytes, so two signed compares keep "!" (0x21) to "~" (0x7E).
  const __m256i printable = _mm256_and_si256(_mm256_cmpgt_epi8(x, Bytes(0x20)), _mm256_cmpgt_epi8(Bytes(0x7F), x));
  const __m256i plain = _mm256_andnot_si256(_mm256_cmpeq_epi8(x, Bytes(qp::kEscape)), printable);
  const __m256i white = _mm256_or_si256(_mm256_cmpeq_epi8(x, Bytes(' ')), _mm256_cmpeq_epi8(x, Bytes('\t')));
  const __m256i lineEndNext =
      _mm256_or_si256(_mm256_cmpeq_epi8(next, Bytes(qp::kCR)), _mm256_cmpeq_epi8(next, Bytes(qp::kLF)));
  __m256i copied = _mm256_or_si256(plain, _mm256_andnot_si256(lineEndNext, white));
  const __m256i pairCR = _mm256_and_si256(_mm256_cmpeq_epi8(x, Bytes(qp::kCR)), _mm256_cmpeq_epi8(next, Bytes(qp::kLF)));
  __m256i pairLF = _mm256_and_si256(_mm256_cmpeq_epi8(x, Bytes(qp::kLF)), _mm256_cmpeq_epi8(before, Bytes(qp::kCR)));
  __m256i escaped = _mm256_cmpeq_epi8(_mm256_or_si256(_mm256_or_si256(copied, pairCR), pairLF), _mm256_setzero_si256());
  __m256i width = _mm256_add_epi8(_mm256_and_si256(escaped, Bytes(2)), Bytes(1));
  __m256i lastCopied = _mm256_setzero_si256();
  int32_t length = qp::kBlock;
  if constexpr (kAtEnd) {
    length = left < qp::kBlock ? left : qp::kBlock;
    const __m256i index = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                           21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    const __m256i input = _mm256_cmpgt_epi8(Bytes(length), index);
    escaped = _mm256_and_si256(escaped, input);
    pairLF = _mm256_and_si256(pairLF, input);
    width = _mm256_and_si256(width, input);
    // No soft line break after the input's last byte.
    lastCopied = _mm256_and_si256(copied, _mm256_cmpeq_epi8(index, Bytes(left - 1)));
    copied = _mm256_and_si256(copied, input);
  }

  // Widths summed up within each 16-byte lane in four doubling steps, then the first lane's total (its byte 15,
  // moved to the second lane) added to the second lane.
  width = _mm256_add_epi8(width, _mm256_slli_si256(width, 1));
  width = _mm256_add_epi8(width, _mm256_slli_si256(width, 2));
  width = _mm256_add_epi8(width, _mm256_slli_si256(width, 4));
  width = _mm256_add_epi8(width, _mm256_slli_si256(width, 8));
  const __m256i firstLaneBelow = _mm256_permute2x128_si256(width, width, 0x08);  // zero, then lane 0
  width = _mm256_add_epi8(width, _mm256_shuffle_epi8(firstLaneBelow, Bytes(15)));

  __m256i keys = _mm256_add_epi8(width, _mm256_and_si256(escaped, Bytes(qp::kEscapeKeyExtra)));
  keys = _mm256_andnot_si256(_mm256_or_si256(pairCR, lastCopied), keys);
  if constexpr (kAtEnd) keys = _mm256_and_si256(keys, _mm256_or_si256(copied, escaped));
  keys = _mm256_or_si256(keys, pairLF);
  return {x, keys,
          {static_cast<uint32_t>(_mm256_movemask_epi8(escaped)), static_cast<uint32_t>(_mm256_movemask_epi8(pairLF)),
           length}};
}

// The bytes whose event key exceeds `threshold` (0 to 170).
ZOVA_AVX2 uint32_t EventsAbove(__m256i keys, int32_t threshold) {
  const __m256i notAbove = _mm256_cmpeq_epi8(_mm256_subs_epu8(keys, Bytes(threshold)), _mm256_setzero_si256());
  return ~static_cast<uint32_t>(_mm256_movemask_epi8(notAbove));
}

// The hex digit of each 4-bit value: "0" + v for 0-9, "0" + 7 + v ("A" to "F") for 10-15.
ZOVA_AVX2 __m256i HexDigits(__m256i nibbles) {
  const __m256i letters = _mm256_and_si256(_mm256_cmpgt_epi8(nibbles, Bytes(9)), Bytes(7));
  return _mm256_add_epi8(_mm256_add_epi8(nibbles, Bytes('0')), letters);
}

ZOVA_AVX2 void Store16(unsigned char* at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); }

// The patterns of groups g and g + 4, for the two lanes.
ZOVA_AVX2 __m256i PatternPair(const unsigned char* const* pattern, int g) {
  return _mm256_set_m128i(_mm_load_si128(reinterpret_cast<const __m128i*>(pattern[g + 4])),
                          _mm_load_si128(reinterpret_cast<const __m128i*>(pattern[g])));
}

// Writes the block's units, with a soft line break before each byte in `breaks`, at `out`: each group of four
// bytes expanded by one shuffle and stored where its units start, in order, so that each store writes over
// the bytes the one before left past its units.
ZOVA_AVX2 void ExpandBlock(__m256i x, uint32_t escapes, uint32_t breaks, unsigned char* out) {
  if ((escapes | breaks) == 0) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), x);
    return;
  }
  const uint32_t breakFields = qp::BreakFields(breaks);
  const unsigned char* pattern[8];
  int32_t start[8];
  int32_t at = 0;
  for (int g = 0; g < 8; ++g) {
    const uint32_t b = (breakFields >> (4 * g)) & 15;
    const uint32_t m = (escapes >> (4 * g)) & 15;
    pattern[g] = qp::kExpandPatterns.pattern[b][m];
    start[g] = at;
    at += qp::kExpandPatterns.length[b][m];
  }
  const __m256i high = HexDigits(_mm256_and_si256(_mm256_srli_epi16(x, 4), Bytes(0x0F)));
  const __m256i low = HexDigits(_mm256_and_si256(x, Bytes(0x0F)));
  // Per lane, the sources of its four groups: bytes, high digits, low digits, then "=", CR, LF, "=".
  const __m256i bytesHigh01 = _mm256_unpacklo_epi32(x, high);
  const __m256i bytesHigh23 = _mm256_unpackhi_epi32(x, high);
  const __m256i groupTail = _mm256_set1_epi32(qp::kGroupTail);
  const __m256i lowTail01 = _mm256_unpacklo_epi32(low, groupTail);
  const __m256i lowTail23 = _mm256_unpackhi_epi32(low, groupTail);
  // Vector j holds group j in its first lane and group j + 4 in its second.
  const __m256i units0 = _mm256_shuffle_epi8(_mm256_unpacklo_epi64(bytesHigh01, lowTail01), PatternPair(pattern, 0));
  const __m256i units1 = _mm256_shuffle_epi8(_mm256_unpackhi_epi64(bytesHigh01, lowTail01), PatternPair(pattern, 1));
  const __m256i units2 = _mm256_shuffle_epi8(_mm256_unpacklo_epi64(bytesHigh23, lowTail23), PatternPair(pattern, 2));
  const __m256i units3 = _mm256_shuffle_epi8(_mm256_unpackhi_epi64(bytesHigh23, lowTail23), PatternPair(pattern, 3));
  Store16(out + start[0], _mm256_castsi256_si128(units0));
  Store16(out + start[1], _mm256_castsi256_si128(units1));
  Store16(out + start[2], _mm256_castsi256_si128(units2));
  Store16(out + start[3], _mm256_castsi256_si128(units3));
  Store16(out + start[4], _mm256_extracti128_si256(units0, 1));
  Store16(out + start[5], _mm256_extracti128_si256(units1, 1));
  Store16(out + start[6], _mm256_extracti128_si256(units2, 1));
  Store16(out + start[7], _mm256_extracti128_si256(units3, 1));
}

// Where the walk stands between blocks. The writing pass (kWrite) writes each block's output at `out`, the
// counting pass sums it.
struct Progress {
  int32_t column = 0;
  bool breakBefore = false;  // a soft line break before the next block's first byte
  int64_t count = 0;
  unsigned char* out = nullptr;
};

template <bool kAtEnd, bool kWrite>
ZOVA_AVX2 void TakeBlock(const unsigned char* p, __m256i before, int32_t left, Progress& progress) {
  const Block block = ClassifyBlock<kAtEnd>(p, before, left);
  qp::BlockScan scan = qp::StartScan(progress.column, progress.breakBefore);
  int32_t threshold = 0;
  while (qp::NeedsCompare(scan, block.masks, threshold) &&
         qp::TakeEvent(scan, block.masks, EventsAbove(block.eventKeys, threshold))) {
  }
  progress.column = qp::ColumnAfter(scan, block.masks);
  progress.breakBefore = scan.breakAfter;
  const int32_t length = qp::OutputLength(scan, block.masks);
  if constexpr (kWrite) {
    ExpandBlock(block.bytes, block.masks.escapes, scan.breaks, progress.out);
    progress.out += length;
  }
  progress.count += length;
}

template <bool kWrite>
ZOVA_AVX2 int64_t Encode(const unsigned char* in, int32_t n, unsigned char* out) {
  Progress progress{0, false, 0, out};
  int32_t i = 0;
  if (n >= qp::kMainLoopMargin) {
    TakeBlock<false, kWrite>(in, BytesBeforeFirst(in), n, progress);
    i = qp::kBlock;
  }
  for (; n - i >= qp::kMainLoopMargin; i += qp::kBlock) {
    TakeBlock<false, kWrite>(in + i, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i - 1)), n - i, progress);
  }

  qp::TailInput tail;
  qp::CopyTail(tail, in, i, n);
  qp::TailOutput tailOutput;
  unsigned char* const tailStart = progress.out;
  progress.out = tailOutput.bytes;
  for (int32_t t = 0; t < tail.length; t += qp::kBlock) {
    const unsigned char* p = tail.Start() + t;
    TakeBlock<true, kWrite>(p, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1)), tail.length - t, progress);
  }
  if constexpr (kWrite) std::memcpy(tailStart, tailOutput.bytes, static_cast<size_t>(progress.out - tailOutput.bytes));
  return progress.count;
}

}  // namespace

ZOVA_KERNEL(ZOVA_TARGET_AVX2) int64_t CountQuotedPrintableAvx2(const unsigned char* in, int32_t n) {
  return Encode<false>(in, n, nullptr);
}

ZOVA_KERNEL(ZOVA_TARGET_AVX2) void WriteQuotedPrintableAvx2(const unsigned char* in, int32_t n, unsigned char* out) {
  Encode<true>(in, n, out);
}

}  // namespace zova
