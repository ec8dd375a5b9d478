// The benchmark matrix's rows: every operation with each input shape and line form that suits it.
#pragma once

#include <vector>

#include "bench/contenders.h"

namespace zova_bench {

std::vector<Workload> Workloads();

}  // namespace zova_bench
