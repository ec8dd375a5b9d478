// The benchmark matrix: six operations, their workloads, and the codec implementations that contend on them.
// Each implementation's file adds its contenders at static initialisation; main registers the matrix in order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/inputs.h"

namespace zova_bench {

enum class Operation { kEncodeBase64, kDecodeBase64, kEncodeQuotedPrintable, kDecodeQuotedPrintable,
                       kEncodeURLComponent, kDecodeURLComponent };

// One kind of input for one operation: plain data of a source kind, for a decoder first encoded as the
// matching encoder writes it. `lineWrap` is the Base64 line length (0: none).
struct Workload {
  Operation operation;
  std::string label;        // e.g. "binary", "binary-wrap76": part of the benchmark's name
  std::string description;  // e.g. "random bytes, 76-column CR LF lines": for tables
  Source source;
  int lineWrap = 0;
};

// A workload made at one size, as every contender gets it: the codec input (placed as an input, see
// placed_buffer.h) and the length of the exact result, zova's.
struct PreparedInput {
  std::string_view bytes;
  size_t expectedOutput;

  const unsigned char* unsignedBytes() const { return reinterpret_cast<const unsigned char*>(bytes.data()); }
};

// One call on a prepared input; the output length, or kNilResult when the codec gave no result.
using Runner = std::function<size_t()>;
inline constexpr size_t kNilResult = size_t(-1);

struct Contender {
  Operation operation;
  std::string name;   // "zova", "memcpy", "modp-lines", ...: part of the benchmark's name
  std::string calls;  // what it calls, for tables: "modp_b64_decode, called per line"
  // Whether it handles the workload at all (e.g. OpenSSL's block decoder takes no line breaks).
  std::function<bool(const Workload&)> accepts;
  // Whether it writes zova's result byte for byte, so that its length must be the expected one. Peers that
  // write another form (LF line ends, "+" for a space, pad bytes kept) are timed but not checked.
  bool sameResult;
  // Prepares once what the codec needs (output buffers are made and touched here); the runner then calls the
  // codec on the prepared input, once per benchmark iteration.
  std::function<Runner(const Workload&, const PreparedInput&)> bind;
  // The largest plain-data size it takes (libcurl, for one, refuses results past 8 MB).
  size_t largestSize = size_t(-1);
};

std::vector<Contender>& Contenders();
bool AddContenders(std::vector<Contender> contenders);  // returns true, for a static initialiser

const char* OperationName(Operation operation);

// Any workload; text workloads only, for calls that stop at a zero byte; Base64 with or without line breaks.
inline bool AnyWorkload(const Workload&) { return true; }
inline bool TextWorkload(const Workload& w) { return w.source != Source::kBinary; }
inline bool Unwrapped(const Workload& w) { return w.lineWrap == 0; }
inline bool Wrapped76(const Workload& w) { return w.lineWrap == 76; }

}  // namespace zova_bench
