// Host strings over a workload's prepared inputs, and the release of a call's result, as the host does both.
#pragma once

#include <cstddef>
#include <vector>

#include "bench/contenders.h"
#include "bench/lean_host.h"

namespace zova_bench {

// One reference each, released with the last copy of the runner that holds them.
struct HostInputs {
  explicit HostInputs(const PreparedInput& input) {
    for (size_t variant = 0; variant < input.count(); ++variant) {
      strings.push_back(NewStringOver(input.texts[variant], int32_t(input.lengths[variant])));
    }
  }
  ~HostInputs() {
    for (standin::HostString* string : strings) LeanUnlockString(string);
  }
  HostInputs(const HostInputs&) = delete;
  HostInputs& operator=(const HostInputs&) = delete;

  std::vector<standin::HostString*> strings;
};

// The output length of a result, which the benchmark then releases as the host would; kNilResult for nil.
inline size_t ReleaseResult(standin::HostString* result) {
  if (result == nullptr) return kNilResult;
  const size_t length = size_t(result->byteLength);
  LeanUnlockString(result);
  return length;
}

}  // namespace zova_bench
