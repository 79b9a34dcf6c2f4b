/*
 * Converts one LLVM function to IL and keeps the state that this needs: the IL blocks of each
 * basic block, the local variables, the argument values and the instruction results.
 * createILGenFunction drives the work in a fixed order: conversion, completion of the exception
 * handling, PHI elimination, then protection against reentry. The entry block comes with the entry
 * statement and the loads of the arguments, and later uses of an argument take those loaded
 * values. Operands go through prepareUsedValue, which picks the argument, address, constant or
 * instruction result that stands for a value. The generator is handed out as a raw pointer and
 * ends in deleteILGenFunction.
 */
#include "ILGen/ILGenFunction.h"

#include "ILGen/Address/AddressSpace.h"
#include "ILGen/Address/LoadStore.h"
#include "ILGen/Constant/GenConstant.h"
#include "ILGen/ConversionInfo.h"
#include "ILGen/GenEH.h"
#include "ILGen/GenFunc.h"
#include "ILGen/GenIntrinsic.h"
#include "ILGen/ILGenModule.h"
#include "ILGen/Instruction/Integers.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/Backend/Option.h"
#include "simdgen/ILBuild/ILBuilder.h"
#include "simdgen/ILGen/ILGen.h"
#include "symtab/routine_state.h"
#include "symtab/var.h"

