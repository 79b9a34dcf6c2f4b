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

constexpr const char* NotStatic = "The constant is neither a number nor an address plus a number.";

class ModuleConstantGenerator : public ConstantVisitor<ModuleConstantGenerator, VALUE*> {
 public:
  explicit ModuleConstantGenerator(ILGenModule& M)
      : Module(M), Space(M.getGlobalAddressSpace()), Types(M.getTypeConverter()) {}

  VALUE* emit(const llvm::Constant& C) {
    checkSupportedIR(Types.getLayout(C.getType()).isScalar(), C, NotStatic);
    return visit(C);
  }

  VALUE* visitGlobalValue(const llvm::GlobalValue& C) {
    checkSupportedIR(Space.hasAddressFor(&C), C);
    return Space.getAddressFor(&C).getAddressValue();
  }
  VALUE* visitUndefValue(const llvm::UndefValue& C) { return Module.emitUndefValue(C); }
  VALUE* visitConstantInt(const llvm::ConstantInt& C) { return constant::emitConstantInt(Types, C); }
  VALUE* visitConstantFP(const llvm::ConstantFP& C) { return constant::emitConstantFP(Types, C); }
  VALUE* visitConstantPointerNull(const llvm::ConstantPointerNull&) { return constant::emitZero(makePointer()); }
  VALUE* visitConstant(const llvm::Constant& C) { reportUnsupportedValue(C, NotStatic); }

  VALUE* visitConstantExpr(const llvm::ConstantExpr& E) {
    switch (E.getOpcode()) {
      case llvm::Instruction::GetElementPtr: return Space.createAddressIndicator(E).getIndicatedAddress(Space);
      case llvm::Instruction::BitCast:
      case llvm::Instruction::PtrToInt:
      case llvm::Instruction::IntToPtr: return emitAddressCast(E);
      case llvm::Instruction::Add:
      case llvm::Instruction::Sub: return emitSum(E);
      case llvm::Instruction::ICmp:
      case llvm::Instruction::FCmp: return constant::emitCompare(E.getPredicate(), emitNumber(E, 0), emitNumber(E, 1));
      default: return visitConstant(E);
    }
  }

 private:
  VALUE* emitNumber(const llvm::ConstantExpr& E, unsigned operand) {
    VALUE* value = emit(*E.getOperand(operand));
    checkSupportedIR(isConstantValue(value), E, NotStatic);
    return value;
  }

  VALUE* emitAddressCast(const llvm::ConstantExpr& E) {
    const DataType to = Types.getLayout(E.getType()).getScalarDataType();
    if (const auto* number = dyn_cast<llvm::ConstantInt>(E.getOperand(0)); number && to.isPointer())
      return constant::emitInteger(to, number->getValue().zextOrTrunc(to.width()).getZExtValue());
    VALUE* value = emit(*E.getOperand(0));
    const bool wholeAddress = to.isPointer() || E.getType()->isIntegerTy(makePointer().width());
    checkSupportedIR(wholeAddress && getValueDTYPE(value).isPtrCompatible(), E, NotStatic);
    return constant::emitConv(to, value);
  }

  VALUE* emitSum(const llvm::ConstantExpr& E) {
    const bool subtract = E.getOpcode() == llvm::Instruction::Sub;
    const unsigned number = !subtract && llvm::isa<llvm::ConstantInt>(E.getOperand(0)) ? 0 : 1;
    const uint64_t bytes = constant::getAsInteger(emitNumber(E, number));
    return constant::emitAddressOffset(emit(*E.getOperand(1 - number)), subtract ? -bytes : bytes);
  }

  ILGenModule& Module;
  GlobalAddressSpace& Space;
  TypeConverter& Types;
};

// Collects the items of an initialiser. Each visit leaves Offset behind the constant, padding included.
class InitGenerator : public ConstantVisitor<InitGenerator> {
 public:
  InitGenerator(ILGenModule& M, const llvm::Constant& C)
      : Storage(M.getConstantStorage()), Types(M.getTypeConverter()) {
    visit(C);
  }

