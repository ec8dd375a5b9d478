// The counting and the writing kernel's loop over blocks, written once for every level. Each kernel file defines,
// in its anonymous namespace, kWidth, a Decision record (`kept`, a mask of the block's bytes; `takenBack`), Ones
// (where it counts), KeepFirst(kept, length) (the kept bytes among the block's first `length`) and
// WriteKept(at, kept, out, room, plainRun) (which writes nothing at or past out + room, gives how many bytes were
// kept and may use or ignore the PlainRun the loop keeps for it) for its level; then, after that namespace, sets
// ZOVA_LOOP_TARGET to the level's target, ZOVA_DECIDE_BLOCK(at, first, carry, decision) to its block decision and
// ZOVA_COUNT_KERNEL and ZOVA_WRITE_KERNEL to the kernels' names (either may be left out), and includes this. The
// loops are the kernels' own bodies, and the decision a macro rather than a function: an extra inline level
// changes how GCC allocates their registers.
//
// Each loop takes whole blocks while a block and the two bytes after it lie in the input, then the rest (at most
// a block and one byte: two more blocks) as LastBlocks. A last block is decided as one after others even when it
// is the kernel's first: the two bytes before it in its buffer are zeros then, which take nothing from it.
#pragma once

#if !defined(ZOVA_LOOP_TARGET) || !defined(ZOVA_DECIDE_BLOCK)
#error "set ZOVA_LOOP_TARGET and ZOVA_DECIDE_BLOCK for the including kernel's level"
#endif

namespace {

// A block and the two bytes after it lie in the input: the block is read in place.
ZOVA_KERNEL_INLINE(ZOVA_LOOP_TARGET) bool BlockFits(int32_t i, int32_t n) { return n - i >= kWidth + kEscapeReach; }

}  // namespace

#ifdef ZOVA_COUNT_KERNEL
// See CountKernel in codecs/quoted_printable/decode_kernels.h.
ZOVA_KERNEL(ZOVA_LOOP_TARGET) KernelProgress ZOVA_COUNT_KERNEL(const unsigned char* in, int32_t i, int32_t n) {
  const int32_t start = i;
  BlockCarry carry;
  int32_t written = 0;
  for (; BlockFits(i, n); i += kWidth) {
    Decision decision;
    if (!ZOVA_DECIDE_BLOCK(in + i, i == start, carry, decision)) {
      return {StopAt(in, start, i, carry), written - carry.heldWhite};
    }
    written += Ones(decision.kept) - decision.takenBack;
  }
  for (; i < n; i += kWidth) {
    LastBlock<kWidth> last;
    FillLastBlock(last, in, start, i, n);
    const int32_t carried = carry.heldWhite;
    const auto source = LastSource(last, in, start, i, n);
    Decision decision;
    if (!ZOVA_DECIDE_BLOCK(source, false, carry, decision)) {
      return {StopAt(i, TakenAhead(last.At()), carry), written - carry.heldWhite};
    }
    written += Ones(KeepFirst(decision.kept, last.length)) - decision.takenBack;
    if (i + last.length == n) carry.heldWhite = HeldWhiteAtEnd(last, carried);
  }
  return {n - carry.heldWhite, written - carry.heldWhite};
}
#endif

#ifdef ZOVA_WRITE_KERNEL
// See WriteKernel in codecs/quoted_printable/decode_kernels.h.
ZOVA_KERNEL(ZOVA_LOOP_TARGET)
KernelProgress ZOVA_WRITE_KERNEL(const unsigned char* in, int32_t i, int32_t n, unsigned char* out, int32_t room) {
  const int32_t start = i;
  BlockCarry carry;
  PlainRun plainRun;
  int32_t written = 0;
  for (; BlockFits(i, n); i += kWidth) {
    Decision decision;
    if (!ZOVA_DECIDE_BLOCK(in + i, i == start, carry, decision)) {
      return {StopAt(in, start, i, carry), written - carry.heldWhite};
    }
    written -= decision.takenBack;
    written += WriteKept(in + i, decision.kept, out + written, room - written, plainRun);
  }
  for (; i < n; i += kWidth) {
    LastBlock<kWidth> last;
    FillLastBlock(last, in, start, i, n);
    const int32_t carried = carry.heldWhite;
    const auto source = LastSource(last, in, start, i, n);
    Decision decision;
    if (!ZOVA_DECIDE_BLOCK(source, false, carry, decision)) {
      return {StopAt(i, TakenAhead(last.At()), carry), written - carry.heldWhite};
    }
    written -= decision.takenBack;
    written += WriteKept(source, KeepFirst(decision.kept, last.length), out + written, room - written, plainRun);
    if (i + last.length == n) carry.heldWhite = HeldWhiteAtEnd(last, carried);
  }
  return {n - carry.heldWhite, written - carry.heldWhite};
}
#endif
