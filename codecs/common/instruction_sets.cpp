// Processor detection for the codecs' kernels: cpuid for the instructions, xgetbv for the registers the OS saves.
#include "codecs/common/instruction_sets.h"

#include <cpuid.h>

#include <atomic>
#include <cstdint>

#ifndef ZOVA_INSTRUCTION_SET_CAP
#define ZOVA_INSTRUCTION_SET_CAP 4  // no cap: the shipped plug-in takes the best the processor has
#endif

namespace zova {
namespace {

// cpuid leaf 7 (structured extended features), sub-leaf 0: bits of EBX and ECX.
constexpr unsigned kLeaf7EbxBmi1 = 1u << 3;
constexpr unsigned kLeaf7EbxAvx2 = 1u << 5;
constexpr unsigned kLeaf7EbxBmi2 = 1u << 8;
constexpr unsigned kLeaf7EbxAvx512F = 1u << 16;
constexpr unsigned kLeaf7EbxAvx512Bw = 1u << 30;
constexpr unsigned kLeaf7EbxAvx512Vl = 1u << 31;
constexpr unsigned kLeaf7EcxAvx512Vbmi = 1u << 1;
constexpr unsigned kLeaf7EcxAvx512Vbmi2 = 1u << 6;

// XCR0, the register states the operating system saves on a context switch: bit 1 XMM, bit 2 the upper halves of
// YMM, bits 5 to 7 the opmask registers, the upper halves of ZMM0-15 and ZMM16-31 (in 32-bit code only ZMM0-7
// exist, but the OS enables the three together).
constexpr uint32_t kXcr0Ymm = (1u << 1) | (1u << 2);
constexpr uint32_t kXcr0Zmm = kXcr0Ymm | (1u << 5) | (1u << 6) | (1u << 7);

// xgetbv with ECX = 0, spelled as its bytes (0F 01 D0) so that an assembler set for plain i686 takes it; only
// executed once cpuid has said OSXSAVE, that the OS has turned the instruction on.
uint32_t Xcr0() {
  uint32_t low = 0, high = 0;
  __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
  return low;
}

constexpr int kUnknown = -1;
constinit std::atomic<int> gBestInstructionSet{kUnknown};

}  // namespace

InstructionSet ProcessorInstructionSet() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid returns 0 where cpuid itself or the leaf is missing.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (edx & bit_SSE2) == 0) return InstructionSet::kPortable;
  if ((ecx & bit_SSE3) == 0 || (ecx & bit_SSSE3) == 0) return InstructionSet::kSse2;
  const bool osSavesRegisters = (ecx & bit_OSXSAVE) != 0;
  const bool popcnt = (ecx & bit_POPCNT) != 0;
  const uint32_t xcr0 = osSavesRegisters ? Xcr0() : 0;
  unsigned ebx7 = 0, ecx7 = 0, edx7 = 0, eax7 = 0;
  if (__get_cpuid_count(7, 0, &eax7, &ebx7, &ecx7, &edx7) == 0) return InstructionSet::kSsse3;

  const unsigned avx2 = kLeaf7EbxAvx2 | kLeaf7EbxBmi1 | kLeaf7EbxBmi2;
  if ((ebx7 & avx2) != avx2 || !popcnt || (xcr0 & kXcr0Ymm) != kXcr0Ymm) return InstructionSet::kSsse3;
  const unsigned avx512Ebx = kLeaf7EbxAvx512F | kLeaf7EbxAvx512Bw | kLeaf7EbxAvx512Vl;
  const unsigned avx512Ecx = kLeaf7EcxAvx512Vbmi | kLeaf7EcxAvx512Vbmi2;
  if ((ebx7 & avx512Ebx) != avx512Ebx || (ecx7 & avx512Ecx) != avx512Ecx || (xcr0 & kXcr0Zmm) != kXcr0Zmm) {
    return InstructionSet::kAvx2;
  }
  return InstructionSet::kAvx512;
}

InstructionSet BestInstructionSet() {
  int best = gBestInstructionSet.load(std::memory_order_relaxed);
  if (best == kUnknown) {
    best = static_cast<int>(ProcessorInstructionSet());
    if (best > ZOVA_INSTRUCTION_SET_CAP) best = ZOVA_INSTRUCTION_SET_CAP;
    gBestInstructionSet.store(best, std::memory_order_relaxed);
  }
  return static_cast<InstructionSet>(best);
}

}  // namespace zova
