// Random inputs biased towards what matters to each codec: pads and line breaks for Base64, "=", white space
// and line ends for quoted-printable, "%" and hex digits of both cases for URL components.
#include "fuzz/random_inputs.h"

#include <string_view>

namespace zova_fuzz {
namespace {

using namespace std::string_view_literals;

std::string_view Palette(Target target) {
  switch (target) {
    case Target::kDecodeBase64: return "ABCXYZabcxyz0189+/=\r\n \t-_\0\x80\xFF"sv;
    case Target::kEncodeQuotedPrintable: return "Aa~!= \t\r\n\0\x7F\x80\xE9\xFF"sv;
    case Target::kDecodeQuotedPrintable: return "=0123456789ABCDEFGabcdefg \t\r\n\0\x80\xFF"sv;
    case Target::kDecodeURLComponent: return "%0123456789ABCDEFGabcdefg+-._~ \0\x80\xFF"sv;
    default: return "Aa0 -_.~%=+\r\n\t\0\x7F\x80\xFF"sv;
  }
}

// Line lengths that matter to EncodeBase64: none, the smallest, the common ones (their lines end in a step of
// eight groups, or after one to seven more), around the default, and odd and negative values.
constexpr int8_t kLineWraps[] = {0, 1, 3, 4, 5, 7, 8, 52, 64, 72, 76, 77, 79, 80, 100, 127, -1, -4, -5, -127};

// A line length from the whole 32-bit range, in EncodeBase64's input form: -128, then four bytes little-endian.
// Magnitudes of every size, both signs: a random word shifted right by a random amount.
void AppendWideLineWrap(std::string& input, std::mt19937& random) {
  uint32_t wide = uint32_t(random()) >> (random() % 32);
  if (random() % 2) wide = ~wide + 1;
  input += char(-128);
  for (int byte = 0; byte < 4; ++byte) input += char(wide >> (8 * byte));
}

// Base64 text in lines as encoders write them: one width (any, whole groups or not) with CR LF or LF alone,
// the first line shorter now and then, and now and then a line of another width.
void AppendBase64Lines(std::string& input, size_t length, std::mt19937& random) {
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Now and then a width encoders use, which the decoder's kernels learn as a line form.
  constexpr size_t kCommonWidths[] = {64, 72, 76};
  const size_t width = random() % 4 == 0 ? kCommonWidths[random() % 3] : 1 + random() % 130;
  const std::string_view lineEnd = random() % 2 ? "\r\n"sv : "\n"sv;
  size_t lineWidth = random() % 2 ? 1 + random() % width : width;
  while (input.size() < length) {
    for (size_t k = 0; k < lineWidth; ++k) input += kAlphabet[random() % kAlphabet.size()];
    input += lineEnd;
    lineWidth = random() % 8 == 0 ? 1 + random() % 130 : width;
  }
}

}  // namespace

std::string RandomInput(Target target, std::mt19937& random) {
  std::string input;
  if (target == Target::kBindings) {
    // A program: any bytes, up to a few hundred steps.
    const size_t length = random() % 1500;
    while (input.size() < length) input += char(random());
    return input;
  }
  // The differential target's input reads as the one that picks the codec does, save for the byte that shifts
  // the text (fuzz/differential_checks.h), drawn below with the rest.
  const bool picksCodec = target == Target::kAll || target == Target::kDifferential;
  if (picksCodec) input += char(random() % 6);
  const bool encodesBase64 = target == Target::kEncodeBase64 || (picksCodec && input[0] == 0);
  if (encodesBase64) {
    const unsigned pick = random() % 4;
    if (pick == 0) {
      AppendWideLineWrap(input, random);
    } else {
      input += char(pick == 1 ? int8_t(random()) : kLineWraps[random() % std::size(kLineWraps)]);
    }
  }
  const std::string_view palette = Palette(picksCodec ? Target(uint8_t(input[0])) : target);
  // Short inputs most of the time; lengths past two quoted-printable lines now and then, and one in twenty up
  // to 70,000 bytes, past 64 KiB, where the kernels' bulk paths run for long.
  const unsigned roll = random() % 20;
  size_t length = roll < 6    ? random() % 8
                  : roll < 15 ? random() % 64
                  : roll < 19 ? random() % 400
                              : random() % 70000;
  // One EncodeBase64 input in a thousand is long enough for a result of 16 MiB or more (4 characters for each
  // 3 bytes), which the kernels write with streaming stores.
  constexpr size_t kStreamedResultBytes = size_t{16} << 20;
  if (encodesBase64 && random() % 1000 == 0) length = kStreamedResultBytes / 4 * 3 + random() % 8192;
  if ((picksCodec ? Target(uint8_t(input[0])) : target) == Target::kDecodeBase64 && random() % 4 == 0) {
    AppendBase64Lines(input, length, random);
    return input;
  }
  while (input.size() < length) {
    const unsigned kind = random() % 20;
    if (kind == 0) {
      input.append(1 + random() % (length > 400 ? 5000 : 90), palette[random() % palette.size()]);
    } else if (kind == 1 && palette == Palette(Target::kDecodeQuotedPrintable)) {
      // A line of mail: letters and spaces, then a line end or a soft line break, so that whole blocks of the
      // kernels hold no escape.
      for (size_t width = 10 + random() % 70; width > 0; --width) input += random() % 6 == 0 ? ' ' : 'e';
      input += random() % 2 ? "=\r\n" : "\r\n";
    } else if (kind == 1 && palette == Palette(Target::kDecodeURLComponent)) {
      // A run of escapes, as percent-encoded UTF-8 has it, so that the kernels take whole runs at once; now and
      // then one escape broken (its digits "%" or no hex digit), wherever in the run a block edge falls.
      constexpr std::string_view kHex = "0123456789ABCDEFabcdef";
      for (size_t escapes = 1 + random() % 100; escapes > 0; --escapes) {
        input += '%';
        for (int digit = 0; digit < 2; ++digit) {
          input += random() % 16 == 0 ? palette[random() % palette.size()] : kHex[random() % kHex.size()];
        }
      }
    } else if (kind < 4) {
      input += char(random());
    } else {
      input += palette[random() % palette.size()];
    }
  }
  return input;
}

}  // namespace zova_fuzz
