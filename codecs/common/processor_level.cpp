// The level decision: each level's needs as cpuid and XCR0 bits, checked from the lowest level up.
#include "codecs/common/processor_level.h"

namespace zova {
namespace {

// cpuid leaf 1.
constexpr uint32_t kLeaf1EdxSse2 = 1u << 26;
constexpr uint32_t kLeaf1EcxSse3 = 1u << 0;
constexpr uint32_t kLeaf1EcxSsse3 = 1u << 9;
constexpr uint32_t kLeaf1EcxPopcnt = 1u << 23;
constexpr uint32_t kLeaf1EcxOsxsave = 1u << 27;  // the OS has turned xgetbv on: XCR0 can be read
constexpr uint32_t kLeaf1EcxAvx = 1u << 28;      // VEX encoding; the AVX2 target implies it
// cpuid leaf 7, sub-leaf 0.
constexpr uint32_t kLeaf7EbxBmi1 = 1u << 3;    // andn, tzcnt in the AVX2 kernels
constexpr uint32_t kLeaf7EbxAvx2 = 1u << 5;
constexpr uint32_t kLeaf7EbxBmi2 = 1u << 8;    // bzhi, shlx, shrx, sarx in the AVX2 and AVX-512 kernels
constexpr uint32_t kLeaf7EbxAvx512F = 1u << 16;
constexpr uint32_t kLeaf7EbxAvx512Bw = 1u << 30;
constexpr uint32_t kLeaf7EbxAvx512Vl = 1u << 31;
constexpr uint32_t kLeaf7EcxAvx512Vbmi = 1u << 1;   // vpermb, vpermi2b, vpmultishiftqb
constexpr uint32_t kLeaf7EcxAvx512Vbmi2 = 1u << 6;  // vpcompressb, vpexpandb
// XCR0: bit 1 XMM, bit 2 the upper halves of YMM, bits 5 to 7 the opmask registers, the upper halves of
// ZMM0-15 and ZMM16-31 (in 32-bit code only ZMM0-7 exist, but the OS enables the three together).
constexpr uint32_t kXcr0Ymm = (1u << 1) | (1u << 2);
constexpr uint32_t kXcr0Zmm = kXcr0Ymm | (1u << 5) | (1u << 6) | (1u << 7);

// What a level needs beyond the levels below it, word by word.
struct LevelNeeds {
  InstructionSet level;
  uint32_t leaf1Ecx, leaf1Edx, leaf7Ebx, leaf7Ecx, xcr0;
};
constexpr LevelNeeds kNeeds[] = {
    {InstructionSet::kSse2, 0, kLeaf1EdxSse2, 0, 0, 0},
    {InstructionSet::kSsse3, kLeaf1EcxSse3 | kLeaf1EcxSsse3, 0, 0, 0, 0},
    {InstructionSet::kAvx2, kLeaf1EcxPopcnt | kLeaf1EcxOsxsave | kLeaf1EcxAvx, 0,
     kLeaf7EbxAvx2 | kLeaf7EbxBmi1 | kLeaf7EbxBmi2, 0, kXcr0Ymm},
    {InstructionSet::kAvx512, 0, 0, kLeaf7EbxAvx512F | kLeaf7EbxAvx512Bw | kLeaf7EbxAvx512Vl,
     kLeaf7EcxAvx512Vbmi | kLeaf7EcxAvx512Vbmi2, kXcr0Zmm},
};

bool HasAll(uint32_t word, uint32_t bits) { return (word & bits) == bits; }

}  // namespace

InstructionSet LevelOfProcessor(const ProcessorWords& words) {
  if (words.maxLeaf < 1) return InstructionSet::kPortable;
  const bool hasLeaf7 = words.maxLeaf >= 7;
  const uint32_t leaf7Ebx = hasLeaf7 ? words.leaf7Ebx : 0;
  const uint32_t leaf7Ecx = hasLeaf7 ? words.leaf7Ecx : 0;
  const uint32_t xcr0 = (words.leaf1Ecx & kLeaf1EcxOsxsave) != 0 ? words.xcr0 : 0;
  InstructionSet best = InstructionSet::kPortable;
  for (const LevelNeeds& needs : kNeeds) {
    if (!HasAll(words.leaf1Ecx, needs.leaf1Ecx) || !HasAll(words.leaf1Edx, needs.leaf1Edx) ||
        !HasAll(leaf7Ebx, needs.leaf7Ebx) || !HasAll(leaf7Ecx, needs.leaf7Ecx) || !HasAll(xcr0, needs.xcr0)) {
      break;
    }
    best = needs.level;
  }
  return best;
}

}  // namespace zova
