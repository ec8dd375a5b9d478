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

inline bool Has(InstructionSet level) { return static_cast<int>(BestInstructionSet()) >= static_cast<int>(level); }

}  // namespace zova

// The fast kernels are compiled for their level by function attributes, not by flags for their whole file, so
// that nothing a kernel file shares with the rest of the plug-in (an inline function of a header, a template)
// can come out of it built for a level the processor may lack. A kernel's entry point also realigns the stack:
// its vector spills want 16 or 32 bytes, and a host may call the plug-in with less. Helpers inside a kernel are
// inlined into it (and take the same level); lambdas do not inherit a target, so kernels do without them.
#define ZOVA_TARGET_SSE2 "sse2"
#define ZOVA_TARGET_SSSE3 "ssse3"
#define ZOVA_TARGET_AVX2 "avx2,bmi,bmi2,popcnt"
#define ZOVA_TARGET_AVX512 "avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,avx2,bmi,bmi2,popcnt"
#define ZOVA_KERNEL(level) [[gnu::target(level), gnu::force_align_arg_pointer, gnu::noinline]]
#define ZOVA_KERNEL_INLINE(level) [[gnu::target(level), gnu::always_inline]] inline
