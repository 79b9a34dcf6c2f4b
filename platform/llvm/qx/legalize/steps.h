// The steps of legalizeForSimdgen. Each may make what a later one removes.
#pragma once

#include "llvm/IR/IRBuilder.h"

namespace llvm::legalize {

constexpr unsigned WordBits = 64;

/// An integer type that no register has: i24, i33, i128.
inline bool isOddInteger(const Type* type) {
  return type->isIntegerTy() && !is_contained(ArrayRef<unsigned>{1, 8, 16, 32, WordBits}, type->getIntegerBitWidth());
}

inline unsigned wordCount(const Type* integer) { return divideCeil(integer->getIntegerBitWidth(), WordBits); }

/// An integer's 64-bit words, the least significant first, with zeros above its width.
using Words = SmallVector<Value*, 4>;
Words splitIntoWords(IRBuilderBase& builder, Value* integer);
Value* joinWords(IRBuilderBase& builder, ArrayRef<Value*> words, Type* integer);

/// An integer comparison made by LLVM's own out-of-line code. IRBuilder's inline one would put a copy of the inline
/// ICmpInst constructor, built here with assertions, in place of the one that the bitcode reader calls, and a bad
/// predicate in the input would then abort the reader instead of being refused by the verifier.
Value* compareIntegers(IRBuilderBase& builder, CmpInst::Predicate predicate, Value* x, Value* y);

/// Gives variables whose initial value holds an odd integer or an i1 a type of the same layout without one.
void widenInitialValues(Module& module);

/// Passes odd integers as words to the functions whose callers are all known.
void splitParameters(Module& module);

// These return whether they changed anything.

/// Writes intrinsics and instructions that simdgen lacks with those that it has, in the same width.
bool expandOperations(Function& function);

/// Keeps the members of aggregates apart, except where a call, a return or an exception takes or gives a whole one.
bool splitAggregates(Function& function);

/// Computes odd integers in words.
bool splitOddIntegers(Function& function);

/// Turns the constant expressions that are more than an address into instructions.
bool expandConstantExpressions(Function& function);

}  // namespace llvm::legalize
