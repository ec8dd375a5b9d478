// The fuzz targets and the invariants each checks on one input; shared by the libFuzzer targets and the
// replay driver, so that CI runs the very checks the fuzzers run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zova_fuzz {

// One target per codec, one that lets the first input byte pick the codec, the binding layer's
// (fuzz/binding_checks.h), and the one that compares every copy of the plug-in (fuzz/differential_checks.h).
enum class Target { kEncodeBase64, kDecodeBase64, kEncodeQuotedPrintable, kDecodeQuotedPrintable,
                    kEncodeURLComponent, kDecodeURLComponent, kAll, kBindings, kDifferential };
inline constexpr int kTargetCount = 9;

const char* TargetName(Target target);  // e.g. "decode_base64": also its corpus folder's name
std::optional<Target> TargetByName(std::string_view name);

// Runs the input through the target and returns every invariant it broke, each as one line; empty when all hold.
// For EncodeBase64 the first byte, as a signed number, is the line length and the rest is the data; a first byte
// of -128 (0x80) is followed by a line length from the whole 32-bit range, four bytes little-endian. A codec
// that gives no result yet (still to come) is not checked, nor is a round trip through one.
std::vector<std::string> CheckInput(Target target, std::string_view input);

// EncodeBase64's input: the first byte, as a signed number, is the line length, save for -128 (0x80), after which
// the next four bytes are one, little-endian, from the whole 32-bit range. The rest is the data. Not empty.
struct Base64Input {
  int32_t lineWrap;
  std::string_view plain;
};
Base64Input SplitBase64Input(std::string_view input);

}  // namespace zova_fuzz