namespace simdgen::ilgen {

// Read at the end of createILGenFunction, so the dump shows the symbols after PHI elimination and
// after any marking by protectAgainstReentry.
static option::internal<bool> DumpFuncSymInfo("dump-func-syminfo",
                                              llvm::cl::desc("Dump function SYM_INFO post il generation."));

// May be set once only: a second call fails the assertion.
void ExtendBlock::setExiting(BBLOCK* block) {
  SIMDGEN_ASSERT(!Exiting);
  Exiting = block;
}

// A block that the group already holds moves to the end instead of appearing twice: appending B to
// (B, C) gives (C, B).
void ExtendBlock::appendBlock(BBLOCK* block) {
  llvm::erase_value(Blocks, block);
  Blocks.push_back(block);
}

std::string ExtendBlock::getString() const {
  std::string text = "( ";
  for (const BBLOCK* block : Blocks) text += (block == getEntry() ? "" : ", ") + bblockString(block);
  return text + " ), exiting=" + bblockString(getExiting());
}

ILGenFunction::ILGenFunction(ILGenModule& M, llvm::Function& F, const llvm::TargetLibraryInfo&, llvm::LoopInfo& LI)
    : Module(M), TypeConv(M.getTypeConverter()), Func(F), LI(LI) {
  Builder = std::make_unique<ILBuilder>(*this);
  LocalSpace = std::make_unique<LocalAddressSpace>(*this, TypeConv, ConstStorage);
  ConstStorage.fill(*this);
  InstResults = std::make_unique<InstructionResults>();
  // Making this object also gives the back end the function's line range, and destroying it clears
  // the source position.
  SourceInfo = std::make_unique<FunctionSourceInfo>(F, M.getSourceInfoMgr());
  ConvertInfo = createFunctionConvertInfo(*this);
  // Blocks that the entry cannot reach are not visited, so neither container holds them. If the
  // entry branches to A and B and both go on to C, then C comes after A and B.
  const llvm::ReversePostOrderTraversal<llvm::Function*> order(&F);
  ReachableBlocks.assign(order.begin(), order.end());
  Reachable.insert(order.begin(), order.end());
}

void ILGenFunction::anchor() {}

ILGenFunction::~ILGenFunction() = default;

EHGenerator& ILGenFunction::getEHGenerator() { return Module.getEHModuleSupport().getEHGenerator(*this); }

STAT* ILGenFunction::getEntryStat() const { return GraphBuilder::getFirstStat(EntryBB); }

// The block must have gone through emitBasicBlock before; asking earlier fails the assertion.
ExtendBlock& ILGenFunction::getExtendBlock(const llvm::BasicBlock& BB) {
  const auto found = Blocks.find(&BB);
  SIMDGEN_ASSERT_AS(found != Blocks.end(), "Blocks.count(&BB)");
  return *found->second;
}

// Searches group by group, since the map leads only from LLVM blocks to IL blocks. Null if no
// group holds the block.
const llvm::BasicBlock* ILGenFunction::findBasicBlockOf(const BBLOCK* block) const {
  for (const auto& [origin, group] : Blocks)
    if (group->contains(block)) return origin;
  return nullptr;
}

// One basic block may grow into several IL blocks, so new code goes to the end of the group's
// exiting block, not of its first one.
void ILGenFunction::setCurrentBlock(const llvm::BasicBlock& BB) {
  CurrentBB = &BB;
  Builder->setInsertAtBlockEnd(getCurrentExtendBlock().getExiting());
}

void ILGenFunction::emitBasicBlock(const llvm::BasicBlock& BB) {
  SIMDGEN_ASSERT(!Blocks.count(&BB));
  SIMDGEN_DEBUG(indentedDbgs(2) << "Visit a Basic Block\n");
  const bool isEntry = BB.isEntryBlock();
  if (!isEntry) {
    // The group has to be in the map before setCurrentBlock asks for its exiting block.
    Blocks[&BB] = std::make_unique<ExtendBlock>(Builder->createBBlock());
    setCurrentBlock(BB);
    return;
  }
  EntryBB = Builder->createEntryBBlock();
  const FunctionInfo& signature = Module.getFunctionInfo(Func);
  // The entry statement and the argument loads have no LLVM instruction to take a position from,
  // so they stand at the function's definition. The position is cleared afterwards so that it does
  // not carry over to the code that follows.
  Builder->setPosition(SourceInfo->getPositionOfLocation(Func));
  SIMDGEN_ASSERT_AS(LocalSpace->findAddressFor(&Func), "Addr");
  Blocks[&BB] = std::make_unique<ExtendBlock>(EntryBB);
  setCurrentBlock(BB);
  emitEntry(signature);
  loadArguments(signature);
  Builder->clearPosition();
}

// Builds the lists that createEntry takes. Element j of codes, temps and variables describes the
// same parameter j, so the three must stay equally long and in the same order.
void ILGenFunction::emitEntry(const FunctionInfo& signature) {
  if (signature.isReturnAreaArgument(0))
    reportUnsupportedType(*Func.getFunctionType(), "Return value type is not supported.");
  checkSupportedIR(!Func.hasFnAttribute(llvm::Attribute::Naked), Func, "A naked function is not supported.");

  llvm::SmallVector<operand_type_code, 8> resultCodes, codes;
  llvm::SmallVector<VAR*, 8> variables;
  llvm::SmallVector<VALUE*, 8> temps;
  for (DataType type : signature.getReturnValueDTypes()) resultCodes.push_back(getOperand(type));
  // Every argument has its variable before any parameter gets its temporary.
  const unsigned count = signature.getNumParameters();
  for (unsigned j = 0; j != count; ++j) variables.push_back(LocalSpace->allocate(*Func.getArg(j)).getVariableSymbol());
  for (unsigned j = 0; j != count; ++j) {
    temps.push_back(Builder->createTemp(signature.getParameterDType(j)));
    codes.push_back(signature.getParameterOperand(j));
  }
  // The flag is false for a function with internal or private linkage.
  Builder->insertOperation(Builder->createEntry(Module.getAddressFor(Func).getDeclaration(), !Func.hasLocalLinkage(),
                                                codes, temps, variables, resultCodes));
}

// Each argument is read from its variable once. Only an argument's declared width is read, whatever the caller left
// above it: a zero-extended one may be taken as it is loaded, except a bool, whose variable is wider than its byte.
void ILGenFunction::loadArguments(const FunctionInfo& signature) {
  ArgVals.reserve(signature.getNumParameters());
  for (unsigned k = 0; k != signature.getNumParameters(); ++k) {
    const llvm::Argument& argument = *Func.getArg(k);
    const AddressIndicatorPtr variable =
        makeAddressIndicator(LocalSpace->getAddressFor(&argument), TypeConv.getPointerLayoutTo(argument.getType()));
    variable->ensureIndex();
    VALUE* value = emitScalarLoad(*this, *variable, /*isVolatile=*/false).getValue();
    // An i8 marked zeroext is used as loaded; an i8 without the mark, and an i1 even with it, goes
    // through clearSpareBits.
    const bool extended = argument.hasZExtAttr() && !argument.getType()->isIntegerTy(1);
    ArgVals.push_back(extended ? value : clearSpareBits(*Builder, value, *argument.getType()));
  }
  SIMDGEN_DEBUG({
    llvm::raw_ostream& out = indentedDbgs(2) << "args[" << ArgVals.size() << "] = { ";
    for (const VALUE* value : ArgVals) out << valueString(value) << ' ';
    out << "}\n";
  });
}

bool ILGenFunction::hasAddressFor(const llvm::Value& V) const {
  return hasLocalAddressFor(V) || Module.hasAddressFor(V);
}

bool ILGenFunction::hasLocalAddressFor(const llvm::Value& V) const { return LocalSpace->hasAddressFor(&V); }

// Filled by loadArguments, so it can be asked only once the entry block has been emitted.
VALUE* ILGenFunction::getArgValue(unsigned ArgNo) const {
  SIMDGEN_ASSERT(ArgNo < ArgVals.size());
  return ArgVals[ArgNo];
}

// The order of the tests matters. An argument has a local variable too, so it must be caught
// before the address lookup, which would give the variable's address instead of the loaded value.
// For other values with a local address, that address is the value.
ValueRef ILGenFunction::prepareUsedValue(const llvm::Value& V) {
  if (const auto* argument = llvm::dyn_cast<llvm::Argument>(&V)) return ScalarValue(getArgValue(argument->getArgNo()));
  if (LocalSpace->findAddressFor(&V))
    return ScalarValue(emitIndicatedAddress(*LocalSpace, *LocalSpace->createAddressIndicator(V)));
  if (const auto* constant = llvm::dyn_cast<llvm::Constant>(&V)) return prepareUsedConstantValue(*this, *constant);
  const auto* instruction = llvm::dyn_cast<llvm::Instruction>(&V);
  if (!instruction) SIMDGEN_INTERNAL_ERROR("Unexpected llvm value.");
  // In reverse post-order a definition comes before its uses: only an instruction that no pass reaches comes here.
  return isInstructionConverted(V) ? getInstructionResult(V) : emitInstruction(*instruction);
}

ValueRef ILGenFunction::getInstructionResult(const llvm::Value& V) const {
  SIMDGEN_ASSERT_AS(isInstructionConverted(V), "isInstructionConverted(I)");
  // A clone is handed out, so the stored result stays in place for further uses.
  return InstResults->at(&V).clone();
}

VALUE* ILGenFunction::prepareScalar(const llvm::Value& V, const llvm::Value& user) {
  const llvm::Type& type = *V.getType();
  // LLVM counts vectors as single-value types, so they need a test of their own; aggregates
  // already fail the first one.
  checkSupportedIR(type.isSingleValueType() && !type.isVectorTy() && !isWideInteger(type), user);
  return prepareUsedValue(V).getValue();
}

// A long jump comes back along an edge that the flow graph lacks, so no store to a local variable may look dead and no
// copy of one may be kept in a register.
static void protectAgainstReentry(ILGenFunction& F) {
  PHASE2_routine_no_optimize = true;
  for (const llvm::Instruction& instruction : llvm::instructions(F.getLLVMFunction())) {
    const Address* address = F.getAddressSpace().findAddressFor(&instruction);
    // Values without a variable of their own have nothing to mark.
    if (!address || !address->isDirectVariable()) continue;
    for (VAR* part : VAR_Tree(address->getVariableSymbol())) part->has_volatile = part->address_taken = true;
  }
}

// LLVM does not mark the intrinsic as returning twice.
static bool callsBuiltinSetjmp(const llvm::Function& F) {
  // callsFunctionThatReturnsTwice therefore misses it, and the instructions are searched for it.
  auto isSetjmp = [](const llvm::Instruction& instruction) {
    const auto* call = llvm::dyn_cast<llvm::IntrinsicInst>(&instruction);
    return call && call->getIntrinsicID() == llvm::Intrinsic::eh_sjlj_setjmp;
  };
  return llvm::any_of(llvm::instructions(F), isSetjmp);
}

// The function must have a body. The caller ends the result's life with deleteILGenFunction.
ILGenFunction* createILGenFunction(ILGenModule& M, llvm::Function& F, const llvm::TargetLibraryInfo& TLI,
                                   llvm::LoopInfo& LI) {
  SIMDGEN_DEBUG(indentedDbgs() << "\nGENERATE FUNCTION IL\n");
  SIMDGEN_ASSERT(F.size() > 0);
  SYM_Clear_Local_Infos();

  const ConversionPlace at(F);
  ILGenFunction* generator = createILGenLLVMFunction(M, F, TLI, LI);
  generator->getEHGenerator().completeILGen();
  runPHIElimination(*generator);
  // Asked only after completeILGen, when the exception handling of the function is finished.
  PHASE2_routine_has_landing_pads = generator->getEHGenerator().hasDispatcher();
  // Comes after the conversion because it looks up the variables that the conversion allocated.
  if (PHASE2_routine_has_landing_pads || F.callsFunctionThatReturnsTwice() || callsBuiltinSetjmp(F))
    protectAgainstReentry(*generator);
  SetupGenInfo(&M.getModuleGenInfo(), &generator->getFunctionGenInfo());

  if (DumpFuncSymInfo) {
    indentedDbgs() << "< variable SYM_INFO >\n";
    dumpSymbolList(generator->getAddressSpace().getSymbolInfos());
  }
  return generator;
}

// The exception support handed out a generator made for this function, so it finishes while the
// function still exists.
void deleteILGenFunction(ILGenFunction* function) {
  function->getILGenModule().getEHModuleSupport().finishFunction();
  delete function;
}

bool ILGenFunction::enterModuleScope() { return Module.enterModuleScope(); }
void ILGenFunction::leaveModuleScope(bool entered) { Module.leaveModuleScope(entered); }

}  // namespace simdgen::ilgen
