// Writes the template of every plug-in's linker version script from the binding list: the binding layer's
// symbols, a line that zova_add_plugin replaces with the plug-in's own records, and nothing else exported.
#include <cstdio>

#include "host/binding_table.h"

int main() {
  std::puts("{");
  std::puts("  global:");
#define ZOVA_C_EXPORT(symbol) std::puts("    " #symbol ";");
#define ZOVA_CXX_EXPORT(signature)
#include "host/fixed_exports.h"
#undef ZOVA_C_EXPORT
#undef ZOVA_CXX_EXPORT
  std::puts("    @ZOVA_PLUGIN_RECORDS@");
  std::puts("    extern \"C++\" {");
#define ZOVA_C_EXPORT(symbol)
#define ZOVA_CXX_EXPORT(signature) std::printf("      \"%s\";\n", signature);
#include "host/fixed_exports.h"
#undef ZOVA_C_EXPORT
#undef ZOVA_CXX_EXPORT
  for (const zova::BindingRow& row : zova::BindingRows()) std::printf("      \"%s\";\n", zova::Signature(row).c_str());
  std::puts("    };");
  std::puts("  local: *;");
  std::puts("};");
  return 0;
}
