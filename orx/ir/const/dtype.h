// Data types of IL values: a basic type and a width in bits, packed into one word.
#pragma once

#include <cstdint>

enum BTYPE : uint32_t {
  BTYPE_P,   // pointer
  BTYPE_SI,  // signed integer
  BTYPE_I,   // unsigned integer
  BTYPE_F,   // floating point
  BTYPE_C,   // complex; the width counts both parts
  BTYPE_J,   // imaginary
  BTYPE_STRING,
  BTYPE_REC,
};

constexpr int DTYPE_BTYPE_SHIFT = 16;

// The types that have a name; DTYPE_Make gives any other.
enum DTYPE : uint32_t {
  DTYPE_NONE = 0,
  DTYPE_P64 = BTYPE_P << DTYPE_BTYPE_SHIFT | 64,
  DTYPE_SI8 = BTYPE_SI << DTYPE_BTYPE_SHIFT | 8,
  DTYPE_SI16 = BTYPE_SI << DTYPE_BTYPE_SHIFT | 16,
  DTYPE_SI32 = BTYPE_SI << DTYPE_BTYPE_SHIFT | 32,
  DTYPE_SI64 = BTYPE_SI << DTYPE_BTYPE_SHIFT | 64,
  DTYPE_I8 = BTYPE_I << DTYPE_BTYPE_SHIFT | 8,
  DTYPE_I16 = BTYPE_I << DTYPE_BTYPE_SHIFT | 16,
  DTYPE_I32 = BTYPE_I << DTYPE_BTYPE_SHIFT | 32,
  DTYPE_I64 = BTYPE_I << DTYPE_BTYPE_SHIFT | 64,
  DTYPE_I128 = BTYPE_I << DTYPE_BTYPE_SHIFT | 128,  // a pair of mask registers
  DTYPE_F32 = BTYPE_F << DTYPE_BTYPE_SHIFT | 32,
  DTYPE_F64 = BTYPE_F << DTYPE_BTYPE_SHIFT | 64,
  DTYPE_F128 = BTYPE_F << DTYPE_BTYPE_SHIFT | 128,
  DTYPE_C64 = BTYPE_C << DTYPE_BTYPE_SHIFT | 64,
  DTYPE_C128 = BTYPE_C << DTYPE_BTYPE_SHIFT | 128,
  DTYPE_C256 = BTYPE_C << DTYPE_BTYPE_SHIFT | 256,
  DTYPE_J32 = BTYPE_J << DTYPE_BTYPE_SHIFT | 32,
  DTYPE_J64 = BTYPE_J << DTYPE_BTYPE_SHIFT | 64,
  DTYPE_J128 = BTYPE_J << DTYPE_BTYPE_SHIFT | 128,
  DTYPE_STRING = BTYPE_STRING << DTYPE_BTYPE_SHIFT,
  DTYPE_REC = BTYPE_REC << DTYPE_BTYPE_SHIFT,
};

constexpr DTYPE DTYPE_Make(BTYPE btype, int width) { return DTYPE(btype << DTYPE_BTYPE_SHIFT | width); }
constexpr BTYPE DTYPE_Btype(DTYPE dtype) { return BTYPE(dtype >> DTYPE_BTYPE_SHIFT); }
constexpr int DTYPE_Width(DTYPE dtype) { return dtype & ((1 << DTYPE_BTYPE_SHIFT) - 1); }
constexpr int DTYPE_Bytes(DTYPE dtype) { return DTYPE_Width(dtype) / 8; }

// A machine word, which a scalar register holds: the unit of frame slots and of stack filling.
constexpr int WORD_BYTES = 8;

constexpr bool DTYPE_Is_Pointer(DTYPE dtype) { return DTYPE_Btype(dtype) == BTYPE_P; }
constexpr bool DTYPE_Is_Signed(DTYPE dtype) { return DTYPE_Btype(dtype) == BTYPE_SI; }
constexpr bool DTYPE_Is_Unsigned(DTYPE dtype) { return DTYPE_Btype(dtype) == BTYPE_I; }
constexpr bool DTYPE_Is_Integer(DTYPE dtype) { return DTYPE_Is_Signed(dtype) || DTYPE_Is_Unsigned(dtype); }
constexpr bool DTYPE_Is_Integer_Or_Pointer(DTYPE dtype) { return DTYPE_Btype(dtype) <= BTYPE_I; }
constexpr bool DTYPE_Is_Float(DTYPE dtype) { return DTYPE_Btype(dtype) == BTYPE_F; }
constexpr bool DTYPE_Is_Complex(DTYPE dtype) { return DTYPE_Btype(dtype) == BTYPE_C; }
constexpr bool DTYPE_Is_Imaginary(DTYPE dtype) { return DTYPE_Btype(dtype) == BTYPE_J; }
constexpr bool DTYPE_Is_Record(DTYPE dtype) { return DTYPE_Btype(dtype) == BTYPE_REC; }
// Whether a register, a load or a data directive can hold the type as it is: 8, 16, 32 or 64 bits.
constexpr bool DTYPE_Has_Machine_Width(DTYPE dtype) {
  const int width = DTYPE_Width(dtype);
  return width == 8 || width == 16 || width == 32 || width == 64;
}

// The floating type of each part of a complex type, or of the value of an imaginary or floating one.
constexpr DTYPE DTYPE_Part(DTYPE dtype) {
  return DTYPE_Make(BTYPE_F, DTYPE_Width(dtype) / (DTYPE_Is_Complex(dtype) ? 2 : 1));
}

// Whether every value of `a` fits `b`. A type of 64 or 128 bits counts as holding everything.
bool DTYPE_Can_Hold(DTYPE a, DTYPE b);

// The narrowest type that holds the values of two integer types. Its width may be one that no value has (SI9).
DTYPE DTYPE_Common(DTYPE a, DTYPE b);

// The type in which arithmetic on `a` and `b` is done: the usual arithmetic conversions.
DTYPE dtype_common(DTYPE a, DTYPE b);
