// Percent-encoding of a URL component (RFC 3986): letters, digits, "-", "_" and "." stay, every other byte is escaped.
#include <cstring>

#include "codecs/codec_functions.h"
#include "codecs/common/choose_kernels.h"
#include "codecs/common/codec_io.h"
#include "codecs/common/count_create_write.h"
#include "codecs/common/hex.h"
#include "codecs/common/instruction_sets.h"
#include "codecs/common/two_passes.h"
#include "codecs/url_component/encode_kernels.h"

namespace {

// One flag per byte value: 1 for the 65 plain characters ("A"-"Z", "a"-"z", "0"-"9", "-", "_", ".") that are
// copied, 0 for every byte that is escaped ("~" and the space among them).
struct PlainCharacterTable {
  unsigned char plain[256];
};

void FillPlainCharacterTable(PlainCharacterTable& table) {
  std::memset(table.plain, 0, sizeof table.plain);
  for (unsigned c = 'A'; c <= 'Z'; ++c) table.plain[c] = 1;
  for (unsigned c = 'a'; c <= 'z'; ++c) table.plain[c] = 1;
  for (unsigned c = '0'; c <= '9'; ++c) table.plain[c] = 1;
  table.plain[static_cast<unsigned char>('-')] = 1;
  table.plain[static_cast<unsigned char>('_')] = 1;
  table.plain[static_cast<unsigned char>('.')] = 1;
}

// The one walk over the input, taken by the counting pass and the writing pass alike: a plain character is
// copied, every other byte (each one from 0x80 up without a look at the table) becomes "%" and two uppercase
// hex digits.
template <typename Sink>
void WalkURLComponent(const unsigned char* in, int32_t n, const PlainCharacterTable& table, Sink& sink) {
  for (int32_t i = 0; i < n; ++i) {
    const unsigned char b = in[i];
    if (b < 0x80 && table.plain[b] != 0) {
      sink.Put(b);
    } else {
      sink.Put('%', zova::kUppercaseHexDigits[b >> 4], zova::kUppercaseHexDigits[b & 0x0F]);
    }
  }
}

namespace url = zova::url_component;
using zova::InstructionSet;

// The kernels, best first; the walk serves a processor that has none of them.
constexpr zova::KernelRow<url::EncodeKernels> kKernelRows[] = {
    {InstructionSet::kAvx512,
     {url::kEncodeAvx512Width, url::kEncodeAvx512Reach, url::CountPlainAvx512, url::EncodeAvx512,
      url::CountPlainTailAvx512, url::EncodeTailAvx512},
     nullptr},
    {InstructionSet::kAvx2,
     {url::kEncodeAvx2Width, url::kEncodeAvx2Reach, url::CountPlainAvx2, url::EncodeAvx2, nullptr, nullptr},
     nullptr},
    {InstructionSet::kSsse3,
     {url::kEncodeSsse3Width, url::kEncodeSsse3Reach, url::CountPlainSsse3, url::EncodeSsse3, nullptr, nullptr},
     nullptr},
    {InstructionSet::kSse2,
     {url::kEncodeSse2Width, url::kEncodeSse2Reach, url::CountPlainSse2, url::EncodeSse2, nullptr, nullptr},
     nullptr},
};

// The padded stack buffers of the tails: less than a reach of input, in whole blocks, and the most that encodes
// to, with the last store's width beyond it.
constexpr int32_t kTailCapacity = 2 * url::kEncodeAvx512Width;
constexpr int32_t kTailOutputCapacity = 3 * kTailCapacity + url::kEncodeAvx512Width;
static_assert(url::kEncodeAvx512Reach <= kTailCapacity && url::kEncodeAvx2Reach <= kTailCapacity &&
              url::kEncodeSsse3Reach <= kTailCapacity && url::kEncodeSse2Reach <= kTailCapacity);

// Copies the input's last `length` bytes, from `rest` on, into `tail`, filled up to whole blocks with a plain
// filler; gives the number of blocks.
int32_t PadTail(const url::EncodeKernels& kernel, const unsigned char* rest, int32_t length,
                unsigned char (&tail)[kTailCapacity]) {
  const int32_t blocks = (length + kernel.width - 1) / kernel.width;
  std::memset(tail, url::kPlainFiller, static_cast<size_t>(blocks * kernel.width));
  std::memcpy(tail, rest, static_cast<size_t>(length));
  return blocks;
}

// The counting pass: n plus two for every byte that is not plain. The input's last bytes that fill no whole block
// are counted by the level's tail kernel, or as a block padded with plain bytes.
int64_t CountEncoded(const url::EncodeKernels& kernel, const unsigned char* in, int32_t n) {
  const int32_t blocks = n / kernel.width;
  const int32_t done = blocks * kernel.width;
  int64_t plain = kernel.countPlain(in, blocks);
  if (done < n && kernel.countPlainTail != nullptr) {
    plain += kernel.countPlainTail(in + done, n - done);
  } else if (done < n) {
    unsigned char tail[kTailCapacity];
    const int32_t tailBlocks = PadTail(kernel, in + done, n - done, tail);
    plain += kernel.countPlain(tail, tailBlocks) - (tailBlocks * kernel.width - (n - done));
  }
  return n + 2 * (n - plain);
}

// The writing pass, into the text from `out` to `end`. Blocks go straight into the text while a reach of input
// is left; the rest goes to the level's tail kernel, or is encoded with filler in a stack buffer and copied,
// without the filler's bytes.
void WriteEncoded(const url::EncodeKernels& kernel, const unsigned char* in, int32_t n, unsigned char* out,
                  unsigned char* end) {
  const int32_t blocks = n >= kernel.reach ? (n - kernel.reach) / kernel.width + 1 : 0;
  out = kernel.encodeBlocks(in, blocks, out);
  const int32_t done = blocks * kernel.width;
  if (done == n) return;
  if (kernel.encodeTail != nullptr) {
    kernel.encodeTail(in + done, n - done, out, end);
    return;
  }
  unsigned char tail[kTailCapacity];
  unsigned char encoded[kTailOutputCapacity];
  const int32_t tailBlocks = PadTail(kernel, in + done, n - done, tail);
  const unsigned char* encodedEnd = kernel.encodeBlocks(tail, tailBlocks, encoded);
  const int32_t filler = tailBlocks * kernel.width - (n - done);
  std::memcpy(out, encoded, static_cast<size_t>(encodedEnd - encoded - filler));
}

}  // namespace

ZOVAstringStruct* EncodeURLComponent(ZOVAstringStruct* data) {
  if (data == nullptr) return nullptr;
  zova::LockedInput input = zova::LockInput(data);

  if (const url::EncodeKernels* kernel = zova::ChooseKernels(kKernelRows)) {
    return zova::EncodeByCounting(
        input, [kernel](const unsigned char* in, int32_t n) { return CountEncoded(*kernel, in, n); },
        [kernel](const unsigned char* in, int32_t n, unsigned char* out, int32_t length) {
          WriteEncoded(*kernel, in, n, out, out + length);
        });
  }

  PlainCharacterTable table;
  FillPlainCharacterTable(table);
  ZOVAstringStruct* result = zova::WriteInTwoPasses(
      input, [&table](const unsigned char* in, int32_t n, auto& sink) { WalkURLComponent(in, n, table, sink); });
  if (result == nullptr) return nullptr;
  return zova::FinishEncoded(input, result);
}
