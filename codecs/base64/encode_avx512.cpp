// Base64 encoding with AVX-512 VBMI: sixteen groups a step by byte permutes and a multishift, masked at the ends.
// GCC 12 takes the deliberately undefined pass-through operand inside its own AVX-512 permute and multishift
// intrinsics for an uninitialised read (a certain one where they are inlined into a kernel of their own);
// clang has no such warning to silence.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include "codecs/base64/encode_kernels.h"
#include "codecs/common/kernel_attributes.h"

namespace zova::base64 {
namespace {

// The byte permute that gives each 32-bit lane g the bytes b1 b0 b2 b1 of group g (bytes 3g to 3g + 2).
struct SpreadIndex {
  unsigned char index[64];
  constexpr SpreadIndex() : index() {
    for (int g = 0; g < 16; ++g) {
      index[4 * g] = static_cast<unsigned char>(3 * g + 1);
      index[4 * g + 1] = static_cast<unsigned char>(3 * g);
      index[4 * g + 2] = static_cast<unsigned char>(3 * g + 2);
      index[4 * g + 3] = static_cast<unsigned char>(3 * g + 1);
    }
  }
};
constexpr SpreadIndex kSpreadIndex;

// As a 32-bit number a spread lane is b1 | b0 << 8 | b2 << 16 | b1 << 24, which holds the four 6-bit values
// at bits 10 (b0 >> 2), 4 ((b0 & 3) << 4 | b1 >> 4), 22 ((b1 & 15) << 2 | b2 >> 6) and 16 (b2 & 63); the
// second lane of each 64-bit word has them 32 bits higher. The multishift takes the eight bits from each of
// these offsets, one byte each, in output order: 10, 4, 22, 16, 42, 36, 54, 48 is 0x3036242A1016040A.
// The two bits above a value are left in its byte, since the alphabet permute reads only the low six.
constexpr long long kValueOffsets = 0x3036242A1016040ALL;

// The masks of the first 3k bytes read and the first 4k bytes written for k groups, k ≤ 16, for the ends of
// runs. They are read from this table at run time: a mask the compiler knows would be built on the stack in
// 32-bit code, two 32-bit stores read back by one 64-bit load, which stalls.
struct GroupMasks {
  __mmask64 read[17];
  __mmask64 written[17];
  constexpr GroupMasks() : read(), written() {
    for (int k = 0; k <= 16; ++k) {
      read[k] = (__mmask64{1} << (3 * k)) - 1;
      written[k] = k == 16 ? ~__mmask64{0} : (__mmask64{1} << (4 * k)) - 1;
    }
  }
};
constexpr GroupMasks kGroupMasks;

// The masks of the first k bytes of a register, k ≤ 64, for the streaming stores' first and last lines; from a
// table for the same reason as the group masks.
struct LeadingBytes {
  __mmask64 mask[65];
  constexpr LeadingBytes() : mask() {
    for (int k = 0; k <= 64; ++k) mask[k] = k == 64 ? ~__mmask64{0} : (__mmask64{1} << k) - 1;
  }
};
constexpr LeadingBytes kLeadingBytes;

// 0, 1, ..., 63: byte k of a two-register permute's index selects byte k + (this index's added base).
struct ByteIndex {
  unsigned char index[64];
  constexpr ByteIndex() : index() {
    for (int k = 0; k < 64; ++k) index[k] = static_cast<unsigned char>(k);
  }
};
constexpr ByteIndex kByteIndex;

// The characters of the (up to) sixteen groups in the low 48 bytes of `bytes`.
ZOVA_INLINE_AVX512 __m512i EncodeSixteen(__m512i bytes, __m512i spreadIndex, __m512i alphabet) {
  const __m512i spread = _mm512_permutexvar_epi8(spreadIndex, bytes);
  const __m512i values = _mm512_multishift_epi64_epi8(_mm512_set1_epi64(kValueOffsets), spread);
  return _mm512_permutexvar_epi8(values, alphabet);
}

// Fewer than sixteen groups (`groups`, whose masks are `read` and `written`), with loads and stores masked to
// their bytes. The narrowest register that holds them is used for the load and the store: a masked 64-byte
// access costs more than a narrow one even where its mask leaves most bytes untouched (76-column lines,
// three groups past a step each, encode about a sixth faster this way).
ZOVA_INLINE_AVX512
void EncodeFewer(const unsigned char* in, int32_t groups, unsigned char* out, __mmask64 read, __mmask64 written,
                 __m512i spreadIndex, __m512i alphabet) {
  if (groups <= 4) {
    const __m128i bytes = _mm_maskz_loadu_epi8(static_cast<__mmask16>(read), in);
    const __m512i chars = EncodeSixteen(_mm512_castsi128_si512(bytes), spreadIndex, alphabet);
    _mm_mask_storeu_epi8(out, static_cast<__mmask16>(written), _mm512_castsi512_si128(chars));
  } else if (groups <= 8) {
    const __m256i bytes = _mm256_maskz_loadu_epi8(static_cast<__mmask32>(read), in);
    const __m512i chars = EncodeSixteen(_mm512_castsi256_si512(bytes), spreadIndex, alphabet);
    _mm256_mask_storeu_epi8(out, static_cast<__mmask32>(written), _mm512_castsi512_si256(chars));
  } else {
    const __m512i bytes = _mm512_maskz_loadu_epi8(read, in);
    _mm512_mask_storeu_epi8(out, written, EncodeSixteen(bytes, spreadIndex, alphabet));
  }
}

// Sixteen groups from a plain 64-byte load: the caller has sixteen more bytes of the input after them.
ZOVA_INLINE_AVX512
void EncodeSixteenFromFullLoad(const unsigned char* in, unsigned char* out, __m512i spreadIndex, __m512i alphabet) {
  _mm512_storeu_si512(out, EncodeSixteen(_mm512_loadu_si512(in), spreadIndex, alphabet));
}

// A run of groups, reading only before `inEnd`: sixteen a step from a plain load while one fits, the rest in
// masked steps.
ZOVA_INLINE_AVX512
void EncodeRun(const unsigned char* in, int32_t run, unsigned char* out, const unsigned char* inEnd,
               __m512i spreadIndex, __m512i alphabet) {
  int32_t k = 0;
  for (; run - k >= 16 && inEnd - (in + 3 * k) >= 64; k += 16) {
    EncodeSixteenFromFullLoad(in + 3 * k, out + 4 * k, spreadIndex, alphabet);
  }
  // Sixteen groups' 48 bytes are twelve whole 32-bit elements: a 16-bit mask of them lives in a general
  // register, where the 64-bit byte mask of the table, whose index is known here, would be built on the stack.
  constexpr __mmask16 kSixteenGroupsElements = (1u << (48 / 4)) - 1;
  for (; run - k >= 16; k += 16) {
    const __m512i bytes = _mm512_maskz_loadu_epi32(kSixteenGroupsElements, in + 3 * k);
    _mm512_storeu_si512(out + 4 * k, EncodeSixteen(bytes, spreadIndex, alphabet));
  }
  if (const int32_t rest = run - k; rest > 0) {
    EncodeFewer(in + 3 * k, rest, out + 4 * k, kGroupMasks.read[rest], kGroupMasks.written[rest], spreadIndex,
                alphabet);
  }
}

// A run of at least sixteen groups and 64 bytes of input, as EncodeRun, with its result's whole 64-byte lines
// written by streaming stores, which take only such lines. Unless the result starts on a line, every step's
// 64 characters straddle two lines: line b holds the last `offset` characters of step b - 1 and then the first
// 64 - `offset` of step b, which one two-register permute puts together (index k selects byte k + 64 - offset
// of the pair). The characters before the first whole line and after the last go through masked stores, and
// the groups that plain loads cannot reach through EncodeRun. The fence at the end orders the streamed lines
// before every later store, so that another thread that is handed the result sees all of it.
ZOVA_INLINE_AVX512
void EncodeRunStreaming(const unsigned char* in, int32_t run, unsigned char* out, const unsigned char* inEnd,
                        __m512i spreadIndex, __m512i alphabet) {
  const int32_t offset = static_cast<int32_t>(reinterpret_cast<uintptr_t>(out) & 63);
  unsigned char* line = out - offset;
  const __m512i join =
      _mm512_add_epi8(_mm512_loadu_si512(kByteIndex.index), _mm512_set1_epi8(static_cast<char>(64 - offset)));
  __m512i previous = EncodeSixteen(_mm512_loadu_si512(in), spreadIndex, alphabet);
  _mm512_mask_storeu_epi8(out, kLeadingBytes.mask[64 - offset], previous);
  int32_t k = 16;
  for (; run - k >= 16 && inEnd - (in + 3 * k) >= 64; k += 16) {
    const __m512i current = EncodeSixteen(_mm512_loadu_si512(in + 3 * k), spreadIndex, alphabet);
    line += 64;
    _mm512_stream_si512(reinterpret_cast<__m512i*>(line), _mm512_permutex2var_epi8(previous, join, current));
    previous = current;
  }
  // The last step's final `offset` characters begin the next line; their indexes all select from `previous`.
  _mm512_mask_storeu_epi8(line + 64, kLeadingBytes.mask[offset], _mm512_permutex2var_epi8(previous, join, previous));
  _mm_sfence();
  EncodeRun(in + 3 * k, run - k, out + 4 * k, inEnd, spreadIndex, alphabet);
}

ZOVA_INLINE_AVX512 void PutLineBreak(unsigned char* out) {
  const uint16_t crlf = 0x0A0D;  // CR at the lower address
  __builtin_memcpy(out, &crlf, sizeof crlf);
}

// The last one to three groups of a line and its CR LF (which `lineBreak` marks) in one plain 16-byte store,
// from one plain 16-byte load: MIME's lines of 76 characters (one step and three groups) end so. The store's
// last 2 to 10 bytes fall past the line and are written again by what follows it; the caller has 16 bytes of
// input after the line, so the result goes on for at least 20 bytes past the line.
ZOVA_INLINE_AVX512
void EncodeLineEnd(const unsigned char* in, unsigned char* out, __mmask16 lineBreak, __m512i spreadIndex,
                   __m512i alphabet) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i chars = _mm512_castsi512_si128(EncodeSixteen(_mm512_castsi128_si512(bytes), spreadIndex, alphabet));
  const __m128i crlf = _mm_set1_epi16(0x0A0D);  // CR at every even byte; a line's characters end on one
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_mask_mov_epi8(chars, lineBreak, crlf));
}

