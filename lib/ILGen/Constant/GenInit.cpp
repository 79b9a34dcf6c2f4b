// Converts constants at module level, where the result must be a number or a symbol plus a number, and lays them out
// as initial data.

#include "ILGen/Constant/GenInit.h"

#include "ILGen/Address/AddressSpace.h"
#include "ILGen/Constant/GenConstant.h"
#include "ILGen/ILGenModule.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "const/ltconst.h"
#include "llvm/Analysis/ConstantFolding.h"
#include "llvm/IR/Module.h"
#include "simdgen/Backend/Compiler.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/HandleLLVM/ConstantVisitor.h"
#include "simdgen/ILBuild/SymbolGen.h"
#include "symtab/pack.h"
#include "symtab/rdecl.h"

using llvm::dyn_cast;

namespace simdgen::ilgen {

namespace {

// Reduces constants to values that need no code, and uses them for initial data and for
// constructor and destructor lists. ModuleConstantGenerator turns one scalar constant into one
// value. InitGenerator walks a whole initialiser and asks the module's ConstantStorage for its
// scalars, which leads back through emitModuleConstant to the first generator. CtorDtorRegister
// produces no data and only marks routine declarations. Constants are folded by LLVM before the
// first two visitors see them, so those handle just the few expression kinds that folding leaves.
constexpr const char* NotStatic = "The constant is neither a number nor an address plus a number.";

// The visits return nothing and leave their answer in Result, which emit clears beforehand and
// checks afterwards. A visit that forgets to set it therefore stops at the assertion instead of
// handing out an older value.
class ModuleConstantGenerator : public ConstantVisitor<ModuleConstantGenerator> {
 public:
  explicit ModuleConstantGenerator(ILGenModule& M)
      : Module(M), Space(M.getGlobalAddressSpace()), Types(M.getTypeConverter()) {}

  VALUE* emit(const llvm::Constant& C) {
    // Aggregates and integers too wide for one scalar are turned away before the visit, so the
    // visits below can take the scalar type of the layout without asking.
    checkSupportedIR(Types.getLayout(C.getType()).isScalar(), C, NotStatic);
    Result = nullptr;
    visit(C);
    SIMDGEN_ASSERT(Result);
    return Result;
  }

  void visitGlobalValue(const llvm::GlobalValue& C) {
    checkSupportedIR(Space.hasAddressFor(&C), C);
    Result = Space.getAddressFor(&C).getAddressValue();
  }
  void visitConstantExpr(const llvm::ConstantExpr& E) { Result = emitConstExpr(E); }
  // Initial data has no undefined temporaries as a function has, so undef becomes the null value
  // of its type.
  void visitUndefValue(const llvm::UndefValue& C) { Result = Module.emitNullValue(C); }
  void visitConstantInt(const llvm::ConstantInt& C) { Result = constant::emitConstantInt(Types, C); }
  void visitConstantFP(const llvm::ConstantFP& C) { Result = constant::emitConstantFP(Types, C); }
  void visitConstantPointerNull(const llvm::ConstantPointerNull&) { Result = constant::emitZero(makePointer()); }
  [[noreturn]] void visitConstant(const llvm::Constant& C) { reportUnsupportedValue(C, NotStatic); }

  // What is left after folding is an address, an address moved by a number, or a number.
  VALUE* emitConstExpr(const llvm::ConstantExpr& E) {
    // The indicator works out base and offset from the expression itself, so the operands need not
    // be converted first.
    if (E.getOpcode() == llvm::Instruction::GetElementPtr)
      return Space.createAddressIndicator(E)->getIndicatedAddress(Space);
    llvm::SmallVector<VALUE*, 2> operands;
    if (E.isCast()) return emitCast(E);
    if (E.isCompare()) {
      prepareOperands(operands, E);
      SIMDGEN_ASSERT(operands.size() == 2 && E.getType()->isIntegerTy(1));
      // Two numbers can be compared now; the order of a symbol's address is not known until load
      // time.
      checkSupportedIR(isConstantValue(operands[0]) && isConstantValue(operands[1]), E, NotStatic);
      return constant::emitCompare(E.getPredicate(), operands[0], operands[1]);
    }
    // A sum or difference of an address and a number, as a pointer difference in an initialiser leaves it.
    if (E.getOpcode() == llvm::Instruction::Add || E.getOpcode() == llvm::Instruction::Sub) {
      prepareOperands(operands, E);
      return emitSum(E, operands);
    }
    // Does not return, so no value has to follow it.
    visitConstant(E);
  }

