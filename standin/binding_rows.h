// The binding list's rows as C++ function types, and how each row's arguments and result travel in a cdecl call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "host/binding_table.h"
#include "host/zova_types.h"

namespace standin::rows {

template <typename T> struct DropFirst;
template <typename First, typename... Rest> struct DropFirst<std::tuple<First, Rest...>> {
  using type = std::tuple<Rest...>;
};

// Row i of the list as std::type_identity<result(parameters)>, in list order; so row i here is BindingRows()[i].
// Every row adds ", type", and the leading void that takes the first comma is dropped again.
#define ZOVA_BINDING(kind, result, name, key, params) , std::type_identity<result params>
using Functions = DropFirst<std::tuple<void
#include "host/binding_list.h"
                                       >>::type;
#undef ZOVA_BINDING

inline constexpr size_t kCount = std::tuple_size_v<Functions>;
template <size_t I> using Function = typename std::tuple_element_t<I, Functions>::type;

// How a value travels: a 32-bit word, a truth value (a whole word of which the low 8 bits count), a double (two
// words, low word first), or no value at all.
enum class Kind { kNone, kWord, kTruth, kDouble };

template <typename T> constexpr Kind KindOf() {
  if constexpr (std::is_void_v<T>) {
    return Kind::kNone;
  } else if constexpr (std::is_same_v<T, unsigned char>) {
    return Kind::kTruth;
  } else if constexpr (std::is_same_v<T, double>) {
    return Kind::kDouble;
  } else {
    static_assert(sizeof(T) == 4, "every other host value is one 32-bit word");
    return Kind::kWord;
  }
}

// The stack words a parameter takes.
template <typename T> inline constexpr size_t kWordsOf = KindOf<T>() == Kind::kDouble ? 2 : 1;

template <typename F> struct Shape;
template <typename R, typename... A> struct Shape<R(A...)> {
  static constexpr Kind result = KindOf<R>();
  static constexpr std::array<Kind, sizeof...(A)> parameters = {KindOf<A>()...};
  static constexpr size_t words = (size_t{0} + ... + kWordsOf<A>);
};

// A row's shape known at run time.
struct RowShape {
  Kind result;
  const Kind* parameters;
  size_t parameterCount;
  size_t words;
};

template <size_t... I> constexpr std::array<RowShape, kCount> MakeShapes(std::index_sequence<I...>) {
  return {RowShape{Shape<Function<I>>::result, Shape<Function<I>>::parameters.data(),
                   Shape<Function<I>>::parameters.size(), Shape<Function<I>>::words}...};
}
inline constexpr std::array<RowShape, kCount> kShapes = MakeShapes(std::make_index_sequence<kCount>{});

}  // namespace standin::rows
