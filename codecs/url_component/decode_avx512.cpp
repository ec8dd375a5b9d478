// DecodeURLComponent's AVX-512 kernels: 64 bytes a block with the escapes found in mask registers, the bytes
// escapes take squeezed out by vpcompressb, runs of escapes 32 at a time by one byte permute, and the last
// bytes by masked loads and stores, so that both passes take the input to its end.
#include <immintrin.h>

#include "codecs/common/kernel_attributes.h"
#include "codecs/common/mask_halves.h"
#include "codecs/url_component/decode_kernels.h"

namespace zova::url_component {
namespace {

constexpr int32_t kWidth = kDecodeAvx512Width;
// A whole block's escapes read up to two bytes after it.
constexpr int32_t kBlockReach = kWidth + 2;

// Each ASCII byte's hex value, zero for a byte that is no hex digit: the permute looks bytes 0-127 up in two
// vectors' worth; the bytes from 0x80, no hex digits, are masked off.
struct HexTable {
  alignas(64) unsigned char value[128];
};
constexpr HexTable MakeHexTable() {
  HexTable table{};
  for (int c = 0; c < 128; ++c) table.value[c] = static_cast<unsigned char>(HexValue(c) < 0 ? 0 : HexValue(c));
  return table;
}
constexpr HexTable kHexTable = MakeHexTable();

ZOVA_INLINE_AVX512 __m512i HexValues(__m512i x) {
  const __mmask64 ascii = _mm512_testn_epi8_mask(x, _mm512_set1_epi8(char(0x80)));
  return _mm512_maskz_permutex2var_epi8(ascii, _mm512_load_si512(kHexTable.value), x,
                                        _mm512_load_si512(kHexTable.value + 64));
}

// The first `count` bytes of a block, `count` clipped to 0-64. (BZHI leaves every bit from an index of 32 up.)
ZOVA_INLINE_AVX512 __mmask64 FirstBytes(int32_t count) {
  const uint32_t clipped = count < 0 ? 0 : static_cast<uint32_t>(count);
  return FromHalves(clipped > 32 ? _bzhi_u32(~0u, clipped - 32) : 0, _bzhi_u32(~0u, clipped));
}

// A block's escapes (see BlockEscapes), found in mask registers: `carry` marks the block's first bytes that the
// last block's last escape takes (none, the first, or the first two); `dropped` the bytes that yield nothing.
struct Escapes {
  __mmask64 starts;
  __mmask64 dropped;
  __mmask64 carry;  // the next block's
};
// The carry a block gets from the last block's "%" at its last two bytes, were they starts of escapes: an escape
// at the last byte takes the next block's first two, one at the next-to-last its first.
ZOVA_INLINE_AVX512 __mmask64 CarryOf(__mmask64 starts) {
  return _kor_mask64(_kshiftri_mask64(starts, kWidth - 2), _kshiftri_mask64(starts, kWidth - 1));
}

ZOVA_INLINE_AVX512 Escapes FindEscapes(__mmask64 percents, __mmask64 carry) {
  __mmask64 starts = _kandn_mask64(carry, percents);
  __mmask64 taken = _kor_mask64(_kshiftli_mask64(starts, 1), _kshiftli_mask64(starts, 2));
  if (!_ktestz_mask64_u8(starts, taken)) {  // a "%" among an escape's characters: the walk's rule, in turn
    const uint64_t inTurn = EscapeStartsInTurn(uint64_t{High32(starts)} << 32 | Low32(starts));
    starts = FromHalves(static_cast<uint32_t>(inTurn >> 32), static_cast<uint32_t>(inTurn));
    taken = _kor_mask64(_kshiftli_mask64(starts, 1), _kshiftli_mask64(starts, 2));
  }
  return {starts, _kor_mask64(carry, taken), CarryOf(starts)};
}

ZOVA_INLINE_AVX512 int32_t CarriedBytes(__mmask64 carry) { return _mm_popcnt_u32(Low32(carry)); }

// A block decoded: its bytes squeezed to the front, how many they are, and the next block's carry.
struct DecodedBlock {
  __m512i squeezed;
  int32_t yielded;
  __mmask64 carry;
};
// `x` is the block, `next1` and `next2` the same one and two bytes on, `inBlock` the bytes of it that are input.
ZOVA_INLINE_AVX512 DecodedBlock DecodeBlock(__m512i x, __m512i next1, __m512i next2, __mmask64 percents,
                                            __mmask64 carry, __mmask64 inBlock) {
  const Escapes escapes = FindEscapes(percents, carry);
  const __mmask64 kept = _kandn_mask64(escapes.dropped, inBlock);
  // Values are below sixteen, so the 16-bit shift moves no bit into the next byte.
  const __m512i escaped = _mm512_or_si512(_mm512_slli_epi16(HexValues(next1), 4), HexValues(next2));
  const __m512i bytes = _mm512_mask_mov_epi8(x, escapes.starts, escaped);
  return {_mm512_maskz_compress_epi8(kept, bytes), Ones(kept), escapes.carry};
}

// A run of escapes: from a place where the walk is at a character, a "%" at every third byte of 96 is 32
// escapes, whatever the bytes between them are (an escape takes the two after its "%", "%" included), so each
// escape's byte is made from fixed places. The 96 bytes are two vectors, the second 32 bytes on, so that
// nothing after the run is read: run byte p is byte p of the first for p < 64, byte p - 32 of the second.
constexpr int32_t kRunEscapes = 32;
constexpr int32_t kRunBytes = 3 * kRunEscapes;
constexpr int32_t kSecondAt = kRunBytes - kWidth;

// The permutes that gather, from the two vectors, the run's "%" (into both halves) and its escapes' high digits
// (into bytes 0-31) and low digits (into 32-63).
struct RunLayout {
  alignas(64) unsigned char percents[64];
  alignas(64) unsigned char digits[64];
};
constexpr int RunIndex(int p) { return p < kWidth ? p : kWidth + p - kSecondAt; }
constexpr RunLayout MakeRunLayout() {
  RunLayout layout{};
  for (int t = 0; t < kRunEscapes; ++t) {
    layout.percents[t] = layout.percents[kRunEscapes + t] = static_cast<unsigned char>(RunIndex(3 * t));
    layout.digits[t] = static_cast<unsigned char>(RunIndex(3 * t + 1));
    layout.digits[kRunEscapes + t] = static_cast<unsigned char>(RunIndex(3 * t + 2));
  }
  return layout;
}
constexpr RunLayout kRun = MakeRunLayout();

// How many of the 96 bytes' 32 places for an escape, from the first, hold a "%": so many escapes in a row.
ZOVA_INLINE_AVX512 int32_t RunLength(__m512i first, __m512i second) {
  const __m512i percents = _mm512_permutex2var_epi8(first, _mm512_load_si512(kRun.percents), second);
  return static_cast<int32_t>(_tzcnt_u32(Low32(_mm512_cmpneq_epi8_mask(percents, _mm512_set1_epi8('%')))));
}

// The first ten places of a run, bits 0, 3, ..., 27, which the low 32 bits of a block's "%" hold from either of
// the places where a run may start after a carry (bytes 1 and 2).
constexpr uint32_t MakeRunStart() {
  uint32_t bits = 0;
  for (int t = 0; t < 10; ++t) bits |= 1u << 3 * t;
  return bits;
}
constexpr uint32_t kRunStart = MakeRunStart();

// A run step pays when it takes at least this many escapes: a block of escape-dense text yields about 21 for
// about twice a run step's work.
constexpr int32_t kLeastRun = 12;

ZOVA_INLINE_AVX512 void PutRun(unsigned char* out, __m512i first, __m512i second) {
  const __m512i digits = _mm512_permutex2var_epi8(first, _mm512_load_si512(kRun.digits), second);
  const __m512i values = HexValues(digits);
  // (Masked extracts: GCC 12's plain ones start from an "undefined" vector that its warnings take for an
  // uninitialised one.)
  const __m256i high = _mm512_maskz_extracti64x4_epi64(0xF, values, 0);
  const __m256i low = _mm512_maskz_extracti64x4_epi64(0xF, values, 1);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_or_si256(_mm256_slli_epi16(high, 4), low));
}

// Takes a run of escapes 32 at a time while it lasts, and its last escapes when they are at least kLeastRun;
// the caller has seen that many. Every step writes 32 places, whatever it takes. Out of line: the block loop
// keeps its registers, and a run pays one call.
[[gnu::target(ZOVA_TARGET_AVX512), gnu::noinline]] KernelProgress TakeRunOfEscapes(const unsigned char* in, int32_t n,
                                                                                 unsigned char* out, int32_t room) {
  int32_t i = 0;
  int32_t written = 0;
  while (n - i >= kRunBytes && room - written >= kRunEscapes) {
    const __m512i first = _mm512_loadu_si512(in + i);
    const __m512i second = _mm512_loadu_si512(in + i + kSecondAt);
    const int32_t escapes = RunLength(first, second);
    // Whole runs step by constants: the next loads' addresses wait for no compare.
    if (escapes == kRunEscapes) {
      PutRun(out + written, first, second);
      written += kRunEscapes;
      i += kRunBytes;
      continue;
    }
    if (escapes >= kLeastRun) {
      PutRun(out + written, first, second);
      written += escapes;
      i += 3 * escapes;
    }
    break;
  }
  return {i, written};
}

}  // namespace

