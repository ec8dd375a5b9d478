// The instruction-set level a processor allows, decided from its cpuid and xgetbv words alone.
#pragma once

#include <cstdint>

#include "codecs/common/instruction_sets.h"

namespace zova {

// What the processor says of itself: the cpuid words that name the instructions the kernels use, and XCR0,
// the register states the operating system saves. A word that was not read (a leaf past the highest one, XCR0
// without OSXSAVE) holds zero.
struct ProcessorWords {
  uint32_t maxLeaf = 0;   // cpuid leaf 0, EAX: the highest basic leaf; 0 also where cpuid itself is missing
  uint32_t leaf1Ecx = 0;  // cpuid leaf 1, ECX and EDX: the feature flags
  uint32_t leaf1Edx = 0;
  uint32_t leaf7Ebx = 0;  // cpuid leaf 7, sub-leaf 0, EBX and ECX: the structured extended features
  uint32_t leaf7Ecx = 0;
  uint32_t xcr0 = 0;      // xgetbv with ECX = 0
};

// The highest level whose kernels can run: every instruction set the level's kernels are compiled for (see
// ZOVA_TARGET_* in instruction_sets.h) is present, and the OS saves the registers they use. Words past
// maxLeaf and an XCR0 without OSXSAVE count as zero, whatever they hold.
InstructionSet LevelOfProcessor(const ProcessorWords& words);

}  // namespace zova
