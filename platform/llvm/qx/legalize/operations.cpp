// Writes the intrinsics and instructions that simdgen lacks with those that it has. The formulas hold in any width;
// odd widths are another step's concern.

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "qx/legalize/steps.h"

namespace llvm::legalize {
namespace {

// The type must be a plain integer. On floats or vectors `getIntegerBitWidth` does not apply, so
// callers test for those first.
unsigned widthOf(const Value* integer) { return integer->getType()->getIntegerBitWidth(); }

// Works on one instruction and puts the new ones directly before it. It neither replaces uses nor
// erases: `expandOperations` does that with the value returned.
class Expander {
 public:
  explicit Expander(Instruction& place) : b(&place), module(*place.getModule()) {}

  /// Returns the instruction's replacement, or null if it can stay.
  Value* expand(Instruction& instruction) {
    if (auto* intrinsic = dyn_cast<IntrinsicInst>(&instruction)) return expandIntrinsic(*intrinsic);
    if (auto* operation = dyn_cast<BinaryOperator>(&instruction)) return expandBinary(*operation);
    // An i1 has a 32-bit register, but one byte of memory.
    if (auto* load = dyn_cast<LoadInst>(&instruction); load && load->getType()->isIntegerTy(1)) {
      // The alignment and volatility of the access carry over to the byte. The truncation keeps
      // its lowest bit.
      Value* byte =
          b.CreateAlignedLoad(b.getInt8Ty(), asBytes(load->getPointerOperand()), load->getAlign(), load->isVolatile());
      return b.CreateTrunc(byte, load->getType());
    }
    if (auto* store = dyn_cast<StoreInst>(&instruction); store && store->getValueOperand()->getType()->isIntegerTy(1)) {
      Value* byte = b.CreateZExt(store->getValueOperand(), b.getInt8Ty());
      // A store has no uses to replace. It is returned because null would tell the caller to keep
      // the old one.
      return b.CreateAlignedStore(byte, asBytes(store->getPointerOperand()), store->getAlign(), store->isVolatile());
    }
    return nullptr;
  }

 private:
  Value* expandIntrinsic(IntrinsicInst& call) {
    // The first argument is read next, before the intrinsic is known, so calls without one have to
    // leave here.
    if (call.arg_empty()) return nullptr;
    Value* x = call.getArgOperand(0);
    if (x->getType()->isVectorTy()) return nullptr;
    const Intrinsic::ID id = call.getIntrinsicID();
    switch (id) {
      case Intrinsic::annotation:
      case Intrinsic::ptr_annotation: return x;
      // The most negative number has no positive counterpart and comes back unchanged: for an i8,
      // negating -128 wraps to -128.
      case Intrinsic::abs: return negateIf(isNegative(x), x);
      case Intrinsic::smax:
      case Intrinsic::smin:
      case Intrinsic::umax:
      case Intrinsic::umin: {
        Value* y = call.getArgOperand(1);
        // The predicate is the strict one that picks x. For smax(3, 5) it asks 3 > 5, which is
        // false, so the result is 5.
        return b.CreateSelect(compareIntegers(b, MinMaxIntrinsic::getPredicate(id), x, y), x, y);
      }
      case Intrinsic::fshl:
      case Intrinsic::fshr: return funnelShift(id == Intrinsic::fshl, x, call.getArgOperand(1), call.getArgOperand(2));
      // simdgen may take roots or logarithms in place of its pow, which gives a number where pow gives a NaN.
      case Intrinsic::pow:
        return call.hasApproxFunc() && call.hasNoNaNs() ? nullptr : callLibrary("pow", x, call.getArgOperand(1));
      case Intrinsic::powi: return integerPower(x, call.getArgOperand(1));
      case Intrinsic::ctpop:
      case Intrinsic::ctlz:
      case Intrinsic::cttz:
        // Counts of 32 and 64 bits stay. For other widths the i32 count is cast to the operand's
        // type, which has room for it: a count is at most n, and n is less than 2^n, even for an
        // i1.
        return widthOf(x) == 32 || widthOf(x) == WordBits ? nullptr
                                                          : b.CreateZExtOrTrunc(countBits(id, x), x->getType());
      case Intrinsic::bswap: return isOddInteger(x->getType()) ? reverse(x, /*bits=*/false) : nullptr;
      case Intrinsic::bitreverse: return reverse(x, /*bits=*/true);
      default: break;
    }
    auto* checked = dyn_cast<BinaryOpIntrinsic>(&call);
    // The operand may be a float for other intrinsics, so `checked` must be tested before its
    // width is asked for. This takes the overflow-reporting and the saturating operations, which
    // stay as they are in the ordinary widths above one bit.
    return checked && (isOddInteger(x->getType()) || widthOf(x) == 1) ? checkedArithmetic(*checked) : nullptr;
  }

