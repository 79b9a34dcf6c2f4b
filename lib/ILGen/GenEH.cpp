/*
 * Converts the exception handling of a function that LLVM has prepared for set-jump and long-jump
 * into calls, tests and assembly text. The first request through EHModuleSupport makes the
 * function's table support and generator. The function context then places the set-jump and opens
 * the dispatcher, and an invoke adds a test to it. completeILGen closes that chain once the
 * instructions are converted, and finishFunction writes the set-jump routine and the table after
 * the function's code. The steps share the chain's open end in DispatchInfo, so their order
 * matters.
 */
#include "ILGen/GenEH.h"

#include "ILGen/Address/AddressSpace.h"
#include "ILGen/Constant/GenConstant.h"
#include "ILGen/GenCall.h"
#include "ILGen/GenIntrinsic.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/ILGenModule.h"
#include "ILGen/Instruction/Instructions.h"
#include "ILGen/Type/SymbolBuilder.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "llvm/Analysis/EHPersonalities.h"
#include "llvm/IR/InstIterator.h"
#include "option/settings.h"
#include "simdgen/Backend/AsmText.h"
#include "simdgen/Backend/Compiler.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/FEQuery.h"
#include "simdgen/ILBuild/ILBuilder.h"
#include "simdgen/ILBuild/SymbolGen.h"
#include "symtab/frame.h"
#include "vom/directives.h"

namespace simdgen::ilgen {

namespace {

// Members of the function context.
constexpr unsigned CallSiteMember = 1, JumpBufferMember = 5;
// In the jump buffer, between the frame pointer and the stack pointer, which the prepared IR stores.
constexpr int LandingAddressOffset = 8;
// The alignment serves both the word that keeps the return address and the routine's entry.
constexpr int AddressBytes = 8, RoutineAlignment = 16;

// Names the variable of a function's exception table, which is one scalar: a member would have no name to take. As
// the back end's query interface it knows no variable and no loop.
class ScalarGenerator : public FunctionGenInfo, public SymbolHolderTraits<ScalarGenerator> {
 public:
  explicit ScalarGenerator(ILGenModule& M) : Module(M) {}

  bool isStatInInnermostLoop(STAT*) override { return false; }
  VAR* generateInternalVariableTemplate(DataType type) override {
    return Module.getTypeConverter().getDataTypeSymbol(type);
  }
  VAR* generateInternalVectorTemplate(DataType type) override {
    return Module.getTypeConverter().getVectorDataTypeSymbol(type);
  }

  // The name comes from the two strings of this class and not from the builder, so they must be
  // filled before a variable is created.
  void setSymbolName(VAR* variable, const SymbolBuilder<ScalarGenerator>& builder) {
    if (builder.hasTop()) SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
    setVarName(variable, llvm::StringRef(VarName), PackName);
  }

  // Only the table's text defines the label.
  VAR* declareLSDAVariable(const std::string& name);

