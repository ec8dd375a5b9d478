// The plug-in's six codecs as contenders, each called through its registered record on a host string.
#include <memory>

#include "bench/contenders.h"
#include "bench/host_inputs.h"
#include "bench/lean_host.h"

namespace zova_bench {
namespace {

using standin::HostString;

template <typename Call> Contender Zova(Operation operation, const char* calls, Call call) {
  return {operation, "zova", calls, AnyWorkload, /*sameResult=*/true,
          [call](const Workload& workload, const PreparedInput& input) -> Runner {
            auto inputs = std::make_shared<HostInputs>(input);
            const CodecFunctions& codecs = LeanHost::Get().codecs();
            return [call, inputs, &codecs, lineWrap = workload.lines.width](size_t variant) {
              return ReleaseResult(call(codecs, inputs->strings[variant], lineWrap));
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
