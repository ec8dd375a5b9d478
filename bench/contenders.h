// The benchmark matrix: six operations, their workloads, and the codec implementations that contend on them.
// Each implementation's file adds its contenders at static initialisation; main registers the matrix in order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/line_forms.h"
#include "bench/shapes.h"

namespace zova_bench {

enum class Operation { kEncodeBase64, kDecodeBase64, kEncodeQuotedPrintable, kDecodeQuotedPrintable,
                       kEncodeURLComponent, kDecodeURLComponent };

// One kind of input for one operation: plain data of a shape, for a decoder first encoded as the matching
// encoder writes it. `lines` is the Base64 line form: an encoder's lineWrap (its width; the encoder always ends
// lines with CR LF), the form of a decoder's input.
struct Workload {
  Operation operation;
  std::string label;        // e.g. "binary", "binary-wrap76": part of the benchmark's name
  std::string description;  // e.g. "random bytes, 76-column CR LF lines": for tables
  Shape shape;
  LineForm lines{};
};

// A workload made at one size, as every contender gets it: distinct inputs of that kind and size (many at
// small sizes, see main.cpp), all placed in one warm block with a free byte before and a zero after each, and
// the length of each one's exact result, zova's. It outlives every runner bound to it.
struct PreparedInput {
  std::vector<char*> texts;
  std::vector<size_t> lengths;
  std::vector<size_t> expectedOutputs;
  size_t largestLength = 0;
  size_t largestOutput = 0;

  size_t count() const { return texts.size(); }
  std::string_view text(size_t variant) const { return {texts[variant], lengths[variant]}; }
  const unsigned char* bytes(size_t variant) const { return reinterpret_cast<const unsigned char*>(texts[variant]); }
};

// One call on one of the prepared inputs, by its number; the output length, or kNilResult when the codec gave
// no result.
using Runner = std::function<size_t(size_t variant)>;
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
  // Prepares once what the codec needs (output buffers for the largest result are made and touched here); the
  // runner then calls the codec on one prepared input per benchmark iteration, each in turn.
  std::function<Runner(const Workload&, const PreparedInput&)> bind;
  // The largest plain-data size it takes (libcurl, for one, refuses results past 8 MB).
  size_t largestSize = size_t(-1);
};

std::vector<Contender>& Contenders();
bool AddContenders(std::vector<Contender> contenders);  // returns true, for a static initialiser

const char* OperationName(Operation operation);

// Any workload; text workloads only, for calls that stop at a zero byte; Base64 in one line, in lines of 76
// characters, in lines of any width, in lines that each hold whole groups of four characters.
inline bool AnyWorkload(const Workload&) { return true; }
inline bool TextWorkload(const Workload& w) { return !HoldsZeroBytes(w.shape); }
inline bool Unwrapped(const Workload& w) { return w.lines.width == 0; }
inline bool Wrapped76(const Workload& w) { return w.lines.width == 76; }
inline bool Wrapped(const Workload& w) { return w.lines.width > 0; }
inline bool WrappedInWholeGroups(const Workload& w) { return Wrapped(w) && WholeGroupLines(w.lines); }

}  // namespace zova_bench
