// What a cached binding costs over calling the host service itself: the binding loads its slot, tests it and
// makes one indirect call. Measured on ZOVASetStringEncoding, whose lean service is a single store.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bench/lean_host.h"

namespace zova_bench {
namespace {

using standin::HostString;
using SetEncoding = void (*)(HostString* string, unsigned long encoding);

SetEncoding PluginBinding() {
  void* address = LeanHost::Get().plugin().Find("ZOVASetStringEncoding(ZOVAstringStruct*, unsigned long)");
  if (address == nullptr) {
    std::fprintf(stderr, "the plug-in exports no ZOVASetStringEncoding binding\n");
    std::abort();
  }
  return reinterpret_cast<SetEncoding>(address);
}

// The host calling its own service by name: a direct call.
void BM_Binding_DirectCall(benchmark::State& state) {
  HostString* string = LeanHost::Get().NewString("x");
  unsigned long encoding = 0;
  for (auto _ : state) {
    LeanSetStringEncoding(string, uint32_t(++encoding));
    benchmark::DoNotOptimize(string);
  }
  LeanUnlockString(string);
}
BENCHMARK(BM_Binding_DirectCall);

// The service through a function pointer, as the plug-in's slot holds it, with no binding around it.
void BM_Binding_ServicePointer(benchmark::State& state) {
  HostString* string = LeanHost::Get().NewString("x");
  SetEncoding service = [](HostString* s, unsigned long e) { LeanSetStringEncoding(s, uint32_t(e)); };
  unsigned long encoding = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(service);
    service(string, ++encoding);
  }
  LeanUnlockString(string);
}
BENCHMARK(BM_Binding_ServicePointer);

// The plug-in's exported binding once its slot is filled: called through its address, as a caller in another
// object reaches it; inside the plug-in its own codecs call it the same way.
void BM_Binding_CachedBinding(benchmark::State& state) {
  HostString* string = LeanHost::Get().NewString("x");
  SetEncoding binding = PluginBinding();
  binding(string, 0);  // fills the slot, if no codec has yet
  unsigned long encoding = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(binding);
    binding(string, ++encoding);
  }
  LeanUnlockString(string);
}
BENCHMARK(BM_Binding_CachedBinding);

// A whole registered call on an empty input: lock, create, tag, unlock, release. The fixed cost under every
// codec call, which dominates at 64 bytes.
void BM_Binding_EmptyEncodeBase64(benchmark::State& state) {
  LeanHost& host = LeanHost::Get();
  HostString* empty = host.NewString("");
  for (auto _ : state) {
    HostString* result = host.codecs().encodeBase64(empty, 76);
    benchmark::DoNotOptimize(result);
    LeanUnlockString(result);
  }
  LeanUnlockString(empty);
}
BENCHMARK(BM_Binding_EmptyEncodeBase64);

}  // namespace
}  // namespace zova_bench
