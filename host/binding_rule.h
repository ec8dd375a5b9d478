// The binding rule every host binding follows: look the key up on first use, cache it, forward, else fall back.
#pragma once

#include <atomic>
#include <cstring>
#include <cstdint>
#include <type_traits>

#include "host/resolver.h"

namespace zova {

// One binding's private word: nil until the resolver answers its key, then that address for good.
// Atomic so that racing first calls are no data race; on i386 it is a plain aligned 32-bit load and store.
using CacheSlot = std::atomic<void*>;
static_assert(sizeof(CacheSlot) == 4 && CacheSlot::is_always_lock_free);

// The slot's first answer: asks the resolver and stores what it says, unless that is nil. Out of line and
// apart, so that a binding whose key is answered is a load, a test and a jump, with no registers saved for this.
[[gnu::noinline, gnu::cold]] inline void* BindFirst(CacheSlot& slot, const char* key) {
  void* service = AskResolver(key);
  if (service != nullptr) slot.store(service, std::memory_order_release);
  return service;
}

// The service address for a slot, asking the resolver while the slot is nil. Only an answer is stored, so a
// slot that holds an address never changes and an unanswered key is asked again at the next call.
inline void* Bind(CacheSlot& slot, const char* key) {
  void* service = slot.load(std::memory_order_acquire);
  if (service == nullptr) [[unlikely]] service = BindFirst(slot, key);
  return service;
}

// How a parameter travels to the service. A truth value goes as a whole word with its upper 24 bits zero. A
// double goes as its 64 bits in an integer, because an x87 load and store on i386 would quieten a signalling NaN;
// both take the same 8 bytes of the stack.
template <typename T> struct Wire { using type = T; };
template <> struct Wire<unsigned char> { using type = uint32_t; };
template <> struct Wire<double> { using type = uint64_t; };

// Takes the argument by reference, so that it is read where the caller left it. A double's bytes are read
// through an address the optimiser cannot see through, as two integer words: never through the x87 stack.
template <typename T> typename Wire<T>::type ToWire(const T& value) {
  if constexpr (std::is_same_v<T, double>) {
    const void* bytes = &value;
    asm("" : "+r"(bytes));
    uint64_t bits;
    std::memcpy(&bits, bytes, sizeof bits);
    return bits;
  } else if constexpr (std::is_same_v<T, unsigned char>) {
    return uint32_t{value};
  } else {
    return value;
  }
}

// What the service hands back: a truth value arrives as a whole 32-bit word.
template <typename R> struct WireResult { using type = R; };
template <> struct WireResult<unsigned char> { using type = uint32_t; };

// A truth value is the low 8 bits of the service's word. The empty asm keeps the masked value in a full
// register, so the caller finds it zero-extended in all 32 bits and not only in the low byte.
inline unsigned char TruthFromWord(uint32_t word) {
  uint32_t low = word & 0xFFu;
  asm("" : "+r"(low));
  return static_cast<unsigned char>(low);
}

// Calls the service with arguments already in their travelling form; A are the binding's parameter types.
template <typename R, typename... A> R CallService(void* service, typename Wire<A>::type... args) {
  using Service = typename WireResult<R>::type (*)(typename Wire<A>::type...);
  Service call = reinterpret_cast<Service>(service);
  if constexpr (std::is_void_v<R>) {
    call(args...);
  } else if constexpr (std::is_same_v<R, unsigned char>) {
    return TruthFromWord(call(args...));
  } else {
    return call(args...);
  }
}

// A call that finds its slot nil: asks for the key, then calls the service if there is one now, else returns
// the zero of R. Out of line, so that a call whose key is answered saves no register and sets up no frame.
template <typename R, typename... A>
[[gnu::noinline, gnu::cold]] R CallFirst(CacheSlot& slot, const char* key, typename Wire<A>::type... args) {
  void* service = BindFirst(slot, key);
  if (service == nullptr) return R();
  return CallService<R, A...>(service, args...);
}

// The whole rule: while the key is unanswered call nothing and return the zero of R (nil, 0, false or 0.0).
template <typename R, typename... A> R CallBound(CacheSlot& slot, const char* key, typename Wire<A>::type... args) {
  void* service = slot.load(std::memory_order_acquire);
  if (service == nullptr) [[unlikely]] return CallFirst<R, A...>(slot, key, args...);
  return CallService<R, A...>(service, args...);
}

}  // namespace zova