  void prepareOperands(llvm::SmallVectorImpl<VALUE*>& operands, const llvm::ConstantExpr& E) {
    operands.clear();
    for (const llvm::Use& operand : E.operands()) {
      const auto* C = dyn_cast<llvm::Constant>(operand.get());
      SIMDGEN_ASSERT(C);
      // Each operand gets its own generator, so converting it leaves the Result of this one alone.
      operands.push_back(ModuleConstantGenerator(Module).emit(*C));
    }
  }

 private:
  // Only the whole of an address converts; a number becomes an address as it stands.
  VALUE* emitCast(const llvm::ConstantExpr& E) {
    const DataType to = Types.getLayout(E.getType()).getScalarDataType();
    // The literal is zero-extended or cut here, as inttoptr demands: an i32 -1 becomes the 64-bit
    // address 4294967295. Through emitConstantInt it would get a signed type and could be extended
    // with its sign.
    if (const auto* number = dyn_cast<llvm::ConstantInt>(E.getOperand(0)); number && to.isPointer())
      return constant::emitInteger(to, number->getValue().zextOrTrunc(to.width()).getZExtValue());
    llvm::SmallVector<VALUE*, 1> operands;
    prepareOperands(operands, E);
    SIMDGEN_ASSERT(operands.size() == 1);
    VALUE* value = operands.front();
    // The result has to be a pointer or an integer of pointer width. A ptrtoint to i32 would keep
    // only part of an address, which no symbol plus number can express, so it is refused.
    const bool wholeAddress = to.isPointer() || E.getType()->isIntegerTy(makePointer().width());
    checkSupportedIR(wholeAddress && getValueDTYPE(value).isPtrCompatible(), E, NotStatic);
    return getValueDTYPE(value) == to ? value : constant::emitConv(to, value);
  }

  VALUE* emitSum(const llvm::ConstantExpr& E, llvm::ArrayRef<VALUE*> operands) {
    const bool subtract = E.getOpcode() == llvm::Instruction::Sub;
    // Picks the operand that should be the number. Only an addition may have it on the left: for 8
    // + @g it is operand 0, for @g + 8 and @g - 8 operand 1.
    const unsigned number = !subtract && llvm::isa<llvm::ConstantInt>(E.getOperand(0)) ? 0 : 1;
    // Refuses the sum of two addresses, and a number minus an address, since operand 1 is then the
    // address.
    checkSupportedIR(isConstantValue(operands[number]), E, NotStatic);
    // Unsigned, so that negating it wraps and is defined for every value. Subtracting 8 passes on
    // 2^64 - 8, which emitAddressOffset takes as -8.
    const uint64_t bytes = constant::getAsInteger(operands[number]);
    return constant::emitAddressOffset(operands[1 - number], subtract ? -bytes : bytes);
  }

  ILGenModule& Module;
  GlobalAddressSpace& Space;
  TypeConverter& Types;
  VALUE* Result = nullptr;
};

// Collects the items of an initialiser. Each visit leaves Offset behind the constant, padding included.
class InitGenerator : public ConstantVisitor<InitGenerator> {
 public:
  // The whole walk happens in the constructor, so the items are complete as soon as the object
  // exists.
  InitGenerator(ILGenModule& M, const llvm::Constant& C)
      : Storage(M.getConstantStorage()), Types(M.getTypeConverter()) {
    visit(C);
  }

  size_t getNumItems() const { return Values.size(); }
  init_item getItem(size_t i) const { return {int64_t(Offsets[i]), Repeats[i], Values[i]}; }

  // One fill, however large; an empty record still gets its item, so that the variable has initial data.
  void visitConstantAggregateZero(const llvm::Constant& C) {
    // The filler is one byte wide, so the repeat count is the size in bytes: a zeroed array of
    // 1000 i32 is a single item repeated 4000 times.
    append(constant::emitZeroByte(), getLayout(C).getByteWidth());
  }
  void visitUndefValue(const llvm::Constant& C) { visitConstantAggregateZero(C); }
  // Arrays and vectors: their elements follow one another without padding.
  void visitConstantAggregate(const llvm::ConstantAggregate& C) { traverseOperands(C); }
  void visitConstantDataArray(const llvm::ConstantDataArray& C) { traverseConstantDataSequential(C); }
  void visitConstantDataVector(const llvm::ConstantDataVector& C) { traverseConstantDataSequential(C); }

  void visitConstantStruct(const llvm::ConstantStruct& C) {
    const DataLayout& layout = getLayout(C);
    // Field offsets count from the start of this struct, which may itself lie inside another
    // aggregate, while Offset counts from the start of the variable.
    const uint64_t start = Offset;
    for (unsigned i = 0; i != C.getNumOperands(); ++i) {
      // Padding is written out as zero bytes. For an i8 followed by an i32 at offset 4, the i8
      // goes to 0, three filler bytes to 1 and the i32 to 4.
      fillUpTo(start + layout.getOffset(i));
      visit(*C.getOperand(i));
    }
    // The tail padding counts too, or the next element of an array of structs would start too
    // early.
    fillUpTo(start + layout.getByteWidth());
  }

