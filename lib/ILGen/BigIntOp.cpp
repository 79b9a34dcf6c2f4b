#include "ILGen/BigIntOp.h"

#include "ILGen/Constant/GenConstant.h"
#include "ILGen/Instruction/Integers.h"
#include "llvm/IR/DerivedTypes.h"
#include "simdgen/ILBuild/ILBuilder.h"

namespace simdgen::ilgen {

namespace {

constexpr unsigned WordBits = BigIntValue::WordBits;
constexpr DataType Word = DTYPE_I64;

VALUE* count(unsigned bits) { return constant::emitSigned32(bits); }

// An integer as an endless row of unsigned words, numbered from the least significant: zeros below it, and zeros or its
// sign above.
class WordRow {
 public:
  WordRow(ILBuilder& B, const ValueRef& value) : B(B) {
    for (VALUE* word : llvm::reverse(value.getValues())) Words.push_back(B.convertToDType(Word, readUnsigned(B, word)));
  }

  void extendSign(const llvm::Type& type) {
    const unsigned spare = WordBits * Words.size() - type.getIntegerBitWidth();
    VALUE*& top = Words.back();
    if (spare) top = B.emitShiftRightArith(Word, B.emitShiftLeft(Word, top, count(spare)), count(spare));
    Fill = B.emitShiftRightArith(Word, top, count(WordBits - 1));
  }

  VALUE* operator[](int64_t i) const { return i < 0 ? Zero : i < int64_t(Words.size()) ? Words[i] : Fill; }

  // The word that starts at any bit.
  VALUE* extract(int64_t position) const {
    const unsigned skipped = position & (WordBits - 1);
    const int64_t i = (position - skipped) / int64_t{WordBits};
    VALUE *lower = (*this)[i], *upper = (*this)[i + 1];
    if (skipped == 0 || (lower == Fill && upper == Fill)) return lower;
    if (lower != Zero) lower = B.emitShiftRightLogical(Word, lower, count(skipped));
    if (upper != Zero) upper = B.emitShiftLeft(Word, upper, count(WordBits - skipped));
    return upper == Zero ? lower : lower == Zero ? upper : B.emitOr(Word, upper, lower);
  }

 private:
  ILBuilder& B;
  llvm::SmallVector<VALUE*, 4> Words;
  VALUE* Zero = constant::emitZero(Word);
  VALUE* Fill = Zero;
};

// The integer of a layout that starts at a bit of the row.
ValueRef cut(ILBuilder& B, const DataLayout& layout, const WordRow& row, int64_t position) {
  BigIntValue result(layout);
  for (unsigned i = result.getNumWords(); i-- != 0; position += WordBits) {
    VALUE* word = row.extract(position);
    if (i == 0 && result.getPaddingBits())
      word = B.emitAnd(Word, word, constant::emitLowMask(Word, WordBits - result.getPaddingBits()));
    result.setValue(i, B.convertToDType(result.getElementDType(i), word));
  }
  return ValueRef(std::move(result));
}

int64_t limitShift(const DataLayout& layout, uint64_t amount) { return std::min<uint64_t>(amount, layout.getBitWidth()); }

using WordOperation = VALUE* (ILBuilder::*)(DataType, VALUE*, VALUE*);

ValueRef combine(ILBuilder& B, WordOperation operation, const DataLayout& layout, const ValueRef& left,
                 const ValueRef& right) {
  ValueRef result = BigIntValue(layout);
  for (unsigned i = 0; i != result.getNumValues(); ++i)
    result.setValue(i, (B.*operation)(result.getElementDType(i), left.getValue(i), right.getValue(i)));
  return result;
}

}  // namespace

ValueRef emitBigShl(ILBuilder& B, const DataLayout& layout, const ValueRef& value, uint64_t amount) {
  return cut(B, layout, WordRow(B, value), -limitShift(layout, amount));
}

ValueRef emitBigLShr(ILBuilder& B, const DataLayout& layout, const ValueRef& value, uint64_t amount) {
  return cut(B, layout, WordRow(B, value), limitShift(layout, amount));
}

ValueRef emitBigAShr(ILBuilder& B, const DataLayout& layout, const ValueRef& value, uint64_t amount) {
  WordRow row(B, value);
  row.extendSign(*layout.getType());
  return cut(B, layout, row, limitShift(layout, amount));
}

ValueRef emitBigAnd(ILBuilder& B, const DataLayout& layout, const ValueRef& left, const ValueRef& right) {
  return combine(B, &ILBuilder::emitAnd, layout, left, right);
}

ValueRef emitBigOr(ILBuilder& B, const DataLayout& layout, const ValueRef& left, const ValueRef& right) {
  return combine(B, &ILBuilder::emitOr, layout, left, right);
}

ValueRef emitBigXor(ILBuilder& B, const DataLayout& layout, const ValueRef& left, const ValueRef& right) {
  return combine(B, &ILBuilder::emitXor, layout, left, right);
}

ValueRef emitBigSignExtend(ILBuilder& B, const DataLayout& layout, const ValueRef& value, const llvm::Type& from) {
  WordRow row(B, value);
  row.extendSign(from);
  return cut(B, layout, row, 0);
}

ValueRef emitBigZeroExtend(ILBuilder& B, const DataLayout& layout, const ValueRef& value) {
  return cut(B, layout, WordRow(B, value), 0);
}

ValueRef emitBigTruncate(ILBuilder& B, const DataLayout& layout, const ValueRef& value) {
  return emitBigLShr(B, layout, value, 0);
}

}  // namespace simdgen::ilgen
