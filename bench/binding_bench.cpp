// Cost of the binding layer through the built plug-in: a bound call beside a direct one, a local function, a copy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "standin/host.h"
#include "standin/plugin_library.h"

namespace {

uint32_t EchoService(uint32_t instance) { return instance; }
double OldHostVersion() { return 5.8; }
void IgnoreDefinition(void*) {}

// One host and one loaded copy of the plug-in for all benchmarks, with its resolver set.
struct Loaded {
  Loaded() {
    std::string error;
    plugin = standin::PluginLibrary::Load(ZOVA_PLUGIN_PATH, /*freshCopy=*/true, &error);
    if (!plugin) return;
    *static_cast<standin::Resolver*>(plugin->Symbol("gResolver")) = standin::Host::resolver();
    host.Answer("GetControlVisible", reinterpret_cast<void*>(&EchoService));
    host.Answer("ZOVAGetQXVersion", reinterpret_cast<void*>(&OldHostVersion));
    host.Answer("PluginRegisterClass", reinterpret_cast<void*>(&IgnoreDefinition));
  }
  standin::Host host;
  std::unique_ptr<standin::PluginLibrary> plugin;
};

Loaded& Plugin() {
  static Loaded loaded;
  return loaded;
}

template <typename F> F Export(benchmark::State& state, const char* signature) {
  F f = Plugin().plugin ? reinterpret_cast<F>(Plugin().plugin->Find(signature)) : nullptr;
  if (f == nullptr) state.SkipWithError("plug-in or export missing");
  return f;
}

// The baseline: the service called straight through a pointer.
void BM_DirectServiceCall(benchmark::State& state) {
  uint32_t (*volatile service)(uint32_t) = &EchoService;
  uint32_t word = 1;
  for (auto _ : state) benchmark::DoNotOptimize(word = service(word));
}
BENCHMARK(BM_DirectServiceCall);

// A bound binding: a load and test of its slot and one indirect call on top of the baseline.
void BM_BoundBindingCall(benchmark::State& state) {
  auto visible = Export<uint32_t (*)(uint32_t)>(state, "ZOVAGetControlVisible(ZOVAcontrolInstanceStruct*)");
  if (visible == nullptr) return;
  uint32_t word = 1;
  for (auto _ : state) benchmark::DoNotOptimize(word = visible(word));
}
BENCHMARK(BM_BoundBindingCall);

// A function without a host service: two string accessors and a copy of at most four bytes.
void BM_StringToOSType(benchmark::State& state) {
  auto toOSType = Export<uint32_t (*)(standin::HostString*)>(state, "ZOVAstringToOSType(ZOVAstringStruct*)");
  if (toOSType == nullptr) return;
  standin::HostString* text = Plugin().host.NewString("TEXTfile");
  for (auto _ : state) benchmark::DoNotOptimize(toOSType(text));
}
BENCHMARK(BM_StringToOSType);

// A class registration on a host older than 5.9: the version call, one allocation, three words per method record,
// and a look through the copies made so far (so that a copy is never shrunk again), which grows with their number.
// Every copy is kept for good, so each run makes a fixed number of registrations: range(0) definitions of range(1)
// method records, about what one plug-in registers, and then a thousand times as many to show the growth.
void BM_OldHostClassRegistration(benchmark::State& state) {
  auto registerClass = Export<void (*)(uint32_t*)>(state, "ZOVARegisterClass(ZOVAclassDefinition*)");
  if (registerClass == nullptr) return;
  constexpr uint32_t kMethodsWord = 9, kCountWord = 10, kDefinitionWords = 21;
  const uint32_t records = static_cast<uint32_t>(state.range(1));
  std::vector<uint32_t> methods(4 * records, 0x5A5A5A5A);
  uint32_t definition[kDefinitionWords] = {};
  for (auto _ : state) {
    definition[kMethodsWord] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(methods.data()));
    definition[kCountWord] = records;
    registerClass(definition);
    benchmark::DoNotOptimize(definition[kMethodsWord]);
  }
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_OldHostClassRegistration)->Args({50, 8})->Iterations(50);
BENCHMARK(BM_OldHostClassRegistration)->Args({50000, 8})->Iterations(50000);

}  // namespace

BENCHMARK_MAIN();
