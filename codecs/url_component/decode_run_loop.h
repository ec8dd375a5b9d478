// The run-of-escapes loop, written once for every level that takes runs in pieces: each kernel file defines
// RunPiecesAt, LoadRun, RunLength, RunOfEscapes, kRunBytes, kRunEscapes and kLeastRun for its level, sets
// ZOVA_LOOP_TARGET to that level's target and includes this inside its anonymous namespace.
#pragma once

#ifndef ZOVA_LOOP_TARGET
#error "set ZOVA_LOOP_TARGET to the including kernel's target"
#endif

// Takes a run of escapes sixteen at a time while it lasts, and its last escapes when they are at least
// kLeastRun (none when the first step finds fewer). Every step writes sixteen places, whatever it takes. Out
// of line: the block loop keeps its registers, and a run pays one call.
[[gnu::target(ZOVA_LOOP_TARGET), gnu::noinline]] KernelProgress TakeRunOfEscapes(const unsigned char* in, int32_t n,
                                                                              unsigned char* out, int32_t room) {
  int32_t i = 0;
  int32_t written = 0;
  while (n - i >= kRunBytes && room - written >= kRunEscapes) {
    const RunPiecesAt run = LoadRun(in + i);
    const int32_t escapes = RunLength(run);
    // Whole runs step by constants: the next loads' addresses wait for no compare.
    if (escapes == kRunEscapes) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written), RunOfEscapes(run));
      written += kRunEscapes;
      i += kRunBytes;
      continue;
    }
    if (escapes >= kLeastRun) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written), RunOfEscapes(run));
      written += escapes;
      i += 3 * escapes;
    }
    break;
  }
  return {i, written};
}
