// Codec inputs made by the naive encoders from each workload's plain data.
#include "bench/codec_inputs.h"

#include "bench/reference_codecs.h"

namespace zova_bench {

std::pair<std::string, size_t> CodecInput(const Workload& workload, size_t size, unsigned variant) {
  std::string plain = MakeShape(workload.shape, size, variant);
  switch (workload.operation) {
    case Operation::kEncodeBase64: {
      const size_t resultLength = ReferenceEncodeBase64(plain, workload.lines.width).size();
      return {std::move(plain), resultLength};
    }
    case Operation::kEncodeQuotedPrintable: {
      const size_t resultLength = ReferenceEncodeQuotedPrintable(plain).size();
      return {std::move(plain), resultLength};
    }
    case Operation::kEncodeURLComponent: {
      const size_t resultLength = ReferenceEncodeURLComponent(plain).size();
      return {std::move(plain), resultLength};
    }
    case Operation::kDecodeBase64: return {BreakLines(ReferenceEncodeBase64(plain, 0), workload.lines), size};
    case Operation::kDecodeQuotedPrintable: return {ReferenceEncodeQuotedPrintable(plain), size};
    case Operation::kDecodeURLComponent: return {ReferenceEncodeURLComponent(plain), size};
  }
  return {};
}

}  // namespace zova_bench
