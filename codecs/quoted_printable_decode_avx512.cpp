// Quoted-printable decoding's AVX-512 kernels: blocks of 64 bytes decided in mask registers, compacted by
// vpcompressb.
#include <immintrin.h>

#include "codecs/instruction_sets.h"
#include "codecs/quoted_printable_decode_kernels.h"
#include "codecs/quoted_printable_decode_window.h"

namespace zova::quoted_printable {
namespace {

// The same decisions as DecideBlock (codecs/quoted_printable_decode_window.h, which explains them), on 64 bytes.
// In 32-bit code a 64-bit mask held in general registers takes two of the few there are and goes through memory,
// so the masks stay in mask registers and are worked on with the mask instructions; only the bits that cross
// into the next block and the counts come out, 32 bits at a time.
constexpr int32_t kWidth = kAvx512Window;
using Mask = __mmask64;

struct Classes {
  Mask equals, cr, lf, white;
  Mask crNext, lfNext;  // bit p: byte p + 1 is CR, is LF
  Mask lfAfterNext;     // bit p: byte p + 2 is LF
};

ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX512) __m512i Load(const unsigned char* at) { return _mm512_loadu_si512(at); }

ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX512) Mask Where(__m512i bytes, char c) {
  return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(c));
}

// The classes of a block whose bytes are `bytes`; `next` and `afterNext` are the 64 bytes from one and from two
// places further on.
ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX512) Classes Classify(__m512i bytes, __m512i next, __m512i afterNext) {
  return {Where(bytes, '='), Where(bytes, '\r'), Where(bytes, '\n'), _kor_mask64(Where(bytes, ' '), Where(bytes, '\t')),
          Where(next, '\r'), Where(next, '\n'),  Where(afterNext, '\n')};
}

// The low 32 bits of a mask, moved to a general register by kmovd. Written as the instruction itself: GCC turns
// any narrowing of a 64-bit mask into a trip through memory and a register pair.
ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX512) uint32_t Low32(Mask m) {
  uint32_t low;
  __asm__("kmovd %1, %0" : "=r"(low) : "k"(m));
  return low;
}
ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX512) uint32_t High32(Mask m) { return Low32(_kshiftri_mask64(m, 32)); }

ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX512) int32_t Ones(Mask m) {
  return __builtin_popcount(Low32(m)) + __builtin_popcount(High32(m));
}

// The mask half of DecideBlock; `takenAhead` is the carried mask of the bytes an escape in the block before took.
ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX512)
bool DecideBlock64(const Classes& c, BlockCarry& carry, Mask& takenAhead, Mask* kept, int32_t* takenBack) {
  const Mask takesOne = _kand_mask64(
      c.equals, _kor_mask64(c.lfNext, _kandn_mask64(c.lfAfterNext, c.crNext)));
  const Mask takesTwo = _kandn_mask64(takesOne, c.equals);
  const Mask taken =
      _kor_mask64(_kor_mask64(_kshiftli_mask64(c.equals, 1), _kshiftli_mask64(takesTwo, 2)), takenAhead);
  if (_ktestz_mask64_u8(c.equals, taken) == 0) return false;
  const Mask softBreaks = _kand_mask64(c.equals, _kor_mask64(c.crNext, c.lfNext));
  const Mask heldWhite = _kandn_mask64(taken, c.white);
  const Mask lineEndsRead = _kandn_mask64(taken, _kor_mask64(c.cr, c.lf));

  Mask dropped = _kand_mask64(heldWhite, _kshiftri_mask64(lineEndsRead, 1));
  for (Mask more = dropped; _kortestz_mask64_u8(more, more) == 0;) {
    more = _kandn_mask64(dropped, _kand_mask64(heldWhite, _kshiftri_mask64(more, 1)));
    dropped = _kor_mask64(dropped, more);
  }
  *kept = _knot_mask64(_kor_mask64(_kor_mask64(taken, softBreaks), dropped));

  const uint32_t carriedDropped = Low32(_kor_mask64(dropped, lineEndsRead)) & 1;
  *takenBack = carriedDropped != 0 ? carry.heldWhite : 0;
  const Mask notWhite = _knot_mask64(heldWhite);
  const uint32_t high = High32(notWhite);
  const uint32_t low = Low32(notWhite);
  const int32_t whiteAtEnd = high != 0 ? __builtin_clz(high) : low != 0 ? 32 + __builtin_clz(low) : kWidth;
  carry.heldWhite = whiteAtEnd != kWidth ? whiteAtEnd : carry.heldWhite + kWidth;
  takenAhead = _kor_mask64(_kshiftri_mask64(c.equals, kWidth - 1), _kshiftri_mask64(takesTwo, kWidth - 2));
  return true;
}

