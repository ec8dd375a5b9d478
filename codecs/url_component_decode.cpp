// Percent-decoding of a URL component: each "%" and the two characters after it become one byte, "+" stays "+".
#include "codecs/codec_io.h"
#include "codecs/codec_sinks.h"
#include "plugin/codec_functions.h"

namespace {

// Value of a hex digit, either case: "0"-"9", "A"-"F", "a"-"f"; anything else (the end of the text included)
// is no digit and gives -1.
ZOVA_PER_BYTE int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The byte of an escape "%" c1 c2: c1's value in the high four bits, c2's in the low four; a character that is
// no hex digit gives zero bits there, so the byte never depends on what the new string held before.
ZOVA_PER_BYTE unsigned char EscapedByte(int c1, int c2) {
  const int high = HexValue(c1);
  const int low = HexValue(c2);
  return static_cast<unsigned char>((high < 0 ? 0 : high << 4) | (low < 0 ? 0 : low));
}

// The one walk over the input, taken by the counting pass and the writing pass alike. An escape takes "%" and
// the two characters after it, whatever they are ("%" included), and yields one byte; one that the end of the
// input cuts short takes what is left, the missing characters counting as no hex digit, so that nothing past
// the input is read and the count stays exact.
template <typename Sink> void WalkURLComponent(const unsigned char* in, int32_t n, Sink& sink) {
  int32_t i = 0;
  while (i < n) {
    if (in[i] != '%') {
      sink.Put(in[i]);
      i += 1;
    } else {
      sink.Put(EscapedByte(zova::ByteAfter(in, n, i, 1), zova::ByteAfter(in, n, i, 2)));
      i = zova::Consume(n, i, 3);
    }
  }
}

}  // namespace

ZOVAstringStruct* DecodeURLComponent(ZOVAstringStruct* data, ZOVAtextEncodingStruct* encoding) {
  if (data == nullptr) return nullptr;
  zova::LockedInput input = zova::LockInput(data);

  zova::CountingSink counter;
  WalkURLComponent(input.bytes, input.length, counter);
  ZOVAstringStruct* decoded = zova::CreateResult(input, counter.count);
  if (decoded == nullptr) return nullptr;

  zova::WritingSink writer{zova::WritableText(decoded)};
  WalkURLComponent(input.bytes, input.length, writer);
  return zova::FinishDecoded(input, decoded, encoding);
}
