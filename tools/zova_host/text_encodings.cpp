// The table of text-encoding names and the lookups and descriptions over it.
#include "tools/zova_host/text_encodings.h"

#include <charconv>
#include <cstdio>

#include "standin/declaration.h"
#include "standin/host_string.h"

namespace zova_host {
namespace {

// Unicode values are the Converter's base 0x0100 with its format number in bits 26 and up
// (UTF-8 2, UTF-16BE 4, UTF-16LE 5, UTF-32BE 6, UTF-32LE 7).
constexpr uint32_t Unicode(uint32_t format) { return 0x0100u | (format << 26); }
static_assert(Unicode(2) == standin::kEncodingUTF8 && Unicode(4) == standin::kEncodingUTF16BE &&
              Unicode(5) == standin::kEncodingUTF16LE);

}  // namespace

const std::vector<TextEncodingName>& KnownTextEncodings() {
  static const std::vector<TextEncodingName> names = {
      {"UTF-8", "UTF8", standin::kEncodingUTF8},
      {"US-ASCII", "ASCII", standin::kEncodingASCII},
      {"ISO-8859-1", "Latin-1", standin::kEncodingLatin1},
      {"windows-1252", "cp1252", standin::kEncodingWindowsLatin1},
      {"UTF-16LE", nullptr, standin::kEncodingUTF16LE},
      {"UTF-16BE", nullptr, standin::kEncodingUTF16BE},
      {"UTF-32LE", nullptr, Unicode(7)},
      {"UTF-32BE", nullptr, Unicode(6)},
      {"ISO-8859-2", "Latin-2", 0x0202},
      {"ISO-8859-15", "Latin-9", 0x020F},
      {"windows-1250", "cp1250", 0x0501},
      {"windows-1251", "cp1251", 0x0502},
      {"macintosh", "MacRoman", 0x0000},
      {"Shift_JIS", "SJIS", 0x0A01},
      {"KOI8-R", nullptr, 0x0A02},
  };
  return names;
}

std::optional<uint32_t> TextEncodingValue(std::string_view text) {
  for (const TextEncodingName& known : KnownTextEncodings()) {
    if (standin::SameName(text, known.name) || (known.alias && standin::SameName(text, known.alias))) {
      return known.value;
    }
  }
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  uint32_t value = 0;
  auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || status != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string DescribeTextEncoding(uint32_t value) {
  char number[16];
  // Byte-coded values read best as four digits, the Unicode ones with their format bits as eight.
  std::snprintf(number, sizeof number, value > 0xFFFF ? "0x%08X" : "0x%04X", value);
  if (value == standin::kNoEncoding) return std::string(number) + " (none)";
  for (const TextEncodingName& known : KnownTextEncodings()) {
    if (known.value == value) return std::string(number) + " (" + known.name + ")";
  }
  return number;
}

std::string KnownTextEncodingList() {
  std::string list;
  for (const TextEncodingName& known : KnownTextEncodings()) {
    if (!list.empty()) list += ", ";
    list += known.name;
  }
  return list;
}

}  // namespace zova_host
