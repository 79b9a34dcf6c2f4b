// Computes integers of odd widths in 64-bit words. Between instructions the bits above the width are always zero.

#include "qx/legalize/splitter.h"
#include "qx/legalize/word_arithmetic.h"

namespace llvm::legalize {
namespace {

constexpr unsigned WordBytes = WordBits / 8;

// The bits of the top word that do not belong to the integer.
unsigned spareBits(const Type* integer) { return wordCount(integer) * WordBits - integer->getIntegerBitWidth(); }

// For i56 the top word has 8 spare bits and is masked with UINT64_MAX >> 8, which keeps the low
// 56. An integer that fills its words needs no mask.
Words clearSpareBits(IRBuilderBase& builder, Words words, const Type* integer) {
  if (unsigned spare = spareBits(integer)) words.back() = builder.CreateAnd(words.back(), UINT64_MAX >> spare);
  return words;
}

// Each value is kept as words, lowest first, with zeros in the spare bits. Code that needs the
// sign asks read for it, and results that may have set spare bits go through convert, which clears
// them.
class IntegerSplitter final : public Splitter {
 public:
  using Splitter::Splitter;

 private:
  bool isSplit(const Type* type) const override { return isOddInteger(type); }
  Value* join(ArrayRef<Value*> words, Type* type) override { return joinWords(b, words, type); }
  Parts split(Value* whole) override {
    // An undefined word could have its spare bits set.
    return splitIntoWords(b, isa<UndefValue>(whole) ? Constant::getNullValue(whole->getType()) : whole);
  }

  // The words of any integer. If it is signed, the spare bits are copies of the sign.
  Words read(Value* integer, bool isSigned = false) {
    // An integer that is not split becomes one 64-bit word, so mixed operands, as in a cast from
    // i32 to i56, take the same way.
    if (!isSplit(integer->getType())) return {b.CreateIntCast(integer, b.getInt64Ty(), isSigned)};
    Words words = partsOf(integer);
    // The shift left brings the sign to the top bit and the arithmetic shift back spreads it. An
    // i56 of -1 is held with its top 8 bits zero; after both shifts by 8 all 64 bits are set.
    // `words` is a copy, so the stored parts keep their zeros.
    if (unsigned spare = spareBits(integer->getType()); spare && isSigned)
      words.back() = b.CreateAShr(b.CreateShl(words.back(), spare), spare);
    return words;
  }

  // The parts of an integer of any type whose value is `words`, cut to size or extended.
  Parts convert(const Words& words, Type* type, bool isSigned = false) {
    // An ordinary type takes its value from the lowest word alone.
    if (!isSplit(type)) return {b.CreateTrunc(words.front(), type)};
    // The words are extended first and cleared afterwards, so a sign that fills new words is cut
    // off at the width of the type.
    return clearSpareBits(b, arithmetic.resize(words, wordCount(type), isSigned), type);
  }

  Optional<Parts> rewrite(Instruction& instruction) override {
    if (auto* operation = dyn_cast<BinaryOperator>(&instruction)) return rewriteBinary(*operation);
    if (auto* conversion = dyn_cast<CastInst>(&instruction)) return rewriteCast(*conversion);
    if (auto* compare = dyn_cast<ICmpInst>(&instruction)) {
      // The predicate decides how both sides are read. Equality is not signed, so it compares the
      // words as they are held.
      const Words x = read(compare->getOperand(0), compare->isSigned());
      return Parts{arithmetic.compare(compare->getPredicate(), x, read(compare->getOperand(1), compare->isSigned()))};
    }
    if (auto* load = dyn_cast<LoadInst>(&instruction); load && !load->isAtomic())
      return loadWords(load->getType(), load->getPointerOperand(), load->getAlign(), load->isVolatile());
    if (auto* store = dyn_cast<StoreInst>(&instruction); store && !store->isAtomic()) {
      storeWords(store->getValueOperand(), store->getPointerOperand(), store->getAlign(), store->isVolatile());
      return Parts();
    }
    if (auto* choice = dyn_cast<SwitchInst>(&instruction)) narrowSwitch(*choice);
    // An index is signed, a number of elements is not.
    if (isa<GetElementPtrInst, AllocaInst>(instruction))
      for (Use& operand : instruction.operands())
        if (isSplit(operand->getType())) operand.set(read(operand, isa<GetElementPtrInst>(instruction)).front());
    // The switch, address computation or allocation has had its operands replaced in place and
    // remains as an instruction.
    return None;
  }

