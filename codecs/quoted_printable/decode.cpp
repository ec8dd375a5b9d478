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
// kernel stopped at the white space that ends the input, or before a block that only the walk decides (at most
// the widest block).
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

// The counting pass with a counting kernel: the blocks it takes are counted in bulk.
struct KernelCounter : zova::CountingSink {
  const qp::DecodeKernels* kernels;
  int32_t Blocks(const unsigned char* in, int32_t i, int32_t n) {
    const zova::KernelProgress progress = kernels->count(in, i, n);
    count += progress.written;
    return progress.read;
  }
};

// The writing pass with a writing kernel, which writes nothing past the text's end.
struct KernelWriter : zova::WritingSink {
  const qp::DecodeKernels* kernels;
  unsigned char* textEnd;
  int32_t Blocks(const unsigned char* in, int32_t i, int32_t n) {
    const zova::KernelProgress progress = kernels->write(in, i, n, out, static_cast<int32_t>(textEnd - out));
    out += progress.written;
    return progress.read;
  }
};

// The kernel pairs, best first; none for plain i686.
constexpr zova::KernelRow<qp::DecodeKernels> kKernelRows[] = {
    {InstructionSet::kAvx512, {qp::CountDecodedAvx512, qp::WriteDecodedAvx512}, nullptr},
    {InstructionSet::kAvx2, {qp::CountDecodedAvx2, qp::WriteDecodedAvx2}, nullptr},
    {InstructionSet::kSsse3, {qp::CountDecodedSse2, qp::WriteDecodedSsse3},
     "counting needs no byte shuffle: only the writing pass's compaction does"},
    {InstructionSet::kSse2, {qp::CountDecodedSse2, qp::WriteDecodedSse2}, nullptr},
};

// The two passes without kernels, for plain i686. Each way of decoding is a function of its own, so that neither's
// code is laid out, nor its registers allocated, around the other's.
[[gnu::noinline]] ZOVAstringStruct* DecodeByWalks(const zova::LockedInput& input) {
  return zova::WriteInTwoPasses(
      input, [](const unsigned char* in, int32_t n, auto& sink) { WalkQuotedPrintable(in, n, sink); });
}

// The two passes with the kernels: count, create the result at that length, write it.
[[gnu::noinline]] ZOVAstringStruct* DecodeWithKernels(const zova::LockedInput& input,
                                                      const qp::DecodeKernels& kernels) {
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
