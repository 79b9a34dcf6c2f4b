// Carries arguments and results between the QX calling convention and a host function, by the function's signature.
#pragma once

#include <cstring>
#include <tuple>
#include <type_traits>

#include "core/arithmetic.h"
#include "library/process.h"

namespace qx {

#ifdef __SIZEOF_FLOAT128__
using ComplexQuad = _Complex __float128;
#else
using ComplexQuad = _Complex long double;
#endif

template <class R>
using Complex = std::conditional_t<std::is_same_v<R, Quad>, ComplexQuad,
                                   std::conditional_t<std::is_same_v<R, double>, _Complex double, _Complex float>>;

template <class T>
constexpr bool kIsComplex =
    std::is_same_v<T, Complex<float>> || std::is_same_v<T, Complex<double>> || std::is_same_v<T, ComplexQuad>;

// Two results, in consecutive registers.
template <class T>
struct Pair {
  T first, second;
};

// Variable arguments, read from their memory slots. As a parameter it stands for a `va_list`.
struct VaList {
  const Memory& memory;
  Address next;

  template <class T>
  T take() {
    if (sizeof(T) > kSlot) next = align_up(next, sizeof(T));
    T value = memory.load<T>(next);
    next += align_up(sizeof(T), kSlot);
    return value;
  }
};

// As a last parameter it stands for `...`.
struct Ellipsis : VaList {};

// One call of a served routine. A parameter may be a number or one of these:
//   const char*    a string            FILE*        an open stream
//   T*, const T*   one object          Process&     takes no slot
// A pointer result points into the program's memory, or is a stream.
class Call {
 public:
  static constexpr unsigned kMaxResults = 4;
  static constexpr unsigned kMaxVectorResults = 2;

  Call(Process& process, const uint64_t* slots) : process(process), slots_(slots) {}

  Process& process;
  unsigned result_count = 0;
  uint64_t results[kMaxResults];
  bool results_are_float = false;  // and so lie in upper halves
  unsigned vector_result_count = 0;
  Vector* vector_results = nullptr;

  template <class R, class... Parameters>
  void run(R (*function)(Parameters...)) {
    std::tuple<Parameters...> arguments{take<Parameters>()...};  // the braces make it go from left to right
    if constexpr (std::is_void_v<R>)
      std::apply(function, arguments);
    else
      give(std::apply(function, arguments));
  }

 private:
  template <class T>
  T take() {
    if constexpr (std::is_same_v<T, Process&>) {
      return process;
    } else if constexpr (std::is_same_v<T, Ellipsis>) {
      return {{process.memory, process.machine.s[kSp] + kArgumentArea + kSlot * slot_}};
    } else if constexpr (std::is_same_v<T, VaList>) {
      return {process.memory, take<Address>()};
    } else if constexpr (std::is_same_v<T, const char*>) {
      return process.memory.string(take<Address>());
    } else if constexpr (std::is_same_v<T, FILE*>) {
      return process.stream(take<Address>());
    } else if constexpr (std::is_pointer_v<T>) {
      return take_object<std::remove_pointer_t<T>>();
    } else if constexpr (kIsComplex<T>) {
      using Part = std::decay_t<decltype(__real__ T())>;
      return bit_cast<T>(Pair<Part>{take<Part>(), take<Part>()});
    } else if constexpr (std::is_same_v<T, Quad>) {
      slot_ += slot_ % 2 + 2;
      return bit_cast<Quad>(Pair<uint64_t>{slots_[slot_ - 1], slots_[slot_ - 2]});
    } else {
      static_assert(std::is_arithmetic_v<T>);
      return from_register<T>(slots_[slot_++]);
    }
  }

  template <class T>
  T* take_object() {
    static_assert(!std::is_same_v<T, char>, "a buffer is checked by its routine, which knows the size");
    Address address = take<Address>();
    uint8_t* object = process.memory.at(address, sizeof(T), std::is_const_v<T> ? kRead : kWrite);
    if (address % alignof(T)) throw Fault("misaligned pointer argument " + hex(address));
    return reinterpret_cast<T*>(object);
  }

  template <class T>
  void give(T value) {
    if constexpr (std::is_same_v<T, FILE*>) {
      give(process.handle_of(value));
    } else if constexpr (std::is_pointer_v<T>) {
      give(value ? process.memory.address_of(value) : 0);
    } else if constexpr (kIsComplex<T>) {
      give(__real__ value);
      give(__imag__ value);
    } else if constexpr (std::is_same_v<T, Quad>) {
      auto [lower, upper] = bit_cast<Pair<uint64_t>>(value);
      give(upper);
      give(lower);
    } else if constexpr (std::is_arithmetic_v<T>) {
      results[result_count++] = to_register(value);
      results_are_float = std::is_same_v<T, float>;
    } else {
      give(value.first);
      give(value.second);
    }
  }

  const uint64_t* slots_;
  unsigned slot_ = 0;
};

}  // namespace qx
