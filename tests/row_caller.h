// Calls any row's export as a host-side caller would: each argument as raw stack words, the result as the full register.
#pragma once

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "standin/binding_rows.h"

namespace zova_test {

using standin::rows::Kind;

// What a call gave back: the whole 32-bit result register for a word or truth value, the bits for a double.
struct Outcome {
  uint32_t word = 0;
  uint64_t bits = 0;
};

// A caller's view of a parameter. A truth value is declared as a whole word, so that the upper 24 bits of its stack
// slot can hold garbage as a careless caller leaves them; a double as a 64-bit integer, so that its bits reach the
// stack without passing through the x87 (which would quieten a signalling NaN).
template <typename T> using CallerParameter =
    std::conditional_t<standin::rows::KindOf<T>() == Kind::kDouble, uint64_t, uint32_t>;
template <typename R> using CallerResult =
    std::conditional_t<std::is_void_v<R> || std::is_same_v<R, double>, R, uint32_t>;

template <typename F> struct Caller;
template <typename R, typename... A> struct Caller<R(A...)> {
  using Pointer = CallerResult<R> (*)(CallerParameter<A>...);

  static Outcome Call(void* symbol, const uint64_t* arguments) {
    return Invoke(reinterpret_cast<Pointer>(symbol), arguments, std::index_sequence_for<A...>{});
  }

  template <size_t... I> static Outcome Invoke(Pointer function, const uint64_t* arguments, std::index_sequence<I...>) {
    [[maybe_unused]] const uint64_t* unused = arguments;  // a row without parameters reads none
    if constexpr (std::is_void_v<R>) {
      function(static_cast<CallerParameter<A>>(arguments[I])...);
      return {};
    } else if constexpr (std::is_same_v<R, double>) {
      return {0, std::bit_cast<uint64_t>(function(static_cast<CallerParameter<A>>(arguments[I])...))};
    } else {
      return {function(static_cast<CallerParameter<A>>(arguments[I])...), 0};
    }
  }
};

template <size_t... Row>
std::array<Outcome (*)(void*, const uint64_t*), standin::rows::kCount> MakeCallers(std::index_sequence<Row...>) {
  return {&Caller<standin::rows::Function<Row>>::Call...};
}

// Calls the export of row `row` at `symbol` with one value per parameter: a word's in the low 32 bits, a double's
// bit pattern in all 64.
inline Outcome CallRow(size_t row, void* symbol, const std::vector<uint64_t>& arguments) {
  static const auto callers = MakeCallers(std::make_index_sequence<standin::rows::kCount>{});
  return callers.at(row)(symbol, arguments.data());
}

}  // namespace zova_test
