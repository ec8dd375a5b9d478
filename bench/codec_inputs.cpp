// Codec inputs made by the naive encoders from each workload's plain data.
#include "bench/codec_inputs.h"

#include "bench/naive_encoders.h"

namespace zova_bench {

// A naive encoder runs on the plain data in each case: an encoding workload keeps only the length
// of its output, a decoding one keeps the output itself as input.
std::pair<std::string, size_t> CodecInput(const Workload& workload, size_t size, unsigned variant) {
  std::string plain = MakeShape(workload.shape, size, variant);
  switch (workload.operation) {
    case Operation::kEncodeBase64: {
      // Measured while plain still holds its bytes, since the return moves them out.
      const size_t resultLength = NaiveEncodeBase64(plain, workload.lines.width).size();
      return {std::move(plain), resultLength};
    }
    case Operation::kEncodeQuotedPrintable: {
      const size_t resultLength = NaiveEncodeQuotedPrintable(plain).size();
      return {std::move(plain), resultLength};
    }
    case Operation::kEncodeURLComponent: {
      const size_t resultLength = NaiveEncodeURLComponent(plain).size();
      return {std::move(plain), resultLength};
    }
    // The encoder gets width 0 and BreakLines the whole line form; breaks lengthen the input only,
    // so the expected result stays at size.
    case Operation::kDecodeBase64: return {BreakLines(NaiveEncodeBase64(plain, 0), workload.lines), size};
    case Operation::kDecodeQuotedPrintable: return {NaiveEncodeQuotedPrintable(plain), size};
    case Operation::kDecodeURLComponent: return {NaiveEncodeURLComponent(plain), size};
  }
  // Reached only by a value outside the six enumerators, and gives empty text with length 0.
  return {};
}

}  // namespace zova_bench
