// The test program's own malloc: forwards to the C library's, noting (and refusing, when asked) the plug-in's calls.
#include "observed_malloc.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace zova_test {
namespace {

// The plug-in's address range: from its lowest loadable segment to the end of its highest.
std::atomic<uintptr_t> gPluginStart{0};
std::atomic<uintptr_t> gPluginEnd{0};
std::atomic<MallocRefusal> gRefusal{nullptr};
std::atomic<uint32_t> gEveryCall{0};

// Room for the calls of the largest test; malloc cannot grow a container of its own calls. Calls beyond it are
// counted but not kept, and ObservedMallocCalls then says so by a call of size SIZE_MAX.
constexpr uint32_t kMaxCalls = 1 << 15;
MallocCall gCalls[kMaxCalls];
std::atomic<uint32_t> gCallCount{0};

struct RangeSearch {
  uintptr_t address;
  uintptr_t start = 0;
  uintptr_t end = 0;
};

int FindObject(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<RangeSearch*>(data);
  uintptr_t start = UINTPTR_MAX, end = 0;
  bool holds = false;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const uintptr_t from = info->dlpi_addr + segment.p_vaddr, to = from + segment.p_memsz;
    start = std::min(start, from);
    end = std::max(end, to);
    holds = holds || (search->address >= from && search->address < to);
  }
  if (!holds) return 0;
  search->start = start;
  search->end = end;
  return 1;
}

using MallocFunction = void* (*)(size_t);
extern "C" void* __libc_malloc(size_t size);

// The malloc this one stands in front of: the next definition after the program's own, as found by the loader.
[[maybe_unused]] MallocFunction NextMalloc() {
  static std::atomic<MallocFunction> next{nullptr};
  static std::atomic<bool> looking{false};
  MallocFunction found = next.load(std::memory_order_acquire);
  if (found != nullptr) return found;
  if (looking.exchange(true)) return &__libc_malloc;  // the loader allocating while it looks
  found = reinterpret_cast<MallocFunction>(dlsym(RTLD_NEXT, "malloc"));
  next.store(found, std::memory_order_release);
  return found;
}

}  // namespace

bool MallocIsObservable() {
  void* (*volatile allocate)(size_t) = &malloc;  // called through a pointer, so that the call is not elided
  const uint32_t before = gEveryCall.load();
  std::free(allocate(16));
  return gEveryCall.load() != before;
}

void ObserveMallocFrom(const void* addressInPlugin) {
  RangeSearch search{reinterpret_cast<uintptr_t>(addressInPlugin)};
  dl_iterate_phdr(&FindObject, &search);
  gPluginStart.store(0);
  gPluginEnd.store(0);
  ForgetMallocCalls();
  gPluginStart.store(search.start);
  gPluginEnd.store(search.end);
}

void StopObservingMalloc() {
  gPluginStart.store(0);
  gPluginEnd.store(0);
  gRefusal.store(nullptr);
}

std::vector<MallocCall> ObservedMallocCalls() {
  const uint32_t count = gCallCount.load();
  std::vector<MallocCall> calls(gCalls, gCalls + std::min(count, kMaxCalls));
  if (count > kMaxCalls) calls.push_back({SIZE_MAX, nullptr});
  return calls;
}

void ForgetMallocCalls() { gCallCount.store(0); }

void RefuseMallocWhen(MallocRefusal refuse) { gRefusal.store(refuse); }

}  // namespace zova_test

// AddressSanitizer brings its own allocator, whose malloc a definition of the program's own would take the place
// of: the sanitizer build keeps the allocator as it is, and the tests that observe malloc skip there.
#if !ZOVA_SANITIZED
extern "C" void* malloc(size_t size) {
  using namespace zova_test;
  gEveryCall.fetch_add(1, std::memory_order_relaxed);
  const auto caller = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  if (caller < gPluginStart.load(std::memory_order_relaxed) || caller >= gPluginEnd.load(std::memory_order_relaxed)) {
    return NextMalloc()(size);
  }
  const MallocRefusal refuse = gRefusal.load();
  void* result = refuse != nullptr && refuse(size) ? nullptr : NextMalloc()(size);
  const uint32_t index = gCallCount.fetch_add(1);
  if (index < kMaxCalls) gCalls[index] = {size, result};
  return result;
}
#endif
