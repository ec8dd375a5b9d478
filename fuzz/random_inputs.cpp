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

// Line lengths that matter to EncodeBase64: none, the smallest, around the default, and odd and negative values.
constexpr int8_t kLineWraps[] = {0, 1, 3, 4, 5, 7, 8, 72, 76, 77, 79, 80, 127, -1, -4, -5, -128};

}  // namespace

std::string RandomInput(Target target, std::mt19937& random) {
  std::string input;
  if (target == Target::kAll) input += char(random() % 6);
  if (target == Target::kEncodeBase64 || (target == Target::kAll && input[0] == 0)) {
    input += char(random() % 2 ? kLineWraps[random() % std::size(kLineWraps)] : int8_t(random()));
  }
  const std::string_view palette = Palette(target == Target::kAll ? Target(uint8_t(input[0])) : target);
  // Short inputs most of the time; lengths past two quoted-printable lines now and then.
  const unsigned roll = random() % 10;
  const size_t length = roll < 3 ? random() % 8 : roll < 8 ? random() % 64 : random() % 400;
  while (input.size() < length) {
    const unsigned kind = random() % 20;
    if (kind == 0) {
      input.append(1 + random() % 90, palette[random() % palette.size()]);
    } else if (kind < 4) {
      input += char(random());
    } else {
      input += palette[random() % palette.size()];
    }
  }
  return input;
}

}  // namespace zova_fuzz