  void visitConstantInt(const llvm::ConstantInt& C) {
    const DataLayout& layout = getLayout(C);
    const DataLayout& memory = layout.getMemoryLayout();
    // An integer that memory holds as one scalar takes the common path; the rest of this method
    // cuts up the wide ones.
    if (!memory.isComposite()) return visitConstant(C);

    const uint64_t start = Offset;
    // Widened with zeros to the full store size, so that the topmost piece of an odd width such as
    // i100 can be extracted without running past the end of the bits.
    const llvm::APInt bits = C.getValue().zextOrSelf(8 * memory.getStoreSize());
    for (unsigned i = 0; i != memory.getNumElements(); ++i) {
      const DataType type = memory.getCompositeElement(i).getScalarDataType();
      // The byte offset of a piece selects its bits: with 64-bit words at 0 and 8, an i128 gives
      // bits 0 to 63 and then 64 to 127. The item itself is placed at Offset, so the pieces have
      // to follow one another in memory without gaps.
      append(constant::emitAPInt(type, bits.extractBits(type.width(), 8 * memory.getOffset(i))));
    }
    fillUpTo(start + layout.getByteWidth());
  }

  void visitConstant(const llvm::Constant& C) {
    VALUE* value = Storage.emitConstant(C);
    // The data writer takes a sum for an integer.
    if (const LTCONST* address = VALUE_As_Ltconst(value)) {
      if (address->lttype == LTCONST_plus || address->lttype == LTCONST_minus)
        value = constant::emitAddrConv(DataType::signed64(), value);
      return append(value);
    }
    const DataLayout& memory = getLayout(C).getMemoryLayout();
    checkSupportedIR(memory.isScalar(), C, NotStatic);
    const DataType type = memory.getScalarDataType();
    // A value may be wider in a register than in memory: an i1 is a 32-bit constant. It must get
    // the memory width first, because append advances by the width of the value it is given.
    append(type.hasSameWidth(getValueDTYPE(value)) ? value : constant::emitConv(type, value));
  }

 private:
  const DataLayout& getLayout(const llvm::Constant& C) { return Types.getLayout(C.getType()); }

  // The only place that adds to the three vectors, which keeps them equally long and index i of
  // each on the same item.
  void append(VALUE* value, uint64_t repeat = 1) {
    Offsets.push_back(Offset);
    Repeats.push_back(repeat);
    Values.push_back(value);
    Offset += repeat * getValueDTYPE(value).byteWidth();
  }

  void fillUpTo(uint64_t end) {
    // Data that already reaches past the end would mean that the layout and the emitted items
    // disagree.
    SIMDGEN_ASSERT(Offset <= end);
    if (Offset != end) append(constant::emitZeroByte(), end - Offset);
  }

  ConstantStorage& Storage;
  TypeConverter& Types;
  std::vector<VALUE*> Values;
  std::vector<uint64_t> Repeats;
  std::vector<uint64_t> Offsets;
  uint64_t Offset = 0;
};

void traceInitItems(llvm::ArrayRef<init_item> items) {
  indentedDbgs(2) << "INIT(" << static_cast<const void*>(items.data()) << ")[" << items.size() << "] = {\n";
  for (const init_item& item : items) {
    indentedDbgs(6) << "( ";
    dumpInitItem(item);
    indentedDbgs() << " ),\n";
  }
  indentedDbgs(2) << "}\n";
}

}  // namespace

// LLVM's folder knows the target's sizes, and leaves only what depends on an address.
VALUE* ILGenModule::emitModuleConstant(const llvm::Constant& C) {
  // The constants must be made at module level even when a function is open. The answer is kept so
  // that the matching leave returns to the function only if this call left it.
  const bool entered = enterModuleScope();
  VALUE* value = ModuleConstantGenerator(*this).emit(*llvm::ConstantFoldConstant(&C, M.getDataLayout()));
  leaveModuleScope(entered);
  return value;
}

bool ILGenModule::enterModuleScope() {
  // False tells the matching leaveModuleScope to do nothing, so a caller already at module level
  // stays there.
  if (!Controller->isProcessingFunction()) return false;
  Controller->escapeToModule();
  return true;
}

void ILGenModule::leaveModuleScope(bool entered) {
  if (entered && Controller->isEscapingToModule()) Controller->returnToFunction();
}

VALUE* ILGenModule::emitNullValue(const llvm::Value& V) {
  return ConstStorage.convert(getTypeConverter().getLayout(V.getType()).getScalarDataType(), NullValue);
}

// No statement can be inserted at module level, so unlike their ILGenFunction counterparts these
// hand back the load-time constant itself.
VALUE* ILGenModule::emitSymbolAddress(VAR* symbol) { return constant::emitSymbolAddressConstant(symbol); }
VALUE* ILGenModule::emitFunctionAddress(RDECL* routine) { return constant::emitFunctionAddressConstant(routine); }
VALUE* ILGenModule::emitAddressConversion(DataType dt, VALUE* address) { return constant::emitAddrConv(dt, address); }

init_item* emitGlobalInitializer(ILGenModule& M, const llvm::Constant& initializer, uint64_t& count) {
  // Everything is collected first, because the back end's item array is allocated with its final
  // count.
  const InitGenerator generator(M, *llvm::ConstantFoldConstant(&initializer, M.getLLVMModule().getDataLayout()));
  count = generator.getNumItems();
  init_item* items = SYMTAB_Alloc_Init_Items(count);
  for (size_t i = 0; i != count; ++i) items[i] = generator.getItem(i);
  SIMDGEN_DEBUG_TYPE("geninit", traceInitItems(llvm::makeArrayRef(items, count)));
  return items;
}

namespace {

// Marks the routines of one constructor or destructor list, entry by entry in the list's order: a routine listed twice
// keeps its last priority.
class CtorDtorRegister : public ConstantVisitor<CtorDtorRegister> {
 public:
  enum ListKind : uint32_t { None, Constructors, Destructors };

