// LLVM's integers have any width and no sign. The IL value that holds one has a sign, which means nothing, and may be
// wider, with zeros in the spare bits. These helpers give an operation the view that it needs.
#pragma once

#include "ILGen/ValueRef.h"
#include "llvm/IR/Type.h"

namespace simdgen::ilgen {

inline bool isWideInteger(const llvm::Type& type) {
  return type.isIntegerTy() && type.getIntegerBitWidth() > BigIntValue::WordBits;
}

// Zeroes the bits above the width of `type`. A value of any other kind of type is returned as it is.
VALUE* clearSpareBits(ILBuilder& B, VALUE* value, const llvm::Type& type);

// The number that the bits mean with or without a sign, in an IL type of the same width and that signedness. The
// signed reading fills the spare bits too. A pointer has no unsigned reading but itself.
VALUE* readSigned(ILBuilder& B, VALUE* value, const llvm::Type& type);
VALUE* readUnsigned(ILBuilder& B, VALUE* value);
inline VALUE* readInteger(ILBuilder& B, VALUE* value, const llvm::Type& type, bool isSigned) {
  return isSigned ? readSigned(B, value, type) : readUnsigned(B, value);
}

// An integer of `type` out of a register whose upper bits may hold anything.
VALUE* readFromRegister(ILBuilder& B, VALUE* whole, DataType held, const llvm::Type& type);

}  // namespace simdgen::ilgen
