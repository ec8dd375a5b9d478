// What must hold for every input: the exact bytes of independent models of the six codecs, round trips, output
// alphabets and line lengths, length bounds, results that do not depend on what a new string held before the
// codec wrote it or on the text encodings involved, and the host-side checks of CodecHost::Call.
#include "fuzz/codec_checks.h"

#include <cstdint>
#include <cstring>

#include "fuzz/binding_checks.h"
#include "fuzz/codec_run.h"
#include "fuzz/differential_checks.h"
#include "standin/host_string.h"
#include "tests/codec_references.h"

namespace zova_fuzz {
namespace {

// Two sentinels outside every encoder's alphabet: a byte the codec never wrote reads differently in the two
// runs, whatever byte values its output may hold.
constexpr unsigned char kSentinelA = 0xA5;
constexpr unsigned char kSentinelB = 0xC3;

// Quoted-printable lines hold at most 76 characters, CR LF not counted.
constexpr size_t kMaxQuotedPrintableLine = 76;

// Text encodings for the second run of each call: the decoders' TextEncoding argument and the input string's own
// tag, which no codec may look at. Picked by the input's bytes, so that each input has its own, reproducibly.
constexpr uint32_t kEncodings[] = {standin::kEncodingUTF8,     standin::kEncodingASCII,   standin::kEncodingLatin1,
                                   standin::kEncodingWindowsLatin1, standin::kEncodingUTF16LE,
                                   standin::kEncodingUTF16BE,  standin::kNoEncoding};

uint32_t Mix(std::string_view bytes) {
  uint32_t hash = 2166136261u;  // FNV-1a: offset basis and prime of the 32-bit variant
  for (unsigned char c : bytes) hash = (hash ^ c) * 16777619u;
  return hash;
}

std::string Shown(std::string_view bytes, size_t at) {
  static const char* hex = "0123456789abcdef";
  std::string shown;
  for (size_t i = at; i < bytes.size() && i < at + 12; ++i) {
    shown += hex[uint8_t(bytes[i]) >> 4];
    shown += hex[uint8_t(bytes[i]) & 15];
  }
  return shown.empty() ? "(end)" : shown;
}

class Checker {
 public:
  std::vector<std::string> failures;
  CodecHost host;

  void Expect(bool holds, const std::string& what) {
    if (!holds) failures.push_back(what);
  }

  // Calls the codec twice, with different sentinels, once with a nil encoding on an untagged input and once
  // with an encoding and an input tag picked by the input; the two results must agree. Nullopt when the codec
  // gave nil (itself a failure) or is not there yet.
  std::optional<std::string> Call(Codec codec, std::string_view input, int32_t lineWrap = 76) {
    if (!CodecAvailable(codec)) return std::nullopt;
    const uint32_t mix = Mix(input);
    const uint32_t encoding = kEncodings[mix % std::size(kEncodings)];
    const uint32_t inputEncoding = kEncodings[(mix >> 8) % std::size(kEncodings)];
    CallResult a = host.Call(codec, input, {kSentinelA, lineWrap, false, 0, standin::kNoEncoding});
    CallResult b = host.Call(codec, input, {kSentinelB, lineWrap, true, encoding, inputEncoding});
    const std::string name = CodecName(codec);
    for (auto& f : a.failures) failures.push_back(name + ": " + f);
    for (auto& f : b.failures) failures.push_back(name + " (second run): " + f);
    if (a.nil || b.nil) {
      failures.push_back(name + " gave nil for a string of " + std::to_string(input.size()) + " bytes");
      return std::nullopt;
    }
    if (a.bytes != b.bytes) {
      failures.push_back(name + " gave different bytes when new strings start out holding 0xA5 and 0xC3: it "
                                "leaves bytes of its result unwritten (first difference at byte " +
                         std::to_string(FirstDifference(a.bytes, b.bytes)) + ")");
    }
    return a.bytes;
  }

  // The codec's bytes must be the model's, exactly.
  void Exact(Codec codec, std::string_view got, std::string_view model, std::string_view input) {
    if (got == model) return;
    const size_t at = FirstDifference(got, model);
    failures.push_back(std::string(CodecName(codec)) + " differs from the model for " +
                       std::to_string(input.size()) + " bytes in: " + std::to_string(got.size()) + " bytes, model " +
                       std::to_string(model.size()) + "; first difference at byte " + std::to_string(at) +
                       ": got " + Shown(got, at) + ", model " + Shown(model, at) + " (hex)");
  }