// Counting: while no "%" has another one in the two bytes after it, every "%" starts an escape that takes two
// bytes, and a block's count is its width less two for each "%" (the bytes an escape takes after the block
// charged to it). From the first block where that fails, blocks go by the walk's rule with the carry.
ZOVA_KERNEL(ZOVA_TARGET_AVX512) KernelProgress CountDecodedAvx512(const unsigned char* in, int32_t n) {
  const __m512i percent = _mm512_set1_epi8('%');
  int32_t written = 0;
  int32_t i = 0;
  for (; n - i >= kBlockReach; i += kWidth) {
    const __mmask64 percents = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(in + i), percent);
    const __mmask64 close1 = _mm512_mask_cmpeq_epi8_mask(percents, _mm512_loadu_si512(in + i + 1), percent);
    const __mmask64 close2 = _mm512_mask_cmpeq_epi8_mask(percents, _mm512_loadu_si512(in + i + 2), percent);
    if (!_kortestz_mask64_u8(close1, close2)) break;
    written += kWidth - 2 * Ones(percents);
  }
  // The bytes of this block that an escape before it takes, already charged.
  const bool lastIsPercent = i >= 1 && in[i - 1] == '%';
  const bool nextToLastIsPercent = i >= 2 && in[i - 2] == '%';
  __mmask64 carry = FromLow32(lastIsPercent ? 3 : nextToLastIsPercent ? 1 : 0);
  written += CarriedBytes(carry);
  for (; n - i >= kWidth; i += kWidth) {
    const Escapes escapes = FindEscapes(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(in + i), percent), carry);
    written += kWidth - Ones(escapes.dropped);
    carry = escapes.carry;
  }
  if (i < n) {  // masked: zeros after the input, which are no "%"
    const __mmask64 left = FirstBytes(n - i);
    const __m512i x = _mm512_maskz_loadu_epi8(left, in + i);
    written += Ones(_kandn_mask64(FindEscapes(_mm512_cmpeq_epi8_mask(x, percent), carry).dropped, left));
  }
  return {n, written};
}