  CtorDtorRegister(llvm::StringRef name, GlobalAddressSpace& space) : Space(space) {
    // Any other name leaves Kind at None, which isList reports.
    if (name == "llvm.global_ctors") Kind = Constructors;
    if (name == "llvm.global_dtors") Kind = Destructors;
  }
  bool isList() const { return Kind != None; }

  void visitConstantAggregate(const llvm::ConstantAggregate& C) { traverseOperands(C); }
  // Integers only set the priority: such a list registers nothing.
  void visitConstantDataArray(const llvm::ConstantDataArray& C) { traverseConstantDataSequential(C); }
  // In a zeroed list every function is null, so there is nothing to register.
  void visitConstantAggregateZero(const llvm::ConstantAggregateZero&) {}

  // The verifier has seen that an entry is a priority, a function and the data that it belongs to.
  void visitConstantStruct(const llvm::ConstantStruct& E) {
    SIMDGEN_ASSERT(E.getType()->getNumElements() == 3);
    SIMDGEN_ASSERT(llvm::isa<llvm::ConstantInt>(E.getOperand(0)));
    // Has to come first: visitConstantInt stores the entry's priority in Priority, which is read
    // below.
    visit(*E.getOperand(0));
    // A function of another type comes through a cast; a null entry names no routine.
    const llvm::Constant* function = E.getOperand(1)->stripPointerCasts();
    // Must precede the check for a global, which a null pointer would fail.
    if (function->isNullValue()) return;
    checkSupportedIR(llvm::isa<llvm::GlobalValue>(function), E);
    const Address* address = Space.findAddressFor(function);
    checkSupportedIR(address && address->isFunction(), E);
    RDECL* D = address->getDeclaration();
    // The two lists set separate flags and priorities, so a routine named in both keeps one of
    // each.
    if (Kind == Constructors) {
      D->ini = D->hc = true;
      D->ctor_priority = Priority;
    } else {
      D->fin = D->hd = true;
      D->dtor_priority = Priority;
    }
  }

  void visitConstantInt(const llvm::ConstantInt& C) {
    SIMDGEN_ASSERT(C.getBitWidth() <= 32);
    Priority = int32_t(C.getSExtValue());
  }

  // Reached only by a kind of constant that a well-formed list does not contain.
  void visitConstant(const llvm::Constant&) { SIMDGEN_INTERNAL_ERROR("Reach unreachable code!!"); }

 private:
  GlobalAddressSpace& Space;
  int32_t Priority = 0;
  ListKind Kind = None;
};

}  // namespace

void emitCtorDtorList(ILGenModule& M, const llvm::GlobalVariable& list) {
  CtorDtorRegister registrar(list.getName(), M.getGlobalAddressSpace());
  // Checked before the walk, since visitConstantStruct treats every kind other than Constructors
  // as a destructor list.
  checkSupportedIR(registrar.isList(), list, "Unexpected init array values.");
  // The list must be a definition: getInitializer requires that an initialiser is present.
  registrar.visit(*list.getInitializer());
}

}  // namespace simdgen::ilgen
