// Integers of more than 64 bits, word by word, the most significant first. There is no arithmetic on them, and so no
// carry.
#pragma once

#include "ILGen/ValueRef.h"

namespace llvm {
class APInt;
}

namespace simdgen::ilgen {

class ConstantStorage;
class ILGenFunction;
class TypeConverter;

// What every generator of one instruction needs.
class BigIntEmitter {
 public:
  explicit BigIntEmitter(ILGenFunction& F);
  ILBuilder& getBuilder() const;
  TypeConverter& getTypeConverter() const { return Types; }
  ConstantStorage& getConstantStorage() const { return Constants; }

 private:
  ILGenFunction& F;
  TypeConverter& Types;
  ConstantStorage& Constants;
};

// `layout` is that of the result; a shift's amount is a constant.
ValueRef emitBigShl(const BigIntEmitter& E, const DataLayout& layout, const ValueRef& value, const ValueRef& amount);
ValueRef emitBigLShr(const BigIntEmitter& E, const DataLayout& layout, const ValueRef& value, const ValueRef& amount);
ValueRef emitBigAShr(const BigIntEmitter& E, const DataLayout& layout, const ValueRef& value, const ValueRef& amount);

ValueRef emitBigAnd(const BigIntEmitter& E, const DataLayout& layout, const ValueRef& left, const ValueRef& right);
ValueRef emitBigOr(const BigIntEmitter& E, const DataLayout& layout, const ValueRef& left, const ValueRef& right);
ValueRef emitBigXor(const BigIntEmitter& E, const DataLayout& layout, const ValueRef& left, const ValueRef& right);

// The extended value may be a scalar of the LLVM type `from`.
ValueRef emitBigSignExtend(const BigIntEmitter& E, const DataLayout& layout, const ValueRef& value, const llvm::Type& from);
ValueRef emitBigZeroExtend(const BigIntEmitter& E, const DataLayout& layout, const ValueRef& value, const llvm::Type& from);

namespace BigIntOp {
// To a narrower wide integer, or to a scalar.
ValueRef trunc(const BigIntEmitter& E, const DataLayout& layout, const ValueRef& val);
}  // namespace BigIntOp

}  // namespace simdgen::ilgen
