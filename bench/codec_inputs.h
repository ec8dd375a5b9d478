// What a codec reads for a workload, and the length of its exact result.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "bench/contenders.h"

namespace zova_bench {

// The plain data itself for an encoder, its encoded form (in the workload's line form for Base64) for a
// decoder; and the length of the exact result, which for a decoder is the plain data's.
std::pair<std::string, size_t> CodecInput(const Workload& workload, size_t size, unsigned variant);

}  // namespace zova_bench
