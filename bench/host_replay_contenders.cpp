// "host" contenders at the small sizes: the host services a codec call uses, called in the same order on the
// same strings, with no codec work between them. A zova figure less this one is the plug-in's own share.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/contenders.h"
#include "bench/host_inputs.h"
#include "bench/lean_host.h"
#include "standin/host_string.h"

namespace zova_bench {
namespace {

using standin::HostString;

// The largest size at which the row is timed: the fixed cost it shows matters for small calls only.
constexpr size_t kLargestReplayedSize = 4096;

// Lock the input and read its text and length; create the result at its length and take its writable text.
HostString* OpenCall(const LeanServices& host, HostString* data, size_t resultLength) {
  host.lockString(data);
  benchmark::DoNotOptimize(data->buffer);
  benchmark::DoNotOptimize(data->byteLength);
  HostString* result = host.buildString(nullptr, int32_t(resultLength));
  if (result == nullptr || size_t(result->byteLength) != resultLength) return nullptr;
  benchmark::DoNotOptimize(result->buffer);
  return result;
}

// An encoder ends by unlocking its input and tagging its result US-ASCII.
size_t ReplayEncoder(const LeanServices& host, HostString* data, size_t resultLength) {
  HostString* result = OpenCall(host, data, resultLength);
  if (result == nullptr) return kNilResult;
  host.unlockString(data);
  host.setStringEncoding(result, standin::kEncodingASCII);
  return ReleaseResult(result);
}

// A decoder ends by unlocking its input and handing its result to DefineEncoding, then dropping its own
// reference to the result.
size_t ReplayDecoder(const LeanServices& host, HostString* data, size_t resultLength) {
  HostString* result = OpenCall(host, data, resultLength);
  if (result == nullptr) return kNilResult;
  host.unlockString(data);
  HostString* tagged = host.defineEncoding(result, LeanHost::Get().utf8());
  host.unlockString(result);
  return ReleaseResult(tagged);
}

using Replay = size_t (*)(const LeanServices& host, HostString* data, size_t resultLength);

Contender HostServices(Operation operation, Replay replay) {
  return {operation, "host", "the host services of a call alone", AnyWorkload, /*sameResult=*/true,
          [replay](const Workload&, const PreparedInput& input) -> Runner {
            auto inputs = std::make_shared<HostInputs>(input);
            const LeanServices& host = LeanHostServices();
            return [replay, inputs, &host, &input](size_t variant) {
              return replay(host, inputs->strings[variant], input.expectedOutputs[variant]);
            };
          },
          kLargestReplayedSize};
}

const bool registered = AddContenders({
    HostServices(Operation::kEncodeBase64, &ReplayEncoder),
    HostServices(Operation::kDecodeBase64, &ReplayDecoder),
    HostServices(Operation::kEncodeQuotedPrintable, &ReplayEncoder),
    HostServices(Operation::kDecodeQuotedPrintable, &ReplayDecoder),
    HostServices(Operation::kEncodeURLComponent, &ReplayEncoder),
    HostServices(Operation::kDecodeURLComponent, &ReplayDecoder),
});

}  // namespace
}  // namespace zova_bench
