// The one way a codec picks its kernels: a constant table of rows, best first, and the first the processor has.
#pragma once

#include <cstddef>

#include "codecs/common/instruction_sets.h"

namespace zova {

// One row of a codec's kernel table: the level the row needs, the kernels that run there (a record of entry
// points, and what the codec's driver must know about their reach), and, where the row takes a pass from another
// level's kernels, why; nullptr where every pass is the row's own level. The rows are written
// `{InstructionSet::kLevel, {kernels...}, why}`, the kernels named `<Verb><Level>`: the README's kernel matrix is
// read from them.
template <typename Kernels> struct KernelRow {
  InstructionSet level;
  Kernels kernels;
  const char* borrowedBecause;
};

// The kernels of the first row whose level this processor has (BestInstructionSet, found once and kept), or
// nullptr when it has none of them: the codec's walk then does everything.
template <typename Kernels, size_t kRows> const Kernels* ChooseKernels(const KernelRow<Kernels> (&rows)[kRows]) {
  const int best = static_cast<int>(BestInstructionSet());
  // Unrolled, each row's level is a constant of the code: the choice is a few compares with no table read.
#pragma GCC unroll 8
  for (const KernelRow<Kernels>& row : rows) {
    if (static_cast<int>(row.level) <= best) return &row.kernels;
  }
  return nullptr;
}

}  // namespace zova
