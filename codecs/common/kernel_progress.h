// How far a decoder's kernel got: the record every kernel that hands the input back to its walk returns.
#pragma once

#include <cstdint>

namespace zova {

// The walk goes on at input byte `read`, having `written` bytes of the result (or counted them, for a counting
// kernel) for the input before it.
struct KernelProgress {
  int32_t read;
  int32_t written;
};

}  // namespace zova
