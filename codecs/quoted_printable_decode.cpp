// Quoted-printable decoding (MIME): soft line breaks removed, escapes turned into bytes, line-end white space dropped.
#include "codecs/codec_io.h"
#include "codecs/codec_sinks.h"
#include "codecs/codec_functions.h"

namespace {

constexpr unsigned char kEscape = '=';
constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;

// Value of a quoted-printable hex digit: "0"-"9" and uppercase "A"-"F" only; anything else (lowercase letters
// and the end of the text included) is no digit and gives -1.
ZOVA_PER_BYTE int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte of an escape "=" c1 c2: c1's value in the high four bits, c2's in the low four; a character that is
// no hex digit gives zero bits there, so the byte never depends on what the new string held before.
ZOVA_PER_BYTE unsigned char EscapedByte(int c1, int c2) {
  const int high = HexValue(c1);
  const int low = HexValue(c2);
  return static_cast<unsigned char>((high < 0 ? 0 : high << 4) | (low < 0 ? 0 : low));
}

// The one walk over the input, taken by the counting pass and the writing pass alike.
template <typename Sink> void WalkQuotedPrintable(const unsigned char* in, int32_t n, Sink& sink) {
  // The held run: spaces and tabs read but not yet written, always the input from heldStart up to the read
  // position. It is written before anything else but a line end; a CR, a LF or the end of the input drops it.
  constexpr int32_t kNoRun = -1;
  int32_t heldStart = kNoRun;
  auto writeHeldRun = [&](int32_t i) {
    if (heldStart != kNoRun) sink.PutRun(in + heldStart, i - heldStart);
    heldStart = kNoRun;
  };

  int32_t i = 0;
  while (i < n) {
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

}  // namespace

ZOVAstringStruct* DecodeQuotedPrintable(ZOVAstringStruct* data, ZOVAtextEncodingStruct* encoding) {
  if (data == nullptr) return nullptr;
  zova::LockedInput input = zova::LockInput(data);

  ZOVAstringStruct* decoded = zova::WriteInTwoPasses(
      input, [](const unsigned char* in, int32_t n, auto& sink) { WalkQuotedPrintable(in, n, sink); });
  if (decoded == nullptr) return nullptr;
  return zova::FinishDecoded(input, decoded, encoding);
}
