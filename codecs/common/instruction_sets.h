// Which vector instruction sets the codecs' fast kernels may use on this processor, found once and kept.
#pragma once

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

// The highest level this plug-in uses here: what the processor and the operating system allow, lowered to
// the cap this copy of the plug-in was built with (ZOVA_INSTRUCTION_SET_CAP, for test copies that exercise the
// lower levels' kernels on a processor that has the higher ones). Checked on the first call and kept: cpuid is
// slow where it traps to a hypervisor. Racing first calls store the same answer.
InstructionSet BestInstructionSet();

// The level the processor and operating system allow, without the build's cap: for tests and benchmarks
// that must know which copies of the plug-in this machine can run. Not cached.
InstructionSet ProcessorInstructionSet();

}  // namespace zova
