// Quoted-printable decoding's AVX-512 kernels: blocks of 64 bytes, each byte's fate looked up from the classes of
// its neighbours, compacted by vpcompressb.
#include <immintrin.h>

#include "codecs/common/kernel_attributes.h"
#include "codecs/common/mask_halves.h"
#include "codecs/quoted_printable/decode_blocks.h"
#include "codecs/quoted_printable/decode_kernels.h"

namespace zova::quoted_printable {
namespace {

using namespace decode_steps;

constexpr int32_t kWidth = kAvx512Block;
using Mask = __mmask64;

ZOVA_INLINE_AVX512 __m512i Load(const unsigned char* at) { return _mm512_loadu_si512(at); }

// Where a block's bytes come from: the input itself, read in place, or, for the last block, registers that masked
// loads of the input filled, beside its buffer (codecs/quoted_printable/decode_blocks.h) for the few bytes read one
// at a time. A wide load from the buffer would wait until the stores that just filled it are done.
struct InPlace {
  const unsigned char* at;
};
struct Registers {
  __m512i shifted[kEscapeReach + 1 + kEscapeReach];  // the block's bytes from two before it to two after it
  const unsigned char* scalars;
};
ZOVA_INLINE_AVX512 InPlace SourceOf(const unsigned char* at) { return {at}; }
ZOVA_INLINE_AVX512 const Registers& SourceOf(const Registers& registers) { return registers; }

// The 64 bytes from `k` places after the block's first (k from -2 to 2), and the block's bytes one at a time.
template <int k> ZOVA_INLINE_AVX512 __m512i Bytes(const InPlace& source) { return Load(source.at + k); }
template <int k> ZOVA_INLINE_AVX512 __m512i Bytes(const Registers& source) {
  return source.shifted[kEscapeReach + k];
}
ZOVA_INLINE_AVX512 const unsigned char* Scalars(const InPlace& source) { return source.at; }
ZOVA_INLINE_AVX512 const unsigned char* Scalars(const Registers& source) { return source.scalars; }

ZOVA_INLINE_AVX512 Mask Where(__m512i bytes, char c) {
  return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(c));
}

// A byte of `table` for each byte: its value taken modulo 64. (The plain permute's intrinsic trips GCC's
// warning on an uninitialized value; the masked one with every bit set is the same instruction.)
ZOVA_INLINE_AVX512 __m512i LookUp(__m512i index, const unsigned char* table) {
  return _mm512_maskz_permutexvar_epi8(~Mask{0}, index, _mm512_load_si512(table));
}

// Any block: DecideBlock (codecs/quoted_printable/decode_blocks.h, which explains it) on 64-bit masks, kept in mask
// registers and worked on with the mask instructions. `takenAhead` holds the bits the block before takes.
template <typename Source>
ZOVA_INLINE_AVX512 bool DecideAnyBlock(const Source& at, Mask takenAhead, BlockCarry& carry, Mask* kept,
                                      int32_t* takenBack) {
  const __m512i bytes = Bytes<0>(at), next = Bytes<1>(at), afterNext = Bytes<2>(at);
  const Mask equals = Where(bytes, '='), lf = Where(bytes, '\n'), lfNext = Where(next, '\n');
  const Mask crNext = Where(next, '\r');
  const Mask takesOne =
      _kand_mask64(equals, _kor_mask64(lfNext, _kandn_mask64(Where(afterNext, '\n'), crNext)));
  const Mask takesTwo = _kandn_mask64(takesOne, equals);
  const Mask taken =
      _kor_mask64(_kor_mask64(_kshiftli_mask64(equals, 1), _kshiftli_mask64(takesTwo, 2)), takenAhead);
  if (_ktestz_mask64_u8(equals, taken) == 0) return false;
  const Mask softBreaks = _kand_mask64(equals, _kor_mask64(crNext, lfNext));
  const Mask heldWhite = _kandn_mask64(taken, _kor_mask64(Where(bytes, ' '), Where(bytes, '\t')));
  const Mask lineEndsRead = _kandn_mask64(taken, _kor_mask64(Where(bytes, '\r'), lf));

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
  return true;
}

// The usual blocks (codecs/quoted_printable/decode_blocks.h says which, and how they are decided) by table: each
// byte's decision is looked up from a code of the classes of its neighbours, and a block with a byte outside the
// cases the code covers is unusual. Each class is looked up in a table of 64 by the byte's value, values from 63
// up all standing for "?", a byte of no class:
//  - the byte itself (bits 0-1): "=" 1, space or tab 2, LF 3;
//  - the byte before (bits 2-3): "=" 1, CR 2, LF 3;
//  - the byte two before (bit 4): "=";
//  - the byte after (bit 5): CR or LF.
// The code looks up the decision in a fifth table: written, unusual (an "=" or white space taken, white space
// before a line end), and white space.
constexpr unsigned char kKept = 0x80, kUnusual = 0x40, kWhite = 0x20;
constexpr int kEquals = '=', kSpace = ' ', kTab = '\t', kCR = '\r', kLF = '\n';  // as indexes of the tables
constexpr int kClassedValues = 64;

struct ByteCodes {
  alignas(64) unsigned char itself[kClassedValues];
  alignas(64) unsigned char before[kClassedValues];
  alignas(64) unsigned char twoBefore[kClassedValues];
  alignas(64) unsigned char after[kClassedValues];
  alignas(64) unsigned char decisions[kClassedValues];