  // The codec's bytes, held to the model; nullopt when there are none.
  std::optional<std::string> CallExact(Codec codec, std::string_view input, int32_t lineWrap = 76) {
    std::optional<std::string> got = Call(codec, input, lineWrap);
    if (got) Exact(codec, *got, Model(codec, input, lineWrap), input);
    return got;
  }

  // decode(encode(x)) == x, when both codecs are there, each step held to its model too.
  void RoundTrip(Codec encoder, Codec decoder, std::string_view plain, int32_t lineWrap = 76) {
    std::optional<std::string> encoded = CallExact(encoder, plain, lineWrap);
    if (!encoded) return;
    std::optional<std::string> decoded = CallExact(decoder, *encoded);
    if (!decoded) return;
    Expect(*decoded == plain, std::string(CodecName(decoder)) + " of " + CodecName(encoder) +
                                  " does not give back the " + std::to_string(plain.size()) + " bytes encoded (" +
                                  std::to_string(decoded->size()) + " bytes, first difference at byte " +
                                  std::to_string(FirstDifference(*decoded, plain)) + ")");
  }

  // The model's bytes for a codec: tests/codec_references.h, written apart from the plug-in and for plainness.
  static std::string Model(Codec codec, std::string_view input, int32_t lineWrap = 76) {
    switch (codec) {
      case Codec::kEncodeBase64: return zova_test::ReferenceEncodeBase64(input, LineWidth(lineWrap));
      case Codec::kDecodeBase64: return zova_test::ReferenceDecodeBase64(input);
      case Codec::kEncodeQuotedPrintable: return zova_test::ReferenceEncodeQuotedPrintable(input);
      case Codec::kDecodeQuotedPrintable: return zova_test::ReferenceDecodeQuotedPrintable(input);
      case Codec::kEncodeURLComponent: return zova_test::ReferenceEncodeURLComponent(input);
      case Codec::kDecodeURLComponent: return zova_test::ReferenceDecodeURLComponent(input);
    }
    return {};
  }

  // EncodeBase64's line length: lineWrap rounded down to a multiple of 4, towards minus infinity.
  static int32_t LineWidth(int32_t lineWrap) { return int32_t(uint32_t(lineWrap) & ~3u); }

