// The typed statement builder of one function.
#pragma once

#include "simdgen/ILBuild/GraphBuild.h"

namespace llvm {
class BasicBlock;
}

namespace simdgen {

namespace ilgen {
class ConstantStorage;
class ILGenFunction;
class TypeConverter;
}  // namespace ilgen

// Adds to GraphBuilder an insertion point, the block group of the LLVM block being converted, and operands of matching
// types. A create member returns an operation that the caller inserts; conversions that its operands need are inserted
// at once. Every member that returns a VALUE has inserted what computes it.
//
// The signedness of a division, comparison or right shift is that of its operands: use asSigned or asUnsigned first.
class ILBuilder : public GraphBuilder {
 public:
  explicit ILBuilder(ilgen::ILGenFunction& F) : F(F) {}

  ilgen::TypeConverter& getTypeConverter() const;
  ilgen::ConstantStorage& getConstantStorage() const;

  // The insertion point.
  ILBuilder& setInsertAtBlockEnd(BBLOCK* block);
  void setInsertBeforeStat(STAT* stat);
  void setInsertAtBlockStart(BBLOCK* block);
  BBLOCK* getInsertBlock() const { return getCurrent(); }

  STAT* insert(STAT* stat);
  STAT* insertOperation(OPER* op) { return insert(newStat(op)); }
  // Inserts the operation and gives its result converted to dt.
  VALUE* insertOperationAs(DataType dt, OPER* op) { return convertToDType(dt, emit(op)); }
  // Inserts the operation and gives its result.
  VALUE* emit(OPER* op) { return getStatResult(insertOperation(op)); }

  // Blocks of the current LLVM block's group, and edges.
  BBLOCK* createBlock();
  void continueInNewBlock();
  void pushEdgeFromCurrent(BBLOCK* block) { pushEdge(block); }
  void pushEdgeTo(BBLOCK* block) { pushEdgeFromCurrent(block); }
  // Edges between the groups of LLVM blocks. Afterwards statements go to the end of the current block.
  void addEdgeToBlock(const llvm::BasicBlock& BB);
  void addEdgeFromBlock(const llvm::BasicBlock& BB);
  void setExitingBlock();

  // One operation into a new temporary.
  OPER* createAssignTo(DataType dt, VALUE* v) { return createAssign(createTemp(dt), v); }
  OPER* createConvTo(DataType dt, VALUE* v) { return createConv(createTemp(dt), v); }
  OPER* createSExtTo(DataType dt, VALUE* v) { return createSExt(createTemp(dt), v); }
  OPER* createZExtTo(DataType dt, VALUE* v) { return createZExt(createTemp(dt), v); }
  OPER* createFixTo(DataType dt, VALUE* v) { return createFix(createTemp(dt), v); }
  OPER* createILFloatTo(DataType dt, VALUE* v) { return createILFloat(createTemp(dt), v); }
  OPER* createNegTemp(VALUE* v) { return createNeg(createTempLike(v), v); }

  static bool hasDType(const VALUE* v, DataType dt) { return getValueDType(v) == dt; }
  static operand_type_code getOperandKind(const VALUE* v) { return getOperand(getValueDType(v)); }

  // Conversions by value, as in C. Constants are folded.
  VALUE* convertValueTo(DataType dt, VALUE* v);
  VALUE* convertToDType(DataType dt, VALUE* v);    // passes null, and a value that has the type already
  VALUE* convertOperandTo(DataType dt, VALUE* v);  // also never turns a pointer into an integer
  void unifyOperands(VALUE*& a, VALUE*& b);        // to their common arithmetic type, of at least 32 bits
  VALUE* promoteToInt32(VALUE* v);

  // Conversions of the bit pattern.
  VALUE* asSigned(VALUE* v);
  VALUE* asUnsigned(VALUE* v);  // a pointer stays one
  // Between equal widths zeroExt of a signed value is asUnsigned and signExt of an unsigned one is asSigned, whatever
  // the signedness of resty.
  VALUE* zeroExt(DataType resty, VALUE* v);
  VALUE* signExt(DataType resty, VALUE* v);
  VALUE* extend(DataType dt, VALUE* v);  // by the signedness of v
  // The low `width` bits of v, in a type that may be wider.
  VALUE* truncate(DataType resty, VALUE* v, unsigned width);

  // Comparisons, branches and selections. A truth value is a signed 32-bit 0 or 1.
  OPER* createCompare(VALUE* result, comparison_code pred, VALUE* a, VALUE* b);
  OPER* createCompareValue(comparison_code pred, VALUE* a, VALUE* b);
  OPER* createIfBranch(comparison_code pred, VALUE* a, VALUE* b, BBLOCK* trueBlock, BBLOCK* falseBlock,
                       float probability);
  OPER* createIfTrue(VALUE* cond, BBLOCK* trueBlock, BBLOCK* falseBlock, float probability);
  OPER* createMax(VALUE* a, VALUE* b);
  OPER* createMin(VALUE* a, VALUE* b);
  OPER* createSelectIfTrue(VALUE* cond, VALUE* a, VALUE* b);
  OPER* createSelectIfFalse(VALUE* cond, VALUE* a, VALUE* b);

