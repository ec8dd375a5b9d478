// Texts from the command line or a plug-in shown in messages with every byte visible and none able to steer
// a terminal: control characters, escape sequences and bytes beyond ASCII written as escapes.
#pragma once

#include <string>
#include <string_view>

namespace zova_host {

// A quoted, escaped literal: "a\r\n\x00\x1B[31m". Only printable ASCII stands for itself.
std::string QuoteBytes(std::string_view bytes);

// The text as it is when every byte is printable ASCII and it needs no quotes (a plain file name), else
// QuoteBytes of it.
std::string ShowText(std::string_view text);

}  // namespace zova_host