 private:
  static size_t FirstDifference(std::string_view a, std::string_view b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
  }
};

bool IsBase64Character(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}
bool IsUpperHexDigit(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
bool IsURLPlain(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.';
}

// Base64 text: groups of four alphabet characters, pad only in the last group, CR LF after every full line of
// `width` characters (the line length rounded down to a multiple of 4) when that is positive.
void CheckBase64Text(Checker& check, std::string_view text, size_t plainBytes, int32_t lineWrap) {
  const int32_t width = Checker::LineWidth(lineWrap);
  std::string body;
  size_t column = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = uint8_t(text[i]);
    if (c == '\r') {
      const bool pair = i + 1 < text.size() && text[i + 1] == '\n';
      check.Expect(pair, "EncodeBase64 wrote a CR without LF at byte " + std::to_string(i));
      check.Expect(width > 0 && column == size_t(width),
                   "EncodeBase64 broke a line after " + std::to_string(column) + " characters at line length " +
                       std::to_string(lineWrap));
      column = 0;
      i += pair ? 1 : 0;
      continue;
    }
    check.Expect(IsBase64Character(c) || c == '=', "EncodeBase64 wrote byte " + std::to_string(c) + " at " + std::to_string(i));
    check.Expect(width <= 0 || column < size_t(width),
                 "EncodeBase64 wrote a line longer than " + std::to_string(width) + " characters");
    body += char(c);
    ++column;
  }
  if (width > 0 && !body.empty()) {
    check.Expect((column == 0) == (body.size() % size_t(width) == 0),
                 "EncodeBase64's last line ends in CR LF exactly when it is full");
  }
  const size_t groups = (plainBytes + 2) / 3;
  check.Expect(body.size() == groups * 4, "EncodeBase64 wrote " + std::to_string(body.size()) +
                                              " characters for " + std::to_string(plainBytes) + " bytes");
  const size_t pads = plainBytes % 3 == 0 ? 0 : 3 - plainBytes % 3;
  const size_t firstPad = body.find('=');
  check.Expect(firstPad == std::string::npos ? pads == 0 : firstPad == body.size() - pads && pads > 0,
               "EncodeBase64 padded wrongly: " + std::to_string(pads) + " pad characters expected at the end");
}

}  // namespace

Base64Input SplitBase64Input(std::string_view input) {
  const int32_t first = int8_t(input[0]);
  if (first != -128 || input.size() < 5) return {first, input.substr(1)};
  uint32_t wide;
  std::memcpy(&wide, input.data() + 1, sizeof wide);
  return {int32_t(wide), input.substr(5)};
}

namespace {

void CheckEncodeBase64(Checker& check, std::string_view input) {
  if (input.empty()) return;
  const auto [lineWrap, plain] = SplitBase64Input(input);
  std::optional<std::string> encoded =
      check.CallExact(Codec::kEncodeBase64, plain, lineWrap);
  if (!encoded) return;
  CheckBase64Text(check, *encoded, plain.size(), lineWrap);
  if (std::optional<std::string> decoded = check.CallExact(Codec::kDecodeBase64, *encoded)) {
    check.Expect(*decoded == plain, "DecodeBase64 of EncodeBase64 at line length " + std::to_string(lineWrap) +
                                        " does not give back the " + std::to_string(plain.size()) + " bytes");
  }
}

void CheckDecodeBase64(Checker& check, std::string_view input) {
  std::optional<std::string> decoded = check.CallExact(Codec::kDecodeBase64, input);
  if (!decoded) return;
  // Every alphabet character before the first "=" carries six bits; whole bytes of them are output.
  size_t count = 0;
  for (unsigned char c : input) {
    if (c == '=') break;
    count += IsBase64Character(c);
  }
  check.Expect(decoded->size() == count * 3 / 4, "DecodeBase64 gave " + std::to_string(decoded->size()) +
                                                      " bytes for " + std::to_string(count) +
                                                      " alphabet characters before the first '=', not 3/4 of them");
  check.RoundTrip(Codec::kEncodeBase64, Codec::kDecodeBase64, *decoded, 0);
}

void CheckQuotedPrintableText(Checker& check, std::string_view text) {
  size_t lineStart = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = uint8_t(text[i]);
    const std::string at = " at byte " + std::to_string(i);
    if (c == '\r') {
      check.Expect(i + 1 < text.size() && text[i + 1] == '\n', "EncodeQuotedPrintable wrote a CR without LF" + at);
      check.Expect(i - lineStart <= kMaxQuotedPrintableLine,
                   "EncodeQuotedPrintable wrote a line of " + std::to_string(i - lineStart) + " characters" + at);
      check.Expect(i == 0 || (text[i - 1] != ' ' && text[i - 1] != '\t'),
                   "EncodeQuotedPrintable left white space at the end of a line" + at);
      lineStart = i + 2;
    } else if (c == '\n') {
      check.Expect(i > 0 && text[i - 1] == '\r', "EncodeQuotedPrintable wrote a LF without CR" + at);
    } else if (c == '=') {
      const bool softBreak = i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n';
      const bool escape = i + 2 < text.size() && IsUpperHexDigit(uint8_t(text[i + 1])) && IsUpperHexDigit(uint8_t(text[i + 2]));
      check.Expect(softBreak || escape, "EncodeQuotedPrintable wrote '=' with neither CR LF nor two uppercase hex digits" + at);
      check.Expect(!softBreak || i + 3 < text.size(), "EncodeQuotedPrintable ended its output with a soft line break");
    } else {
      check.Expect((c >= 0x21 && c <= 0x7E) || c == ' ' || c == '\t',
                   "EncodeQuotedPrintable wrote byte " + std::to_string(c) + at);
    }
  }
  check.Expect(text.size() - lineStart <= kMaxQuotedPrintableLine,
               "EncodeQuotedPrintable's last line holds " + std::to_string(text.size() - lineStart) + " characters");
  check.Expect(text.empty() || (text.back() != ' ' && text.back() != '\t'),
               "EncodeQuotedPrintable ended its output in white space");
}

void CheckEncodeQuotedPrintable(Checker& check, std::string_view input) {
  std::optional<std::string> encoded = check.CallExact(Codec::kEncodeQuotedPrintable, input);
  if (!encoded) return;
  CheckQuotedPrintableText(check, *encoded);
  // Every byte escaped is the longest output: three characters each, and a soft line break per 23 escapes.
  const size_t n = input.size();
  const size_t bound = n == 0 ? 0 : 3 * n + 3 * ((n - 1) / 23);
  check.Expect(encoded->size() <= bound, "EncodeQuotedPrintable wrote " + std::to_string(encoded->size()) +
                                             " bytes for " + std::to_string(n) + ", more than " + std::to_string(bound));
  if (std::optional<std::string> decoded = check.CallExact(Codec::kDecodeQuotedPrintable, *encoded)) {
    check.Expect(*decoded == input, "DecodeQuotedPrintable of EncodeQuotedPrintable does not give back the " +
                                        std::to_string(n) + " bytes");
  }
}

void CheckDecodeQuotedPrintable(Checker& check, std::string_view input) {
  std::optional<std::string> decoded = check.CallExact(Codec::kDecodeQuotedPrintable, input);
  if (!decoded) return;
  check.Expect(decoded->size() <= input.size(), "DecodeQuotedPrintable gave " + std::to_string(decoded->size()) +
                                                    " bytes for " + std::to_string(input.size()));
  check.RoundTrip(Codec::kEncodeQuotedPrintable, Codec::kDecodeQuotedPrintable, *decoded);
}

void CheckEncodeURLComponent(Checker& check, std::string_view input) {
  std::optional<std::string> encoded = check.CallExact(Codec::kEncodeURLComponent, input);
  if (!encoded) return;
  size_t escaped = 0;
  for (unsigned char c : input) escaped += !IsURLPlain(c);
  check.Expect(encoded->size() == input.size() + 2 * escaped,
               "EncodeURLComponent wrote " + std::to_string(encoded->size()) + " bytes for " +
                   std::to_string(input.size()) + " with " + std::to_string(escaped) + " to escape");
  const std::string& text = *encoded;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = uint8_t(text[i]);
    if (c == '%') {
      check.Expect(i + 2 < text.size() && IsUpperHexDigit(uint8_t(text[i + 1])) && IsUpperHexDigit(uint8_t(text[i + 2])),
                   "EncodeURLComponent wrote '%' without two uppercase hex digits at byte " + std::to_string(i));
      i += 2;
    } else {
      check.Expect(IsURLPlain(c), "EncodeURLComponent wrote byte " + std::to_string(c) + " unescaped at " + std::to_string(i));
    }
  }
  if (std::optional<std::string> decoded =
          check.CallExact(Codec::kDecodeURLComponent, text)) {
    check.Expect(*decoded == input, "DecodeURLComponent of EncodeURLComponent does not give back the " +
                                        std::to_string(input.size()) + " bytes");
  }
}