// The masks of the two bytes at 4r, where a line's CR LF goes after r groups, r < 16; from a table for the
// same reason as the group masks.
struct LineBreakMasks {
  __mmask64 after[16];
  constexpr LineBreakMasks() : after() {
    for (int r = 0; r < 16; ++r) after[r] = __mmask64{3} << (4 * r);
  }
};
constexpr LineBreakMasks kLineBreakMasks;

// Whole lines into a staging buffer (see codecs/base64/encode_streamed_lines.h), which has room past them: the
// steps of sixteen from plain loads, then the line's last groups and its CR LF in one 64-byte store, from a
// plain load, whatever their number. The loads read up to 64 bytes past the lines, the stores write up to 62.
ZOVA_INLINE_AVX512
void EncodeStagedLines(const unsigned char* in, int32_t lines, unsigned char* out, int32_t groupsPerLine) {
  const __m512i spreadIndex = _mm512_loadu_si512(kSpreadIndex.index);
  const __m512i alphabet = _mm512_loadu_si512(gBase64Alphabet);
  const __m512i crlf = _mm512_set1_epi16(0x0A0D);  // CR at every even byte; a line's characters end on one
  const int32_t steps = groupsPerLine / 16;
  const int32_t rest = groupsPerLine % 16;
  const __mmask64 lineBreak = kLineBreakMasks.after[rest];
  for (int32_t line = 0; line < lines; ++line) {
    for (int32_t step = 0; step < steps; ++step, in += 48, out += 64) {
      EncodeSixteenFromFullLoad(in, out, spreadIndex, alphabet);
    }
    const __m512i chars = EncodeSixteen(_mm512_loadu_si512(in), spreadIndex, alphabet);
    _mm512_storeu_si512(out, _mm512_mask_mov_epi8(chars, lineBreak, crlf));
    in += 3 * rest;
    out += 4 * rest + 2;
  }
}

