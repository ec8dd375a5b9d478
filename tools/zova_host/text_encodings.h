// Text-encoding names as a user writes them, and the host's numbers for them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zova_host {

struct TextEncodingName {
  const char* name;      // the name shown, as the IANA registry spells it
  const char* aliases;   // other spellings of the same encoding, space-separated ("" for none)
  uint32_t value;        // the host's number: the Mac OS Text Encoding Converter's
};

// Every name zova-host knows, in the order its help and its messages list them.
const std::vector<TextEncodingName>& KnownTextEncodings();

// The value for a name or alias (case-insensitive), or for a number written in hex ("0x0600") or decimal.
std::optional<uint32_t> TextEncodingValue(std::string_view text);

// "0x08000100 (UTF-8)"; "0xFFFF (none)" for the host's no-encoding value; the bare number when unnamed.
std::string DescribeTextEncoding(uint32_t value);

// "UTF-8, US-ASCII, ..." for messages.
std::string KnownTextEncodingList();

// "UTF-8 (also UTF8), US-ASCII (also ASCII, ...), ..." for the help.
std::string KnownTextEncodingListWithAliases();

}  // namespace zova_host
