// Seeded random inputs for the replay driver, drawn mostly from the bytes each target's codec treats specially.
#pragma once

#include <random>
#include <string>

#include "fuzz/codec_checks.h"

namespace zova_fuzz {

// One input for the target: mostly bytes of its palette, some of any value, now and then a long run of one
// byte (to reach line ends), lengths from empty to a few hundred bytes and now and then past 64 KiB. For
// EncodeBase64 a line length first, now and then one from the whole 32-bit range.
std::string RandomInput(Target target, std::mt19937& random);

}  // namespace zova_fuzz
