// The benchmark program: each operation's workloads at 64 B, 256 B, 4 KiB and 32 MiB, every contender on each,
// in bytes of codec input per second.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "bench/codec_inputs.h"
#include "bench/contenders.h"
#include "bench/placed_buffer.h"
#include "bench/plugin_copy.h"
#include "bench/workloads.h"

namespace zova_bench {
namespace {

// A short call, a short field, a typical message part, and a large attachment. Sizes are those of the plain
// data.
constexpr size_t kSizes[] = {64, 256, 4096, size_t(32) << 20};

// Small inputs are many distinct ones, taken in turn, as a host's calls never see the same data twice. A
// branch predictor that meets the same few kilobytes thousands of times learns their branches: one 4 KiB input
// of random bytes, repeated, ran zova's quoted-printable encoder at 140 MB/s over a third of a second and at
// 278 MB/s over a second. 256 KiB of distinct inputs are more branches than any predictor holds, and little
// enough to stay in a core's L2 cache, as a part just received would be.
constexpr size_t kRotationBytes = size_t(256) << 10;

unsigned VariantCount(size_t size) { return size >= kRotationBytes ? 1 : unsigned(kRotationBytes / size); }

// The distance between two inputs in their block: a byte before each (a host string's length prefix), its
// text, and a zero after it. Inputs of half a page or more each start a page of their own, at the input page
// offset; shorter ones start on consecutive cache lines.
size_t VariantStride(size_t largestLength) {
  const size_t unit = largestLength >= kPageBytes / 2 ? kPageBytes : 64;
  return (largestLength + 2 + unit - 1) / unit * unit;
}

// The benchmarks of one workload and size run one after another, so the last prepared input serves them all;
// it is made when the first of them runs, not at registration, so a filtered run makes only its own.
const PreparedInput& Prepare(const Workload& workload, size_t size) {
  struct Prepared {
    Operation operation{};
    std::string label;
    size_t size = 0;
    std::unique_ptr<PlacedBuffer> block;
    PreparedInput input;
  };
  static Prepared last;
  if (last.block != nullptr && last.operation == workload.operation && last.label == workload.label &&
      last.size == size) {
    return last.input;
  }
  last.block.reset();  // 32 MiB inputs: the old one goes before the new one is made
  last.input = {};
  std::vector<std::string> texts;
  PreparedInput& input = last.input;
  for (unsigned variant = 0; variant < VariantCount(size); ++variant) {
    auto [text, resultLength] = CodecInput(workload, size, variant);
    input.lengths.push_back(text.size());
    input.expectedOutputs.push_back(resultLength);
    input.largestLength = std::max(input.largestLength, text.size());
    input.largestOutput = std::max(input.largestOutput, resultLength);
    texts.push_back(std::move(text));
  }
  const size_t stride = VariantStride(input.largestLength);
  last.block = std::make_unique<PlacedBuffer>(stride * texts.size(), Placement::kInput);
  for (size_t variant = 0; variant < texts.size(); ++variant) {
    char* at = last.block->chars() + variant * stride;
    std::memcpy(at, texts[variant].data(), texts[variant].size());
    input.texts.push_back(at);
  }
  last.operation = workload.operation;
  last.label = workload.label;
  last.size = size;
  return input;
}

// Benchmarks that could not run; the program fails when there are any, so that the smoke test notices.
int gFailedBenchmarks = 0;

void Fail(benchmark::State& state, const std::string& message) {
  ++gFailedBenchmarks;
  state.SkipWithError(message.c_str());
}

long MinorPageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void RunContender(benchmark::State& state, const Contender* contender, const Workload* workload, size_t size) {
  const PreparedInput& input = Prepare(*workload, size);
  Runner run = contender->bind(*workload, input);
  // One turn over the inputs before timing: it checks every result and leaves the buffers warm.
  size_t inputBytes = 0, outputBytes = 0;
  for (size_t variant = 0; variant < input.count(); ++variant) {
    const size_t length = run(variant);
    if (length == kNilResult) return Fail(state, "the codec gave no result");
    if (contender->sameResult && length != input.expectedOutputs[variant]) {
      return Fail(state, "a result of " + std::to_string(length) + " bytes, not " +
                             std::to_string(input.expectedOutputs[variant]) + ", for input " + std::to_string(variant));
    }
    inputBytes += input.lengths[variant];
    outputBytes += length;
  }
  const long faultsBefore = MinorPageFaults();
  int64_t bytesRead = 0;
  size_t variant = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(run(variant));
    bytesRead += int64_t(input.lengths[variant]);
    if (++variant == input.count()) variant = 0;
  }
  const long faults = MinorPageFaults() - faultsBefore;
  state.SetBytesProcessed(bytesRead);
  // The README table reads the row's and the contender's descriptions from the label, a tab between them.
  state.SetLabel(workload->description + "\t" + contender->calls);
  state.counters["inputs"] = double(input.count());
  state.counters["in_bytes"] = double(inputBytes) / double(input.count());  // averages over the inputs
  state.counters["out_bytes"] = double(outputBytes) / double(input.count());
  // Near 0 when every call writes to memory that is already mapped, as a warm host's would be.
  state.counters["page_faults"] = benchmark::Counter(double(faults), benchmark::Counter::kAvgIterations);
}

void RegisterMatrix() {
  static const std::vector<Workload> workloads = Workloads();
  for (const Workload& workload : workloads) {
    for (size_t size : kSizes) {
      for (const Contender& contender : Contenders()) {
        if (contender.operation != workload.operation || !contender.accepts(workload)) continue;
        if (size > contender.largestSize) continue;
        const std::string name = std::string(OperationName(workload.operation)) + "/" + workload.label + "/" +
                                 std::to_string(size) + "/" + contender.name;
        benchmark::RegisterBenchmark(name.c_str(), RunContender, &contender, &workload, size);
      }
    }
  }
}

// A warm process, as a long-running host is: memory freed stays mapped and is handed out again, so the large
// results of one call land in pages that earlier calls touched, for the plug-in's strings and for the
// buffers peers allocate alike. Without this glibc maps blocks of 128 KiB and more afresh on every call, and
// a 32 MiB figure would count page faults, not the codec.
void KeepFreedMemoryMapped() {
  mallopt(M_MMAP_MAX, 0);               // no block of its own mapping: all from the heap, which is kept
  mallopt(M_TRIM_THRESHOLD, INT_MAX);   // and never handed back to the system
}

// What the run's output says besides the figures, for the table made from it: the peers it was built against,
// the plug-in copy and the instruction set its codecs ran at, and the filter when only some benchmarks ran.
void AddRunContext(int argc, char** argv) {
  benchmark::AddCustomContext("peers", ZOVA_BENCH_PEERS);
  benchmark::AddCustomContext("plugin", ChosenPluginCopy().name);
  benchmark::AddCustomContext("instruction_set", ChosenPluginCopy().level);
  constexpr std::string_view kFilterFlag = "--benchmark_filter=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with(kFilterFlag)) {
      benchmark::AddCustomContext("filter", std::string(argument.substr(kFilterFlag.size())));
    }
  }
}

}  // namespace