  Value* expandBinary(BinaryOperator& operation) {
    Value *x = operation.getOperand(0), *y = operation.getOperand(1);
    const Instruction::BinaryOps opcode = operation.getOpcode();
    if (x->getType()->isVectorTy()) return nullptr;
    if (opcode == Instruction::FRem) return callLibrary("fmod", x, y);
    // `isIntDivRem` has to come first, as `widthOf` cannot take a float. Narrower odd widths, such
    // as i33, keep their division here.
    if (operation.isIntDivRem() && widthOf(x) > WordBits) return divide(opcode, x, y);
    // One bit counts modulo two, so adding and subtracting are the same: 1 + 1 gives 0, and 0 - 1
    // gives 1.
    if (x->getType()->isIntegerTy(1) && (opcode == Instruction::Add || opcode == Instruction::Sub))
      return b.CreateXor(x, y);
    return nullptr;
  }

  // The number is extended with zeros when the type is wider than 64 bits.
  static Constant* like(const Value* model, uint64_t number) { return ConstantInt::get(model->getType(), number); }
  Value* asBytes(Value* pointer) {
    return b.CreateBitCast(pointer, b.getInt8PtrTy(pointer->getType()->getPointerAddressSpace()));
  }
  Value* isNegative(Value* x) { return compareIntegers(b, CmpInst::ICMP_SLT, x, like(x, 0)); }
  Value* negateIf(Value* condition, Value* x) { return b.CreateSelect(condition, b.CreateNeg(x), x); }
  Value* lowWord(Value* x) { return b.CreateTrunc(x, b.getInt64Ty()); }
  // Needs more than 64 bits, or the resulting type would have no width. An i100 leaves an i36.
  Value* aboveLowWord(Value* x) { return b.CreateTrunc(b.CreateLShr(x, WordBits), b.getIntNTy(widthOf(x) - WordBits)); }

  // Treats `high` and `low` as one number of twice the width and returns the upper half after a
  // left shift, or the lower half after a right shift. The amount counts modulo the width.
  Value* funnelShift(bool left, Value* high, Value* low, Value* amount) {
    const unsigned width = widthOf(amount);
    if (auto* constant = dyn_cast<ConstantInt>(amount); constant || width == 1) {
      const unsigned by = constant ? constant->getValue().urem(width) : 0;
      // Must return before the shifts below, one of which would otherwise move by the whole width.
      // A width of one always ends here, since any amount is zero modulo one.
      if (by == 0) return left ? high : low;
      Value* upper = b.CreateShl(high, left ? by : width - by);
      // An i8 moved left by 11 moves by 11 mod 8 = 3: `high` goes up by 3 and `low` comes down by
      // 5.
      return b.CreateOr(upper, b.CreateLShr(low, left ? width - by : by));
    }
    // A mask gives the remainder for powers of two only. Above 64 bits the remainder is built here
    // by `divide`, because new instructions are not visited again; its loop moves the insertion
    // point to a new block, where the code below continues.
    if (isPowerOf2_32(width))
      amount = b.CreateAnd(amount, width - 1);
    else
      amount = width > WordBits ? divide(Instruction::URem, amount, like(amount, width))
                                : b.CreateURem(amount, like(amount, width));
    // The other half moves by width - amount, in two shifts: one by the whole width would be undefined.
    Value* rest = b.CreateSub(like(amount, width - 1), amount);
    // An i8 moved right by 3 has `rest` = 7 - 3 = 4, so `high` goes up by 1 + 4 = 5 and `low` down
    // by 3. With an amount of 0, `high` goes up by 1 + 7 and vanishes, which leaves `low`.
    Value* upper = left ? b.CreateShl(high, amount) : b.CreateShl(b.CreateShl(high, 1), rest);
    Value* lower = left ? b.CreateLShr(b.CreateLShr(low, 1), rest) : b.CreateLShr(low, amount);
    return b.CreateOr(upper, lower);
  }

