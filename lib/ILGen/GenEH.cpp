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
#include "llvm/IR/InstIterator.h"
#include "option/settings.h"
#include "simdgen/Backend/AsmText.h"
#include "simdgen/Backend/Compiler.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"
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
constexpr int AddressBytes = 8, RoutineAlignment = 16;

// Only the table's text defines the label.
VAR* declareLSDAVariable(TypeConverter& types, const std::string& name) {
  const DataLayout& layout = types.getVoidPointerLayout();
  ModuleContext atModuleLevel;
  VAR* variable = SymbolBuilder(name, "V." + name).createVariable(layout, name, 1, ALLOC_STATIC, LINFO_EXTERN);
  setSectionName(variable->pack, ExceptionSupport::SectionName);
  return variable;
}

RDECL* declareRoutine(llvm::StringRef name) {
  return runInModuleContext([&] { return createRoutineDeclaration(name, name); });
}

void emitReturnOf(llvm::StringRef result) {
  emitMoveInstr("%s0", result);
  emitBranchInstr("(,%lr)");
}

}  // namespace

EHGenerator& EHModuleSupport::getEHGenerator(ILGenFunction& F) {
  if (!Current) Current = std::make_unique<EHGenerator>(F, FunctionCount++);
  return *Current;
}

void EHModuleSupport::finishFunction() {
  if (Current) Current->completeEmittion();
  Current.reset();
}

RDECL* EHModuleSupport::getUnwindResume() {
  if (!UnwindResume) {
    UnwindResume = declareRoutine("_Unwind_SjLj_Resume");
    UnwindResume->nr = UnwindResume->ex = true;
  }
  return UnwindResume;
}

EHGenerator::EHGenerator(ILGenFunction& F, int number)
    : Func(F),
      Number(number),
      Support(F.getLLVMFunction(), number),
      LSDAVar(declareLSDAVariable(F.getTypeConverter(), Support.getTableName())) {
  const llvm::Function& function = F.getLLVMFunction();
  if (function.hasPersonalityFn() && !Support.isSjLj())
    reportUnsupportedValue(*function.getPersonalityFn()->stripPointerCasts(), "The personality is not supported.");
}

RDECL* EHGenerator::getUnwindResume() { return Func.getILGenModule().getEHModuleSupport().getUnwindResume(); }

VALUE* EHGenerator::getLSDAAddress() { return Func.emitSymbolAddress(LSDAVar); }

std::string EHGenerator::getJmpEmulateName() const { return "__orx_qx_jmp_emulate" + std::to_string(Number); }

void EHGenerator::setupFunctionContext(const llvm::AllocaInst& context) {
  // The set-jump routine and the table hold absolute addresses. The context is the compiler's; the first call that
  // may end in a handler shows the user where.
  if (P3OPT_generate_pic_object) {
    const llvm::Instruction* invoke = &context;
    for (const llvm::Instruction& I : llvm::instructions(*context.getFunction()))
      if (llvm::isa<llvm::InvokeInst>(I) && I.getDebugLoc()) {
        invoke = &I;
        break;
      }
    const ConversionPlace at(*invoke);
    reportUnsupportedValue(context, "Exception handlers in position-independent code are not supported.");
  }
  const auto* type = llvm::dyn_cast<llvm::StructType>(context.getAllocatedType());
  checkSupportedIR(Support.isSjLj() && !hasDispatcher() && type && type->getNumElements() > JumpBufferMember, context);

  ILBuilder& B = Func.getBuilder();
  auto member = [&](unsigned index) {
    AddressIndicator place = Func.getAddressSpace().createAddressIndicator(context);
    place.addIndex(constant::emitSigned32(index));
    return place;
  };
  RDECL* jmpEmulate = declareRoutine(getJmpEmulateName());
  jmpEmulate->visibility = VISIBILITY_HIDDEN;
  VALUE* buffer = emitIndicatedAddress(Func.getAddressSpace(), member(JumpBufferMember));
  VALUE* landed = emitRoutineCall(Func, jmpEmulate, {buffer}, DataType::signed32());

  BBLOCK* continuation = B.createBlock();
  LastBB = B.createBBlock();
  B.insertOperation(
      B.createIfBranch(CMP_EQ, landed, constant::emitZero(landed->dtype), continuation, LastBB, BranchProbability));
  B.setInsertAtBlockEnd(LastBB);
  CallSiteID = emitLoad(Func, member(CallSiteMember), /*isVolatile=*/true).getValue();
  B.setInsertAtBlockEnd(continuation);
}

void EHGenerator::addLandingPadTarget(const llvm::InvokeInst& invoke) {
  checkSupportedIR(hasDispatcher(), invoke);
  ILBuilder& B = Func.getBuilder();
  BBLOCK* current = B.getInsertBlock();
  B.setInsertAtBlockEnd(std::exchange(LastBB, B.createBBlock()));
  VALUE* number = constant::emitInteger(CallSiteID->dtype, Support.getCallSiteNumber(invoke));
  BBLOCK* pad = Func.getExtendBlock(*invoke.getUnwindDest()).getEntry();
  B.insertOperation(B.createIfBranch(CMP_EQ, CallSiteID, number, pad, LastBB, BranchProbability));
  B.setInsertAtBlockEnd(current);
}

void EHGenerator::completeILGen() {
  SIMDGEN_DEBUG(indentedDbgs() << "Complete exception handling\n");
  if (!Support.isSjLj()) SIMDGEN_DEBUG(indentedDbgs(2) << "No exception handlers\n");
  if (!hasDispatcher()) return;

  Func.getBuilder().setInsertAtBlockEnd(LastBB);
  emitRoutineCall(Func, getTrapBuiltinAddress(), {});
  Support.collectLandingPads();
  keepTypeInfos();
}

// The back end does not see the table's uses.
void EHGenerator::keepTypeInfos() {
  ModuleContext atModuleLevel;
  for (const llvm::GlobalValue* typeInfo : Support.getTypeInfos()) {
    const Address* address = typeInfo ? Func.getAddressSpace().findAddressFor(typeInfo) : nullptr;
    if (address && address->isVariable()) PACK_Mark_Seen(address->getVariableSymbol()->pack, /*raddr=*/true);
  }
}

// A position-independent function gets this far only without a context, and then nothing refers to either.
void EHGenerator::completeEmittion() {
  if (!Support.isSjLj() || P3OPT_generate_pic_object) return;
  emitJmpEmulate();
  Support.emitTable();
}

// Takes the jump buffer and returns 0; when the unwinder jumps to the address that it left there, returns 1. It is
// called from one place only, so one word can keep the return address for all activations.
void EHGenerator::emitJmpEmulate() const {
  const std::string name = getJmpEmulateName(), landing = ".L." + name + ".jmpdest", saved = name + ".ret_addr";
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
  emitLeaIndexed("%s63", llvm::Twine(LandingAddressOffset), "", "%s0", /*High=*/false);
  emitLoadSymbolAddress("%s62", landing);
  emitStoreAtBase("%s62", "%s63");
  emitLoadSymbolAddress("%s63", saved);
  emitStoreAtBase("%lr", "%s63");
  emitReturnOf("(0)1");

  VOM_Local_Label(landing.c_str());
  emitLoadSymbolAddress("%lr", saved);
  emitLoadAtBase("%lr", "%lr");
  emitReturnOf("(63)0");
  VOM_Comment("============ End " + name + " ============");
}

}  // namespace simdgen::ilgen
