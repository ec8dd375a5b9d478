// EncodeQuotedPrintable and DecodeQuotedPrintable through their records: units, line lengths, held white space.
#include "tests/codec_harness.h"
#include "tests/codec_references.h"

namespace zova_test {
namespace {

using QuotedPrintableTest = CodecTest;

// Both members are std::string so that a row can hold zero bytes, but a plain literal stops at its
// first one: rows with a zero byte must give the length or a count, as std::string("a\0b", 3)
// does.
struct Case {
  std::string input;
  std::string output;
};

std::string Times(int count, std::string_view piece) {
  std::string s;
  for (int i = 0; i < count; ++i) s += piece;
  return s;
}
// The cast turns a negative count into a huge length, so counts must be zero or more. Bs differs
// from A so that the expected text shows which side of a soft line break each letter lands on.
const std::string A(int count) { return std::string(size_t(count), 'A'); }
const std::string Bs(int count) { return std::string(size_t(count), 'B'); }

// Copied bytes may fill a line to column 75, but an escape must start at column 67 or before:
// after 67 letters "=3D" stays and five more letters fit, while after 68 it moves to the next line
// although it would end at 71. A line end at column 75 still gets a soft line break before it; the
// input's end does not.
TEST_F(QuotedPrintableTest, EncoderExamples) {
  const Case cases[] = {
      {"abc", "abc"},
      {"a b", "a b"},
      {"abc ", "abc=20"},
      {"abc \r\ndef", "abc=20\r\ndef"},
      {"a  \r\n", "a =20\r\n"},
      {"abc\t\ndef", "abc=09=0Adef"},
      {"x=y", "x=3Dy"},
      {"\r", "=0D"},
      {"caf\xC3\xA9", "caf=C3=A9"},
      {A(75), A(75)},
      {A(76), A(75) + "=\r\nA"},
      {A(80), A(75) + "=\r\nAAAAA"},
      {A(150), A(75) + "=\r\n" + A(75)},
      {A(74) + " " + Bs(10), A(74) + " =\r\n" + Bs(10)},
      {A(74) + " ", A(74) + "=\r\n=20"},
      {A(67) + "=" + Bs(10), A(67) + "=3D" + Bs(5) + "=\r\n" + Bs(5)},
      {A(68) + "=" + Bs(10), A(68) + "=\r\n=3D" + Bs(10)},
      {A(74) + "\r\nB", A(74) + "\r\nB"},
      {A(75) + "\r\nB", A(75) + "=\r\n\r\nB"},
      {Times(30, "\xE9"), Times(23, "=E9") + "=\r\n" + Times(7, "=E9")},
  };
  for (const Case& c : cases) {
    std::string encoded = Run(kEncodeQuotedPrintable, c.input);
    EXPECT_EQ(encoded, c.output) << Show(c.input);
    // This looks at the encoded text alone, so a mistaken row in the table cannot hide a bad line
    // layout.
    EXPECT_EQ(QuotedPrintableLayoutProblems(encoded), "") << Show(c.input);
  }
}

// Just the last space or tab of a run is escaped: "a \t\r\n" keeps its space and gives "a
// =09\r\n". In "\r\r\n" the first CR has no LF of its own and becomes "=0D", while the pair after
// it is copied.
TEST_F(QuotedPrintableTest, EncoderLineEndsAndWhiteSpace) {
  const Case cases[] = {
      {"", ""},
      {"\n", "=0A"},
      {"\n\r", "=0A=0D"},
      {"\r\r\n", "=0D\r\n"},
      {"\r\n", "\r\n"},
      {"\r\n\r\n", "\r\n\r\n"},
      {"a\tb", "a\tb"},
      {"a\t", "a=09"},
      {" ", "=20"},
      {"a \t\r\n", "a =09\r\n"},
      {"a\t \n", "a\t=20=0A"},
      {"  x", "  x"},
      {"\r\n  \r\n", "\r\n =20\r\n"},
      {std::string("a\0b", 3), "a=00b"},
      {"\x7F\x80\xFF", "=7F=80=FF"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(kEncodeQuotedPrintable, c.input), c.output) << Show(c.input);
}

// Where the two column rules meet: an escape at column 67 still fits, 22 escapes and 9 copied bytes reach 75,
// and a hard line break resets the column.
TEST_F(QuotedPrintableTest, EncoderColumnBoundaries) {
  // With 66 letters before two escapes, the first starts at 66 and ends at 69, past 67, so the
  // second goes to a new line.
  const Case cases[] = {
      {A(75) + "=", A(75) + "=\r\n=3D"},
      {A(66) + "\xE9\xE9", A(66) + "=E9=\r\n=E9"},
      {Times(22, "\xE9") + A(10), Times(22, "=E9") + A(9) + "=\r\nA"},
      {Times(22, "\xE9") + A(9), Times(22, "=E9") + A(9)},
      {Times(23, "\xE9") + A(7), Times(23, "=E9") + A(6) + "=\r\nA"},
      {A(74) + "\r\n" + A(75), A(74) + "\r\n" + A(75)},
      {A(73) + "  ", A(73) + " =\r\n=20"},
      {A(150) + " ", A(75) + "=\r\n" + A(75) + "=\r\n=20"},
  };
  for (const Case& c : cases) {
    std::string encoded = Run(kEncodeQuotedPrintable, c.input);
    EXPECT_EQ(encoded, c.output) << Show(c.input);
    EXPECT_EQ(QuotedPrintableLayoutProblems(encoded), "") << Show(c.input);
  }
}

TEST_F(QuotedPrintableTest, EncoderEscapesEveryByteButPrintableAscii) {
  static const char* hex = "0123456789ABCDEF";
  for (int b = 0; b < 256; ++b) {
    // Alone, the byte is also the input's last; between two letters it is not, which changes the
    // result for space and tab.
    const std::string input(1, char(b)), inside = "a" + input + "a";
    const bool copied = b >= 0x21 && b <= 0x7E && b != '=';
    // The high four bits pick the first digit, the low four the second: 233 is 14 and 9, giving
    // "=E9".
    const std::string escape = std::string("=") + hex[b >> 4] + hex[b & 15];
    EXPECT_EQ(Run(kEncodeQuotedPrintable, input), copied ? input : escape) << b;
    const bool copiedInside = copied || b == ' ' || b == '\t';
    EXPECT_EQ(Run(kEncodeQuotedPrintable, inside), "a" + (copiedInside ? input : escape) + "a") << b;
  }
}

// An escape takes the two characters after "=" whatever they are, and one that is no uppercase hex
// digit adds no bits: "=3d" gives 0x30, "0". In "=4\r\nz" the CR is taken as the second character,
// so just the LF is left to copy.
TEST_F(QuotedPrintableTest, DecoderExamples) {
  const Case cases[] = {
      {"abc=20", "abc "},
      {"x=3Dy", "x=y"},
      {"caf=C3=A9", "caf\xC3\xA9"},
      {"=0D=0A", "\r\n"},
      {"=41=42", "AB"},
      {"abc  \r\ndef", "abc\r\ndef"},
      {"abc  \ndef", "abc\ndef"},
      {"abc \t \rdef", "abc\rdef"},
      {"abc   ", "abc"},
      {"abc  =\r\ndef", "abc  def"},
      {"abc=\r\ndef", "abcdef"},
      {"abc=\rdef", "abcdef"},
      {"abc=\ndef", "abcdef"},
      {"a  b", "a  b"},
      {"a \t=41b", "a \tAb"},
      {"\r\n  x", "\r\n  x"},
      {"a =\r\n \r\nb", "a \r\nb"},
      {"x=3dy", "x0y"},
      {"x=4Gy", "x@y"},
      {"x=4", "x@"},
      {"=4\r\nz", "@\nz"},
      {"=\r\n=\r\n", ""},
  };
  // The empty braces leave out the encoding argument; Run gets the expected text as its last
  // argument, so no comparison follows.
  for (const Case& c : cases) Run(kDecodeQuotedPrintable, c.input, {}, c.output);
}

// Escapes whose first character is no hex digit, and escapes and soft line breaks that the end cuts short.
// Such an escape gives no high bits: "=" and a space, a lowercase letter or another "=" still yield one byte.
TEST_F(QuotedPrintableTest, DecoderMalformedAndCutShortEscapes) {
  // In "==41" the first "=" takes "=" and "4", giving byte 4, and the "1" is copied. That expected
  // text is two literals because "\x041" would read as a single hex escape.
  const Case cases[] = {
      {"", ""},
      {"=", std::string(1, '\0')},
      {"a=", std::string("a\0", 2)},
      {"=4", "@"},
      {"=\r", ""},
      {"=\n", ""},
      {"=\r\r\n", "\r\n"},
      {"= A", "\x0A"},
      {"=\tx", std::string(1, '\0')},
      {"==41", "\x04" "1"},
      {"=a1", "\x01"},
      {"=ab", std::string(1, '\0')},
      {"=3d", "0"},
      {"=G", std::string(1, '\0')},
      {"=4\r", "@"},
      {"=4 x", "@x"},
      {"x =", std::string("x \0", 3)},
  };
  for (const Case& c : cases) Run(kDecodeQuotedPrintable, c.input, {}, c.output);
}

TEST_F(QuotedPrintableTest, DecoderCopiesLineEndsAndEveryOtherByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    // These three depend on what follows them: in this order the tab would stand right before LF
    // and be dropped, and "=" would swallow the next two bytes.
    if (b != '=' && b != ' ' && b != '\t') all += char(b);
  }
  // An escape or soft line break keeps the white space before it, but not what comes after: " =41
  // " keeps its first space and loses its last to the input's end.
  const Case cases[] = {
      {"\r", "\r"},       {"\n", "\n"},         {"\n\r", "\n\r"},     {" \r", "\r"},
      {"\t\n", "\n"},     {" \t", ""},          {"a \t b", "a \t b"}, {" =\r\n", " "},
      {"\t=\n ", "\t"},   {" =41 ", " A"},      {all, all},
      {std::string(1000, ' ') + "x", std::string(1000, ' ') + "x"},
  };
  for (const Case& c : cases) Run(kDecodeQuotedPrintable, c.input, {}, c.output);
}

}  // namespace
}  // namespace zova_test
