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
// Ties the formula to the host's own constants at compile time: Unicode(2) is 0x0100 | 0x08000000
// = 0x08000100. Formats 6 and 7, used for UTF-32 in the table below, are not covered by this
// check.
static_assert(Unicode(2) == standin::kEncodingUTF8 && Unicode(4) == standin::kEncodingUTF16BE &&
              Unicode(5) == standin::kEncodingUTF16LE);

// Splits at single spaces. The views point into the table's string, so nothing is copied; a
// doubled space in an entry would yield an empty alias.
std::vector<std::string_view> Aliases(const TextEncodingName& known) {
  std::vector<std::string_view> aliases;
  std::string_view rest = known.aliases;
  while (!rest.empty()) {
    const size_t space = rest.find(' ');
    // For the last word `space` is npos, and substr then takes all that is left.
    aliases.push_back(rest.substr(0, space));
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  }
  return aliases;
}

}  // namespace

const std::vector<TextEncodingName>& KnownTextEncodings() {
  // Built on the first call and shared afterwards. The order is visible to users, and where two
  // entries had the same value, DescribeTextEncoding would name the first.
  static const std::vector<TextEncodingName> names = {
      {"UTF-8", "UTF8", standin::kEncodingUTF8},
      {"US-ASCII", "ASCII ANSI_X3.4-1968", standin::kEncodingASCII},
      {"ISO-8859-1", "Latin-1 latin1 ISO8859-1 ISO_8859-1 L1", standin::kEncodingLatin1},
      {"windows-1252", "cp1252", standin::kEncodingWindowsLatin1},
      {"UTF-16LE", "UTF16LE", standin::kEncodingUTF16LE},
      {"UTF-16BE", "UTF16BE", standin::kEncodingUTF16BE},
      {"UTF-32LE", "UTF32LE", Unicode(7)},
      {"UTF-32BE", "UTF32BE", Unicode(6)},
      {"ISO-8859-2", "Latin-2 latin2 ISO8859-2 ISO_8859-2 L2", 0x0202},
      {"ISO-8859-15", "Latin-9 latin9 ISO8859-15 ISO_8859-15", 0x020F},
      {"windows-1250", "cp1250", 0x0501},
      {"windows-1251", "cp1251", 0x0502},
      {"macintosh", "MacRoman mac", 0x0000},
      {"Shift_JIS", "SJIS Shift-JIS", 0x0A01},
      {"KOI8-R", "KOI8R", 0x0A02},
  };
  return names;
}

std::optional<uint32_t> TextEncodingValue(std::string_view text) {
  for (const TextEncodingName& known : KnownTextEncodings()) {
    if (standin::SameName(text, known.name)) return known.value;
    for (std::string_view alias : Aliases(known)) {
      if (standin::SameName(text, alias)) return known.value;
    }
  }
  // from_chars takes no "0x" prefix itself, so it is cut off here: "0x0600" is read as "0600" in
  // base 16, giving 1536, while a plain "0600" is decimal 600. A bare "0x" stays decimal and fails
  // at the "x".
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  uint32_t value = 0;
  auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // from_chars stops at the first character it cannot use, so `end` must be checked too, or "12ab"
  // would pass as 12. A sign or a value above 4294967295 shows up in `status`.
  if (text.empty() || status != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string DescribeTextEncoding(uint32_t value) {
  char number[16];
  // Byte-coded values read best as four digits, the Unicode ones with their format bits as eight.
  std::snprintf(number, sizeof number, value > 0xFFFF ? "0x%08X" : "0x%04X", value);
  if (value == standin::kNoEncoding) return std::string(number) + " (none)";
  // Zero is a real entry here, not "none": it gives "0x0000 (macintosh)".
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

namespace zova_host {

std::string KnownTextEncodingListWithAliases() {
  std::string list;
  for (const TextEncodingName& known : KnownTextEncodings()) {
    if (!list.empty()) list += ", ";
    list += known.name;
    std::string also;
    // The separator goes before every alias but the first: "US-ASCII (also ASCII,
    // ANSI_X3.4-1968)".
    for (std::string_view alias : Aliases(known)) also += (also.empty() ? "" : ", ") + std::string(alias);
    if (!also.empty()) list += " (also " + also + ")";
  }
  return list;
}

}  // namespace zova_host
