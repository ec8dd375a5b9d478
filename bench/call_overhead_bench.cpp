// The fixed cost under every codec call, which dominates at 64 bytes: a whole registered call on an empty input
// (lock, create, tag, unlock, release) through the lean host.
#include <benchmark/benchmark.h>

#include "bench/lean_host.h"

namespace zova_bench {
namespace {

using standin::HostString;

void BM_CallOverhead_EncodeBase64Empty(benchmark::State& state) {
  LeanHost& host = LeanHost::Get();
  HostString* empty = host.NewString("");
  for (auto _ : state) {
    HostString* result = host.codecs().encodeBase64(empty, 76);
    benchmark::DoNotOptimize(result);
    LeanUnlockString(result);
  }
  LeanUnlockString(empty);
}
BENCHMARK(BM_CallOverhead_EncodeBase64Empty);

// A decoder's fixed cost adds the host's DefineEncoding, found once and then called each time.
void BM_CallOverhead_DecodeBase64Empty(benchmark::State& state) {
  LeanHost& host = LeanHost::Get();
  HostString* empty = host.NewString("");
  for (auto _ : state) {
    HostString* result = host.codecs().decodeBase64(empty, host.utf8());
    benchmark::DoNotOptimize(result);
    if (result != nullptr) LeanUnlockString(result);
  }
  LeanUnlockString(empty);
}
BENCHMARK(BM_CallOverhead_DecodeBase64Empty);

}  // namespace
}  // namespace zova_bench
