// The quoted-printable encoder's 32-byte blocks classified with AVX2, for the AVX2 and the AVX-512 kernels.
#pragma once

#include <immintrin.h>

#include "codecs/common/kernel_attributes.h"
#include "codecs/quoted_printable/encode_blocks.h"
#include "codecs/quoted_printable/encode_end_ssse3.h"

namespace zova::quoted_printable::encode_steps {

// The helpers take AVX2; an AVX-512 kernel, which has it too, inlines them as well.

ZOVA_INLINE_AVX2 __m256i Bytes(int b) { return _mm256_set1_epi8(static_cast<char>(b)); }

struct Block {
  __m256i bytes;
  __m256i escaped;    // 0xFF for each byte escaped, else 0
  __m256i eventKeys;  // see kLastColumn
  BlockMasks masks;
};

// The 32 bytes of `x` each moved one place up, the first after a zero byte: the bytes before them when no
// byte before them is to be read.
ZOVA_INLINE_AVX2 __m256i MovedUp(__m256i x) {
  return _mm256_alignr_epi8(x, _mm256_permute2x128_si256(x, x, 0x08), 15);
}

// The bytes before those at `p`, for the input's first block, which has none before it to read.
ZOVA_INLINE_AVX2 __m256i BytesBeforeFirst(const unsigned char* p) {
  return MovedUp(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

// The bytes of a block (`x`), those before them (`before`: the bytes at p - 1 on, for a block at p) and those
// after them (`next`: at p + 1 on).
struct BlockBytes {
  __m256i x, before, next;
};

// Classifies a block's bytes. At the input's end (kAtEnd) the block's own bytes are those from `first` to
// `length` (see BlockMasks), the last of them ends the input, and the bytes after them are CR bytes: a CR
// after the last byte gives it the class the end of the input gives it: white space and a CR before a CR are
// escaped, as at the end (a CR LF pair cannot form with it), and no other class depends on the next byte.
template <bool kAtEnd>
ZOVA_INLINE_AVX2 Block ClassifyBlock(const BlockBytes& bytes, int32_t first = 0, int32_t length = kBlock) {
  const __m256i x = bytes.x, next = bytes.next, before = bytes.before;
  // Bytes from 0x80 up are negative as signed bytes, so two signed compares keep "!" (0x21) to "~" (0x7E).
  const __m256i printable = _mm256_and_si256(_mm256_cmpgt_epi8(x, Bytes(0x20)), _mm256_cmpgt_epi8(Bytes(0x7F), x));
  const __m256i plain = _mm256_andnot_si256(_mm256_cmpeq_epi8(x, Bytes(kEscape)), printable);
  const __m256i white = _mm256_or_si256(_mm256_cmpeq_epi8(x, Bytes(' ')), _mm256_cmpeq_epi8(x, Bytes('\t')));
  const __m256i lineEndNext =
      _mm256_or_si256(_mm256_cmpeq_epi8(next, Bytes(kCR)), _mm256_cmpeq_epi8(next, Bytes(kLF)));
  __m256i copied = _mm256_or_si256(plain, _mm256_andnot_si256(lineEndNext, white));
  const __m256i pairCR = _mm256_and_si256(_mm256_cmpeq_epi8(x, Bytes(kCR)), _mm256_cmpeq_epi8(next, Bytes(kLF)));
  __m256i pairLF = _mm256_and_si256(_mm256_cmpeq_epi8(x, Bytes(kLF)), _mm256_cmpeq_epi8(before, Bytes(kCR)));
  __m256i escaped = _mm256_cmpeq_epi8(_mm256_or_si256(_mm256_or_si256(copied, pairCR), pairLF), _mm256_setzero_si256());
  __m256i lastCopied = _mm256_setzero_si256();
  if constexpr (kAtEnd) {
    const __m256i index = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                           21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    const __m256i own =
        _mm256_and_si256(_mm256_cmpgt_epi8(index, Bytes(first - 1)), _mm256_cmpgt_epi8(Bytes(length), index));
    // What comes after the block's bytes counts for nothing, so the widths need no masking there; those before
    // them, neither escaped nor line ends, count one each.
    escaped = _mm256_and_si256(escaped, own);
    pairLF = _mm256_and_si256(pairLF, own);
    // No soft line break after the input's last byte.
    lastCopied = _mm256_and_si256(copied, _mm256_cmpeq_epi8(index, Bytes(length - 1)));
    copied = _mm256_and_si256(copied, own);
  }
  __m256i width = _mm256_add_epi8(_mm256_and_si256(escaped, Bytes(2)), Bytes(1));

  // Widths summed up within each 16-byte lane in four doubling steps, then the first lane's total (its byte 15,
  // moved to the second lane) added to the second lane.
  width = _mm256_add_epi8(width, _mm256_slli_si256(width, 1));
  width = _mm256_add_epi8(width, _mm256_slli_si256(width, 2));
  width = _mm256_add_epi8(width, _mm256_slli_si256(width, 4));
  width = _mm256_add_epi8(width, _mm256_slli_si256(width, 8));
  const __m256i firstLaneBelow = _mm256_permute2x128_si256(width, width, 0x08);  // zero, then lane 0
  width = _mm256_add_epi8(width, _mm256_shuffle_epi8(firstLaneBelow, Bytes(15)));

  __m256i keys = _mm256_add_epi8(width, _mm256_and_si256(escaped, Bytes(kEscapeKeyExtra)));
  keys = _mm256_andnot_si256(_mm256_or_si256(pairCR, lastCopied), keys);
  if constexpr (kAtEnd) keys = _mm256_and_si256(keys, _mm256_or_si256(copied, escaped));
  keys = _mm256_or_si256(keys, pairLF);
  return {x, escaped, keys,
          {static_cast<uint32_t>(_mm256_movemask_epi8(escaped)), static_cast<uint32_t>(_mm256_movemask_epi8(pairLF)),
           first, length}};
}

// The bytes whose event key exceeds `threshold` (0 to 170).
ZOVA_INLINE_AVX2 uint32_t EventsAbove(__m256i keys, int32_t threshold) {
  const __m256i notAbove = _mm256_cmpeq_epi8(_mm256_subs_epu8(keys, Bytes(threshold)), _mm256_setzero_si256());
  return ~static_cast<uint32_t>(_mm256_movemask_epi8(notAbove));
}

// The hex digit of each 4-bit value: "0" + v for 0-9, "0" + 7 + v ("A" to "F") for 10-15.
ZOVA_INLINE_AVX2 __m256i HexDigits(__m256i nibbles) {
  const __m256i letters = _mm256_and_si256(_mm256_cmpgt_epi8(nibbles, Bytes(9)), Bytes(7));
  return _mm256_add_epi8(_mm256_add_epi8(nibbles, Bytes('0')), letters);
}

// The high and the low hex digit of each byte.
ZOVA_INLINE_AVX2 __m256i HighDigits(__m256i x) {
  return HexDigits(_mm256_and_si256(_mm256_srli_epi16(x, 4), Bytes(0x0F)));
}
ZOVA_INLINE_AVX2 __m256i LowDigits(__m256i x) { return HexDigits(_mm256_and_si256(x, Bytes(0x0F))); }

// Walks the column rule through the block from `column` (with a soft line break before its first byte when
// `breakBefore`): the block's soft line breaks are in the scan it returns.
ZOVA_INLINE_AVX2 BlockScan ScanBlock(const Block& block, int32_t column, bool breakBefore) {
  BlockScan scan = StartScan(column, breakBefore, block.masks);
  int32_t threshold = 0;
  while (NeedsCompare<PopcntInstruction>(scan, block.masks, threshold) &&
         TakeEvent<PopcntInstruction>(scan, block.masks, EventsAbove(block.eventKeys, threshold))) {
  }
  return scan;
}

ZOVA_INLINE_AVX2 __m256i Load32(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The block at `p`, read from the input, which goes on past its next byte.
ZOVA_INLINE_AVX2 BlockBytes BytesAt(const unsigned char* p, __m256i before) {
  return {Load32(p), before, Load32(p + 1)};
}

// The last block of the `n` bytes at `in` (n from 1 on): the last 32 bytes of the input, or all of it at the
// top of the block after zero bytes (the input's first byte, then, after a zero, which is no CR); reads no
// byte outside the input. The block's own bytes are its last `left`, the bytes left after the blocks before.
ZOVA_INLINE_AVX2 BlockBytes LastBytes(const unsigned char* in, int32_t n) {
  __m256i x;
  if (n >= kBlock) {
    x = Load32(in + n - kBlock);
  } else {
    const int32_t high = n < 16 ? n : 16;
    x = _mm256_set_m128i(LoadTop16(in + n - high, high), LoadTop16(in, n - high));
  }
  // After the last byte, a CR (see ClassifyBlock).
  const __m256i next = _mm256_alignr_epi8(_mm256_permute2x128_si256(x, Bytes(kCR), 0x21), x, 1);
  return {x, n > kBlock ? Load32(in + n - kBlock - 1) : MovedUp(x), next};
}

}  // namespace zova::quoted_printable::encode_steps
