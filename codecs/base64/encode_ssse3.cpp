// Base64 encoding with SSSE3: eight groups a step, as two halves of four, and whole lines at a time.
#include "codecs/base64/encode_steps_ssse3.h"
#include "codecs/common/kernel_attributes.h"

namespace zova::base64 {
namespace {

using namespace encode_steps;

// Thirty-two characters for the eight groups at `in`, reading exactly in[0, 24): the first four groups from a
// load that starts with them, the last four from one that ends with them.
ZOVA_INLINE_SSSE3 void EncodeEight(const unsigned char* in, unsigned char* out) {
  EncodeFourStartingLoad(in, out);
  EncodeFourEndingLoad(in + 12, out + 16);
}

#define ZOVA_LINES_TARGET ZOVA_TARGET_SSSE3
#include "codecs/base64/encode_lines.h"
#undef ZOVA_LINES_TARGET

}  // namespace

ZOVA_KERNEL(ZOVA_TARGET_SSSE3)
int32_t EncodeSsse3(const unsigned char* in, int32_t groups, unsigned char* out, int32_t groupsPerLine) {
  return EncodeLinesAndRuns(in, groups, out, groupsPerLine);
}

}  // namespace zova::base64