  Value* callLibrary(StringRef stem, Value* x, Value* y) {
    Type* type = x->getType();
    // The C library has no function here for floats under 32 bits. Null passes up through the
    // callers, and the instruction stays.
    if (type->getPrimitiveSizeInBits() < 32) return nullptr;
    // Gives "powf" for float, "pow" for double and "powl" for the wider types.
    const std::string name = (stem + (type->isFloatTy() ? "f" : type->isDoubleTy() ? "" : "l")).str();
    CallInst* call = b.CreateCall(module.getOrInsertFunction(name, type, type, type), {x, y});
    call->setDoesNotThrow();
    return call;
  }

  Value* integerPower(Value* base, Value* exponent) {
    // A constant exponent that fits in 24 signed bits is exact as a float. One such as 16777217,
    // which is 2^24 + 1, would round to 16777216 and turn (-1)^n from -1 into 1; a double holds it
    // exactly.
    constexpr unsigned FloatSignificandBits = 24;
    auto* constant = dyn_cast<ConstantInt>(exponent);
    // As a float, a large odd exponent would become even, and the sign of the result would be lost.
    const bool inDouble =
        base->getType()->isFloatTy() && !(constant && constant->getValue().isSignedIntN(FloatSignificandBits));
    Value* x = inDouble ? b.CreateFPExt(base, b.getDoubleTy()) : base;
    Value* power = callLibrary("pow", x, b.CreateSIToFP(exponent, x->getType()));
    return inDouble ? b.CreateFPTrunc(power, base->getType()) : power;
  }

  // The count as an i32. That of zero is the width.
  Value* countBits(Intrinsic::ID id, Value* x) {
    const unsigned width = widthOf(x);
    if (width > WordBits) {
      // `first` is the part where the count starts: the low word for trailing zeros, the part
      // above it for leading ones.
      Value *first = lowWord(x), *second = aboveLowWord(x);
      if (id == Intrinsic::ctlz) std::swap(first, second);
      Value* count = countBits(id, first);
      Value* both = b.CreateAdd(count, countBits(id, second));
      // The count goes on into the second part only if the first is all zeros. For cttz of an i128
      // with a low word of 0 and an upper word of 8, that is 64 + 3 = 67.
      return id == Intrinsic::ctpop
                 ? both
                 : b.CreateSelect(compareIntegers(b, CmpInst::ICMP_EQ, first, like(first, 0)), both, count);
    }
    // For an i8, `spare` is 24. With ctlz, a value of 1 becomes 1 << 24 with a marker at bit 23
    // and counts 7; zero leaves just the marker and counts 8. With cttz the marker is bit 8, so
    // zero counts 8 too.
    const unsigned registerWidth = width <= 32 ? 32 : WordBits, spare = registerWidth - width;
    Value* wide = b.CreateZExt(x, b.getIntNTy(registerWidth));
    // A one next to the value stops the count at its width.
    if (spare && id == Intrinsic::ctlz) wide = b.CreateOr(b.CreateShl(wide, spare), uint64_t{1} << (spare - 1));
    if (spare && id == Intrinsic::cttz) wide = b.CreateOr(wide, uint64_t{1} << width);
    // With a marker the operand cannot be zero, and the intrinsic may be told so. Without one, the
    // flag must be false to keep the count of zero defined.
    Value* count = id == Intrinsic::ctpop ? b.CreateUnaryIntrinsic(id, wide)
                                          : b.CreateBinaryIntrinsic(id, wide, /*isNeverZero=*/b.getInt1(spare != 0));
    return b.CreateTrunc(count, b.getInt32Ty());
  }

