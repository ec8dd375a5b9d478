// The binding list and the fixed exports as data, for tools and tests that check or describe them.
#pragma once

#include <string>
#include <vector>

namespace zova {

struct BindingRow {
  const char* kind;        // "Plain", "Gated", "Own" or "Local"
  const char* result;      // the C++ result type as written in the list
  const char* name;        // the exported name
  const char* key;         // the resolver key; nil for a Local row
  const char* parameters;  // "(ZOVAstringStruct*, int)", as the demangler prints them
};

inline const std::vector<BindingRow>& BindingRows() {
  static const std::vector<BindingRow> rows = {
#define ZOVA_BINDING(kind, result, name, key, params) {#kind, #result, #name, key, #params},
#include "host/binding_list.h"
#undef ZOVA_BINDING
  };
  return rows;
}

// The demangled signature of a binding, as `nm -DC` shows it: "ZOVACString(ZOVAstringStruct*)".
inline std::string Signature(const BindingRow& row) { return std::string(row.name) + row.parameters; }

// Every symbol the binding layer exports in each plug-in, undecorated names and demangled C++ signatures alike;
// the plug-in's own method records come on top.
inline std::vector<std::string> ExpectedExports() {
  std::vector<std::string> names = {
#define ZOVA_C_EXPORT(symbol) #symbol,
#define ZOVA_CXX_EXPORT(signature) signature,
#include "host/fixed_exports.h"
#undef ZOVA_C_EXPORT
#undef ZOVA_CXX_EXPORT
  };
  for (const BindingRow& row : BindingRows()) names.push_back(Signature(row));
  return names;
}

}  // namespace zova
