// Turns a parenthesised list of parameter types into named parameters and back into the argument list.
#pragma once

#include <type_traits>

// ZOVA_PARAMS(char const*, int)  ->  std::type_identity_t<char const*> a1, std::type_identity_t<int> a2
// ZOVA_ARGS(char const*, int)    ->  a1, a2
// type_identity_t lets any type, function-pointer types included, take a name after it; it is an alias, so the
// decorated symbol still carries the type itself. Up to six parameters; the longest host signature has five.
#define ZOVA_COUNT(...) ZOVA_COUNT_(__VA_OPT__(__VA_ARGS__, ) 6, 5, 4, 3, 2, 1, 0)
#define ZOVA_COUNT_(a, b, c, d, e, f, n, ...) n
#define ZOVA_GLUE(a, b) ZOVA_GLUE_(a, b)
#define ZOVA_GLUE_(a, b) a##b

#define ZOVA_PARAMS(...) ZOVA_GLUE(ZOVA_PARAMS_, ZOVA_COUNT(__VA_ARGS__))(__VA_ARGS__)
#define ZOVA_P(t, n) std::type_identity_t<t> a##n
// ZOVA_REF_PARAMS(char const*, int)  ->  std::type_identity_t<char const*> const& a1, ...: each argument read where
// the caller left it (a double copied by value may pass through the x87 stack, which quietens a signalling NaN).
#define ZOVA_REF_PARAMS(...) ZOVA_GLUE(ZOVA_REF_PARAMS_, ZOVA_COUNT(__VA_ARGS__))(__VA_ARGS__)
#define ZOVA_R(t, n) std::type_identity_t<t> const& a##n
#define ZOVA_REF_PARAMS_0()
#define ZOVA_REF_PARAMS_1(t1) ZOVA_R(t1, 1)
#define ZOVA_REF_PARAMS_2(t1, t2) ZOVA_R(t1, 1), ZOVA_R(t2, 2)
#define ZOVA_REF_PARAMS_3(t1, t2, t3) ZOVA_R(t1, 1), ZOVA_R(t2, 2), ZOVA_R(t3, 3)
#define ZOVA_REF_PARAMS_4(t1, t2, t3, t4) ZOVA_R(t1, 1), ZOVA_R(t2, 2), ZOVA_R(t3, 3), ZOVA_R(t4, 4)
#define ZOVA_REF_PARAMS_5(t1, t2, t3, t4, t5) ZOVA_R(t1, 1), ZOVA_R(t2, 2), ZOVA_R(t3, 3), ZOVA_R(t4, 4), ZOVA_R(t5, 5)
#define ZOVA_REF_PARAMS_6(t1, t2, t3, t4, t5, t6) \
  ZOVA_R(t1, 1), ZOVA_R(t2, 2), ZOVA_R(t3, 3), ZOVA_R(t4, 4), ZOVA_R(t5, 5), ZOVA_R(t6, 6)
#define ZOVA_PARAMS_0()
#define ZOVA_PARAMS_1(t1) ZOVA_P(t1, 1)
#define ZOVA_PARAMS_2(t1, t2) ZOVA_P(t1, 1), ZOVA_P(t2, 2)
#define ZOVA_PARAMS_3(t1, t2, t3) ZOVA_P(t1, 1), ZOVA_P(t2, 2), ZOVA_P(t3, 3)
#define ZOVA_PARAMS_4(t1, t2, t3, t4) ZOVA_P(t1, 1), ZOVA_P(t2, 2), ZOVA_P(t3, 3), ZOVA_P(t4, 4)
#define ZOVA_PARAMS_5(t1, t2, t3, t4, t5) ZOVA_P(t1, 1), ZOVA_P(t2, 2), ZOVA_P(t3, 3), ZOVA_P(t4, 4), ZOVA_P(t5, 5)
#define ZOVA_PARAMS_6(t1, t2, t3, t4, t5, t6) \
  ZOVA_P(t1, 1), ZOVA_P(t2, 2), ZOVA_P(t3, 3), ZOVA_P(t4, 4), ZOVA_P(t5, 5), ZOVA_P(t6, 6)

// ZOVA_ARGS(char const*, int) -> a1, a2;  ZOVA_COMMA_ARGS(char const*, int) -> , a1, a2 (empty for ()).
// ZOVA_COMMA_WIRE_ARGS(char const*, int) -> , zova::ToWire(a1), zova::ToWire(a2): each argument read as it travels.
// ZOVA_COMMA_TYPES(char const*, int) -> , char const*, int;  ZOVA_TYPES(char const*, int) -> char const*, int
#define ZOVA_ARGS(...) ZOVA_GLUE(ZOVA_MAP_, ZOVA_COUNT(__VA_ARGS__))(ZOVA_SAME)
#define ZOVA_COMMA_ARGS(...) __VA_OPT__(, ZOVA_ARGS(__VA_ARGS__))
#define ZOVA_COMMA_WIRE_ARGS(...) __VA_OPT__(, ZOVA_GLUE(ZOVA_MAP_, ZOVA_COUNT(__VA_ARGS__))(zova::ToWire))
#define ZOVA_COMMA_TYPES(...) __VA_OPT__(, __VA_ARGS__)
#define ZOVA_TYPES(...) __VA_ARGS__
#define ZOVA_SAME(x) x
#define ZOVA_MAP_0(f)
#define ZOVA_MAP_1(f) f(a1)
#define ZOVA_MAP_2(f) f(a1), f(a2)
#define ZOVA_MAP_3(f) f(a1), f(a2), f(a3)
#define ZOVA_MAP_4(f) f(a1), f(a2), f(a3), f(a4)
#define ZOVA_MAP_5(f) f(a1), f(a2), f(a3), f(a4), f(a5)
#define ZOVA_MAP_6(f) f(a1), f(a2), f(a3), f(a4), f(a5), f(a6)