  // Reverses the order of the bytes, or of all bits.
  Value* reverse(Value* x, bool bits) {
    const unsigned width = widthOf(x);
    if (width > WordBits) {
      // The low word, reversed, becomes the top of the result, and the reversed rest fills the
      // bits below it. In an i96 the low word moves up by 32.
      Value* upper = b.CreateShl(b.CreateZExt(reverse(lowWord(x), bits), x->getType()), width - WordBits);
      return b.CreateOr(upper, b.CreateZExt(reverse(aboveLowWord(x), bits), x->getType()));
    }
    const unsigned registerWidth = width <= 32 ? 32 : WordBits;
    Value* wide = b.CreateUnaryIntrinsic(Intrinsic::bswap, b.CreateZExt(x, b.getIntNTy(registerWidth)));
    // Within each byte, swap the halves, then the halves of those, down to single bits.
    for (unsigned half = bits ? 4 : 0; half != 0; half /= 2) {
      // The masks select the lower half of each group: 0x0F, 0x33 and 0x55 in each byte. A byte of
      // 0x01 becomes 0x10, then 0x40, then 0x80.
      const APInt lowHalves = APInt::getSplat(registerWidth, APInt::getLowBitsSet(2 * half, half));
      Value* raised = b.CreateShl(b.CreateAnd(wide, lowHalves), half);
      wide = b.CreateOr(raised, b.CreateAnd(b.CreateLShr(wide, half), lowHalves));
    }
    // The reversal leaves a narrow value at the top of the register, so it has to come down. An
    // i24 of 0x010203 becomes 0x03020100, and shifting by 8 gives 0x030201.
    return width == registerWidth ? wide : b.CreateTrunc(b.CreateLShr(wide, registerWidth - width), x->getType());
  }

  // Computes the exact result in a wider type, and asks whether it survives the way back.
  Value* checkedArithmetic(BinaryOpIntrinsic& call) {
    Type* type = call.getLHS()->getType();
    const unsigned width = type->getIntegerBitWidth();
    const bool isSigned = call.isSigned();
    // One more bit holds any sum or difference, and twice the width any product.
    Type* wider = b.getIntNTy(call.getBinaryOp() == Instruction::Mul ? 2 * width : width + 1);
    Value* x = b.CreateIntCast(call.getLHS(), wider, isSigned);
    Value* exact = b.CreateBinOp(call.getBinaryOp(), x, b.CreateIntCast(call.getRHS(), wider, isSigned));
    Value* result = b.CreateTrunc(exact, type);
    // Signed i8: 100 + 100 is 200 in an i9, but comes back from the i8 as -56, so it overflowed.
    // Unsigned 3 - 5 is 510 in the i9 and comes back as 254.
    Value* overflow = compareIntegers(b, CmpInst::ICMP_NE, b.CreateIntCast(result, wider, isSigned), exact);
    if (isa<WithOverflowInst>(call))
      return b.CreateInsertValue(b.CreateInsertValue(UndefValue::get(call.getType()), result, 0), overflow, 1);

    // An unsigned sum can only pass the maximum, and an unsigned difference only zero. A signed
    // result can leave at either end, which the sign of `exact` tells; the sign of `result` may
    // already be wrong.
    Value* limit = call.getBinaryOp() == Instruction::Add ? b.getInt(APInt::getMaxValue(width)) : like(result, 0);
    if (isSigned)
      limit = b.CreateSelect(isNegative(exact), b.getInt(APInt::getSignedMinValue(width)),
                             b.getInt(APInt::getSignedMaxValue(width)));
    return b.CreateSelect(overflow, limit, result);
  }

  Value* divide(Instruction::BinaryOps opcode, Value* x, Value* y) {
    if (opcode == Instruction::UDiv) return divideUnsigned(x, y).first;
    if (opcode == Instruction::URem) return divideUnsigned(x, y).second;
    // Divides the magnitudes and puts the signs back: -7 / 2 becomes 7 / 2 = 3 with remainder 1,
    // so -3 and -1. The remainder takes the dividend's sign. The most negative number negates to
    // itself, which read as unsigned is its magnitude.
    Value *xIsNegative = isNegative(x), *yIsNegative = isNegative(y);
    Value* dividend = negateIf(xIsNegative, x);
    auto [quotient, remainder] = divideUnsigned(dividend, negateIf(yIsNegative, y));
    return opcode == Instruction::SDiv ? negateIf(b.CreateXor(xIsNegative, yIsNegative), quotient)
                                       : negateIf(xIsNegative, remainder);
  }

