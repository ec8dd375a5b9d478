// Which copy of the plug-in the codec benchmarks load, and the instruction set its codecs run at here.
#pragma once

#include <string>

namespace zova_bench {

// The shipped plug-in takes the best instruction set the processor has. ZOVA_BENCH_COPY=<name> (one of the
// test copies' levels: portable, sse2, ssse3, avx2) loads the copy capped at that level instead, so that a
// machine with the higher levels also measures the kernels of a lower one.
struct PluginCopy {
  std::string path;   // empty when ZOVA_BENCH_COPY names no copy there is
  std::string name;   // "zova_codecs", "zova_codecs_avx2"
  std::string level;  // e.g. "AVX2": the level of the copy's cap or the processor's, whichever is lower
};

// Chosen once, from the environment.
const PluginCopy& ChosenPluginCopy();

// The copies ZOVA_BENCH_COPY may name, comma-separated, lowest level first.
const char* PluginCopyNames();

}  // namespace zova_bench
