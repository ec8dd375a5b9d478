// Calls a codec as the host does, with guarded, sentinel-filled strings, and checks the host's view of it.
#include "fuzz/codec_run.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "standin/fault_report.h"
#include "standin/host.h"
#include "standin/plugin_library.h"

namespace zova_fuzz {
namespace {

using standin::Argument;
using standin::HostString;

// The host's value for US-ASCII, with which every encoder tags its result.
constexpr uint32_t kUSASCII = 0x0600;

std::unique_ptr<standin::PluginLibrary>& Plugin() {
  static std::unique_ptr<standin::PluginLibrary> plugin;
  return plugin;
}

void Fail(CallResult& result, std::string what) { result.failures.push_back(std::move(what)); }

// Every string made during the call is released except the result, which holds exactly the receiver's reference.
void CheckReferences(const standin::Host& host, size_t mark, const HostString* input, const HostString* output,
                     CallResult& result) {
  if (input->refCount != 1) {
    Fail(result, "the input holds " + std::to_string(input->refCount) + " references after the call, 1 before");
  }
  for (const HostString* string : host.StringsSince(mark)) {
    if (string == output) continue;
    if (string->refCount != 0) {
      Fail(result, "a string of " + std::to_string(string->byteLength) + " bytes made during the call still holds " +
                       std::to_string(string->refCount) + " references: leaked");
    }
  }
  if (output != nullptr && output->refCount != 1) {
    Fail(result, "the result holds " + std::to_string(output->refCount) + " references, not the receiver's one");
  }
}

}  // namespace

const char* CodecName(Codec codec) {
  switch (codec) {
    case Codec::kEncodeBase64: return "EncodeBase64";
    case Codec::kDecodeBase64: return "DecodeBase64";
    case Codec::kEncodeQuotedPrintable: return "EncodeQuotedPrintable";
    case Codec::kDecodeQuotedPrintable: return "DecodeQuotedPrintable";
    case Codec::kEncodeURLComponent: return "EncodeURLComponent";
    case Codec::kDecodeURLComponent: return "DecodeURLComponent";
  }
  return "?";
}

bool IsDecoder(Codec codec) {
  return codec == Codec::kDecodeBase64 || codec == Codec::kDecodeQuotedPrintable ||
         codec == Codec::kDecodeURLComponent;
}

void LoadPlugin() {
  if (Plugin()) return;
  standin::ExplainFaults();
  const char* path = std::getenv("ZOVA_PLUGIN");
  if (path == nullptr || *path == '\0') path = ZOVA_PLUGIN_PATH;
  std::string error;
  Plugin() = standin::PluginLibrary::Load(path, /*freshCopy=*/false, &error);
  if (!Plugin()) {
    std::fprintf(stderr, "cannot load the plug-in %s: %s\n", path, error.c_str());
    std::abort();
  }
}

CodecHost::CodecHost() {
  LoadPlugin();
  // Entering registers the records with this host; the plug-in's cached services serve whichever host is
  // current, so one load of the plug-in serves every host.
  entered_ = Plugin()->Enter();
}

CodecHost::CodecHost(standin::PluginLibrary& plugin) { entered_ = plugin.Enter(); }

CallResult CodecHost::Call(Codec codec, std::string_view input, const CallOptions& options) {
  CallResult result;
  if (!entered_) {
    Fail(result, "the plug-in has no entry point");
    return result;
  }
  standin::Host& host = host_;
  host.SetStringLayout({/*guardPages=*/true, /*sentinelFill=*/true, options.sentinel});
  host.ClearRecord();

  HostString* data = host.NewString(input, options.inputEncoding);
  standin::TextEncodingObject* encoding = options.withEncoding ? host.NewTextEncoding(options.encoding) : nullptr;
  std::vector<Argument> arguments{Argument::Of(data)};
  if (codec == Codec::kEncodeBase64) arguments.push_back(Argument::Of(options.lineWrap));
  if (IsDecoder(codec)) arguments.push_back(encoding ? Argument::Of(encoding) : Argument::Nil());

  const size_t mark = host.StringCount();
  std::string error;
  // Strict-lock mode: a read of the input before the codec's lock or after its unlock faults.
  const bool strict = host.CloseUntilLocked(data);
  std::optional<HostString*> call = host.Call(CodecName(codec), arguments, &error);
  if (strict) host.EndStrictLock(data);
  if (!call) {
    Fail(result, "the host cannot call it: " + error);
    return result;
  }
  HostString* output = *call;
  if (output != nullptr && !host.IsString(output)) {
    Fail(result, "the result is no string of the host");
    return result;
  }
  CheckReferences(host, mark, data, output, result);
  for (const standin::Misuse& misuse : host.misuses()) Fail(result, "host misuse: " + misuse.service + " " + misuse.what);

  result.nil = output == nullptr;
  if (output != nullptr) {
    result.bytes.assign(output->Text());
    const uint32_t expected = !IsDecoder(codec) ? kUSASCII : encoding ? encoding->value : standin::kNoEncoding;
    if (output->encoding != expected) {
      Fail(result, "the result is tagged " + std::to_string(output->encoding) + ", not " + std::to_string(expected));
    }
  }
  return result;
}

bool CodecAvailable(Codec codec) {
  // "YWJj" gives every real codec a non-empty result: it is Base64 for "abc" and plain text to the others.
  static const std::vector<bool> available = [] {
    std::vector<bool> answers;
    CodecHost host;
    for (int c = 0; c < kCodecCount; ++c) answers.push_back(!host.Call(Codec(c), "YWJj", {}).nil);
    return answers;
  }();
  return available[size_t(codec)];
}

}  // namespace zova_fuzz
