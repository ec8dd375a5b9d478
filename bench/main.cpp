// The benchmark program: each operation's workloads at 64 B, 4 KiB and 32 MiB, every contender on each, in
// bytes of codec input per second.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "bench/contenders.h"
#include "bench/placed_buffer.h"
#include "bench/naive_encoders.h"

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
std::pair<std::string, size_t> CodecInput(const Workload& workload, size_t size, unsigned variant) {
  std::string plain = MakeSource(workload.source, size, variant);
  switch (workload.operation) {
    case Operation::kEncodeBase64: {
      const size_t resultLength = NaiveEncodeBase64(plain, workload.lineWrap).size();
      return {std::move(plain), resultLength};
    }
    case Operation::kEncodeQuotedPrintable: {
      const size_t resultLength = NaiveEncodeQuotedPrintable(plain).size();
      return {std::move(plain), resultLength};
    }
    case Operation::kEncodeURLComponent: {
      const size_t resultLength = NaiveEncodeURLComponent(plain).size();
      return {std::move(plain), resultLength};
    }
    case Operation::kDecodeBase64: return {NaiveEncodeBase64(plain, workload.lineWrap), size};
    case Operation::kDecodeQuotedPrintable: return {NaiveEncodeQuotedPrintable(plain), size};
    case Operation::kDecodeURLComponent: return {NaiveEncodeURLComponent(plain), size};
  }
  return {};
}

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
