// Skips every test of a program whose copy of the plug-in is capped at an instruction set this machine lacks.
#include <gtest/gtest.h>

#include "codecs/common/instruction_sets.h"

namespace {

class MachineRunsCopy : public ::testing::Environment {
 public:
  void SetUp() override {
    const int machine = static_cast<int>(zova::ProcessorInstructionSet());
    if (machine < ZOVA_PLUGIN_INSTRUCTION_SET) {
      GTEST_SKIP() << "this machine's instruction set level is " << machine << ", below the copy's "
                   << ZOVA_PLUGIN_INSTRUCTION_SET << ": its kernels cannot run here";
    }
  }
};

[[maybe_unused]] ::testing::Environment* const gMachineRunsCopy =
    ::testing::AddGlobalTestEnvironment(new MachineRunsCopy);

}  // namespace
