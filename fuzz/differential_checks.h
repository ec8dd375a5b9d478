// The differential check: one input through every copy of the plug-in in one process, each result compared
// byte for byte with the portable copy's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zova_fuzz {

// The input: its first byte picks the codec (modulo six, in the order of Codec); for EncodeBase64 a line length
// follows as in the other targets; then one byte whose value modulo 64 is how many plain bytes go before the
// rest, the text, so that each escape, line end and block boundary of the text falls at every offset of the
// widest kernel's blocks. Gives every difference and every invariant a call broke, one per line.
std::vector<std::string> CheckDifferential(std::string_view input);

// The copies loaded (paths, the portable copy first), for messages.
const std::vector<std::string>& DifferentialCopies();

}  // namespace zova_fuzz
