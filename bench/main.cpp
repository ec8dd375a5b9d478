// The benchmark program: each operation's workloads at 64 B, 4 KiB and 32 MiB, every contender on each, in
// bytes of codec input per second.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <climits>
#include <memory>
#include <string>
#include <utility>

#include "bench/contenders.h"
#include "bench/placed_buffer.h"
#include "bench/reference_codecs.h"

namespace zova_bench {
namespace {

// A short call, a typical message part, and a large attachment. Sizes are those of the plain data.
constexpr size_t kSizes[] = {64, 4096, size_t(32) << 20};

std::vector<Workload> Workloads() {
  using O = Operation;
  using S = Source;
  return {
      {O::kEncodeBase64, "binary", "random bytes, no line breaks", S::kBinary, 0},
      {O::kEncodeBase64, "binary-wrap76", "random bytes, 76-column lines", S::kBinary, 76},
      {O::kDecodeBase64, "binary-wrap76", "76-column CR LF text", S::kBinary, 76},
      {O::kDecodeBase64, "binary", "text without line breaks", S::kBinary, 0},
      {O::kEncodeQuotedPrintable, "text", "mail-like text", S::kText},
      {O::kEncodeQuotedPrintable, "utf8", "mail-like UTF-8 text", S::kUtf8},
      {O::kEncodeQuotedPrintable, "binary", "random bytes", S::kBinary},
      {O::kDecodeQuotedPrintable, "text", "encoded mail-like text", S::kText},
      {O::kDecodeQuotedPrintable, "utf8", "encoded mail-like UTF-8 text", S::kUtf8},
      {O::kDecodeQuotedPrintable, "binary", "encoded random bytes", S::kBinary},
      {O::kEncodeURLComponent, "text", "mail-like text", S::kText},
      {O::kEncodeURLComponent, "utf8", "mail-like UTF-8 text", S::kUtf8},
      {O::kEncodeURLComponent, "binary", "random bytes", S::kBinary},
      {O::kDecodeURLComponent, "text", "encoded mail-like text", S::kText},
      {O::kDecodeURLComponent, "utf8", "encoded mail-like UTF-8 text", S::kUtf8},
      {O::kDecodeURLComponent, "binary", "encoded random bytes", S::kBinary},
  };
}

// The codec input for a workload: the plain data itself for an encoder, its encoded form for a decoder; and
// the length of the exact result, which for a decoder is the plain data's.
std::pair<std::string, size_t> CodecInput(const Workload& workload, size_t size) {
  std::string plain = MakeSource(workload.source, size);
  switch (workload.operation) {
    case Operation::kEncodeBase64: {
      const size_t resultLength = ReferenceEncodeBase64(plain, workload.lineWrap).size();
      return {std::move(plain), resultLength};
    }
    case Operation::kEncodeQuotedPrintable: {
      const size_t resultLength = ReferenceEncodeQuotedPrintable(plain).size();
      return {std::move(plain), resultLength};
    }
    case Operation::kEncodeURLComponent: {
      const size_t resultLength = ReferenceEncodeURLComponent(plain).size();
      return {std::move(plain), resultLength};
    }
    case Operation::kDecodeBase64: return {ReferenceEncodeBase64(plain, workload.lineWrap), size};
    case Operation::kDecodeQuotedPrintable: return {ReferenceEncodeQuotedPrintable(plain), size};
    case Operation::kDecodeURLComponent: return {ReferenceEncodeURLComponent(plain), size};
  }
  return {};
}

// The benchmarks of one workload and size run one after another, so the last prepared input serves them all;
// it is made when the first of them runs, not at registration, so a filtered run makes only its own.
const PreparedInput& Prepare(const Workload& workload, size_t size) {
  struct Prepared {
    Operation operation{};
    std::string label;
    size_t size = 0;
    std::unique_ptr<PlacedBuffer> input;
    PreparedInput view{};
  };
  static Prepared last;
  if (last.input == nullptr || last.operation != workload.operation || last.label != workload.label ||
      last.size != size) {
    last.input.reset();  // 32 MiB inputs: the old one goes before the new one is made
    auto [bytes, resultLength] = CodecInput(workload, size);
    last.input = std::make_unique<PlacedBuffer>(bytes, Placement::kInput);
    last.operation = workload.operation;
    last.label = workload.label;
    last.size = size;
    last.view = {last.input->view(), resultLength};
  }
  return last.view;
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
  size_t outputBytes = run();
  if (outputBytes == kNilResult) return Fail(state, "the codec gave no result");
  if (contender->sameResult && outputBytes != input.expectedOutput) {
    return Fail(state, "a result of " + std::to_string(outputBytes) + " bytes, not " +
                           std::to_string(input.expectedOutput));
  }
  const long faultsBefore = MinorPageFaults();
  for (auto _ : state) {
    outputBytes = run();
    benchmark::DoNotOptimize(outputBytes);
  }
  const long faults = MinorPageFaults() - faultsBefore;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.bytes.size()));
  // The README table reads the row's and the contender's descriptions from the label, a tab between them.
  state.SetLabel(workload->description + "\t" + contender->calls);
  state.counters["in_bytes"] = double(input.bytes.size());
  state.counters["out_bytes"] = double(outputBytes);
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
  zova_bench::KeepFreedMemoryMapped();
  zova_bench::RegisterMatrix();
  benchmark::AddCustomContext("peers", ZOVA_BENCH_PEERS);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return zova_bench::gFailedBenchmarks == 0 ? 0 : 1;
}
