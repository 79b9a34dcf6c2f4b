/*
 * Builds IR for integers held as 64-bit words, the least significant first. `operate` makes the
 * single-word operations and drops those that a constant makes needless, and `carryIf` turns a
 * comparison into a word of 0 or 1; sums and differences are chains of the two. `multiply` adds up
 * rows of partial products, and shifts move whole words before the remaining bits.
 * `compareIntegers` makes the comparisons here and serves the other steps as well.
 */
#include "qx/legalize/word_arithmetic.h"

namespace llvm::legalize {

static bool isZero(const Value* word) { return isa<ConstantInt>(word) && cast<ConstantInt>(word)->isZero(); }

// Most upper words are known to be zero, and no optimiser runs after us.
Value* WordArithmetic::operate(Instruction::BinaryOps opcode, Value* x, Value* y) {
  const bool zeroAbsorbs = opcode == Instruction::And || opcode == Instruction::Mul;
  // Returning x is right for sums, differences, shifts, or and xor with zero. Divisions must not
  // come here.
  if (isZero(y)) return zeroAbsorbs ? y : x;
  // 0 - y is not y, so subtraction is left out. Zero shifted by any amount stays zero.
  if (isZero(x) && opcode != Instruction::Sub) return zeroAbsorbs || Instruction::isShift(opcode) ? x : y;
  if (auto* mask = dyn_cast<ConstantInt>(y); mask && mask->isMinusOne() && opcode == Instruction::And) return x;
  return b.CreateBinOp(opcode, x, y);
}

Value* compareIntegers(IRBuilderBase& builder, CmpInst::Predicate predicate, Value* x, Value* y) {
  // Two constants must give a constant, not an instruction: `moveWords` looks for one to do
  // without its selects.
  if (auto* left = dyn_cast<Constant>(x))
    if (auto* right = dyn_cast<Constant>(y)) return ConstantExpr::getCompare(predicate, left, right);
  return builder.Insert(CmpInst::Create(Instruction::ICmp, predicate, x, y));
}

Value* WordArithmetic::carryIf(CmpInst::Predicate predicate, Value* x, Value* y) {
  // Takes strict predicates only, as it answers 0 for equal operands. This is the usual case when
  // `operate` has returned its operand unchanged.
  return x == y ? b.getInt64(0) : b.CreateZExt(compareIntegers(b, predicate, x, y), b.getInt64Ty());
}

Words WordArithmetic::bitwise(Instruction::BinaryOps opcode, const Words& x, const Words& y) {
  Words result;
  for (auto [left, right] : zip(x, y)) result.push_back(operate(opcode, left, right));
  return result;
}

Words WordArithmetic::add(const Words& x, const Words& y) {
  Words sum;
  Value* carry = b.getInt64(0);
  for (auto [left, right] : zip(x, y)) {
    Value* partial = operate(Instruction::Add, left, right);
    sum.push_back(operate(Instruction::Add, partial, carry));
    // A sum that wrapped is smaller than what was added to: all ones plus 1 gives 0.
    carry = carryIf(CmpInst::ICMP_ULT, sum.back(), partial);
    // At most one of the two additions wraps, so `Or` is enough: if the first did, `partial` is at
    // most 2^64 - 2 and has room for the carry. If `left` is zero, `partial` is `right` and
    // nothing wrapped.
    if (!isZero(left)) carry = operate(Instruction::Or, carry, carryIf(CmpInst::ICMP_ULT, partial, left));
  }
  return sum;
}

Words WordArithmetic::subtract(const Words& x, const Words& y) {
  Words difference;
  Value* borrow = b.getInt64(0);
  for (auto [left, right] : zip(x, y)) {
    Value* partial = operate(Instruction::Sub, left, right);
    difference.push_back(operate(Instruction::Sub, partial, borrow));
    // A difference that wrapped is larger than what was subtracted from: 0 - 1 gives all ones.
    // Again only one of the two can wrap, since after a borrow `partial` is at least 1.
    borrow = carryIf(CmpInst::ICMP_UGT, difference.back(), partial);
    borrow = operate(Instruction::Or, borrow, carryIf(CmpInst::ICMP_UGT, partial, left));
  }
  return difference;
}

// From the four products of the 32-bit halves, none of whose sums here can overflow.
Value* WordArithmetic::upperHalfOfProduct(Value* x, Value* y) {
  const auto low = [&](Value* word) { return operate(Instruction::And, word, b.getInt64(UINT32_MAX)); };
  const auto high = [&](Value* word) { return operate(Instruction::LShr, word, b.getInt64(WordBits / 2)); };
  const auto multiplyAdd = [&](Value* p, Value* q, Value* r) {
    return operate(Instruction::Add, operate(Instruction::Mul, p, q), r);
  };
  Value *x0 = low(x), *x1 = high(x), *y0 = low(y), *y1 = high(y);
  // A product of halves is at most (2^32 - 1)^2, so adding another 32-bit number still stays below
  // 2^64. For x = y = 2^32, only x1 * y1 = 1 remains, and the upper half is 1.
  Value* first = multiplyAdd(x1, y0, high(operate(Instruction::Mul, x0, y0)));
  Value* second = multiplyAdd(x0, y1, low(first));
  Value* upper = multiplyAdd(x1, y1, high(first));
  return operate(Instruction::Add, upper, high(second));
}

Words WordArithmetic::multiply(const Words& x, const Words& y) {
  const size_t count = x.size();
  const Words zero(count, b.getInt64(0));
  Words product = zero;
  for (size_t i = 0; i < count; ++i) {
    // A product's upper half falls on the same word as the next product's lower half, so each kind
    // has its own list. Words from `count` on are dropped, which makes the result wrap.
    Words lower = zero, upper = zero;
    for (size_t j = 0; i + j < count; ++j) {
      lower[i + j] = operate(Instruction::Mul, x[i], y[j]);
      if (i + j + 1 < count) upper[i + j + 1] = upperHalfOfProduct(x[i], y[j]);
    }
    product = add(add(product, lower), upper);
  }
  return product;
}

// What a shift by `bits` carries from a word into its neighbour: the word shifted the other way by 64 - bits. That
// takes two shifts, since `bits` may be zero.
Value* WordArithmetic::spillOver(Instruction::BinaryOps shift, Value* word, Value* bits) {
  if (auto* constant = dyn_cast<ConstantInt>(bits))
    return constant->isZero() ? bits : operate(shift, word, b.getInt64(WordBits - constant->getZExtValue()));
  Value* once = operate(shift, word, b.getInt64(1));
  // For 0 to 63, the xor gives 63 - bits, and the shift by one makes that 64 - bits. With 5 bits
  // it is 1 + 58 = 59; with 0 it is 1 + 63, which clears the word as it should.
  return operate(shift, once, b.CreateXor(bits, WordBits - 1));
}

// Shifts by the whole words in `amount`: by 1, 2, 4 ... words, each if its bit is set.
Words WordArithmetic::moveWords(Words x, Value* amount, bool up, Value* fill) {
  for (size_t step = 1; step < x.size(); step *= 2) {
    // `step` is a power of two, so this is a single bit of the amount. A shift of four words by
    // 192 = 64 + 128 moves them by one word and then by two.
    Value* bit = b.CreateAnd(amount, step * WordBits);
    Value* moves = compareIntegers(b, CmpInst::ICMP_NE, bit, Constant::getNullValue(bit->getType()));
    Words moved;
    for (size_t i = 0; i < x.size(); ++i) {
      Value* source = up ? (i >= step ? x[i - step] : fill) : (i + step < x.size() ? x[i + step] : fill);
      // With a constant amount the comparison has folded, and the word can be chosen now.
      if (auto* constant = dyn_cast<ConstantInt>(moves))
        moved.push_back(constant->isOne() ? source : x[i]);
      else
        moved.push_back(b.CreateSelect(moves, source, x[i]));
    }
    x = moved;
  }
  return x;
}

Words WordArithmetic::shiftLeft(Words x, Value* amount) {
  x = moveWords(x, amount, /*up=*/true, b.getInt64(0));
  Value* bits = b.CreateAnd(amount, WordBits - 1);
  Words result;
  for (size_t i = 0; i < x.size(); ++i) {
    Value* word = operate(Instruction::Shl, x[i], bits);
    // The bits that enter a word from below are the top ones of its lower neighbour, already moved
    // by whole words. The lowest word receives zeros.
    result.push_back(i == 0 ? word : operate(Instruction::Or, word, spillOver(Instruction::LShr, x[i - 1], bits)));
  }
  return result;
}

Words WordArithmetic::shiftRight(Words x, Value* amount, bool isSigned) {
  // Words that come in at the top are copies of the sign or zeros, computed from the number before
  // it moves.
  x = moveWords(x, amount, /*up=*/false, extension(x, isSigned));
  Value* bits = b.CreateAnd(amount, WordBits - 1);
  Words result;
  for (size_t i = 0; i + 1 < x.size(); ++i) {
    Value* word = operate(Instruction::LShr, x[i], bits);
    result.push_back(operate(Instruction::Or, word, spillOver(Instruction::Shl, x[i + 1], bits)));
  }
  // The top word has no neighbour above, so its own shift must bring in the sign or the zeros.
  result.push_back(operate(isSigned ? Instruction::AShr : Instruction::LShr, x.back(), bits));
  return result;
}

Value* WordArithmetic::compare(CmpInst::Predicate predicate, const Words& x, const Words& y) {
  if (x.size() == 1) return compareIntegers(b, predicate, x[0], y[0]);
  if (ICmpInst::isEquality(predicate)) {
    // The combined differences are zero exactly if all words are equal, so the same predicate
    // against zero answers for the whole number.
    Value* differences = b.getInt64(0);
    for (Value* word : bitwise(Instruction::Xor, x, y)) differences = operate(Instruction::Or, differences, word);
    return compareIntegers(b, predicate, differences, b.getInt64(0));
  }
  // A higher word decides unless it is equal. Only the highest has a sign.
  const CmpInst::Predicate unsignedPredicate = ICmpInst::getUnsignedPredicate(predicate);
  Value* holds = compareIntegers(b, unsignedPredicate, x[0], y[0]);
  for (size_t i = 1; i < x.size(); ++i) {
    Value* tie = b.CreateAnd(compareIntegers(b, CmpInst::ICMP_EQ, x[i], y[i]), holds);
    // Higher words compare strictly, because equality there passes the decision down. For {5, 1}
    // <= {7, 1}, the top words tie and 5 <= 7 decides; for equal numbers, the lowest word's "or
    // equal" makes it true.
    const CmpInst::Predicate here = CmpInst::getStrictPredicate(i + 1 == x.size() ? predicate : unsignedPredicate);
    holds = b.CreateOr(compareIntegers(b, here, x[i], y[i]), tie);
  }
  return holds;
}

Value* WordArithmetic::extension(const Words& x, bool isSigned) {
  // The arithmetic shift by 63 spreads the top bit over the word: zero or all ones.
  return isSigned ? b.CreateAShr(x.back(), WordBits - 1) : b.getInt64(0);
}

Words WordArithmetic::resize(Words x, unsigned count, bool isSigned) {
  // The fill comes from the old top word, so there must be at least one. It goes unused when words
  // are dropped.
  x.resize(count, extension(x, isSigned));
  return x;
}

}  // namespace llvm::legalize
