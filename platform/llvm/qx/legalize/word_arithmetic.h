// Arithmetic on numbers of several 64-bit words. The operands of an operation have the same number of words, and so has
// its result, which wraps round.
#pragma once

#include "qx/legalize/steps.h"

namespace llvm::legalize {

class WordArithmetic {
 public:
  explicit WordArithmetic(IRBuilderBase& builder) : b(builder) {}

  Words bitwise(Instruction::BinaryOps opcode, const Words& x, const Words& y);
  Words add(const Words& x, const Words& y);
  Words subtract(const Words& x, const Words& y);
  Words multiply(const Words& x, const Words& y);

  /// `amount` is one word, and less than the number of bits.
  Words shiftLeft(Words x, Value* amount);
  Words shiftRight(Words x, Value* amount, bool isSigned);

  Value* compare(CmpInst::Predicate predicate, const Words& x, const Words& y);

  /// Drops words at the top, or adds zeros or copies of the sign.
  Words resize(Words x, unsigned count, bool isSigned);

 private:
  Value* operate(Instruction::BinaryOps opcode, Value* x, Value* y);
  Value* carryIf(CmpInst::Predicate predicate, Value* x, Value* y);
  Value* upperHalfOfProduct(Value* x, Value* y);
  Value* spillOver(Instruction::BinaryOps shift, Value* word, Value* bits);
  Words moveWords(Words x, Value* amount, bool up, Value* fill);
  Value* extension(const Words& x, bool isSigned);

  IRBuilderBase& b;
};

}  // namespace llvm::legalize