// Writing: while every "%" since the last place where the walk was known to be at a character starts an
// escape ("open" blocks), the bytes escapes take are those one and two after a "%", and the carry comes from the
// two bytes before the block, not from the last block's masks. A block where a "%" has another one in the two
// bytes before it goes by the walk's rule with the carry ("exact" blocks), as do the first block and the one
// after a run that ends in a "%" digit, until the carry is again the one the "%" before the block give.
ZOVA_KERNEL(ZOVA_TARGET_AVX512)
KernelProgress DecodeAvx512(const unsigned char* in, int32_t n, unsigned char* out, int32_t room) {
  const __m512i percent = _mm512_set1_epi8('%');
  int32_t i = 0;
  int32_t o = 0;
  bool exact = true;
  __mmask64 carry = 0;  // the exact blocks'
  while (n - i >= kBlockReach && room - o >= kWidth) {
    const __m512i x = _mm512_loadu_si512(in + i);
    const __mmask64 percents = _mm512_cmpeq_epi8_mask(x, percent);
    __mmask64 starts = percents;
    __mmask64 dropped;
    int32_t runAt = -1;  // where a run of escapes may start: a character
    if (!exact) {
      // The bytes of this block the escapes before it take: every "%" before it starts one.
      const int32_t carried = in[i - 1] == '%' ? 2 : in[i - 2] == '%' ? 1 : 0;
      const __mmask64 carryIn = FromLow32(carried == 2 ? 3 : carried);
      const __mmask64 taken =
          _kor_mask64(carryIn, _kor_mask64(_kshiftli_mask64(percents, 1), _kshiftli_mask64(percents, 2)));
      if (_kortestz_mask64_u8(percents, taken)) {  // no "%" and nothing taken: the block as it is
        _mm512_storeu_si512(out + o, x);
        o += kWidth;
        i += kWidth;
        continue;
      }
      if (!_ktestz_mask64_u8(percents, taken)) {
        exact = true;
        carry = carryIn;
      } else {
        dropped = taken;
        runAt = i + carried;
      }
    } else if (_kortestz_mask64_u8(carry, carry)) {
      runAt = i;
    }
    // A run is looked for only where the block's own "%" begin one: its loads reach into the next blocks.
    if (runAt >= 0 && n - runAt >= kRunBytes && (Low32(percents) >> (runAt - i) & kRunStart) == kRunStart &&
        RunLength(_mm512_loadu_si512(in + runAt), _mm512_loadu_si512(in + runAt + kSecondAt)) >= kLeastRun) {
      const KernelProgress run = TakeRunOfEscapes(in + runAt, n - runAt, out + o, room - o);
      i = runAt + run.read;
      o += run.written;
      // The walk is at a character, so nothing is carried; the next block is open unless the run's last
      // escape has a "%" among its digits, which open blocks would take for one that starts an escape.
      exact = in[i - 1] == '%' || in[i - 2] == '%';
      carry = 0;
      continue;
    }
    if (exact) {
      const Escapes escapes = FindEscapes(percents, carry);
      starts = escapes.starts;
      dropped = escapes.dropped;
      carry = escapes.carry;
      exact = !_kortestz_mask64_u8(_kxor_mask64(carry, CarryOf(percents)), _kxor_mask64(carry, CarryOf(percents)));
    }
    const __mmask64 kept = _knot_mask64(dropped);
    const __m512i escaped = _mm512_or_si512(_mm512_slli_epi16(HexValues(_mm512_loadu_si512(in + i + 1)), 4),
                                            HexValues(_mm512_loadu_si512(in + i + 2)));
    _mm512_storeu_si512(out + o, _mm512_maskz_compress_epi8(kept, _mm512_mask_mov_epi8(x, starts, escaped)));
    o += Ones(kept);
    i += kWidth;
  }
  if (!exact) carry = FromLow32(in[i - 1] == '%' ? 3 : in[i - 2] == '%' ? 1 : 0);
  // The last bytes, and those whose result the text's last places hold: masked loads, which read nothing past
  // the input and give zeros there (no "%" and no hex digit, as the walk takes an escape the end cuts short),
  // and masked stores of what each block yields.
  while (i < n) {
    const int32_t left = n - i;
    const __m512i x = _mm512_maskz_loadu_epi8(FirstBytes(left), in + i);
    const DecodedBlock block =
        DecodeBlock(x, _mm512_maskz_loadu_epi8(FirstBytes(left - 1), in + i + 1),
                    _mm512_maskz_loadu_epi8(FirstBytes(left - 2), in + i + 2), _mm512_cmpeq_epi8_mask(x, percent),
                    carry, FirstBytes(left));
    if (block.yielded > room - o) break;  // never in the writing pass, whose text holds all the input yields
    _mm512_mask_storeu_epi8(out + o, FirstBytes(block.yielded), block.squeezed);
    o += block.yielded;
    carry = block.carry;
    i += kWidth;
  }
  const int32_t read = i + CarriedBytes(carry);
  return {read < n ? read : n, o};
}

}  // namespace zova::url_component
