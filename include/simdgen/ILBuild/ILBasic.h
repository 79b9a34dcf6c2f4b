// The back end's data types and operands, as the LLVM IR conversion speaks of them.
#pragma once

#include <cstdint>
#include <string>

#include "const/value.h"
#include "oper/operation_word.h"
#include "symtab/palign.h"

namespace simdgen {

namespace ORXIL {
constexpr bool isIntegerWidth(unsigned width) { return width == 8 || width == 16 || width == 32 || width == 64; }
constexpr bool isFloatWidth(unsigned width) { return width == 32 || width == 64 || width == 128; }
}  // namespace ORXIL

// One dtype code. The predicates accept only the widths that the IL has; the default value satisfies none of them.
class DataType {
 public:
  constexpr DataType(DTYPE code = DTYPE_NONE) : Code(code) {}
  constexpr operator DTYPE() const { return Code; }

  static DataType signed32() { return DTYPE_SI32; }
  static DataType signed64() { return DTYPE_SI64; }
  static DataType makeInteger(unsigned width, bool isSigned);

  unsigned width() const { return DTYPE_Width(Code); }
  unsigned byteWidth() const { return width() / 8; }
  BTYPE btype() const { return DTYPE_Btype(Code); }

  bool hasBType(BTYPE kind) const { return btype() == kind; }
  bool hasSameBType(DataType other) const { return btype() == other.btype(); }
  bool hasWidth(unsigned w) const { return width() == w; }
  bool hasSameWidth(DataType other) const { return width() == other.width(); }

  bool isSigned() const { return hasBType(BTYPE_SI) && ORXIL::isIntegerWidth(width()); }
  bool isUnsigned() const { return hasBType(BTYPE_I) && ORXIL::isIntegerWidth(width()); }
  bool isInteger() const { return isSigned() || isUnsigned(); }
  bool isFloat() const { return hasBType(BTYPE_F) && ORXIL::isFloatWidth(width()); }
  bool isPointer() const { return Code == DTYPE_P64; }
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
  DTYPE Code;
};

inline DataType makeDType(BTYPE kind, unsigned width) { return DTYPE_Make(kind, width); }  // unchecked
DataType makeSigned(unsigned width);
DataType makeUnsigned(unsigned width);
DataType makeFloat(unsigned width);
inline DataType makePointer() { return DTYPE_P64; }
inline DataType makeRecord() { return DTYPE_REC; }

// The alignment of the addresses that are `residue` modulo `modulus` bytes.
inline PALIGN makeAlign(unsigned residue, unsigned modulus) { return PALIGN(modulus, residue); }

operand_type_code getOperand(DataType type);
operand_type_code getSignedOperand(unsigned width);
operand_type_code getUnsignedOperand(unsigned width);
operand_type_code getFloatOperand(unsigned width);
operand_type_code getComplexOperand(unsigned width);
inline operand_type_code getPointerOperand() { return TC_P64; }
inline operand_type_code getRecordOperand() { return TC_REC; }

inline bool isTemporaryValue(const VALUE* value) { return VALUE_Is_Temp(value); }
inline bool isConstantValue(const VALUE* value) { return VALUE_Is_Const(value); }
inline bool isLoadTimeConstantValue(const VALUE* value) { return VALUE_Is_Ltconst(value); }
inline DataType getValueDTYPE(const VALUE* value) { return value->dtype; }
inline unsigned getValueWidth(const VALUE* value) { return getValueDTYPE(value).width(); }
inline bool haveSameDType(const VALUE* a, const VALUE* b) { return a->dtype == b->dtype; }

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
