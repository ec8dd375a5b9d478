// A malloc for the test program, which the plug-in's malloc import binds to: it notes the calls that come from
// inside the plug-in (the size asked, the address returned) and can refuse some of them, as a host out of memory.
#pragma once

#include <cstddef>
#include <vector>

namespace zova_test {

struct MallocCall {
  size_t size;
  void* result;
  bool operator==(const MallocCall&) const = default;
};

// Whether calls of malloc reach this one. A tool that replaces malloc wherever it is defined (valgrind does, in
// the program too) leaves nothing to observe.
bool MallocIsObservable();

// From now on notes every call of malloc made from code of the loaded object that holds `addressInPlugin`;
// forgets what was noted before. Calls from elsewhere (the test, the stand-in host, the C++ runtime) go unnoted.
void ObserveMallocFrom(const void* addressInPlugin);
void StopObservingMalloc();

// The calls noted since ObserveMallocFrom or the last ForgetMallocCalls, in order.
std::vector<MallocCall> ObservedMallocCalls();
void ForgetMallocCalls();

// From now on a noted call of a size for which `refuse` returns true gives nil and allocates nothing; nil undoes it.
using MallocRefusal = bool (*)(size_t size);
void RefuseMallocWhen(MallocRefusal refuse);

}  // namespace zova_test
