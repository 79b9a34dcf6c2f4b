// The back end's data types and operands, as the LLVM IR conversion speaks of them.
#pragma once

#include <cstdint>
#include <string>

#include "oper/operation_word.h"

struct VALUE;

namespace simdgen {

namespace ORXIL {
constexpr bool isIntegerWidth(unsigned width) { return width == 8 || width == 16 || width == 32 || width == 64; }
constexpr bool isFloatWidth(unsigned width) { return width == 32 || width == 64 || width == 128; }
}  // namespace ORXIL

// One dtype code. The predicates accept only the widths that the IL has; the default value satisfies none of them.
class DataType {
 public:
  constexpr DataType(uint32_t code = 0) : Code(code) {}
  constexpr operator uint32_t() const { return Code; }

  static DataType signed32();
  static DataType signed64();
  static DataType makeInteger(unsigned width, bool isSigned);

  unsigned width() const;
  unsigned byteWidth() const { return width() / 8; }
  unsigned btype() const;

  bool hasBType(unsigned kind) const { return btype() == kind; }
  bool hasSameBType(DataType other) const { return btype() == other.btype(); }
  bool hasWidth(unsigned w) const { return width() == w; }
  bool hasSameWidth(DataType other) const { return width() == other.width(); }

  bool isSigned() const;
  bool isUnsigned() const;
  bool isInteger() const { return isSigned() || isUnsigned(); }
  bool isFloat() const;
  bool isPointer() const;
  bool isSigned(unsigned w) const { return isSigned() && hasWidth(w); }
  bool isUnsigned(unsigned w) const { return isUnsigned() && hasWidth(w); }
  bool isInteger(unsigned w) const { return isInteger() && hasWidth(w); }
  bool isFloat(unsigned w) const { return isFloat() && hasWidth(w); }
  bool isIntegerLike() const { return isInteger() || isPointer(); }
  bool isScalar() const { return isIntegerLike() || isFloat(); }
  bool isPtrCompatible() const { return hasWidth(64) && isIntegerLike(); }

  // Whether a CONV can lead from this type to the other.
  bool compatibleWith(DataType other) const {
    return isIntegerLike() ? other.isIntegerLike() : isFloat() && other.isFloat();
  }

 private:
  uint32_t Code;
};

DataType makeDType(unsigned kind, unsigned width);  // unchecked
DataType makeSigned(unsigned width);
DataType makeUnsigned(unsigned width);
DataType makeFloat(unsigned width);
DataType makePointer();
DataType makeRecord();

// The alignment code of the addresses that are `residue` modulo `modulus` bytes.
uint32_t makeAlign(unsigned residue, unsigned modulus);

operand_type_code getOperand(DataType type);
operand_type_code getSignedOperand(unsigned width);
operand_type_code getUnsignedOperand(unsigned width);
operand_type_code getFloatOperand(unsigned width);
operand_type_code getComplexOperand(unsigned width);
operand_type_code getPointerOperand();
operand_type_code getRecordOperand();

bool isTemporaryValue(const VALUE* value);
bool isConstantValue(const VALUE* value);
bool isLoadTimeConstantValue(const VALUE* value);
DataType getValueDTYPE(const VALUE* value);
unsigned getValueWidth(const VALUE* value);
bool haveSameDType(const VALUE* a, const VALUE* b);

// How many arguments travel in registers.
unsigned getArgumentRegs();
// Through how many pointers the symbols of pointees are made.
unsigned getPointeeVisitLimit();

// Texts for traces. The dumps go to the debug stream, without a line end.
std::string dtypeString(DataType type);
void dumpDType(DataType type);
std::string valueString(const VALUE* value);
void dumpValue(const VALUE* value);

}  // namespace simdgen
