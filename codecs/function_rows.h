// The function list as data, for the tools that describe the six functions (the host-interface reference).
#pragma once

#include <vector>

namespace zova {

// One of the six functions, from the function list: its name (its record is exported as <name>Method) and the
// declaration its record hands the host, in registration order.
struct FunctionRow {
  const char* name;
  const char* declaration;
};

inline const std::vector<FunctionRow>& FunctionRows() {
  static const std::vector<FunctionRow> rows = {
#define ZOVA_FUNCTION(name, parameters, declaration) {#name, declaration},
#include "codecs/function_list.h"
#undef ZOVA_FUNCTION
  };
  return rows;
}

}  // namespace zova