// One cache line of a staging buffer out to the result, in one streaming store.
ZOVA_INLINE_AVX512 void StreamCacheLine(const unsigned char* from, unsigned char* to) {
  _mm512_stream_si512(reinterpret_cast<__m512i*>(to), _mm512_load_si512(from));
}

#define ZOVA_LINES_TARGET ZOVA_TARGET_AVX512
#include "codecs/base64/encode_streamed_lines.h"
#undef ZOVA_LINES_TARGET

}  // namespace

// Every group, since masked steps take runs of any length.
ZOVA_KERNEL(ZOVA_TARGET_AVX512)
int32_t EncodeAvx512(const unsigned char* in, int32_t groups, unsigned char* out, int32_t groupsPerLine) {
  if (groupsPerLine > 0 && groupsPerLine <= LongestStagedGroupsPerLine() && StreamsLines(groups, groupsPerLine)) {
    // All but the lines in the last 64 bytes of the input and the last few dozen streamed, and those left
    // to this kernel once more. Decided before anything else, so that the streamed lines' values and those
    // of the lines below, which small calls take, are never live at once (decided after the constants were
    // loaded, the lines of a 4 KiB input ran up to a seventh slower).
    const int32_t lineBytes = 3 * groupsPerLine;
    const int32_t streamed = EncodeLinesStreaming(in, (3 * groups - kStagedReadAhead) / lineBytes, out, groupsPerLine);
    const int32_t streamedGroups = groupsPerLine * streamed;
    return streamedGroups + EncodeAvx512(in + lineBytes * streamed, groups - streamedGroups,
                                         out + (4 * groupsPerLine + 2) * streamed, groupsPerLine);
  }
  const __m512i spreadIndex = _mm512_loadu_si512(kSpreadIndex.index);
  const __m512i alphabet = _mm512_loadu_si512(gBase64Alphabet);
  const unsigned char* const inEnd = in + 3 * groups;
  if (groupsPerLine > 0 && groups >= groupsPerLine) {
    // Whole lines while every plain load of a line stays in the input, with the masks of the line's last few
    // groups found once for all lines (32-bit code has too few general registers to keep a run's counters
    // in them, so the line is not a call of EncodeRun).
    const int32_t steps = groupsPerLine / 16;
    const int32_t rest = groupsPerLine % 16;
    const __mmask64 restRead = kGroupMasks.read[rest];
    const __mmask64 restWritten = kGroupMasks.written[rest];
    const int32_t lineBytes = 3 * groupsPerLine;
    const unsigned char* const lastLineStart = inEnd - lineBytes;  // a line that starts here still fits
    if (rest >= 1 && rest <= 3) {
      // A loop of its own: with the choice of line end inside the loop below, 32-bit code keeps fewer of the
      // loop's values in registers, and 76-column lines of a 4 KiB input take 1.7 times as long.
      const __mmask16 lineBreak = static_cast<__mmask16>(3u << (4 * rest));
      while (in <= lastLineStart && inEnd - in >= lineBytes + 16) {
        const unsigned char* stepIn = in;
        unsigned char* stepOut = out;
        for (int32_t step = 0; step < steps; ++step, stepIn += 48, stepOut += 64) {
          EncodeSixteenFromFullLoad(stepIn, stepOut, spreadIndex, alphabet);
        }
        EncodeLineEnd(stepIn, stepOut, lineBreak, spreadIndex, alphabet);
        in += lineBytes;
        out += 4 * groupsPerLine + 2;
      }
    }
    while (in <= lastLineStart && inEnd - in >= lineBytes + 16) {
      const unsigned char* stepIn = in;
      unsigned char* stepOut = out;
      for (int32_t step = 0; step < steps; ++step, stepIn += 48, stepOut += 64) {
        EncodeSixteenFromFullLoad(stepIn, stepOut, spreadIndex, alphabet);
      }
      if (rest > 0) EncodeFewer(stepIn, rest, stepOut, restRead, restWritten, spreadIndex, alphabet);
      in += lineBytes;
      out += 4 * groupsPerLine;
      PutLineBreak(out);
      out += 2;
    }
    // The last whole lines, whose plain loads would pass the end.
    while (in <= lastLineStart) {
      EncodeRun(in, groupsPerLine, out, inEnd, spreadIndex, alphabet);
      in += lineBytes;
      out += 4 * groupsPerLine;
      PutLineBreak(out);
      out += 2;
    }
  }
  const int32_t run = static_cast<int32_t>(inEnd - in) / 3;
  if (run >= kStreamingResultBytes / 4) {
    EncodeRunStreaming(in, run, out, inEnd, spreadIndex, alphabet);
  } else {
    EncodeRun(in, run, out, inEnd, spreadIndex, alphabet);
  }
  return groups;
}

}  // namespace zova::base64