  // Arithmetic, in the operands' common type.
  OPER* createBitAnd(VALUE* a, VALUE* b);
  OPER* createBitOr(VALUE* a, VALUE* b);
  OPER* createBitXor(VALUE* a, VALUE* b);
  OPER* createBitNot(VALUE* v);
  OPER* createAddWithFlags(VALUE* a, VALUE* b, bool negateA, bool negateB);
  OPER* createSubWithFlags(VALUE* a, VALUE* b, bool negateA, bool negateB) {
    return createAddWithFlags(a, b, negateA, !negateB);
  }
  OPER* createAdd(VALUE* a, VALUE* b) { return createAddWithFlags(a, b, false, false); }
  OPER* createSub(VALUE* a, VALUE* b) { return createSubWithFlags(a, b, false, false); }
  OPER* createMultiply(VALUE* a, VALUE* b);
  OPER* createDivide(VALUE* a, VALUE* b);
  OPER* createLogicalAnd(VALUE* val1, VALUE* val2);
  OPER* createLogicalOr(VALUE* val1, VALUE* val2);

  // Shifts, of at least 32 bits. The amount keeps its own type.
  void AdjustShiftOperands(shift_kind kind, VALUE*& shifted, VALUE*& amount);
  OPER* createShiftLeft(VALUE* shifted, VALUE* amount);
  OPER* createShiftRight(VALUE* shifted, VALUE* amount, bool logical);

  // The same, inserted and with the result converted to dt.
  VALUE* emitShiftLeft(DataType dt, VALUE* a, VALUE* b) { return insertOperationAs(dt, createShiftLeft(a, b)); }
  VALUE* emitShiftRightLogical(DataType dt, VALUE* a, VALUE* b) {
    return insertOperationAs(dt, createShiftRight(asUnsigned(a), b, /*logical=*/true));
  }
  VALUE* emitShiftRightArith(DataType dt, VALUE* a, VALUE* b) {
    return insertOperationAs(dt, createShiftRight(asSigned(a), b, /*logical=*/false));
  }
  VALUE* emitAnd(DataType dt, VALUE* a, VALUE* b) { return insertOperationAs(dt, createBitAnd(a, b)); }
  VALUE* emitOr(DataType dt, VALUE* a, VALUE* b) { return insertOperationAs(dt, createBitOr(a, b)); }
  VALUE* emitXor(DataType dt, VALUE* a, VALUE* b) { return insertOperationAs(dt, createBitXor(a, b)); }

 private:
  void CheckBrEmitCondition() const;

  ilgen::ILGenFunction& F;
  STAT* InsertBefore = nullptr;  // null: at the end of the current block
};

// The builder's value-returning integer operations, for a caller that has a builder at hand for a moment: made on the
// spot, it holds nothing but the builder and does exactly what the builder's operations of the same names do.
class IntegerOps {
 public:
  explicit IntegerOps(ILBuilder& B) : B(B) {}

  VALUE* truncate(DataType resty, VALUE* v, unsigned width) const { return B.truncate(resty, v, width); }
  VALUE* zeroExt(DataType resty, VALUE* v) const { return B.zeroExt(resty, v); }
  VALUE* signExt(DataType resty, VALUE* v) const { return B.signExt(resty, v); }
  VALUE* extend(DataType dt, VALUE* v) const { return B.extend(dt, v); }
  VALUE* convertIfNeeded(DataType dt, VALUE* v) const { return B.convertToDType(dt, v); }

  VALUE* emitShiftLeft(DataType dt, VALUE* a, VALUE* b) const { return B.emitShiftLeft(dt, a, b); }
  VALUE* emitShiftRightLogical(DataType dt, VALUE* a, VALUE* b) const { return B.emitShiftRightLogical(dt, a, b); }
  VALUE* emitShiftRightArith(DataType dt, VALUE* a, VALUE* b) const { return B.emitShiftRightArith(dt, a, b); }
  VALUE* emitAnd(DataType dt, VALUE* a, VALUE* b) const { return B.emitAnd(dt, a, b); }
  VALUE* emitOr(DataType dt, VALUE* a, VALUE* b) const { return B.emitOr(dt, a, b); }
  VALUE* emitXor(DataType dt, VALUE* a, VALUE* b) const { return B.emitXor(dt, a, b); }

 private:
  ILBuilder& B;
};

}  // namespace simdgen
