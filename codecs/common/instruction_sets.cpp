// Processor detection for the codecs' kernels: cpuid for the instructions, xgetbv for the registers the OS saves;
// what they allow is decided in processor_level.cpp.
#include "codecs/common/instruction_sets.h"

#include "codecs/common/processor_level.h"

#include <cpuid.h>

#include <atomic>
#include <cstdint>

#ifndef ZOVA_INSTRUCTION_SET_CAP
#define ZOVA_INSTRUCTION_SET_CAP 4  // no cap: the shipped plug-in takes the best the processor has
#endif

namespace zova {
namespace {

// xgetbv with ECX = 0, spelled as its bytes (0F 01 D0) so that an assembler set for plain i686 takes it; only
// executed once cpuid has said OSXSAVE, that the OS has turned the instruction on.
uint32_t Xcr0() {
  uint32_t low = 0, high = 0;
  __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
  return low;
}

}  // namespace

constinit std::atomic<int> gBestInstructionSet{kUnknownInstructionSet};

InstructionSet ProcessorInstructionSet() {
  ProcessorWords words;
  // 0 where the processor has no cpuid instruction at all.
  words.maxLeaf = __get_cpuid_max(0, nullptr);
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (words.maxLeaf >= 1 && __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
    words.leaf1Ecx = ecx;
    words.leaf1Edx = edx;
  }
  if (words.maxLeaf >= 7 && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
    words.leaf7Ebx = ebx;
    words.leaf7Ecx = ecx;
  }
  if ((words.leaf1Ecx & bit_OSXSAVE) != 0) words.xcr0 = Xcr0();
  return LevelOfProcessor(words);
}

InstructionSet FindBestInstructionSet() {
  int best = static_cast<int>(ProcessorInstructionSet());
  if (best > ZOVA_INSTRUCTION_SET_CAP) best = ZOVA_INSTRUCTION_SET_CAP;
  gBestInstructionSet.store(best, std::memory_order_relaxed);
  return static_cast<InstructionSet>(best);
}

}  // namespace zova
