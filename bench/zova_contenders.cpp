// The plug-in's six codecs as contenders, each called through its registered record on a host string.
#include <memory>

#include "bench/contenders.h"
#include "bench/lean_host.h"

namespace zova_bench {
namespace {

using standin::HostString;

// The output length of a result, which the benchmark then releases as the host would; kNilResult for nil.
size_t Consume(HostString* result) {
  if (result == nullptr) return kNilResult;
  const size_t length = size_t(result->byteLength);
  LeanUnlockString(result);
  return length;
}

// The input string lives as long as the runner: one reference, dropped with the last copy of the runner.
std::shared_ptr<HostString> HostInput(std::string_view input) {
  return {LeanHost::Get().NewString(input), &LeanUnlockString};
}

template <typename Call> Contender Zova(Operation operation, const char* calls, Call call) {
  return {operation, "zova", calls, AnyWorkload, /*sameResult=*/true,
          [call](const Workload& workload, const PreparedInput& input) -> Runner {
            auto string = HostInput(input.bytes);
            const CodecFunctions& codecs = LeanHost::Get().codecs();
            return [call, string, &codecs, lineWrap = workload.lineWrap] {
              return Consume(call(codecs, string.get(), lineWrap));
            };
          }};
}

// Decoders get a real TextEncoding, so that each run goes through the host's DefineEncoding as in a script.
const bool registered = AddContenders({
    Zova(Operation::kEncodeBase64, "EncodeBase64",
         [](const CodecFunctions& c, HostString* s, int wrap) { return c.encodeBase64(s, wrap); }),
    Zova(Operation::kDecodeBase64, "DecodeBase64",
         [](const CodecFunctions& c, HostString* s, int) { return c.decodeBase64(s, LeanHost::Get().utf8()); }),
    Zova(Operation::kEncodeQuotedPrintable, "EncodeQuotedPrintable",
         [](const CodecFunctions& c, HostString* s, int) { return c.encodeQuotedPrintable(s); }),
    Zova(Operation::kDecodeQuotedPrintable, "DecodeQuotedPrintable",
         [](const CodecFunctions& c, HostString* s, int) { return c.decodeQuotedPrintable(s, LeanHost::Get().utf8()); }),
    Zova(Operation::kEncodeURLComponent, "EncodeURLComponent",
         [](const CodecFunctions& c, HostString* s, int) { return c.encodeURLComponent(s); }),
    Zova(Operation::kDecodeURLComponent, "DecodeURLComponent",
         [](const CodecFunctions& c, HostString* s, int) { return c.decodeURLComponent(s, LeanHost::Get().utf8()); }),
});

}  // namespace
}  // namespace zova_bench
