// The quoted-printable encoder's walk over blocks, for both passes, written once for every level: each kernel
// file defines TakeBlock<kAtEnd, kWrite>, BytesBeforeFirst and BytesBefore for its level's block, sets
// ZOVA_LOOP_TARGET to that level's target and includes this inside its anonymous namespace, so that the loop is
// compiled for, and inlined into, that level's kernels.
#pragma once

#ifndef ZOVA_LOOP_TARGET
#error "set ZOVA_LOOP_TARGET to the including kernel's target"
#endif

// The blocks of the input while a block's reach is left, then the last bytes as padded blocks on the stack.
// Counts the output (and, with kWrite, writes it at `out`); see codecs/quoted_printable/encode_kernels.h.
template <bool kWrite>
ZOVA_KERNEL_INLINE(ZOVA_LOOP_TARGET) int64_t EncodeBlocks(const unsigned char* in, int32_t n, unsigned char* out) {
  encode_steps::Progress progress{0, false, 0, 0, out};
  int32_t i = 0;
  if (n >= encode_steps::kMainLoopMargin) {
    TakeBlock<false, kWrite>(in, BytesBeforeFirst(in), n, progress);
    i = encode_steps::kBlock;
  }
  for (; n - i >= encode_steps::kMainLoopMargin; i += encode_steps::kBlock) {
    TakeBlock<false, kWrite>(in + i, BytesBefore(in + i), n - i, progress);
  }

  encode_steps::Tail tail;
  encode_steps::StartTail(tail, in, i, n, progress);
  for (int32_t t = 0; t < tail.input.length; t += encode_steps::kBlock) {
    const unsigned char* p = tail.input.Start() + t;
    TakeBlock<true, kWrite>(p, BytesBefore(p), tail.input.length - t, progress);
  }
  if constexpr (kWrite) encode_steps::EndTail(tail, progress);
  return encode_steps::OutputBytes(progress, n);
}
