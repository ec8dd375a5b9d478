// The plug-in's six codecs as contenders, each called through its registered record on a host string.
#include <memory>
#include <vector>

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

// Host strings over the prepared inputs, one reference each, released with the last copy of the runner.
struct HostInputs {
  explicit HostInputs(const PreparedInput& input) {
    for (size_t variant = 0; variant < input.count(); ++variant) {
      strings.push_back(NewStringOver(input.texts[variant], int32_t(input.lengths[variant])));
    }
  }
  ~HostInputs() {
    for (HostString* string : strings) LeanUnlockString(string);
  }
  HostInputs(const HostInputs&) = delete;
  HostInputs& operator=(const HostInputs&) = delete;

  std::vector<HostString*> strings;
};

template <typename Call> Contender Zova(Operation operation, const char* calls, Call call) {
  return {operation, "zova", calls, AnyWorkload, /*sameResult=*/true,
          [call](const Workload& workload, const PreparedInput& input) -> Runner {
            auto inputs = std::make_shared<HostInputs>(input);
            const CodecFunctions& codecs = LeanHost::Get().codecs();
            return [call, inputs, &codecs, lineWrap = workload.lines.width](size_t variant) {
              return Consume(call(codecs, inputs->strings[variant], lineWrap));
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