  Parts rewriteBinary(BinaryOperator& operation) {
    const Instruction::BinaryOps opcode = operation.getOpcode();
    const bool dividesSigned = opcode == Instruction::SDiv || opcode == Instruction::SRem;
    // An arithmetic shift needs the sign of the shifted value only; its count is read as unsigned.
    const Words x = read(operation.getOperand(0), dividesSigned || opcode == Instruction::AShr);
    const Words y = read(operation.getOperand(1), dividesSigned);
    Type* type = operation.getType();
    switch (opcode) {
      case Instruction::And:
      case Instruction::Or:
      // Zero spare bits in both operands stay zero under these operations, so nothing has to be
      // cleared.
      case Instruction::Xor: return arithmetic.bitwise(opcode, x, y);
      case Instruction::Add: return convert(arithmetic.add(x, y), type);
      case Instruction::Sub: return convert(arithmetic.subtract(x, y), type);
      case Instruction::Mul: return convert(arithmetic.multiply(x, y), type);
      // The lowest word of the count is enough: a count that needs more is beyond the width, and
      // the shift has no defined result then.
      case Instruction::Shl: return convert(arithmetic.shiftLeft(x, y.front()), type);
      // Zeros move in from above, so the spare bits remain clear, whereas the arithmetic shift
      // below fills them with the sign.
      case Instruction::LShr: return arithmetic.shiftRight(x, y.front(), /*isSigned=*/false);
      case Instruction::AShr: return convert(arithmetic.shiftRight(x, y.front(), /*isSigned=*/true), type);
      default:
        assert(operation.isIntDivRem() && x.size() == 1 && "a wider division has become a loop");
        // With both operands extended according to the opcode, the 64-bit operation gives the
        // right quotient or remainder. A negative result has its spare bits set, which convert
        // clears.
        return convert({b.CreateBinOp(opcode, x.front(), y.front())}, type);
    }
  }

  Optional<Parts> rewriteCast(CastInst& conversion) {
    const Instruction::CastOps opcode = conversion.getOpcode();
    Value* source = conversion.getOperand(0);
    Type* type = conversion.getType();
    switch (opcode) {
      case Instruction::Trunc:
      case Instruction::ZExt: return convert(read(source), type);
      // The sign is needed twice: to fill the top word that is read, and to fill any further words
      // of a wider type.
      case Instruction::SExt: return convert(read(source, /*isSigned=*/true), type, /*isSigned=*/true);
      case Instruction::PtrToInt: return convert({b.CreatePtrToInt(source, b.getInt64Ty())}, type);
      case Instruction::IntToPtr: return Parts{b.CreateIntToPtr(read(source).front(), type)};
      case Instruction::UIToFP:
      case Instruction::SIToFP:
        if (wordCount(source->getType()) > 1) return None;
        // A signed conversion serves unsigned values too: an integer narrower than its word,
        // extended with zeros, is never negative as a signed word.
        return Parts{b.CreateSIToFP(read(source, opcode == Instruction::SIToFP).front(), type)};
      case Instruction::FPToUI:
      case Instruction::FPToSI:
        if (wordCount(type) > 1) return None;
        // For the same reason an unsigned result narrower than 64 bits fits the range of a signed
        // word.
        return convert({b.CreateFPToSI(source, b.getInt64Ty())}, type);
      default: return reinterpret(source, type);
    }
  }

  // A bit cast to or from long double, through memory.
  Optional<Parts> reinterpret(Value* source, Type* type) {
    if (source->getType() == type) return partsOf(source);
    Type* floating = isSplit(type) ? source->getType() : type;
    if (!floating->isFloatingPointTy()) return None;
    // The slot is allocated in the entry block, so a cast inside a loop does not take new stack
    // space on each pass.
    AllocaInst* slot = IRBuilder<>(&function.front().front()).CreateAlloca(floating);
    if (isSplit(type)) {
      b.CreateStore(source, slot);
      return loadWords(type, slot, slot->getAlign(), /*isVolatile=*/false);
    }
    storeWords(source, slot, slot->getAlign(), /*isVolatile=*/false);
    return Parts{b.CreateLoad(type, slot)};
  }

  // The accesses that cover exactly the bytes of an integer: i56 has 4, 2 and 1. None lies in two words.
  struct Piece {
    Type* type;
    Value* address;
    Align alignment;
    unsigned word, shift;
  };