  llvm::ArrayRef<init_item> getItems() const { return Items; }

  void visitConstantAggregateZero(const llvm::Constant& C) { fillUpTo(Offset + getLayout(C).getByteWidth()); }
  void visitUndefValue(const llvm::Constant& C) { visitConstantAggregateZero(C); }
  void visitConstantArray(const llvm::ConstantArray& C) { traverseOperands(C); }
  void visitConstantDataArray(const llvm::ConstantDataArray& C) { traverseConstantDataSequential(C); }

  void visitConstantStruct(const llvm::ConstantStruct& C) {
    const DataLayout& layout = getLayout(C);
    const uint64_t start = Offset;
    for (unsigned i = 0; i != C.getNumOperands(); ++i) {
      fillUpTo(start + layout.getOffset(i));
      visit(*C.getOperand(i));
    }
    fillUpTo(start + layout.getByteWidth());
  }

  void visitConstantInt(const llvm::ConstantInt& C) {
    const DataLayout& layout = getLayout(C);
    const DataLayout& memory = layout.getMemoryLayout();
    if (!memory.isComposite()) return visitConstant(C);

    const uint64_t start = Offset;
    const llvm::APInt bits = C.getValue().zextOrSelf(8 * memory.getStoreSize());
    for (unsigned i = 0; i != memory.getNumElements(); ++i) {
      const DataType type = memory.getCompositeElement(i).getScalarDataType();
      append(constant::emitAPInt(type, bits.extractBits(type.width(), 8 * memory.getOffset(i))));
    }
    fillUpTo(start + layout.getByteWidth());
  }

  void visitConstant(const llvm::Constant& C) {
    VALUE* value = Storage.emitConstant(C);
    // The data writer takes a sum for an integer.
    if (const LTCONST* address = VALUE_As_Ltconst(value)) {
      if (address->lttype == LTCONST_plus) value = constant::emitAddrConv(DataType::signed64(), value);
      return append(value);
    }
    const DataLayout& memory = getLayout(C).getMemoryLayout();
    checkSupportedIR(memory.isScalar(), C, NotStatic);
    const DataType type = memory.getScalarDataType();
    append(type.hasSameWidth(getValueDTYPE(value)) ? value : constant::emitConv(type, value));
  }

 private:
  const DataLayout& getLayout(const llvm::Constant& C) { return Types.getLayout(C.getType()); }

  void append(VALUE* value, uint64_t repeat = 1) {
    Items.push_back({int64_t(Offset), repeat, value});
    Offset += repeat * getValueDTYPE(value).byteWidth();
  }

  void fillUpTo(uint64_t end) {
    SIMDGEN_ASSERT(Offset <= end);
    if (Offset != end) append(constant::emitZeroByte(), end - Offset);
  }

  ConstantStorage& Storage;
  TypeConverter& Types;
  std::vector<init_item> Items;
  uint64_t Offset = 0;
};

void traceInitItems(const PACK& packet) {
  indentedDbgs(2) << "INIT(" << static_cast<const void*>(packet.init_items) << ")[" << packet.init_count << "] = {\n";
  for (const init_item& item : llvm::makeArrayRef(packet.init_items, packet.init_count)) {
    indentedDbgs(6) << "( ";
    dumpInitItem(item);
    indentedDbgs() << " ),\n";
  }
  indentedDbgs(2) << "}\n";
}

}  // namespace

// LLVM's folder knows the target's sizes, and leaves only what depends on an address.
VALUE* ILGenModule::emitConstant(const llvm::Constant& C) {
  const bool entered = enterModuleScope();
  VALUE* value = ModuleConstantGenerator(*this).emit(*llvm::ConstantFoldConstant(&C, M.getDataLayout()));
  leaveModuleScope(entered);
  return value;
}

