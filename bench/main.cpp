// The benchmark program: each operation's workloads at 64 B, 4 KiB and 1 MiB, every contender on each, in bytes/s.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <utility>

#include "bench/contenders.h"
#include "bench/reference_codecs.h"

namespace zova_bench {
namespace {

// A short call, a typical message part, and a large attachment.
constexpr size_t kSizes[] = {64, 4096, 1 << 20};

std::vector<Workload> Workloads() {
  using O = Operation;
  using S = Source;
  return {
      {O::kEncodeBase64, "binary", S::kBinary, 0},
      {O::kEncodeBase64, "binary-wrap76", S::kBinary, 76},
      {O::kDecodeBase64, "binary", S::kBinary, 0},
      {O::kDecodeBase64, "binary-wrap76", S::kBinary, 76},
      {O::kEncodeQuotedPrintable, "text", S::kText},
      {O::kEncodeQuotedPrintable, "utf8", S::kUtf8},
      {O::kEncodeQuotedPrintable, "binary", S::kBinary},
      {O::kDecodeQuotedPrintable, "text", S::kText},
      {O::kDecodeQuotedPrintable, "utf8", S::kUtf8},
      {O::kDecodeQuotedPrintable, "binary", S::kBinary},
      {O::kEncodeURLComponent, "text", S::kText},
      {O::kEncodeURLComponent, "utf8", S::kUtf8},
      {O::kEncodeURLComponent, "binary", S::kBinary},
      {O::kDecodeURLComponent, "text", S::kText},
      {O::kDecodeURLComponent, "utf8", S::kUtf8},
      {O::kDecodeURLComponent, "binary", S::kBinary},
  };
}

// The codec input for a workload: the plain data itself for an encoder, its encoded form for a decoder.
std::string CodecInput(const Workload& workload, size_t size) {
  std::string plain = MakeSource(workload.source, size);
  switch (workload.operation) {
    case Operation::kDecodeBase64: return ReferenceEncodeBase64(plain, workload.lineWrap);
    case Operation::kDecodeQuotedPrintable: return ReferenceEncodeQuotedPrintable(plain);
    case Operation::kDecodeURLComponent: return ReferenceEncodeURLComponent(plain);
    default: return plain;
  }
}

void RunContender(benchmark::State& state, const Contender* contender, const Workload& workload, size_t size) {
  // Inputs are made when the benchmark first runs, not at registration, so a filtered run makes only its own.
  const std::string input = CodecInput(workload, size);
  Runner run = contender->bind(workload, input);
  size_t outputBytes = run();
  if (outputBytes == kNilResult) {
    state.SkipWithError("the codec gave no result");
    return;
  }
  for (auto _ : state) {
    outputBytes = run();
    benchmark::DoNotOptimize(outputBytes);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
  state.counters["in_bytes"] = double(input.size());
  state.counters["out_bytes"] = double(outputBytes);
}

void RegisterMatrix() {
  for (const Workload& workload : Workloads()) {
    for (size_t size : kSizes) {
      for (const Contender& contender : Contenders()) {
        if (contender.operation != workload.operation || !contender.accepts(workload)) continue;
        const std::string name = std::string(OperationName(workload.operation)) + "/" + workload.label + "/" +
                                 std::to_string(size) + "/" + contender.library;
        benchmark::RegisterBenchmark(name.c_str(), RunContender, &contender, workload, size);
      }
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

bool IsDecoder(Operation operation) {
  return operation == Operation::kDecodeBase64 || operation == Operation::kDecodeQuotedPrintable ||
         operation == Operation::kDecodeURLComponent;
}

}  // namespace zova_bench

int main(int argc, char** argv) {
  zova_bench::RegisterMatrix();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