  SmallVector<Piece> piecesOf(Type* integer, Value* address, Align alignment) {
    const unsigned space = address->getType()->getPointerAddressSpace();
    Value* bytes = b.CreateBitCast(address, b.getInt8PtrTy(space));
    SmallVector<Piece> pieces;
    // Takes the largest power of two that fits both the remaining bytes and a word. The 7 bytes of
    // i56 give 4 at offset 0, 2 at offset 4 and 1 at offset 6, with shifts of 0, 32 and 48.
    // Smaller pieces come only after the last full word, so none crosses a word boundary.
    for (unsigned offset = 0, end = layout.getTypeStoreSize(integer); offset < end;) {
      const unsigned size = PowerOf2Floor(std::min(end - offset, WordBytes));
      Type* type = b.getIntNTy(8 * size);
      Value* place = offset ? b.CreateConstInBoundsGEP1_64(b.getInt8Ty(), bytes, offset) : address;
      // The alignment shrinks with the offset: at offset 6 of an address aligned to 8, only 2 is
      // certain.
      pieces.push_back({type, b.CreateBitCast(place, type->getPointerTo(space)), commonAlignment(alignment, offset),
                        offset / WordBytes, 8 * (offset % WordBytes)});
      offset += size;
    }
    return pieces;
  }

  Words loadWords(Type* integer, Value* address, Align alignment, bool isVolatile) {
    Words words(wordCount(integer));
    for (const Piece& piece : piecesOf(integer, address, alignment)) {
      Value* bits = read(b.CreateAlignedLoad(piece.type, piece.address, piece.alignment, isVolatile)).front();
      // The first piece of a word has a shift of zero and sets the entry, which is null until
      // then; later pieces are added to it. This relies on the ascending order of piecesOf.
      words[piece.word] = piece.shift ? b.CreateOr(words[piece.word], b.CreateShl(bits, piece.shift)) : bits;
    }
    // If the width is not a whole number of bytes, the last byte holds bits that are not part of
    // the integer. An i61 is read as 8 bytes, and the top 3 bits are cleared.
    return layout.typeSizeEqualsStoreSize(integer) ? words : clearSpareBits(b, words, integer);
  }

  void storeWords(Value* integer, Value* address, Align alignment, bool isVolatile) {
    const Words words = read(integer);
    for (const Piece& piece : piecesOf(integer->getType(), address, alignment)) {
      // The shift brings the piece's bytes to the bottom of the word, and the truncation drops
      // those of later pieces. Spare bits in the last byte are written as zeros.
      Value* bits = piece.shift ? b.CreateLShr(words[piece.word], piece.shift) : words[piece.word];
      b.CreateAlignedStore(b.CreateTrunc(bits, piece.type), piece.address, piece.alignment, isVolatile);
    }
  }

  // One word is switched on as it is. Several are first turned into the number of the case that they match.
  void narrowSwitch(SwitchInst& choice) {
    const Words words = read(choice.getCondition());
    // With several words the selector starts as the number of cases, which no label has, so a
    // value without a match goes to the default. With three cases the labels are 0, 1 and 2, and
    // the start is 3.
    Value* selector = words.size() == 1 ? words.front() : b.getInt64(choice.getNumCases());
    for (auto option : choice.cases()) {
      // The words of the case value are read before setValue replaces it with the new label. They
      // are constants, because the builder folds operations on constants.
      const Words value = read(option.getCaseValue());
      ConstantInt* label = words.size() == 1 ? cast<ConstantInt>(value.front()) : b.getInt64(option.getCaseIndex());
      if (words.size() > 1)
        selector = b.CreateSelect(arithmetic.compare(CmpInst::ICMP_EQ, words, value), label, selector);
      option.setValue(label);
    }
    choice.setCondition(selector);
  }

  WordArithmetic arithmetic{b};
};

}  // namespace

// For an integer of 96 bits, word 0 is the low 64 bits, and word 1 is the value shifted right by
// 64, of which 32 bits are kept. An integer narrower than a word is extended with zeros.
Words splitIntoWords(IRBuilderBase& builder, Value* integer) {
  Words words;
  for (unsigned i = 0; i < wordCount(integer->getType()); ++i)
    words.push_back(
        builder.CreateZExtOrTrunc(i ? builder.CreateLShr(integer, i * WordBits) : integer, builder.getInt64Ty()));
  // An odd integer from a caller or a callee has come in a whole register.
  return clearSpareBits(builder, words, integer->getType());
}

// The reverse of splitIntoWords. Each further word is extended to the full width before its shift,
// which would otherwise push its bits out.
Value* joinWords(IRBuilderBase& builder, ArrayRef<Value*> words, Type* integer) {
  Value* whole = builder.CreateZExtOrTrunc(words.front(), integer);
  for (unsigned i = 1; i < words.size(); ++i)
    whole = builder.CreateOr(whole, builder.CreateShl(builder.CreateZExt(words[i], integer), i * WordBits));
  return whole;
}

bool splitOddIntegers(Function& function) { return IntegerSplitter(function).run(); }

}  // namespace llvm::legalize