 private:
  ILGenModule& Module;
  SymbolBuilder<ScalarGenerator> Builder{*this};
  std::string VarName;
  std::string PackName;
};

// For table 3 the variable is `GCC_except_table3` in the pack `V.GCC_except_table3`. One scalar of
// pointer size stands for the whole table, because the variable is used only to take its address.
VAR* ScalarGenerator::declareLSDAVariable(const std::string& name) {
  VarName = name;
  PackName = "V." + VarName;
  const DataLayout& layout = Module.getTypeConverter().getVoidPointerLayout();
  VAR* variable = Builder.createVariable(layout, name, 1, ALLOC_STATIC, LINFO_EXTERN);
  setSectionName(variable->pack, ExceptionSupportImpl::SectionName);
  return variable;
}

// EHModuleSupport keeps the declaration beyond the function that first asks for it, so it is made
// in the module's context and not in the function's.
RDECL* declareRoutine(llvm::StringRef name) {
  return runInModuleContext([&] { return createRoutineDeclaration(name, name); });
}

// Returns through %lr, so the caller must have the right return address in that register by now.
void emitReturnOf(llvm::StringRef result) {
  emitMoveInstr("%s0", result);
  emitBranchInstr("(,%lr)");
}

}  // namespace

// While a generator exists it is returned whatever `F` is, so finishFunction has to run before the
// next function asks. Numbers go only to functions that ask: the first gets 0, the next 1.
EHGenerator& EHModuleSupport::getEHGenerator(ILGenFunction& F) {
  if (Current) return *Current;
  const int number = FunctionCount++;
  const llvm::Function& function = F.getLLVMFunction();
  // Only C++'s set-jump/long-jump personality has a table here.
  if (function.hasPersonalityFn() &&
      llvm::classifyEHPersonality(function.getPersonalityFn()) != llvm::EHPersonality::GNU_CXX_SjLj)
    reportUnsupportedValue(*function.getPersonalityFn()->stripPointerCasts(), "The personality is not supported.");
  Support = std::make_unique<ExceptionSupport>(function, number);
  // getUnwindResume looks at Support, which must therefore be set before this line.
  RDECL* unwindResume = function.hasPersonalityFn() ? getUnwindResume() : nullptr;
  Current = std::make_unique<EHGenerator>(number, F, *Support, unwindResume);
  return *Current;
}

// Position-independent code gets this far only without a function context, and then nothing refers to the table.
void EHModuleSupport::finishFunction() {
  // No generator means that the function never asked for exception handling and has nothing to
  // write.
  if (!Current) return;
  Current->completeEmittion();
  // The generator holds a reference to *Support and has to go first.
  Current.reset();
  if (!P3OPT_generate_pic_object) Support->emitTable();
  Support.reset();
}

// The declaration is made once and shared by later functions. A caller needs a current function
// with the set-jump/long-jump personality; anything else is an internal error.
RDECL* EHModuleSupport::getUnwindResume() {
  if (!Support || !Support->isSjLj()) SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
  if (!UnwindResume) {
    UnwindResume = declareRoutine("_Unwind_SjLj_Resume");
    UnwindResume->nr = UnwindResume->ex = true;
  }
  return UnwindResume;
}

// The table's variable and the set-jump routine are symbols of the module, hence the module scope
// around their declarations. With number 2 they are `GCC_except_table2` and
// `__orx_qx_jmp_emulate2`. Dispatch stays null without the set-jump/long-jump personality, which
// is why the other methods test it.
EHGenerator::EHGenerator(int number, ILGenFunction& F, ExceptionSupport& support, RDECL* unwindResume)
    : Number(number),
      Func(F),
      Support(support),
      UnwindResume(unwindResume) {
  ILGenModule& M = F.getILGenModule();
  const bool entered = M.enterModuleScope();
  LSDAVar = ScalarGenerator(M).declareLSDAVariable(support.getTableName());
  if (Support.isSjLj()) {
    const std::string name = "__orx_qx_jmp_emulate" + std::to_string(Number);
    RDECL* jmpEmulate = createRoutineDeclaration(name, name);
    jmpEmulate->visibility = VISIBILITY_HIDDEN;
    jmpEmulate->ex = false;
    Dispatch = std::make_unique<DispatchInfo>(F, jmpEmulate);
  }
  M.leaveModuleScope(entered);
}

// Gives the address of the table's variable, not its contents; the variable is declared even for a
// function without handlers.
VALUE* EHGenerator::getLSDAAddress() {
  const AddressIndicatorPtr table =
      makeDynamicAddressIndicator(LSDAVar, nullptr, Func.getTypeConverter().getVoidPointerLayout());
  table->ensureIndex();
  return emitIndicatedAddress(Func.getAddressSpace(), *table);
}

void refuseFunctionContext(ILGenFunction& F, const llvm::AllocaInst& context) {
  // The set-jump routine and the table hold absolute addresses. The context is the compiler's; the first call that
  // may end in a handler shows the user where.
  if (P3OPT_generate_pic_object) {
    // If no invoke has a debug location, the report falls back on the context itself.
    const llvm::Instruction* invoke = &context;
    for (const llvm::Instruction& I : llvm::instructions(*context.getFunction()))
      if (llvm::isa<llvm::InvokeInst>(I) && I.getDebugLoc()) {
        invoke = &I;
        break;
      }
    const ConversionPlace at(*invoke);
    reportUnsupportedValue(context, "Exception handlers in position-independent code are not supported.");
  }
  // Asking for the generator also checks the personality. The struct needs at least six members,
  // as the jump buffer is member 5, and an open dispatcher shows that an earlier context was
  // already set up, which one chain cannot serve twice.
  const auto* type = llvm::dyn_cast<llvm::StructType>(context.getAllocatedType());
  EHGenerator& generator = F.getEHGenerator();
  checkSupportedIR(generator.isSjLj() && !generator.hasDispatcher() && type &&
                       type->getNumElements() > JumpBufferMember,
                   context);
}

void EHGenerator::setupFunctionContext(BBLOCK* block, const Address& context, const DataLayout& layout) {
  if (!Dispatch) SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
  Dispatch->emitDispatchSetting(block, context, layout);
}

// Each invoke gets a test of its own, even where several share a landing pad, since each has its
// own number in the table.
void EHGenerator::addLandingPadTarget(const llvm::InvokeInst& invoke) {
  if (!Dispatch) return;
  // The unwinder hands back the call site's number in the table, which counts invokes in layout order; the
  // conversion meets them in another order where a later block runs first.
  Dispatch->addDispatchTarget(Func.getExtendBlock(*invoke.getUnwindDest()).getEntry(),
                              Support.getImpl().getCallSiteNumber(invoke));
}

// Runs when all invokes have been met, because closing the chain ends it. A function that has the
// personality but no context stops after that, with no landing pads to collect.
void EHGenerator::completeILGen() {
  SIMDGEN_DEBUG(indentedDbgs() << "Complete exception handling\n");
  if (!Support.isSjLj()) {
    SIMDGEN_DEBUG(indentedDbgs(2) << "No exception handlers\n");
    return;
  }
  if (!Dispatch) SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
  Dispatch->completeDispatcher();
  if (!hasDispatcher()) return;
  Support.getImpl().collectLandingPads();
  keepTypeInfos();
}

// The back end does not see the table's uses.
void EHGenerator::keepTypeInfos() {
  ModuleContext atModuleLevel;
  for (const llvm::GlobalValue* typeInfo : Support.getImpl().getTypeInfos()) {
    // A null entry stands for `catch (...)` and has no symbol to mark.
    const Address* address = typeInfo ? Func.getAddressSpace().findAddressFor(typeInfo) : nullptr;
    if (address && address->isVariable()) PACK_Mark_Seen(address->getVariableSymbol()->pack, /*raddr=*/true);
  }
}

// Asks for the personality and not for a dispatcher, so the routine is written even if the
// function set up no context.
void EHGenerator::completeEmittion() {
  if (!Support.isSjLj() || P3OPT_generate_pic_object) return;
  if (!Dispatch) SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
  Dispatch->emitJmpEmulate();
}

// Ends `block` with a call of the set-jump routine and a branch on its result. On 0, the first
// return, control goes to the continuation; on 1, after a long jump, it goes to EntryBB, which
// loads the call-site number for the tests that follow.
void DispatchInfo::emitDispatchSetting(BBLOCK* block, const Address& context, const DataLayout& layout) {
  if (!(CallSiteID == NULL && EntryBB == NULL && LastBB == NULL))
    SIMDGEN_INTERNAL_ERROR("Assertion \"CallSiteID == NULL && EntryBB == NULL && LastBB == NULL\"");
  ILBuilder& B = Func.getBuilder();
  auto member = [&](unsigned index) {
    AddressIndicatorPtr place = makeAddressIndicator(context, layout);
    place->ensureIndex();
    place->addIndex(constant::emitSigned32(index));
    return place;
  };
  B.setInsertAtBlockEnd(block);
  VALUE* buffer = emitIndicatedAddress(Func.getAddressSpace(), *member(JumpBufferMember));
  VALUE* landed = emitRoutineCall(Func, JmpEmulate, {buffer}, DataType::signed32());

  BBLOCK* continuation = B.createBBlock();
  EntryBB = B.createBBlock();
  B.insertOperation(
      B.createIfBranch(CMP_EQ, landed, constant::emitZero(landed->dtype), continuation, EntryBB, BranchProbability));
  B.setInsertAtBlockEnd(EntryBB);
  const AddressIndicatorPtr callSite = member(CallSiteMember);
  // The number changes in memory between the two returns of the set-jump, on a path that the flow
  // graph does not show. The volatile load keeps an older value from being used in its place.
  CallSiteID = emitLoad(Func, callSite->getIndicatedLayout().getType(), *callSite, /*isVolatile=*/true).getValue();
  LastBB = EntryBB;
  B.setInsertAtBlockEnd(continuation);
  // The continuation joins the current extended block, so what follows in the same LLVM block is
  // converted behind the branch.
  Func.getCurrentExtendBlock().appendBlock(continuation);
}

// With target A for number 1 and then B for 2, EntryBB tests for 1 and goes to A or to a new
// block, which tests for 2 and goes to B or to another new block. That last one is LastBB, empty
// and open. The insertion point is put back, as the caller is in the middle of converting another
// block.
void DispatchInfo::addDispatchTarget(BBLOCK* target, unsigned number) {
  if (!needDispatchCompletion())
    SIMDGEN_INTERNAL_ERROR("Assertion \"CallSiteID != NULL && EntryBB != NULL && LastBB != NULL\"");
  ILBuilder& B = Func.getBuilder();
  BBLOCK* current = B.getInsertBlock();
  B.setInsertAtBlockEnd(LastBB);
  ++Count;
  BBLOCK* next = B.createBBlock();
  VALUE* k = constant::emitInteger(CallSiteID->dtype, number);
  B.insertOperation(B.createIfBranch(CMP_EQ, CallSiteID, k, target, next, BranchProbability));
  LastBB = next;
  B.setInsertAtBlockEnd(current);
}

// Puts the trap into the block that is left open when no test matched. A target added after this
// would have its test behind the trap and never be reached.
void DispatchInfo::completeDispatcher() {
  if (isEmpty()) return;
  SIMDGEN_ASSERT(needDispatchCompletion());
  ILBuilder& B = Func.getBuilder();
  BBLOCK* current = B.getInsertBlock();
  B.setInsertAtBlockEnd(LastBB);
  emitRoutineCall(Func, getTrapBuiltinAddress(), {});
  B.setInsertAtBlockEnd(current);
}

// It is called from one place only, so one word can keep the return address for all activations.
void DispatchInfo::emitJmpEmulate() const {
  // The routine's name carries the function's number, so the names derived from it are distinct
  // too: number 0 gives `.L.__orx_qx_jmp_emulate0.jmpdest` and `__orx_qx_jmp_emulate0.ret_addr`.
  const std::string name = JmpEmulate->name, landing = ".L." + name + ".jmpdest", saved = name + ".ret_addr";
  VOM_Data_Section();
  VOM_Balign(RoutineAlignment);
  VOM_Type_Object(saved.c_str());
  VOM_Size(saved.c_str(), AddressBytes);
  VOM_Local_Label(saved.c_str());
  VOM_Zero(AddressBytes);

  VOM_Comment("============ Begin " + name + " ============");
  VOM_Text_Section();
  VOM_Balign(RoutineAlignment);
  VOM_Type_Function(name.c_str());
  VOM_Local_Label(name.c_str());
  // %s0 holds the jump buffer on entry, so %s63 becomes the address of the slot at offset 8, which
  // then receives the landing label. The return address is saved next, as %lr will hold something
  // else after a long jump.
  emitLeaIndexed("%s63", llvm::Twine(LandingAddressOffset), "", "%s0", /*High=*/false);
  emitLoadSymbolAddress("%s62", landing);
  emitStoreAtBase("%s62", "%s63");
  emitLoadSymbolAddress("%s63", saved);
  emitStoreAtBase("%lr", "%s63");
  emitReturnOf("(0)1");

  // The unwinder jumps here. Reloading %lr makes the second return go where the first one went,
  // this time with 1.
  VOM_Local_Label(landing.c_str());
  emitLoadSymbolAddress("%lr", saved);
  emitLoadAtBase("%lr", "%lr");
  emitReturnOf("(63)0");
  VOM_Comment("============ End " + name + " ============");
}

}  // namespace simdgen::ilgen