  // Long division, a bit a turn: the dividend moves out at the top of `quotient` as the quotient moves in below.
  // Returns the quotient and the remainder.
  std::pair<Value*, Value*> divideUnsigned(Value* dividend, Value* divisor) {
    Instruction* place = &*b.GetInsertPoint();
    BasicBlock* before = place->getParent();
    BasicBlock* after = before->splitBasicBlock(place);
    BasicBlock* loop = BasicBlock::Create(b.getContext(), "", before->getParent(), after);
    // The split ended `before` with a branch to `after`; it now enters the loop instead. The
    // instruction being replaced is the first of `after`.
    before->getTerminator()->setSuccessor(0, loop);
    b.SetInsertPoint(loop);

    // PHI nodes must head their block, so all three are made before any other code in the loop.
    // Their second incoming value is added once it exists.
    const auto variable = [&](Value* initial) {
      PHINode* phi = b.CreatePHI(initial->getType(), 2);
      phi->addIncoming(initial, before);
      return phi;
    };
    const unsigned width = widthOf(dividend);
    PHINode *quotient = variable(dividend), *remainder = variable(like(dividend, 0)),
            *turns = variable(b.getInt64(width));
    // Moves the top bit of `quotient` into the remainder. No bit is lost at the top, since after k
    // turns the remainder is no more than the dividend's first k bits. The constant amount keeps
    // `funnelShift` from calling `divide` again.
    Value* doubled = funnelShift(/*left=*/true, remainder, quotient, like(dividend, 1));
    Value* fits = compareIntegers(b, CmpInst::ICMP_UGE, doubled, divisor);
    Value* nextRemainder = b.CreateSelect(fits, b.CreateSub(doubled, divisor), doubled);
    Value* newBit = b.CreateZExt(fits, dividend->getType());
    // For 7 / 2 in three bits, the quotient goes 111, 110, 101, 011 and the remainder 0, 1, 1, 1:
    // the result is 3, remainder 1.
    Value* nextQuotient = b.CreateOr(b.CreateShl(quotient, 1), newBit);
    Value* turnsLeft = b.CreateSub(turns, b.getInt64(1));
    quotient->addIncoming(nextQuotient, loop);
    remainder->addIncoming(nextRemainder, loop);
    turns->addIncoming(turnsLeft, loop);
    // The number of turns is the width, whatever the operands are.
    b.CreateCondBr(compareIntegers(b, CmpInst::ICMP_NE, turnsLeft, like(turnsLeft, 0)), loop, after);
    // Code that the caller adds next must follow the loop. The results reach it because the loop
    // is the only way into `after`.
    b.SetInsertPoint(place);
    return {nextQuotient, nextRemainder};
  }

  IRBuilder<> b;
  Module& module;
};

// These give no value, so they can be erased without a replacement.
bool isOnlyAHint(const Instruction& instruction) {
  auto* intrinsic = dyn_cast<IntrinsicInst>(&instruction);
  return intrinsic && (isa<AssumeInst>(intrinsic) || intrinsic->getIntrinsicID() == Intrinsic::prefetch);
}

}  // namespace

bool expandOperations(Function& function) {
  // Expanding adds instructions and splits blocks, so the list is taken beforehand. What an
  // expansion makes is not expanded in turn.
  SmallVector<Instruction*> original;
  for (Instruction& instruction : instructions(function)) original.push_back(&instruction);
  bool changed = false;
  for (Instruction* instruction : original) {
    if (!isOnlyAHint(*instruction)) {
      Value* replacement = Expander(*instruction).expand(*instruction);
      if (!replacement) continue;
      instruction->replaceAllUsesWith(replacement);
    }
    instruction->eraseFromParent();
    changed = true;
  }
  return changed;
}

}  // namespace llvm::legalize
