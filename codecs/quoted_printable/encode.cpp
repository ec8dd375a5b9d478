// Quoted-printable encoding (MIME): printable ASCII copied, other bytes escaped, lines cut by soft line breaks.
#include "codecs/codec_functions.h"
#include "codecs/common/choose_kernels.h"
#include "codecs/common/codec_io.h"
#include "codecs/common/count_create_write.h"
#include "codecs/common/hex.h"
#include "codecs/common/instruction_sets.h"
#include "codecs/common/kernel_attributes.h"
#include "codecs/common/two_passes.h"
#include "codecs/quoted_printable/encode_kernels.h"

namespace {

constexpr unsigned char kEscape = '=';
constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;

// What the byte at the read position becomes.
enum class Unit { kCopiedByte, kEscape, kHardLineBreak };

// Printable ASCII ("!" to "~") other than "=" is copied. A space or tab is copied inside a line but escaped as
// the last byte before CR, LF or the end of the input, so that no line ends in white space; an input CR LF
// stays a line break; every other byte is escaped.
ZOVA_PER_BYTE Unit UnitAt(const unsigned char* in, int32_t n, int32_t i) {
  const unsigned char b = in[i];
  const int next = zova::ByteAfter(in, n, i, 1);
  if (b >= 0x21 && b <= 0x7E && b != kEscape) return Unit::kCopiedByte;
  if (b == ' ' || b == '\t') {
    return next != zova::kEndOfText && next != kCR && next != kLF ? Unit::kCopiedByte : Unit::kEscape;
  }
  if (b == kCR && next == kLF) return Unit::kHardLineBreak;
  return Unit::kEscape;
}

template <typename Sink> void SoftLineBreak(Sink& sink) { sink.Put(kEscape, kCR, kLF); }

// The one walk over the input, taken by the counting pass and the writing pass alike. `column` counts the
// characters on the current output line; the "=" of a soft line break is not counted, since the column is set
// to 0 right after it.
template <typename Sink> void WalkQuotedPrintable(const unsigned char* in, int32_t n, Sink& sink) {
  int32_t column = 0;
  int32_t i = 0;
  while (i < n) {
    switch (UnitAt(in, n, i)) {
      case Unit::kCopiedByte:
        sink.Put(in[i]);
        i += 1;
        column += 1;
        break;
      case Unit::kHardLineBreak:
        sink.Put(kCR);
        sink.Put(kLF);
        i += 2;
        column = 0;
        break;
      case Unit::kEscape:
        // An escape is never split between lines. From column 68 on (column + 4 > 71) it moves to the next
        // line, so it starts by column 67 and ends by column 70, and the line that the soft line break cuts
        // holds 68 to 74 characters and its "=".
        if (column + 4 > 71) {
          SoftLineBreak(sink);
          column = 0;
        }
        sink.Put(kEscape, zova::kUppercaseHexDigits[in[i] >> 4], zova::kUppercaseHexDigits[in[i] & 0x0F]);
        i += 1;
        column += 3;
        break;
    }
    // 75 characters and the "=" of a soft line break make the 76 that a line may hold. Only a copied byte
    // reaches 75, and the output never ends in a soft line break.
    if (column > 74 && i < n) {
      SoftLineBreak(sink);
      column = 0;
    }
  }
}

int64_t CountByWalk(const unsigned char* in, int32_t n) {
  zova::CountingSink counter;
  WalkQuotedPrintable(in, n, counter);
  return counter.count;
}

void WriteByWalk(const unsigned char* in, int32_t n, unsigned char* out, int32_t) {
  zova::WritingSink writer{out};
  WalkQuotedPrintable(in, n, writer);
}

namespace qp = zova::quoted_printable;
using zova::InstructionSet;

// The kernel pairs, best first; without them both passes are the walk's.
constexpr zova::KernelRow<qp::EncodeKernels> kKernelRows[] = {
    {InstructionSet::kAvx512, {qp::CountEncodedAvx2, qp::WriteEncodedAvx512},
     "the two passes classify and walk alike at both levels; counting is quicker as AVX2 code, where GCC keeps "
     "the walk's integers out of the AVX-512 mask registers"},
    {InstructionSet::kAvx2, {qp::CountEncodedAvx2, qp::WriteEncodedAvx2}, nullptr},
    {InstructionSet::kSsse3, {qp::CountEncodedSsse3, qp::WriteEncodedSsse3}, nullptr},
};
constexpr qp::EncodeKernels kWalks{CountByWalk, WriteByWalk};

}  // namespace

ZOVAstringStruct* EncodeQuotedPrintable(ZOVAstringStruct* data) {
  if (data == nullptr) return nullptr;
  zova::LockedInput input = zova::LockInput(data);

  const qp::EncodeKernels* chosen = zova::ChooseKernels(kKernelRows);
  const qp::EncodeKernels passes = chosen != nullptr ? *chosen : kWalks;
  return zova::EncodeByCounting(
      input, [passes](const unsigned char* in, int32_t n) { return passes.count(in, n); },
      [passes](const unsigned char* in, int32_t n, unsigned char* out, int32_t outLength) {
        passes.write(in, n, out, outLength);
      });
}
