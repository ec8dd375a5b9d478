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
    {InstructionSet::kAvx512, {url::CountPlainAvx512, url::EncodeAvx512}, nullptr},
    {InstructionSet::kAvx2, {url::CountPlainAvx2, url::EncodeAvx2}, nullptr},
    {InstructionSet::kSsse3, {url::CountPlainSsse3, url::EncodeSsse3}, nullptr},
    {InstructionSet::kSse2, {url::CountPlainSse2, url::EncodeSse2}, nullptr},
};

}  // namespace

ZOVAstringStruct* EncodeURLComponent(ZOVAstringStruct* data) {
  if (data == nullptr) return nullptr;
  zova::LockedInput input = zova::LockInput(data);

  // n plus two for every byte that is not plain. An empty input calls no kernel.
  if (const url::EncodeKernels* kernel = zova::ChooseKernels(kKernelRows)) {
    return zova::EncodeByCounting(
        input,
        [kernel](const unsigned char* in, int32_t n) -> int64_t {
          return n == 0 ? 0 : n + 2 * int64_t{n - kernel->countPlain(in, n)};
        },
        [kernel](const unsigned char* in, int32_t n, unsigned char* out, int32_t length) {
          if (n != 0) kernel->encode(in, n, out, out + length);
        });
  }

  PlainCharacterTable table;
  FillPlainCharacterTable(table);
  ZOVAstringStruct* result = zova::WriteInTwoPasses(
      input, [&table](const unsigned char* in, int32_t n, auto& sink) { WalkURLComponent(in, n, table, sink); });
  if (result == nullptr) return nullptr;
  return zova::FinishEncoded(input, result);
}
