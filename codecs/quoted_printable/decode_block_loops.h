// The counting and the writing kernel's loop over blocks, written once for every level: each kernel file defines
// kWidth, a Decision record (`kept`, a mask of the block's bytes; `takenBack`), Decide, Ones and WriteKept for its
// level, sets ZOVA_LOOP_TARGET to that level's target and includes this inside its anonymous namespace, so that
// the loops are compiled for, and inlined into, that level's kernels.
#pragma once

#ifndef ZOVA_LOOP_TARGET
#error "set ZOVA_LOOP_TARGET to the including kernel's target"
#endif

// A block and the two bytes after it must lie in the input; the writing kernel also keeps a block's width of
// places left, what one block's stores may write.
ZOVA_KERNEL_INLINE(ZOVA_LOOP_TARGET) bool BlockFits(int32_t i, int32_t n) { return n - i >= kWidth + kEscapeReach; }

// See CountKernel in codecs/quoted_printable/decode_kernels.h.
ZOVA_KERNEL_INLINE(ZOVA_LOOP_TARGET) KernelProgress CountBlocks(const unsigned char* in, int32_t i, int32_t n) {
  const int32_t start = i;
  BlockCarry carry;
  int32_t written = 0;
  for (; BlockFits(i, n); i += kWidth) {
    Decision decision;
    if (!Decide(in + i, i == start, carry, decision)) break;
    written += Ones(decision.kept) - decision.takenBack;
  }
  return {StopAt(in, start, i, carry), written - carry.heldWhite};
}

// See WriteKernel in codecs/quoted_printable/decode_kernels.h.
ZOVA_KERNEL_INLINE(ZOVA_LOOP_TARGET)
KernelProgress WriteBlocks(const unsigned char* in, int32_t i, int32_t n, unsigned char* out, int32_t room) {
  const int32_t start = i;
  BlockCarry carry;
  int32_t written = 0;
  for (; BlockFits(i, n) && room - written >= kWidth; i += kWidth) {
    Decision decision;
    if (!Decide(in + i, i == start, carry, decision)) break;
    written -= decision.takenBack;
    written += WriteKept(in + i, decision.kept, out + written);
  }
  return {StopAt(in, start, i, carry), written - carry.heldWhite};
}
