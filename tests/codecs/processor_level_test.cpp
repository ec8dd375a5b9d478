// The level decision on real processors' cpuid and XCR0 words, and on each of them with one gating bit cleared.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "codecs/common/processor_level.h"

namespace zova_test {
namespace {

using zova::InstructionSet;
using zova::ProcessorWords;

// Linux's XCR0 on processors with AVX and with AVX-512: x87, SSE and AVX state (0x7); with opmask, ZMM_Hi256,
// Hi16_ZMM and PKRU besides (0x2E7); with MPX's two states too (0x2FF).
constexpr uint32_t kXcr0Avx = 0x7;
constexpr uint32_t kXcr0Avx512 = 0x2E7;
constexpr uint32_t kXcr0Avx512Mpx = 0x2FF;

struct Processor {
  const char* name;
  ProcessorWords words;
  InstructionSet level;
};

// Words as such processors report them (maxLeaf, leaf 1 ECX and EDX, leaf 7 EBX and ECX, XCR0).
const Processor kProcessors[] = {
    {"Pentium III: SSE, no SSE2", {3, 0x00000000, 0x0383F9FF, 0, 0, 0}, InstructionSet::kPortable},
    {"Opteron (K10): SSE3 and POPCNT, no SSSE3", {5, 0x00802009, 0x178BFBFF, 0, 0, 0}, InstructionSet::kSse2},
    {"Core 2 (Conroe): SSSE3", {10, 0x0000E3BD, 0xBFEBFBFF, 0, 0, 0}, InstructionSet::kSsse3},
    {"Nehalem: SSE4.2 and POPCNT, no AVX", {11, 0x0098E3BD, 0xBFEBFBFF, 0, 0, 0}, InstructionSet::kSsse3},
    {"Haswell: AVX2, BMI1, BMI2", {13, 0x7FFAFBBF, 0xBFEBFBFF, 0x000027AB, 0, kXcr0Avx}, InstructionSet::kAvx2},
    {"Haswell in a VM that hides BMI2", {13, 0x7FFAFBBF, 0xBFEBFBFF, 0x000026AB, 0, kXcr0Avx},
     InstructionSet::kSsse3},
    {"Haswell in a VM that saves no YMM state", {13, 0x7FFAFBBF, 0xBFEBFBFF, 0x000027AB, 0, 0x3},
     InstructionSet::kSsse3},
    {"Haswell in a VM without OSXSAVE", {13, 0x77FAFBBF, 0xBFEBFBFF, 0x000027AB, 0, kXcr0Avx},
     InstructionSet::kSsse3},
    {"Skylake-X: AVX-512 F, BW, VL, no VBMI", {22, 0x7FFEFBFF, 0xBFEBFBFF, 0xD39FFFFB, 0x00000018, kXcr0Avx512Mpx},
     InstructionSet::kAvx2},
    {"Ice Lake: AVX-512 with VBMI and VBMI2", {27, 0x7FFAFBBF, 0xBFEBFBFF, 0xF2BF27EF, 0x00405F5E, kXcr0Avx512},
     InstructionSet::kAvx512},
    {"Zen 4: AVX-512 with VBMI and VBMI2", {16, 0x7EF8320B, 0x178BFBFF, 0xF1BF97A9, 0x00405FCE, kXcr0Avx512},
     InstructionSet::kAvx512},
};

// Every bit some level's kernels need, written from the instructions the kernels hold (objdump of each
// kernel file), and the level it gates: without it, that level and those above it must not be chosen.
struct Gate {
  const char* name;
  uint32_t ProcessorWords::*word;
  uint32_t bit;
  InstructionSet gates;
};
const Gate kGates[] = {
    {"SSE2", &ProcessorWords::leaf1Edx, 1u << 26, InstructionSet::kSse2},
    {"SSE3", &ProcessorWords::leaf1Ecx, 1u << 0, InstructionSet::kSsse3},
    {"SSSE3 (pshufb)", &ProcessorWords::leaf1Ecx, 1u << 9, InstructionSet::kSsse3},
    {"POPCNT", &ProcessorWords::leaf1Ecx, 1u << 23, InstructionSet::kAvx2},
    {"OSXSAVE", &ProcessorWords::leaf1Ecx, 1u << 27, InstructionSet::kAvx2},
    {"AVX", &ProcessorWords::leaf1Ecx, 1u << 28, InstructionSet::kAvx2},
    {"BMI1 (andn, tzcnt)", &ProcessorWords::leaf7Ebx, 1u << 3, InstructionSet::kAvx2},
    {"AVX2", &ProcessorWords::leaf7Ebx, 1u << 5, InstructionSet::kAvx2},
    {"BMI2 (bzhi, shlx, shrx, sarx)", &ProcessorWords::leaf7Ebx, 1u << 8, InstructionSet::kAvx2},
    {"XMM state", &ProcessorWords::xcr0, 1u << 1, InstructionSet::kAvx2},
    {"YMM state", &ProcessorWords::xcr0, 1u << 2, InstructionSet::kAvx2},
    {"AVX-512F", &ProcessorWords::leaf7Ebx, 1u << 16, InstructionSet::kAvx512},
    {"AVX-512BW", &ProcessorWords::leaf7Ebx, 1u << 30, InstructionSet::kAvx512},
    {"AVX-512VL", &ProcessorWords::leaf7Ebx, 1u << 31, InstructionSet::kAvx512},
    {"AVX-512VBMI", &ProcessorWords::leaf7Ecx, 1u << 1, InstructionSet::kAvx512},
    {"AVX-512VBMI2", &ProcessorWords::leaf7Ecx, 1u << 6, InstructionSet::kAvx512},
    {"opmask state", &ProcessorWords::xcr0, 1u << 5, InstructionSet::kAvx512},
    {"ZMM_Hi256 state", &ProcessorWords::xcr0, 1u << 6, InstructionSet::kAvx512},
    {"Hi16_ZMM state", &ProcessorWords::xcr0, 1u << 7, InstructionSet::kAvx512},
};

InstructionSet Below(InstructionSet level) { return InstructionSet(int(level) - 1); }
InstructionSet Lower(InstructionSet a, InstructionSet b) { return int(a) < int(b) ? a : b; }

TEST(ProcessorLevel, RealProcessorsGetTheirLevel) {
  for (const Processor& processor : kProcessors) {
    EXPECT_EQ(int(zova::LevelOfProcessor(processor.words)), int(processor.level)) << processor.name;
  }
}

TEST(ProcessorLevel, EachGatingBitClearedLowersTheLevelBelowWhatItGates) {
  for (const Processor& processor : kProcessors) {
    for (const Gate& gate : kGates) {
      ProcessorWords words = processor.words;
      words.*gate.word &= ~gate.bit;
      EXPECT_EQ(int(zova::LevelOfProcessor(words)), int(Lower(processor.level, Below(gate.gates))))
          << processor.name << " without " << gate.name;
    }
  }
}

// No bit but the gates matters: a level held back by an unused feature would leave its kernels unused.
TEST(ProcessorLevel, EveryOtherBitClearedKeepsTheLevel) {
  const struct {
    const char* name;
    uint32_t ProcessorWords::*word;
  } kWords[] = {{"leaf 1 ECX", &ProcessorWords::leaf1Ecx}, {"leaf 1 EDX", &ProcessorWords::leaf1Edx},
                {"leaf 7 EBX", &ProcessorWords::leaf7Ebx}, {"leaf 7 ECX", &ProcessorWords::leaf7Ecx},
                {"XCR0", &ProcessorWords::xcr0}};
  for (const Processor& processor : kProcessors) {
    for (const auto& word : kWords) {
      for (int bit = 0; bit < 32; ++bit) {
        bool gating = false;
        for (const Gate& gate : kGates) gating |= gate.word == word.word && gate.bit == 1u << bit;
        if (gating) continue;
        ProcessorWords words = processor.words;
        words.*word.word &= ~(1u << bit);
        EXPECT_EQ(int(zova::LevelOfProcessor(words)), int(processor.level))
            << processor.name << " without bit " << bit << " of " << word.name;
      }
    }
  }
}

// Words the processor did not give are not read: leaf 7 past the highest leaf, and everything where cpuid has
// no leaf 1.
TEST(ProcessorLevel, WordsNotGivenCountAsZero) {
  const ProcessorWords zen4 = kProcessors[std::size(kProcessors) - 1].words;
  ProcessorWords words = zen4;
  words.maxLeaf = 6;
  EXPECT_EQ(int(zova::LevelOfProcessor(words)), int(InstructionSet::kSsse3)) << "leaf 7 past the highest leaf";
  words = zen4;
  words.maxLeaf = 0;
  EXPECT_EQ(int(zova::LevelOfProcessor(words)), int(InstructionSet::kPortable)) << "no leaf 1";
}

}  // namespace
}  // namespace zova_test
