// Makers of IL constants, and folding. Constants are made at module level, so any routine may share them.
#pragma once

#include <cstdint>

#include "simdgen/ILBuild/ILBasic.h"

struct RDECL;
struct VAR;

namespace llvm {
class APFloat;
class APInt;
class Constant;
class ConstantFP;
class ConstantInt;
class Value;
}  // namespace llvm

namespace simdgen::ilgen {

class ILGenFunction;
class TypeConverter;
class ValueRef;

namespace constant {

// The value of a floating constant: the IEEE bits of its width in the host's byte order, lower word first, then zeros.
struct INTERNAL_FLOAT_VALUE {
  uint8_t bytes[16];
};

// The value is cut to the type's width.
VALUE* emitInteger(DataType dt, uint64_t value);
// A new record each time.
VALUE* emitFloat(DataType dt, const INTERNAL_FLOAT_VALUE& value);
VALUE* emitBool(bool value);
inline VALUE* emitZero(DataType dt) { return emitInteger(dt, 0); }  // an integer or a pointer
inline VALUE* emitAllOnes(DataType dt) { return emitInteger(dt, ~uint64_t{0}); }
inline VALUE* emitSigned64(int64_t value) { return emitInteger(makeSigned(64), value); }
inline VALUE* emitSigned32(int32_t value) { return emitInteger(makeSigned(32), value); }
inline VALUE* emitZeroByte() { return emitZero(makeSigned(8)); }
VALUE* emitLowMask(DataType dt, unsigned bits);
VALUE* emitSIMax(DataType dt);
VALUE* emitSIMin(DataType dt);
VALUE* emitUIMax(DataType dt);
bool IsLegalDTypeForAPInt(DataType dt, unsigned bitWidth);
// Sign-extended for a signed type, except from one bit.
VALUE* emitAPInt(DataType dt, const llvm::APInt& value);
VALUE* emitAPFloat(DataType dt, const llvm::APFloat& value);
// Zero of any scalar type.
VALUE* emitNull(DataType dt);

// A negative integer of an IL width gets the signed type, any other the default one. At most 64 bits.
VALUE* emitConstantInt(TypeConverter& types, const llvm::ConstantInt& C);
VALUE* emitConstantFP(TypeConverter& types, const llvm::ConstantFP& C);
// An index of a getelementptr, as a signed 64-bit constant.
VALUE* emitIndex(const llvm::ConstantInt& C);

VALUE* emitSymbolAddressConstant(VAR* symbol);
VALUE* emitFunctionAddressConstant(RDECL* routine);
// A constant or load-time constant address, moved by a number of bytes.
VALUE* emitAddressOffset(VALUE* address, int64_t bytes);

// The value of an integer constant, extended as its type says.
int64_t getAsInteger(const VALUE* value);

// Whether an llvm::CmpInst predicate holds for an order of -1, 0, 1 or CONST_UNORDERED.
bool isLLVMExpectedResultValue(unsigned predicate, int order);
// The truth of an llvm::CmpInst predicate for two constants of one width.
VALUE* emitCompare(unsigned predicate, VALUE* a, VALUE* b);
// Converts a constant by value, or gives null when the type cannot hold it. An address only changes between the 64-bit
// types, and may keep its pointer type.
VALUE* emitConv(DataType dt, VALUE* value);
VALUE* emitAddrConv(DataType dt, VALUE* address);

// Folded when neither operand is a temporary (an address and an integer add up to an address); otherwise one
// statement is inserted.
VALUE* emitAdd(ILGenFunction& F, VALUE* a, VALUE* b);
VALUE* emitMultiply(ILGenFunction& F, VALUE* a, VALUE* b);

// When V is a negative integer constant and the constant in the slot that stands for V can be negated, puts the
// negation into the slot.
bool tryGetConstantOffset(const llvm::Value& V, VALUE*& slot);

}  // namespace constant

// Folding over IL constants, at module level, for the address layer.
namespace IL {
// Null where the sum cannot be folded.
VALUE* addConstants(VALUE* a, VALUE* b);
// The product, null on overflow.
VALUE* offsetConstantAddress(VALUE* a, VALUE* b);
// -1, 0 or 1; CONST_UNORDERED for a pair that has no order (a NaN, or no number).
int compareConstants(const VALUE* a, const VALUE* b);
// -1, 0 or 1; CONST_UNORDERED for no number.
int getConstantIntValue(const VALUE* value);
bool isZeroConstant(const VALUE* value);
}  // namespace IL

// A constant operand of an instruction. Addresses and constant expressions become statements at the insertion point.
ValueRef prepareUsedConstantValue(ILGenFunction& F, const llvm::Constant& C, bool isVolatile = false);

}  // namespace simdgen::ilgen
