// The floor for every row: memcpy of the row's result size, between warm placed buffers, as a contender of
// each operation. A codec's figure over memcpy's says how close it comes to only writing its result.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench/contenders.h"
#include "bench/placed_buffer.h"

namespace zova_bench {
namespace {

Contender Memcpy(Operation operation) {
  return {operation, "memcpy", "memcpy of the result size", AnyWorkload, /*sameResult=*/true,
          [](const Workload&, const PreparedInput& input) -> Runner {
            auto from = std::make_shared<PlacedBuffer>(input.largestOutput, Placement::kInput);
            SharedBuffer to = OutputBuffer(input.largestOutput);
            return [from, to, &input](size_t variant) {
              const size_t length = input.expectedOutputs[variant];
              std::memcpy(to->data(), from->data(), length);
              benchmark::ClobberMemory();
              return length;
            };
          }};
}

const bool registered = AddContenders({
    Memcpy(Operation::kEncodeBase64), Memcpy(Operation::kDecodeBase64),
    Memcpy(Operation::kEncodeQuotedPrintable), Memcpy(Operation::kDecodeQuotedPrintable),
    Memcpy(Operation::kEncodeURLComponent), Memcpy(Operation::kDecodeURLComponent),
});

}  // namespace
}  // namespace zova_bench
