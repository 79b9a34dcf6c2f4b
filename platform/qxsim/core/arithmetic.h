// What an operation makes of values as they lie in registers. Scalar, vector and packed instructions all use these.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/memory.h"
#include "isa.h"

namespace qx {

#ifdef __SIZEOF_FLOAT128__
using Quad = __float128;
#else
using Quad = long double;
static_assert(__LDBL_MANT_DIG__ == 113, "the host has no IEEE 128-bit type");
#endif

constexpr uint64_t kLowerHalf = 0xffffffff;

// An integer division by zero stops the program, where the host's stops with a signal.
struct DivisionByZero : Fault {
  DivisionByZero() : Fault("integer division by zero") {}
};

template <typename To, typename From>
To bit_cast(From from) {
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

template <typename T>
T from_register(uint64_t bits) {
  if constexpr (std::is_same_v<T, float>)
    return bit_cast<float>(static_cast<uint32_t>(bits >> 32));
  else if constexpr (std::is_same_v<T, double>)
    return bit_cast<double>(bits);
  else
    return static_cast<T>(bits);
}

template <typename T>
uint64_t to_register(T value) {
  if constexpr (std::is_same_v<T, float>)
    return uint64_t{bit_cast<uint32_t>(value)} << 32;
  else if constexpr (std::is_same_v<T, double>)
    return bit_cast<uint64_t>(value);
  else
    return static_cast<uint64_t>(value);
}

// Gives `visit` a value of the host's type for the QX type; F128 has no place in one register.
template <typename Visit>
auto with_host_type(Type type, Visit visit) {
  switch (type) {
    case Type::S8: return visit(int8_t{});
    case Type::U8: return visit(uint8_t{});
    case Type::S16: return visit(int16_t{});
    case Type::U16: return visit(uint16_t{});
    case Type::S32: return visit(int32_t{});
    case Type::U32: return visit(uint32_t{});
    case Type::S64: return visit(int64_t{});
    case Type::F32: return visit(float{});
    case Type::F64: return visit(double{});
    default: return visit(uint64_t{});
  }
}

template <typename T>
Outcome relate(T a, T b) {
  return a < b ? kLess : a > b ? kGreater : a == b ? kEqual : kUnordered;
}

// What a compare gives for "greater" under --strict, and negated for "less": it has that sign as 32 and as 64 bits.
constexpr int64_t kStrictMagnitude = 0x40000002;

// The result of a floating compare instruction.
double signed_outcome(Outcome outcome, bool strict);

// Takes the sources in the order in which they are written, and ignores those that the operation lacks.
using Arithmetic = uint64_t (*)(uint64_t, uint64_t, uint64_t);

// Null if the opcode computes nothing of this kind. Under --strict, the choices that docs/qx-machine.md leaves open go
// the other way.
Arithmetic arithmetic_of(const Opcode& opcode, bool strict);

}  // namespace qx
