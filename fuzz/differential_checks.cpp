// Every copy of the plug-in loaded at once, each input run through each, and every result held against the
// portable copy's, which uses the per-byte walks only.
#include "fuzz/differential_checks.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "fuzz/codec_checks.h"
#include "fuzz/codec_run.h"
#include "standin/fault_report.h"
#include "standin/plugin_library.h"

namespace zova_fuzz {
namespace {

// The widest kernel's block (AVX-512) is 64 bytes: a prefix of 0 to 63 moves the text to every offset in it.
constexpr size_t kWidestBlock = 64;
// A byte every codec passes through as one plain character (Base64 alphabet, unreserved in URLs, plain in
// quoted-printable), so that the prefix shifts the text without changing how it is read.
constexpr char kPlainByte = 'A';

struct LoadedCopy {
  std::string path;
  std::unique_ptr<standin::PluginLibrary> library;
};

// ZOVA_DIFFERENTIAL_COPIES: the copies' paths, the portable copy first, each ended by '|'. Every copy runs on
// any processor that runs the portable one: a cap only lowers the level the processor check allows.
std::vector<LoadedCopy>& Copies() {
  static std::vector<LoadedCopy> copies = [] {
    standin::ExplainFaults();
    std::vector<LoadedCopy> loaded;
    std::string_view paths = ZOVA_DIFFERENTIAL_COPIES;
    for (size_t end; (end = paths.find('|')) != std::string_view::npos; paths.remove_prefix(end + 1)) {
      const std::string path(paths.substr(0, end));
      std::string error;
      auto library = standin::PluginLibrary::Load(path, /*freshCopy=*/false, &error);
      if (!library) {
        std::fprintf(stderr, "cannot load the plug-in %s: %s\n", path.c_str(), error.c_str());
        std::abort();
      }
      loaded.push_back({path, std::move(library)});
    }
    return loaded;
  }();
  return copies;
}

}  // namespace

const std::vector<std::string>& DifferentialCopies() {
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> names;
    for (const LoadedCopy& copy : Copies()) names.push_back(copy.path);
    return names;
  }();
  return paths;
}

std::vector<std::string> CheckDifferential(std::string_view input) {
  std::vector<std::string> failures;
  if (input.empty()) return failures;
  const Codec codec = Codec(uint8_t(input[0]) % kCodecCount);
  input.remove_prefix(1);
  CallOptions options;
  if (codec == Codec::kEncodeBase64) {
    if (input.empty()) return failures;
    const Base64Input split = SplitBase64Input(input);
    options.lineWrap = split.lineWrap;
    input = split.plain;
  }
  if (input.empty()) return failures;
  std::string text(uint8_t(input[0]) % kWidestBlock, kPlainByte);
  text.append(input.substr(1));

  std::vector<LoadedCopy>& copies = Copies();
  std::optional<CallResult> portable;
  for (LoadedCopy& copy : copies) {
    CodecHost host(*copy.library);
    CallResult result = host.Call(codec, text, options);
    for (const std::string& failure : result.failures) failures.push_back(copy.path + ": " + failure);
    if (!portable) {
      portable = std::move(result);
      continue;
    }
    if (result.nil != portable->nil || result.bytes != portable->bytes) {
      size_t at = 0;
      while (at < result.bytes.size() && at < portable->bytes.size() && result.bytes[at] == portable->bytes[at]) ++at;
      failures.push_back(std::string(CodecName(codec)) + " of " + std::to_string(text.size()) + " bytes: " +
                         copy.path + " gives " + std::to_string(result.bytes.size()) + " bytes" +
                         (result.nil ? " (nil)" : "") + ", the portable copy " +
                         std::to_string(portable->bytes.size()) + (portable->nil ? " (nil)" : "") +
                         "; they first differ at byte " + std::to_string(at));
    }
  }
  return failures;
}

}  // namespace zova_fuzz
