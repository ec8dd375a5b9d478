// Quoted-printable decoding (MIME): soft line breaks removed, escapes turned into bytes, line-end white space dropped.
#include "codecs/codec_functions.h"
#include "codecs/common/choose_kernels.h"
#include "codecs/common/codec_io.h"
#include "codecs/common/count_create_write.h"
#include "codecs/common/hex.h"
#include "codecs/common/instruction_sets.h"
#include "codecs/common/kernel_attributes.h"
#include "codecs/common/two_passes.h"
#include "codecs/quoted_printable/decode_kernels.h"

namespace {

constexpr unsigned char kEscape = '=';
constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;

// The byte of an escape "=" c1 c2: c1's value in the high four bits, c2's in the low four; a character that is
// no hex digit gives zero bits there, so the byte never depends on what the new string held before.
ZOVA_PER_BYTE unsigned char EscapedByte(int c1, int c2) {
  const int high = zova::UppercaseHexValue(c1);
  const int low = zova::UppercaseHexValue(c2);
  return static_cast<unsigned char>((high < 0 ? 0 : high << 4) | (low < 0 ? 0 : low));
}

// After a kernel stops, the walk takes at least this many bytes itself before it hands the input back: the
// kernel stopped near the end, or before a block that only the walk decides (at most the widest block).
constexpr int32_t kWalkAfterKernel = zova::quoted_printable::kAvx512Block;

// The one walk over the input, taken by the counting pass and the writing pass alike. A sink that has a vector
// kernel (Blocks) is handed the input wherever the walk stands at a character with no white space held; it
// returns where the walk goes on, having done what the walk would have done up to there.
template <typename Sink> void WalkQuotedPrintable(const unsigned char* in, int32_t n, Sink& sink) {
  // The held run: spaces and tabs read but not yet written, always the input from heldStart up to the read
  // position. It is written before anything else but a line end; a CR, a LF or the end of the input drops it.
  constexpr int32_t kNoRun = -1;
  int32_t heldStart = kNoRun;
  auto writeHeldRun = [&](int32_t i) {
    if (heldStart != kNoRun) sink.PutRun(in + heldStart, i - heldStart);
    heldStart = kNoRun;
  };

  int32_t kernelFrom = 0;
  int32_t i = 0;
  while (i < n) {
    if constexpr (requires { sink.Blocks(in, i, n); }) {
      if (heldStart == kNoRun && i >= kernelFrom) {
        i = sink.Blocks(in, i, n);
        kernelFrom = zova::Consume(n, i, kWalkAfterKernel);
        if (i >= n) break;
      }
    }
    const unsigned char b = in[i];
    if (b == ' ' || b == '\t') {
      if (heldStart == kNoRun) heldStart = i;
      i += 1;
    } else if (b == kCR || b == kLF) {
      heldStart = kNoRun;
      sink.Put(b);
      i += 1;
    } else if (b != kEscape) {
      writeHeldRun(i);
      sink.Put(b);
      i += 1;
    } else {
      writeHeldRun(i);
      const int c1 = zova::ByteAfter(in, n, i, 1);
      const int c2 = zova::ByteAfter(in, n, i, 2);
      if (c1 == kCR) {
        i = zova::Consume(n, i, c2 == kLF ? 3 : 2);  // soft line break "=" CR LF, or "=" CR alone
      } else if (c1 == kLF) {
        i = zova::Consume(n, i, 2);  // soft line break "=" LF
      } else {
        // An escape always takes the two characters after "=", or what is left of the input.
        sink.Put(EscapedByte(c1, c2));
        i = zova::Consume(n, i, 3);
      }
    }
  }
  // The end of the input drops the held run: white space that ends the text is removed.
}

namespace qp = zova::quoted_printable;
using zova::InstructionSet;

// The kernels a pass runs, widest first: the chosen row's, then those of narrower rows below it (which the
// processor has too), so that the last bytes of the input, fewer than a wide block's reach, are still taken in
// narrower blocks rather than by the walk. nullptr ends the list.
constexpr int kMostKernels = 3;  // blocks of 64, 32 and 16 bytes
using KernelChain = const qp::DecodeKernels* [kMostKernels + 1];

// Each kernel of the chain in turn while the one before stopped only for lack of input: one that stops before a
// block it cannot take (or for lack of room for the text) hands over to the walk.
template <typename Pass>
ZOVA_PER_BYTE int32_t RunChain(const KernelChain& chain, int32_t i, int32_t n, Pass pass) {
  for (const qp::DecodeKernels* const* k = chain; *k != nullptr; ++k) {
    if (n - i < (*k)->reach) continue;
    i = pass(**k, i);
    if (n - i >= (*k)->reach) break;
  }
  return i;
}

// The counting pass with counting kernels: the blocks they take are counted in bulk.
struct KernelCounter : zova::CountingSink {
  const KernelChain* kernels;
  int32_t Blocks(const unsigned char* in, int32_t i, int32_t n) {
    return RunChain(*kernels, i, n, [&](const qp::DecodeKernels& k, int32_t at) {
      const zova::KernelProgress progress = k.count(in, at, n);
      count += progress.written;
      return progress.read;
    });
  }
};

// The writing pass with writing kernels, which leave the last places of the text to the walk.
struct KernelWriter : zova::WritingSink {
  const KernelChain* kernels;
  unsigned char* textEnd;
  int32_t Blocks(const unsigned char* in, int32_t i, int32_t n) {
    return RunChain(*kernels, i, n, [&](const qp::DecodeKernels& k, int32_t at) {
      const zova::KernelProgress progress = k.write(in, at, n, out, static_cast<int32_t>(textEnd - out));
      out += progress.written;
      return progress.read;
    });
  }
};

// The kernel pairs, best first; none for plain i686.
constexpr int32_t Reach(int32_t block) { return block + qp::kEscapeReach; }
constexpr zova::KernelRow<qp::DecodeKernels> kKernelRows[] = {
    {InstructionSet::kAvx512, {qp::CountDecodedAvx512, qp::WriteDecodedAvx512, Reach(qp::kAvx512Block)}, nullptr},
    {InstructionSet::kAvx2, {qp::CountDecodedAvx2, qp::WriteDecodedAvx2, Reach(qp::kAvx2Block)}, nullptr},
    {InstructionSet::kSsse3, {qp::CountDecodedSse2, qp::WriteDecodedSsse3, Reach(qp::kSseBlock)},
     "counting needs no byte shuffle: only the writing pass's compaction does"},
    {InstructionSet::kSse2, {qp::CountDecodedSse2, qp::WriteDecodedSse2, Reach(qp::kSseBlock)}, nullptr},
};

// The chain from the chosen row down: each row below whose blocks are narrower than the last one taken.
constexpr int WidthsFromTop() {
  int widths = 0;
  for (int32_t last = 0; const auto& row : kKernelRows) {
    if (widths == 0 || row.kernels.reach < last) ++widths, last = row.kernels.reach;
  }
  return widths;
}
static_assert(WidthsFromTop() <= kMostKernels, "a chain holds one kernel for each block width");
void FillChain(const qp::DecodeKernels& chosen, KernelChain& chain) {
  int taken = 0;
  bool below = false;
  for (const auto& row : kKernelRows) {
    below = below || &row.kernels == &chosen;
    if (below && (taken == 0 || row.kernels.reach < chain[taken - 1]->reach)) chain[taken++] = &row.kernels;
  }
  chain[taken] = nullptr;
}

// The two passes without kernels, for plain i686. Each way of decoding is a function of its own, so that neither's
// code is laid out, nor its registers allocated, around the other's.
[[gnu::noinline]] ZOVAstringStruct* DecodeByWalks(const zova::LockedInput& input) {
  return zova::WriteInTwoPasses(
      input, [](const unsigned char* in, int32_t n, auto& sink) { WalkQuotedPrintable(in, n, sink); });
}

// The two passes with the kernels: count, create the result at that length, write it.
[[gnu::noinline]] ZOVAstringStruct* DecodeWithKernels(const zova::LockedInput& input,
                                                      const qp::DecodeKernels& chosen) {
  KernelChain kernels;
  FillChain(chosen, kernels);
  return zova::CountCreateWrite(
      input,
      [&kernels](const unsigned char* in, int32_t n) {
        KernelCounter counter{{}, &kernels};
        WalkQuotedPrintable(in, n, counter);
        return counter.count;
      },
      [&kernels](const unsigned char* in, int32_t n, unsigned char* text, int32_t length) {
        KernelWriter writer{{text}, &kernels, text + length};
        WalkQuotedPrintable(in, n, writer);
      });
}

}  // namespace

ZOVAstringStruct* DecodeQuotedPrintable(ZOVAstringStruct* data, ZOVAtextEncodingStruct* encoding) {
  if (data == nullptr) return nullptr;
  zova::LockedInput input = zova::LockInput(data);

  const qp::DecodeKernels* kernels = zova::ChooseKernels(kKernelRows);
  ZOVAstringStruct* decoded = kernels != nullptr ? DecodeWithKernels(input, *kernels) : DecodeByWalks(input);
  if (decoded == nullptr) return nullptr;
  return zova::FinishDecoded(input, decoded, encoding);
}