  constexpr ByteCodes() : itself(), before(), twoBefore(), after(), decisions() {
    itself[kEquals] = 1, itself[kSpace] = 2, itself[kTab] = 2, itself[kLF] = 3;
    before[kEquals] = 1 << 2, before[kCR] = 2 << 2, before[kLF] = 3 << 2;
    twoBefore[kEquals] = 1 << 4;
    after[kCR] = 1 << 5, after[kLF] = 1 << 5;
    for (int code = 0; code < kClassedValues; ++code) {
      const int self = code & 3, prior = (code >> 2) & 3;
      const bool equals = self == 1, white = self == 2, lf = self == 3;
      const bool equalsBefore = prior == 1, crBefore = prior == 2, lfBefore = prior == 3;
      const bool equalsTwoBefore = (code >> 4) & 1, lineEndAfter = (code >> 5) & 1;
      const bool taken = equalsBefore || (equalsTwoBefore && !lfBefore && !(crBefore && !lf));
      const bool kept = !taken && !(equals && lineEndAfter);
      const bool unusual = ((equals || white) && taken) || (white && lineEndAfter);
      decisions[code] =
          static_cast<unsigned char>((kept ? kKept : 0) | (unusual ? kUnusual : 0) | (white ? kWhite : 0));
    }
  }
};
constexpr ByteCodes kCodes;

ZOVA_INLINE_AVX512 __m512i ClassCode(__m512i bytes, const unsigned char* table) {
  const __m512i value = _mm512_min_epu8(bytes, _mm512_set1_epi8(kClassedValues - 1));
  return LookUp(value, table);
}

// Decides the block at `at`, or returns false, carry unchanged, where the walk must take over at its start.
// `first`: the kernel's first block, whose bytes before belong to the walk. A usual block must also leave a byte
// that is not white space in its second half, whose 32 bits alone give the run at its end.
template <typename Source>
ZOVA_INLINE_AVX512 bool DecideBlock64(const Source& at, bool first, BlockCarry& carry, Mask* kept,
                                     int32_t* takenBack) {
  if (!first) {
    const __m512i code =
        _mm512_ternarylogic_epi32(ClassCode(Bytes<0>(at), kCodes.itself), ClassCode(Bytes<-1>(at), kCodes.before),
                                  ClassCode(Bytes<-2>(at), kCodes.twoBefore), 0xFE);  // a | b | c
    const __m512i decisions =
        LookUp(_mm512_or_si512(code, ClassCode(Bytes<1>(at), kCodes.after)), kCodes.decisions);
    const Mask unusual = _mm512_test_epi8_mask(decisions, _mm512_set1_epi8(static_cast<char>(kUnusual)));
    const uint32_t whiteHigh = High32(_mm512_test_epi8_mask(decisions, _mm512_set1_epi8(kWhite)));
    if (_kortestz_mask64_u8(unusual, unusual) != 0 && whiteHigh != ~uint32_t{0}) {
      *kept = _mm512_movepi8_mask(decisions);
      const unsigned char first = Scalars(at)[0];
      *takenBack = first == '\r' || first == '\n' ? carry.heldWhite : 0;
      carry.heldWhite = __builtin_clz(~whiteHigh);
      return true;
    }
  }
  return DecideAnyBlock(at, FromLow32(first ? 0 : TakenAhead(Scalars(at))), carry, kept, takenBack);
}

// Hex digit values of the 64 characters from "0": "0"-"9" and "A"-"F" give 0 to 15, every other one 0.
struct HexTable {
  alignas(64) unsigned char values[64];
  constexpr HexTable() : values() {
    for (int c = 0; c < 10; ++c) values[c] = static_cast<unsigned char>(c);
    for (int c = 0; c < 6; ++c) values['A' - '0' + c] = static_cast<unsigned char>(10 + c);
  }
};
constexpr HexTable kHex;

// Hex digit values of 64 characters, looked up by their distance from "0"; a character below "0" or more than
// "F" - "0" past it is no digit.
ZOVA_INLINE_AVX512 __m512i HexValues(__m512i c) {
  const __m512i fromZero = _mm512_sub_epi8(c, _mm512_set1_epi8('0'));
  const Mask inRange = _mm512_cmple_epu8_mask(fromZero, _mm512_set1_epi8('F' - '0'));
  return _mm512_maskz_permutexvar_epi8(inRange, fromZero, _mm512_load_si512(kHex.values));
}

// The block's bytes with each "=" replaced by the byte its escape stands for: the first character after it in
// the high four bits, the second in the low four. The values stay below 16, so shifting sixteen-bit lanes moves
// no bits from one byte into the next.
template <typename Source> ZOVA_INLINE_AVX512 __m512i Values(const Source& at) {
  const __m512i bytes = Bytes<0>(at);
  const __m512i escaped =
      _mm512_or_si512(_mm512_slli_epi16(HexValues(Bytes<1>(at)), 4), HexValues(Bytes<2>(at)));
  return _mm512_mask_blend_epi8(Where(bytes, '='), bytes, escaped);
}

struct Decision {
  Mask kept;
  int32_t takenBack;
};

// The first `count` bytes of a block, for a count from 0 to 64: where a byte's place in the block is below it.
struct Places {
  alignas(64) unsigned char place[kWidth];
  constexpr Places() : place() {
    for (int p = 0; p < kWidth; ++p) place[p] = static_cast<unsigned char>(p);
  }
};
constexpr Places kPlaces;
ZOVA_INLINE_AVX512 Mask FirstBytes(int32_t count) {
  return _mm512_cmplt_epu8_mask(_mm512_load_si512(kPlaces.place), _mm512_set1_epi8(static_cast<char>(count)));
}

// `bytes` moved `k` places up, zeros in the first `k`.
template <int k> ZOVA_INLINE_AVX512 __m512i MovedUp(__m512i bytes) {
  const __m512i from = _mm512_sub_epi8(_mm512_load_si512(kPlaces.place), _mm512_set1_epi8(k));
  return _mm512_maskz_permutexvar_epi8(~FirstBytes(k), from, bytes);
}
ZOVA_INLINE_AVX512 Mask KeepFirst(Mask kept, int32_t length) { return _kand_mask64(kept, FirstBytes(length)); }

// The input's bytes from `at` on, `left` of them at most, zeros after: a masked load reads nothing the mask leaves
// out.
ZOVA_INLINE_AVX512 __m512i LoadLeft(const unsigned char* at, int32_t left) {
  return _mm512_maskz_loadu_epi8(FirstBytes(left < kWidth ? left : kWidth), at);
}

// The last block at `i` in registers, with the bytes its buffer holds: the input's up to its end, zeros after it,
// and zeros before it for the kernel's first block. No address outside the input (or just past its end) is formed.
ZOVA_INLINE_AVX512 Registers LastSource(const LastBlock<kWidth>& last, const unsigned char* in, int32_t start,
                                        int32_t i, int32_t n) {
  const int32_t left = n - i;
  const __m512i bytes = LoadLeft(in + i, left);
  const __m512i afterNext = left > 1 ? LoadLeft(in + i + 2, left - 2) : _mm512_setzero_si512();
  if (i == start) {
    return {{MovedUp<2>(bytes), MovedUp<1>(bytes), bytes, LoadLeft(in + i + 1, left - 1), afterNext}, last.At()};
  }
  return {{LoadLeft(in + i - 2, left + 2), LoadLeft(in + i - 1, left + 1), bytes, LoadLeft(in + i + 1, left - 1),
           afterNext},
          last.At()};
}

// Every block compacted with the escapes' values, even one that keeps every byte: vpcompressb costs less than
// the branch that would tell such blocks apart, mispredicted on text where escapes come and go (measured). Near
// the text's end the store is masked to the places before it.
template <typename Source>
ZOVA_INLINE_AVX512 int32_t WriteKept(const Source& at, Mask kept, unsigned char* out, int32_t room, PlainRun&) {
  const __m512i compacted = _mm512_maskz_compress_epi8(kept, Values(SourceOf(at)));
  if (room >= kWidth) {
    _mm512_storeu_si512(out, compacted);
  } else {
    _mm512_mask_storeu_epi8(out, FirstBytes(room > 0 ? room : 0), compacted);
  }
  return Ones(kept);
}

}  // namespace

#define ZOVA_LOOP_TARGET ZOVA_TARGET_AVX512
#define ZOVA_DECIDE_BLOCK(at, first, carry, decision) \
  DecideBlock64(SourceOf(at), first, carry, &(decision).kept, &(decision).takenBack)
#define ZOVA_COUNT_KERNEL CountDecodedAvx512
#define ZOVA_WRITE_KERNEL WriteDecodedAvx512
#include "codecs/quoted_printable/decode_block_loops.h"
#undef ZOVA_WRITE_KERNEL
#undef ZOVA_COUNT_KERNEL
#undef ZOVA_DECIDE_BLOCK
#undef ZOVA_LOOP_TARGET

}  // namespace zova::quoted_printable