std::vector<Contender>& Contenders() {
  static std::vector<Contender> contenders;
  return contenders;
}

bool AddContenders(std::vector<Contender> contenders) {
  for (Contender& contender : contenders) Contenders().push_back(std::move(contender));
  return true;
}

const char* OperationName(Operation operation) {
  switch (operation) {
    case Operation::kEncodeBase64: return "EncodeBase64";
    case Operation::kDecodeBase64: return "DecodeBase64";
    case Operation::kEncodeQuotedPrintable: return "EncodeQuotedPrintable";
    case Operation::kDecodeQuotedPrintable: return "DecodeQuotedPrintable";
    case Operation::kEncodeURLComponent: return "EncodeURLComponent";
    case Operation::kDecodeURLComponent: return "DecodeURLComponent";
  }
  return "?";
}

}  // namespace zova_bench

int main(int argc, char** argv) {
  if (zova_bench::ChosenPluginCopy().path.empty()) {
    std::fprintf(stderr, "ZOVA_BENCH_COPY names no copy of the plug-in; the copies are %s\n",
                 zova_bench::PluginCopyNames());
    return 2;
  }
  zova_bench::KeepFreedMemoryMapped();
  zova_bench::RegisterMatrix();
  zova_bench::AddRunContext(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return zova_bench::gFailedBenchmarks == 0 ? 0 : 1;
}