void CheckDecodeURLComponent(Checker& check, std::string_view input) {
  std::optional<std::string> decoded = check.CallExact(Codec::kDecodeURLComponent, input);
  if (!decoded) return;
  check.Expect(decoded->size() <= input.size(), "DecodeURLComponent gave " + std::to_string(decoded->size()) +
                                                    " bytes for " + std::to_string(input.size()));
  check.RoundTrip(Codec::kEncodeURLComponent, Codec::kDecodeURLComponent, *decoded);
}

using CheckFunction = void (*)(Checker&, std::string_view);
constexpr CheckFunction kChecks[] = {CheckEncodeBase64,          CheckDecodeBase64,       CheckEncodeQuotedPrintable,
                                     CheckDecodeQuotedPrintable, CheckEncodeURLComponent, CheckDecodeURLComponent};
static_assert(std::size(kChecks) == kCodecCount);

constexpr const char* kTargetNames[] = {"encode_base64", "decode_base64", "encode_quoted_printable",
                                        "decode_quoted_printable", "encode_url", "decode_url", "all", "bindings",
                                        "differential"};
static_assert(std::size(kTargetNames) == kTargetCount);

}  // namespace

const char* TargetName(Target target) { return kTargetNames[int(target)]; }

std::optional<Target> TargetByName(std::string_view name) {
  for (int t = 0; t < kTargetCount; ++t) {
    if (name == kTargetNames[t]) return Target(t);
  }
  return std::nullopt;
}

std::vector<std::string> CheckInput(Target target, std::string_view input) {
  if (target == Target::kBindings) return CheckBindingProgram(input);
  if (target == Target::kDifferential) return CheckDifferential(input);
  Checker check;
  if (target == Target::kAll) {
    if (input.empty()) return {};
    kChecks[uint8_t(input[0]) % kCodecCount](check, input.substr(1));
  } else {
    kChecks[int(target)](check, input);
  }
  return check.failures;
}

}  // namespace zova_fuzz
