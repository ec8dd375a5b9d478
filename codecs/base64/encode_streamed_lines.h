// Whole lines of a large result written by streaming stores, through a staging buffer. Written for any vector
// level, used by the one whose encoding is cheap enough that memory bounds a large call: the kernel file
// defines, inside its anonymous namespace,
//   EncodeStagedLines(in, lines, out, groupsPerLine): `lines` whole lines and their CR LF at `out`, reading at
//     most kStagedReadAhead bytes past their input and writing at most kStagedOverrun bytes past their result;
//   StreamCacheLine(from, to): the 64 bytes at `from` to `to`, both multiples of 64, by streaming stores;
// sets ZOVA_LINES_TARGET to its level's target and includes this after them.
//
// A streaming store pays only when it writes a whole 64-byte cache line: the processor then sends the line to
// memory without reading it first. A line form's pieces (a line's characters, then two bytes of CR LF) fall at
// every place within cache lines, and streaming each piece as it comes leaves partial lines in the
// write-combining buffers, which go out as several partial writes, slower than ordinary stores. So the lines
// are written with ordinary stores into a staging buffer in the first-level cache, placed so that its cache
// lines match the result's, and every whole cache line of it is then streamed out in one store.
//
// The AVX2 and SSSE3 kernels take several times the instructions per group, and their large calls are bound
// by those rather than by memory: there the copy out of the staging buffer cost more than the streaming saved
// (76-column lines at AVX2 went from 0.69 to 0.52 of memcpy's speed), so they write lines with ordinary stores.
#pragma once

#include <immintrin.h>

#include <cstdint>

#ifndef ZOVA_LINES_TARGET
#error "set ZOVA_LINES_TARGET to the including kernel's target"
#endif

constexpr int32_t kCacheLineBytes = 64;

// A line of 4g + 2 bytes has an even byte count that is 2 more than a multiple of 4, so 32 of them, and no
// fewer, make a whole number of cache lines: every block of 32 lines then starts at the same place within a
// cache line as the first, and one staging layout serves them all.
constexpr int32_t kStagedLines = kCacheLineBytes / 2;

// A block's bytes in one staging buffer: 4 KiB takes lines of up to 128 bytes (widths up to 124), which holds
// the common widths; two buffers and their margins stay well inside a first-level cache. Wider lines take the
// ordinary stores.
constexpr int32_t kStagingBytes = 4096;
constexpr int32_t kStagedReadAhead = 64;
constexpr int32_t kStagedOverrun = 64;
constexpr int32_t LongestStagedGroupsPerLine() { return (kStagingBytes / kStagedLines - 2) / 4; }

// Whether the result of `groups` groups in lines of `groupsPerLine` reaches kStreamingResultBytes. Its 4 ×
// `groups` characters and at most 2 × `groups` bytes of line breaks decide most calls without the division
// that counts the lines, which a small call would notice.
ZOVA_KERNEL_INLINE(ZOVA_LINES_TARGET) bool StreamsLines(int32_t groups, int32_t groupsPerLine) {
  if (6 * int64_t{groups} < kStreamingResultBytes) return false;
  return 4 * int64_t{groups} + 2 * int64_t{groups / groupsPerLine} >= kStreamingResultBytes;
}

// A staging buffer: one cache line in front for the bytes of the result's cache line that come before the
// block (the previous block's last ones, or, before the first block, bytes that are not the result's), the
// block, and its overrun.
struct alignas(kCacheLineBytes) StagingBuffer {
  unsigned char bytes[kCacheLineBytes + kStagingBytes + kStagedOverrun];
};

// The first `count` bytes at `from` to `to`, with ordinary stores: the pieces of a cache line that the result
// shares with the bytes around it, at most 63 bytes twice a call.
ZOVA_KERNEL_INLINE(ZOVA_LINES_TARGET) void CopyFew(const unsigned char* from, int32_t count, unsigned char* to) {
  for (int32_t k = 0; k < count; ++k) to[k] = from[k];
}

// Up to `lines` whole lines of `groupsPerLine` groups (at most LongestStagedGroupsPerLine) at `in`, which are
// followed in the input by kStagedReadAhead bytes more, each ending in CR LF at `out`; returns how many it did,
// a whole number of blocks of kStagedLines (the caller does the rest). The fence at the end orders the
// streamed lines before every later store, so that another thread that is handed the result sees all of it.
// Inlined into its kernel, which calls it first thing, before the values of the path that small calls take
// are live: as a function of its own it ran about a sixth slower.
ZOVA_KERNEL_INLINE(ZOVA_LINES_TARGET)
int32_t EncodeLinesStreaming(const unsigned char* in, int32_t lines, unsigned char* out, int32_t groupsPerLine) {
  const int32_t blocks = lines / kStagedLines;
  if (blocks == 0) return 0;
  const int32_t blockInput = 3 * groupsPerLine * kStagedLines;
  const int32_t blockBytes = (4 * groupsPerLine + 2) * kStagedLines;  // a multiple of kCacheLineBytes
  const int32_t cacheLines = blockBytes / kCacheLineBytes;
  // The result's first byte is `lead` bytes into a cache line, and so is every block's.
  const int32_t lead = static_cast<int32_t>(reinterpret_cast<uintptr_t>(out) & (kCacheLineBytes - 1));
  unsigned char* cacheLine = out - lead;
  StagingBuffer staging[2];
  unsigned char* current = staging[0].bytes;
  unsigned char* next = staging[1].bytes;
  EncodeStagedLines(in, kStagedLines, current + lead, groupsPerLine);
  // The result's first cache line begins with bytes that are not the result's.
  int32_t line = 0;
  if (lead != 0) {
    CopyFew(current + lead, kCacheLineBytes - lead, out);
    line = 1;
  }
  for (int32_t block = 0; block < blocks; ++block) {
    // The next block is staged before this one goes out, so that the loads below find its stores long done
    // (a load from stores still in flight that it cannot take whole waits for them). Its first cache line
    // begins with this block's last `lead` bytes. (Staging it in pieces between shares of this block's
    // streaming measured slower.)
    in += blockInput;
    if (block + 1 < blocks) {
      __builtin_memcpy(next, current + blockBytes, kCacheLineBytes);
      EncodeStagedLines(in, kStagedLines, next + lead, groupsPerLine);
    }
    for (; line < cacheLines; ++line) {
      StreamCacheLine(current + kCacheLineBytes * line, cacheLine + kCacheLineBytes * line);
    }
    line = 0;
    cacheLine += blockBytes;
    unsigned char* const done = current;
    current = next;
    next = done;
  }
  // The last block's last `lead` bytes, at the front of the buffer it would have handed them on in.
  CopyFew(next + blockBytes, lead, cacheLine);
  _mm_sfence();
  return blocks * kStagedLines;
}
