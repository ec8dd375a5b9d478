// The plug-in copy the benchmarks run on, chosen by ZOVA_BENCH_COPY among the capped test copies.
#include "bench/plugin_copy.h"

#include <cstdlib>
#include <string_view>

#include "codecs/common/instruction_sets.h"

namespace zova_bench {
namespace {

using zova::InstructionSet;

const char* LevelName(InstructionSet level) {
  switch (level) {
    case InstructionSet::kPortable: return "portable i686";
    case InstructionSet::kSse2: return "SSE2";
    case InstructionSet::kSsse3: return "SSSE3";
    case InstructionSet::kAvx2: return "AVX2";
    case InstructionSet::kAvx512: return "AVX-512";
  }
  return "?";
}

// The copy's cap: its position among the copies, which the build lists lowest level first from 0; -1 when
// there is no such copy.
int CopyLevel(std::string_view wanted) {
  std::string_view names = PluginCopyNames();
  for (int level = 0; !names.empty(); ++level) {
    const size_t comma = names.find(',');
    if (names.substr(0, comma) == wanted) return level;
    names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
  }
  return -1;
}

PluginCopy Choose() {
  const std::string shipped = ZOVA_PLUGIN_PATH;
  const InstructionSet machine = zova::ProcessorInstructionSet();
  const char* wanted = std::getenv("ZOVA_BENCH_COPY");
  if (wanted == nullptr || *wanted == '\0') return {shipped, "zova_codecs", LevelName(machine)};
  const std::string name = std::string("zova_codecs_") + wanted;
  const int cap = CopyLevel(wanted);
  if (cap < 0) return {"", name, ""};
  // The copies are built beside the shipped plug-in, with its file name extension.
  const size_t directoryEnd = shipped.rfind('/') + 1;
  const std::string path = shipped.substr(0, directoryEnd) + name + shipped.substr(shipped.rfind('.'));
  return {path, name, LevelName(static_cast<int>(machine) < cap ? machine : static_cast<InstructionSet>(cap))};
}

}  // namespace

const PluginCopy& ChosenPluginCopy() {
  static const PluginCopy copy = Choose();
  return copy;
}

const char* PluginCopyNames() { return ZOVA_BENCH_COPIES; }

}  // namespace zova_bench
