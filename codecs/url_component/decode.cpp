// Percent-decoding of a URL component: each "%" and the two characters after it become one byte, "+" stays "+".
#include <cstring>

#include "codecs/codec_functions.h"
#include "codecs/common/choose_kernels.h"
#include "codecs/common/codec_io.h"
#include "codecs/common/count_create_write.h"
#include "codecs/common/instruction_sets.h"
#include "codecs/common/kernel_attributes.h"
#include "codecs/common/two_passes.h"
#include "codecs/url_component/decode_kernels.h"

namespace {

// The byte of an escape "%" c1 c2: c1's value in the high four bits, c2's in the low four; a character that is
// no hex digit gives zero bits there, so the byte never depends on what the new string held before.
ZOVA_PER_BYTE constexpr unsigned char EscapedByte(int c1, int c2) {
  const int high = zova::HexValue(c1);
  const int low = zova::HexValue(c2);
  return static_cast<unsigned char>((high < 0 ? 0 : high << 4) | (low < 0 ? 0 : low));
}

// The one walk over the input from a position where it is at a character, taken by the counting pass and the
// writing pass alike. An escape takes "%" and the two characters after it, whatever they are ("%" included),
// and yields one byte; one that the end of the input cuts short takes what is left, the missing characters
// counting as no hex digit, so that nothing past the input is read and the count stays exact.
template <typename Sink> void WalkURLComponent(const unsigned char* in, int32_t from, int32_t n, Sink& sink) {
  for (int32_t i = from; i < n;) {
    if (in[i] != '%') {
      sink.Put(in[i]);
      i += 1;
    } else {
      sink.Put(EscapedByte(zova::ByteAfter(in, n, i, 1), zova::ByteAfter(in, n, i, 2)));
      i = zova::Consume(n, i, 3);
    }
  }
}

namespace url = zova::url_component;
using zova::InstructionSet;

// The kernels, best first; the walk serves a processor that has none of them.
constexpr zova::KernelRow<url::DecodeKernels> kKernelRows[] = {
    {InstructionSet::kAvx512,
     {url::kDecodeAvx512Width + 2, url::kDecodeAvx512Width, url::CountDecodedAvx512, url::DecodeAvx512},
     nullptr},
    {InstructionSet::kAvx2,
     {url::kDecodeAvx2Width + 2, url::kDecodeAvx2Width, url::CountDecodedAvx2, url::DecodeAvx2},
     nullptr},
    {InstructionSet::kSsse3,
     {url::kDecodeSsse3Width + 2, url::kDecodeSsse3Width, url::CountDecodedSse2, url::DecodeSsse3},
     "counting needs no byte shuffle: only the writing pass's compaction does"},
    {InstructionSet::kSse2,
     {url::kDecodeSse2Reach, url::kDecodeSse2Room, url::CountDecodedSse2, url::DecodeSse2},
     nullptr},
};

// The counting pass: blocks, then the walk for the rest.
int64_t CountDecoded(const url::DecodeKernels& kernel, const unsigned char* in, int32_t n) {
  const zova::KernelProgress blocks = kernel.countBlocks(in, n);
  zova::CountingSink rest;
  WalkURLComponent(in, blocks.read, n, rest);
  return blocks.written + rest.count;
}

// What the writing pass's blocks leave: less than a reach of input, or input that yields less than a room of
// text, three bytes at most for each; copied into a stack buffer with zeros after it, which are no "%" and no
// hex digit, so that an escape the end cuts short yields what it would from the input itself.
constexpr int32_t kMostReach = url::kDecodeAvx512Width + 2;
constexpr int32_t kMostRoom = url::kDecodeAvx512Width;
constexpr int32_t kTailCapacity = 3 * kMostRoom;
static_assert(kMostReach <= kTailCapacity && url::kDecodeSse2Reach <= kTailCapacity &&
              3 * url::kDecodeSse2Room <= kTailCapacity);

// The writing pass: blocks straight into the text while they fit, then the rest decoded by the same kernel in
// stack buffers, padded so that its blocks reach through the whole rest, and the text's last bytes copied over.
void WriteDecoded(const url::DecodeKernels& kernel, const unsigned char* in, int32_t n, unsigned char* out,
                  int32_t length) {
  const zova::KernelProgress blocks = kernel.decodeBlocks(in, n, out, length);
  const int32_t rest = n - blocks.read;
  if (rest == 0) return;
  // Only the zeros the blocks read are written: a reach past the rest's last byte.
  unsigned char tail[kTailCapacity + kMostReach];
  unsigned char decoded[kTailCapacity + 2 * kMostRoom];
  std::memcpy(tail, in + blocks.read, static_cast<size_t>(rest));
  std::memset(tail + rest, 0, static_cast<size_t>(kernel.reach));
  // Blocks go on while the zeros leave a reach from a block's start, so while a byte of the rest is there.
  kernel.decodeBlocks(tail, rest - 1 + kernel.reach, decoded, static_cast<int32_t>(sizeof decoded));
  std::memcpy(out + blocks.written, decoded, static_cast<size_t>(length - blocks.written));
}

}  // namespace

ZOVAstringStruct* DecodeURLComponent(ZOVAstringStruct* data, ZOVAtextEncodingStruct* encoding) {
  if (data == nullptr) return nullptr;
  zova::LockedInput input = zova::LockInput(data);

  if (const url::DecodeKernels* kernel = zova::ChooseKernels(kKernelRows)) {
    return zova::DecodeByCounting(
        input, encoding, [kernel](const unsigned char* in, int32_t n) { return CountDecoded(*kernel, in, n); },
        [kernel](const unsigned char* in, int32_t n, unsigned char* out, int32_t length) {
          WriteDecoded(*kernel, in, n, out, length);
        });
  }

  ZOVAstringStruct* decoded = zova::WriteInTwoPasses(
      input, [](const unsigned char* in, int32_t n, auto& sink) { WalkURLComponent(in, 0, n, sink); });
  if (decoded == nullptr) return nullptr;
  return zova::FinishDecoded(input, decoded, encoding);
}
