// Which vector instruction sets the codecs' fast kernels may use on this processor, found once and kept.
#pragma once

#include <atomic>

namespace zova {

// Each level includes the ones below it. A kernel of a level runs only when the processor has every instruction
// the level names and the operating system saves the registers the level uses (the xgetbv check), so a level
// never faults with an illegal instruction.
enum class InstructionSet : int {
  kPortable = 0,  // plain i686: the per-byte walks only
  kSse2 = 1,      // SSE2: sixteen-byte integer vectors
  kSsse3 = 2,     // SSE3 and SSSE3 besides: pshufb, the byte shuffle
  kAvx2 = 3,      // AVX2 with BMI1, BMI2 and POPCNT, which every processor with AVX2 has too; YMM state saved
  kAvx512 = 4,    // AVX-512 F, BW, VL, VBMI and VBMI2 (byte permutes, vpcompressb and vpexpandb); ZMM and
                  // opmask state saved
};

// The level BestInstructionSet keeps, as an int; kUnknownInstructionSet until the first call has checked.
inline constexpr int kUnknownInstructionSet = -1;
extern constinit std::atomic<int> gBestInstructionSet;

// The first call's way, out of line: checks the processor, keeps the level, and gives it.
InstructionSet FindBestInstructionSet();

// The highest level this plug-in uses here: what the processor and the operating system allow, lowered to
// the cap this copy of the plug-in was built with (ZOVA_INSTRUCTION_SET_CAP, for test copies that exercise the
// lower levels' kernels on a processor that has the higher ones). Checked on the first call and kept: cpuid is
// slow where it traps to a hypervisor. Racing first calls store the same answer. Inlined into every codec, so
// that once the level is known a codec's choice of kernels is one load and its compares, with no call.
[[gnu::always_inline]] inline InstructionSet BestInstructionSet() {
  const int best = gBestInstructionSet.load(std::memory_order_relaxed);
  if (best == kUnknownInstructionSet) [[unlikely]] return FindBestInstructionSet();
  return static_cast<InstructionSet>(best);
}

// The level the processor and operating system allow, without the build's cap: for tests and benchmarks
// that must know which copies of the plug-in this machine can run. Not cached.
InstructionSet ProcessorInstructionSet();

}  // namespace zova
