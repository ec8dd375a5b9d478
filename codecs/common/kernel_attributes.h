// The function attributes the codecs' kernels and walks are compiled with: one vocabulary for every level.
#pragma once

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

// A kernel's own helpers, one attribute per level: always inlined into a kernel of that level or higher.
#define ZOVA_INLINE_SSE2 ZOVA_KERNEL_INLINE(ZOVA_TARGET_SSE2)
#define ZOVA_INLINE_SSSE3 ZOVA_KERNEL_INLINE(ZOVA_TARGET_SSSE3)
#define ZOVA_INLINE_AVX2 ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX2)
#define ZOVA_INLINE_AVX512 ZOVA_KERNEL_INLINE(ZOVA_TARGET_AVX512)

// The small helpers that every byte of a walk goes through: inlined into the walk, where a call per byte
// would cost more than the work itself. They name no level, so they may be inlined into a kernel of any.
#define ZOVA_PER_BYTE [[gnu::always_inline]] inline