// Hex digit values of the characters 0 to 127: "0"-"9" and "A"-"F" give 0 to 15, every other one 0.
struct HexTable {
  alignas(64) unsigned char values[128];
  constexpr HexTable() : values() {
    for (int c = 0; c < 10; ++c) values['0' + c] = static_cast<unsigned char>(c);
    for (int c = 0; c < 6; ++c) values['A' + c] = static_cast<unsigned char>(10 + c);
  }
};
constexpr HexTable kHex;

// Hex digit values of 64 characters, looked up in the two halves of the table by the low seven bits; a byte
// from 128 up is no digit.
ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX512) __m512i HexValues(__m512i c) {
  const __m512i low = _mm512_load_si512(kHex.values);
  const __m512i high = _mm512_load_si512(kHex.values + 64);
  return _mm512_maskz_permutex2var_epi8(_knot_mask64(_mm512_movepi8_mask(c)), low, c, high);
}

// The block's bytes with each "=" replaced by the byte its escape stands for: the first character after it in
// the high four bits, the second in the low four. The values stay below 16, so shifting sixteen-bit lanes moves
// no bits from one byte into the next.
ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX512) __m512i Values(__m512i bytes, __m512i next, __m512i afterNext, Mask equals) {
  const __m512i escaped = _mm512_or_si512(_mm512_slli_epi16(HexValues(next), 4), HexValues(afterNext));
  return _mm512_mask_blend_epi8(equals, bytes, escaped);
}

// A block and the two bytes after it must lie in the input; the writing kernel also keeps 64 places left.
ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX512) bool BlockFits(int32_t i, int32_t n) { return n - i >= kWidth + kEscapeReach; }

// The carry as DecideBlock keeps it, for ResumeAt.
ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX512) BlockCarry Carried(BlockCarry carry, Mask takenAhead) {
  carry.takenAhead = Low32(takenAhead) & 3;
  return carry;
}

}  // namespace

ZOVA_KERNEL(ZOVA_TARGET_AVX512) KernelProgress CountAvx512(const unsigned char* in, int32_t i, int32_t n) {
  BlockCarry carry;
  Mask takenAhead = 0;
  int32_t written = 0;
  for (; BlockFits(i, n); i += kWidth) {
    const unsigned char* at = in + i;
    Mask kept;
    int32_t takenBack;
    if (!DecideBlock64(Classify(Load(at), Load(at + 1), Load(at + 2)), carry, takenAhead, &kept, &takenBack)) break;
    written += Ones(kept) - takenBack;
  }
  return {ResumeAt(i, Carried(carry, takenAhead)), written - carry.heldWhite};
}

ZOVA_KERNEL(ZOVA_TARGET_AVX512)
KernelProgress WriteAvx512(const unsigned char* in, int32_t i, int32_t n, unsigned char* out, int32_t room) {
  BlockCarry carry;
  Mask takenAhead = 0;
  int32_t written = 0;
  for (; BlockFits(i, n) && room - written >= kWidth; i += kWidth) {
    const unsigned char* at = in + i;
    const __m512i bytes = Load(at), next = Load(at + 1), afterNext = Load(at + 2);
    const Classes c = Classify(bytes, next, afterNext);
    Mask kept;
    int32_t takenBack;
    if (!DecideBlock64(c, carry, takenAhead, &kept, &takenBack)) break;
    written -= takenBack;
    _mm512_storeu_si512(out + written, _mm512_maskz_compress_epi8(kept, Values(bytes, next, afterNext, c.equals)));
    written += Ones(kept);
  }
  return {ResumeAt(i, Carried(carry, takenAhead)), written - carry.heldWhite};
}

}  // namespace zova::quoted_printable
