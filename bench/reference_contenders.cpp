// The straightforward quoted-printable codecs as contenders, for want of a common library that has them.
#include "bench/contenders.h"
#include "bench/reference_codecs.h"

namespace zova_bench {
namespace {

template <typename Codec> Contender Reference(Operation operation, Codec codec) {
  return {operation, "reference", AnyWorkload, [codec](const Workload&, const std::string& input) -> Runner {
            return [codec, input] { return codec(input).size(); };
          }};
}

const bool registered = AddContenders({
    Reference(Operation::kEncodeQuotedPrintable, [](const std::string& s) { return ReferenceEncodeQuotedPrintable(s); }),
    Reference(Operation::kDecodeQuotedPrintable, [](const std::string& s) { return ReferenceDecodeQuotedPrintable(s); }),
});

}  // namespace
}  // namespace zova_bench
