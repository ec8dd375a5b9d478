// Where each kind of definition that a version-gated registration takes keeps its method array, as the host lays
// the definition out: 32-bit word indices of its own, independent of the plug-in's headers.
#pragma once

#include <cstddef>
#include <string_view>

namespace zova_test {

// Where the host reads `methods` and `methodCount` in one kind of definition, and the words up to the last one
// the plug-in touches.
struct DefinitionLayout {
  const char* parameters;  // the gated row's parameter list
  size_t methodsWord;
  size_t countWord;
  size_t words;
};
inline constexpr DefinitionLayout kDefinitionLayouts[] = {
    {"(ZOVAclassDefinition*)", 9, 10, 21},
    {"(ZOVAcontrol*)", 10, 11, 16},
    {"(ZOVAinterfaceDefinition*)", 2, 3, 4},
    {"(ZOVAmoduleDefinition*)", 2, 3, 4},
};

// The layout of the definition that a gated row with these parameters takes; nil for any other parameters.
constexpr const DefinitionLayout* DefinitionLayoutOf(std::string_view parameters) {
  for (const DefinitionLayout& layout : kDefinitionLayouts) {
    if (parameters == layout.parameters) return &layout;
  }
  return nullptr;
}

}  // namespace zova_test
