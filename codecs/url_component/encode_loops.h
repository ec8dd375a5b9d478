// The counting kernel's loop over the whole input, written once for every level: each kernel file defines Counters
// (its register), kWidth, NoCounts, CountBlock, AddToTotal and TotalOf for its level, and CountPlainTail for the
// input's last bytes (by masked loads, or staged on the stack by encode_staged_writing.h); it sets ZOVA_LOOP_TARGET
// to that level's target and includes this inside its anonymous namespace, so that the loop is compiled for, and
// inlined into, that level's kernel.
#pragma once

#ifndef ZOVA_LOOP_TARGET
#error "set ZOVA_LOOP_TARGET to the including kernel's target"
#endif

// Byte counters gain at most one a block, so they are summed into the total every 255 blocks, before they wrap.
constexpr int32_t kBlocksPerCounterRun = 255;

// The plain bytes of `blocks` blocks of kWidth bytes at `in`.
ZOVA_KERNEL_INLINE(ZOVA_LOOP_TARGET) int32_t CountPlainBlocks(const unsigned char* in, int32_t blocks) {
  Counters total = NoCounts();
  while (blocks > 0) {
    const int32_t run = blocks < kBlocksPerCounterRun ? blocks : kBlocksPerCounterRun;
    Counters counters = NoCounts();
    for (int32_t k = 0; k < run; ++k, in += kWidth) counters = CountBlock(counters, in);
    total = AddToTotal(total, counters);
    blocks -= run;
  }
  return TotalOf(total);
}

// The plain bytes of all `length` bytes at `in`: the whole blocks, then the last bytes that fill none.
ZOVA_KERNEL_INLINE(ZOVA_LOOP_TARGET) int32_t CountPlainBytes(const unsigned char* in, int32_t length) {
  const int32_t blocks = length / kWidth;
  const int32_t done = blocks * kWidth;
  const int32_t plain = CountPlainBlocks(in, blocks);
  return done < length ? plain + CountPlainTail(in + done, length - done) : plain;
}
