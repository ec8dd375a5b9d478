// The benchmark matrix: six operations, their workloads, and the codec implementations that contend on them.
// Each implementation's file adds its contenders at static initialisation; main registers the matrix in order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "bench/inputs.h"

namespace zova_bench {

enum class Operation { kEncodeBase64, kDecodeBase64, kEncodeQuotedPrintable, kDecodeQuotedPrintable,
                       kEncodeURLComponent, kDecodeURLComponent };

// One kind of input for one operation: plain data of a source kind, for a decoder first encoded as
// `encodedWith` says. `lineWrap` is the Base64 line length asked of the encoder (0: none).
struct Workload {
  Operation operation;
  std::string label;  // e.g. "binary", "binary-wrap76"
  Source source;
  int lineWrap = 0;
};

// One call on a prepared input; the output length, or kNilResult when the codec gave no result.
using Runner = std::function<size_t()>;
inline constexpr size_t kNilResult = size_t(-1);

struct Contender {
  Operation operation;
  std::string library;  // "zova", "openssl", ...
  // Whether it handles the workload at all (e.g. OpenSSL's block decoder takes no line breaks).
  std::function<bool(const Workload&)> accepts;
  // Prepares the codec input once; the runner then calls the codec on it, once per benchmark iteration.
  std::function<Runner(const Workload&, const std::string& input)> bind;
};

std::vector<Contender>& Contenders();
bool AddContenders(std::vector<Contender> contenders);  // returns true, for a static initialiser

const char* OperationName(Operation operation);
bool IsDecoder(Operation operation);

// Any workload; and text workloads only, for libraries whose calls stop at a zero byte.
inline bool AnyWorkload(const Workload&) { return true; }
inline bool TextWorkload(const Workload& w) { return w.source != Source::kBinary; }

}  // namespace zova_bench
