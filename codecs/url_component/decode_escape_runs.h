// Runs of escapes for DecodeURLComponent's SSSE3 and AVX2 writing kernels: how they spot sixteen escapes in a
// row and gather their digits. (The AVX-512 kernel takes 32 at a time by byte permutes of its own.)
//
// In escape-dense text (percent-encoded UTF-8: CJK text escapes every byte) a block is a run of "%XX" triplets.
// From a place where the walk is at a character, a "%" every third byte for 48 bytes is sixteen escapes whatever
// the bytes between them are (an escape takes the two after its "%", "%" included), so each escape's byte is
// made from fixed places: no compaction, no table looked up by the block's mask.
#pragma once

#include <cstdint>

namespace zova::url_component {

inline constexpr int32_t kRunEscapes = 16;
inline constexpr int32_t kRunBytes = 3 * kRunEscapes;

// Bit 3t for escape t's "%", in a mask of the run's 48 bytes with bit k for byte k: the kernels' blocks check
// the places they hold before they look for a run.
constexpr uint64_t MakeRunPercents() {
  uint64_t bits = 0;
  for (int t = 0; t < kRunEscapes; ++t) bits |= uint64_t{1} << (3 * t);
  return bits;
}
inline constexpr uint64_t kRunPercents = MakeRunPercents();

// A run of sixteen escapes as four pieces of four escapes, twelve bytes each, each loaded into sixteen bytes, so
// that one shuffle of two pieces puts the digits of eight escapes in order, each high digit before its low
// digit. Pieces 0-2 are loaded from their own starts; the last one from four bytes before its start, so that
// no load reads past the run. (The AVX2 kernel holds pieces 0 and 2 in one vector's two lanes, 1 and 3 in the
// other's.)
inline constexpr int32_t kPieceEscapes = 4;
inline constexpr int32_t kPieceBytes = 3 * kPieceEscapes;
inline constexpr int32_t kLastPieceAt = kRunBytes - 16;
inline constexpr int32_t kLastPieceShift = 3 * kPieceBytes - kLastPieceAt;
static_assert(4 * kPieceEscapes == kRunEscapes);

// The shuffles of the first piece of two (its digits to bytes 0-7, 0x80, a zero, elsewhere), of the second (to
// bytes 8-15) and of the last piece, which is a second; and a piece's "%", bits 0, 3, 6 and 9 of its compare
// mask, the last one's four bits on.
struct RunPieces {
  alignas(16) unsigned char first[16];
  alignas(16) unsigned char second[16];
  alignas(16) unsigned char last[16];
  uint32_t percents;
  uint32_t lastPercents;
};
constexpr RunPieces MakeRunPieces() {
  RunPieces pieces{};
  for (int k = 0; k < 16; ++k) pieces.first[k] = pieces.second[k] = pieces.last[k] = 0x80;
  for (int t = 0; t < kPieceEscapes; ++t) {
    for (int digit = 0; digit < 2; ++digit) {
      const int from = 3 * t + 1 + digit;
      pieces.first[2 * t + digit] = static_cast<unsigned char>(from);
      pieces.second[2 * kPieceEscapes + 2 * t + digit] = static_cast<unsigned char>(from);
      pieces.last[2 * kPieceEscapes + 2 * t + digit] = static_cast<unsigned char>(from + kLastPieceShift);
    }
    pieces.percents |= 1u << 3 * t;
  }
  pieces.lastPercents = pieces.percents << kLastPieceShift;
  return pieces;
}
inline constexpr RunPieces kRunPieces = MakeRunPieces();

// A run step pays when it takes at least this many escapes: about as many as it costs in blocks of
// escape-dense text, which yield about a third of their width for more work than a run step.
inline constexpr int32_t kLeastRun = 12;

// Each piece's digits paired as 16 × high + low by a multiply-add, in 16-bit lanes.
inline constexpr int16_t kHighAndLow = 0x0110;

}  // namespace zova::url_component
