// Integers of more than 64 bits, word by word. There is no arithmetic on them, and so no carry.
#pragma once

#include "ILGen/ValueRef.h"

namespace simdgen::ilgen {

// `layout` is that of the result, a wide integer.
ValueRef emitBigShl(ILBuilder& B, const DataLayout& layout, const ValueRef& value, uint64_t amount);
ValueRef emitBigLShr(ILBuilder& B, const DataLayout& layout, const ValueRef& value, uint64_t amount);
ValueRef emitBigAShr(ILBuilder& B, const DataLayout& layout, const ValueRef& value, uint64_t amount);

ValueRef emitBigAnd(ILBuilder& B, const DataLayout& layout, const ValueRef& left, const ValueRef& right);
ValueRef emitBigOr(ILBuilder& B, const DataLayout& layout, const ValueRef& left, const ValueRef& right);
ValueRef emitBigXor(ILBuilder& B, const DataLayout& layout, const ValueRef& left, const ValueRef& right);

// The extended value may be a scalar.
ValueRef emitBigSignExtend(ILBuilder& B, const DataLayout& layout, const ValueRef& value, const llvm::Type& from);
ValueRef emitBigZeroExtend(ILBuilder& B, const DataLayout& layout, const ValueRef& value);
ValueRef emitBigTruncate(ILBuilder& B, const DataLayout& layout, const ValueRef& value);

}  // namespace simdgen::ilgen