bool ILGenModule::enterModuleScope() {
  ORXVectorizer& controller = ORXVectorizer::Get();
  if (!controller.isProcessingFunction()) return false;
  controller.escapeToModule();
  return true;
}

void ILGenModule::leaveModuleScope(bool entered) {
  ORXVectorizer& controller = ORXVectorizer::Get();
  if (entered && controller.isEscapingToModule()) controller.returnToFunction();
}

VALUE* ILGenModule::emitNullValue(const llvm::Value& V) {
  return ConstStorage.convert(getTypeConverter().getLayout(V.getType()).getScalarDataType(), NullValue);
}

VALUE* ILGenModule::emitSymbolAddress(VAR* symbol) { return constant::emitSymbolAddressConstant(symbol); }
VALUE* ILGenModule::emitFunctionAddress(RDECL* routine) { return constant::emitFunctionAddressConstant(routine); }
VALUE* ILGenModule::emitAddressConversion(DataType dt, VALUE* address) { return constant::emitAddrConv(dt, address); }

void emitGlobalInitializer(ILGenModule& M, const llvm::Constant& initializer, PACK* packet) {
  const InitGenerator generator(M, *llvm::ConstantFoldConstant(&initializer, M.getLLVMModule().getDataLayout()));
  packet->init_count = generator.getItems().size();
  packet->init_items = SYMTAB_Alloc_Init_Items(packet->init_count);
  llvm::copy(generator.getItems(), packet->init_items);
  SIMDGEN_DEBUG_TYPE("geninit", traceInitItems(*packet));
}

namespace {

// Marks the routines of one constructor or destructor list, entry by entry in the list's order: a routine listed twice
// keeps its last priority.
class CtorDtorRegister : public ConstantVisitor<CtorDtorRegister> {
 public:
  enum ListKind : uint32_t { None, Constructors, Destructors };

  CtorDtorRegister(llvm::StringRef name, GlobalAddressSpace& space) : Space(space) {
    if (name == "llvm.global_ctors") Kind = Constructors;
    if (name == "llvm.global_dtors") Kind = Destructors;
  }
  bool isList() const { return Kind != None; }

  void visitConstantAggregate(const llvm::ConstantAggregate& C) { traverseOperands(C); }
  // Integers only set the priority: such a list registers nothing.
  void visitConstantDataArray(const llvm::ConstantDataArray& C) { traverseConstantDataSequential(C); }
  void visitConstantAggregateZero(const llvm::ConstantAggregateZero&) {}

  // The verifier has seen that an entry is a priority, a function and the data that it belongs to.
  void visitConstantStruct(const llvm::ConstantStruct& E) {
    SIMDGEN_ASSERT(E.getType()->getNumElements() == 3);
    SIMDGEN_ASSERT(llvm::isa<llvm::ConstantInt>(E.getOperand(0)));
    visit(*E.getOperand(0));
    // A function of another type comes through a cast; a null entry names no routine.
    const llvm::Constant* function = E.getOperand(1)->stripPointerCasts();
    if (function->isNullValue()) return;
    checkSupportedIR(llvm::isa<llvm::GlobalValue>(function), E);
    const Address* address = Space.findAddressFor(function);
    checkSupportedIR(address && address->isFunction(), E);
    RDECL* D = address->getDeclaration();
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

  void visitConstant(const llvm::Constant&) { SIMDGEN_INTERNAL_ERROR("Reach unreachable code!!"); }

 private:
  GlobalAddressSpace& Space;
  int32_t Priority = 0;
  ListKind Kind = None;
};

}  // namespace

void emitCtorDtorList(ILGenModule& M, const llvm::GlobalVariable& list) {
  CtorDtorRegister registrar(list.getName(), M.getGlobalAddressSpace());
  checkSupportedIR(registrar.isList(), list, "Unexpected init array values.");
  registrar.visit(*list.getInitializer());
}

}  // namespace simdgen::ilgen
