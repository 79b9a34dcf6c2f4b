// Gives the operations that clang emits under -frounding-math and -ffp-exception-behavior their plain forms.
//
// The QX library rounds to nearest and has no other mode to change to (fesetround refuses every other one), and no
// operation raises an exception that a program could test or trap on. So a constrained operation means what the plain
// one does: the rest of the conversion sees only plain ones, with the constrained call's fast-math flags and debug
// location. That also makes folding at compile time safe, since it rounds as the run would.

#include "ILGen/ConstrainedOperations.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "simdgen/Backend/Error.h"

namespace simdgen::ilgen {

namespace {

using llvm::Instruction;
namespace Intrinsic = llvm::Intrinsic;

bool isConstrained(Intrinsic::ID id) {
  switch (id) {
#define INSTRUCTION(name, arity, rounds, intrinsic) case Intrinsic::intrinsic:
#include "llvm/IR/ConstrainedOps.def"
    return true;
    default: return false;
  }
}

// The plain intrinsic for the operand and result types of the call.
llvm::Function* getPlainIntrinsic(llvm::Module& M, Intrinsic::ID id, llvm::Type* result,
                                  llvm::ArrayRef<llvm::Value*> operands) {
  llvm::SmallVector<llvm::Type*, 3> operandTypes;
  for (const llvm::Value* operand : operands) operandTypes.push_back(operand->getType());
  llvm::SmallVector<Intrinsic::IITDescriptor, 8> table;
  Intrinsic::getIntrinsicInfoTableEntries(id, table);
  llvm::ArrayRef<Intrinsic::IITDescriptor> signature = table;
  llvm::SmallVector<llvm::Type*, 2> overloads;
  const auto match =
      Intrinsic::matchIntrinsicSignature(llvm::FunctionType::get(result, operandTypes, false), signature, overloads);
  SIMDGEN_ASSERT(match == Intrinsic::MatchIntrinsicTypes_Match);
  return Intrinsic::getDeclaration(&M, id, overloads);
}

llvm::Value* emitInstruction(llvm::IRBuilder<>& B, unsigned opcode, llvm::Type* result,
                             llvm::ArrayRef<llvm::Value*> operands) {
  if (Instruction::isBinaryOp(opcode))
    return B.CreateBinOp(static_cast<Instruction::BinaryOps>(opcode), operands[0], operands[1]);
  return B.CreateCast(static_cast<Instruction::CastOps>(opcode), operands[0], result);
}

// The remainder and a power that may not be approximated are the library's to compute, as in plain code.
llvm::Value* callLibrary(llvm::IRBuilder<>& B, llvm::StringRef name, llvm::ArrayRef<llvm::Value*> operands) {
  llvm::Type* type = operands[0]->getType();
  const char* suffix = type->isFloatTy() ? "f" : type->isDoubleTy() ? "" : "l";
  llvm::SmallVector<llvm::Type*, 2> types(operands.size(), type);
  llvm::FunctionCallee routine = B.GetInsertBlock()->getModule()->getOrInsertFunction(
      (name + suffix).str(), llvm::FunctionType::get(type, types, false));
  return B.CreateCall(routine, operands);
}

llvm::Value* emitPlainForm(llvm::IRBuilder<>& B, llvm::ConstrainedFPIntrinsic& I) {
  // The rounding mode and the exception behaviour follow the operands, as metadata.
  llvm::SmallVector<llvm::Value*, 3> operands;
  for (llvm::Value* argument : I.args())
    if (!argument->getType()->isMetadataTy()) operands.push_back(argument);
  llvm::Module& M = *I.getModule();
  switch (I.getIntrinsicID()) {
    case Intrinsic::experimental_constrained_frem: return callLibrary(B, "fmod", operands);
    case Intrinsic::experimental_constrained_pow:
      if (!I.hasApproxFunc() || !I.hasNoNaNs()) return callLibrary(B, "pow", operands);
      break;
    default: break;
  }
  switch (I.getIntrinsicID()) {
#define INSTRUCTION(name, arity, rounds, intrinsic) \
  case Intrinsic::intrinsic:                        \
    return emitInstruction(B, Instruction::name, I.getType(), operands);
#define CMP_INSTRUCTION(name, arity, rounds, intrinsic, node) \
  case Intrinsic::intrinsic:                                  \
    return B.CreateFCmp(llvm::cast<llvm::ConstrainedFPCmpIntrinsic>(I).getPredicate(), operands[0], operands[1]);
#define FUNCTION(name, arity, rounds, intrinsic) \
  case Intrinsic::intrinsic:                     \
    return B.CreateCall(getPlainIntrinsic(M, Intrinsic::name, I.getType(), operands), operands);
#include "llvm/IR/ConstrainedOps.def"
    default: SIMDGEN_INTERNAL_ERROR("A constrained operation without a plain form.");
  }
}

}  // namespace

void replaceConstrainedOperations(llvm::Module& M) {
  llvm::SmallVector<llvm::Function*, 8> constrained;
  for (llvm::Function& F : M)
    if (isConstrained(F.getIntrinsicID())) constrained.push_back(&F);
  for (llvm::Function* F : constrained) {
    for (llvm::User* user : llvm::make_early_inc_range(F->users())) {
      auto* I = llvm::dyn_cast<llvm::ConstrainedFPIntrinsic>(user);
      if (!I || I->getCalledFunction() != F) continue;
      llvm::IRBuilder<> B(I);
      B.setFastMathFlags(I->getFastMathFlags());
      llvm::Value* plain = emitPlainForm(B, *I);
      plain->takeName(I);
      I->replaceAllUsesWith(plain);
      I->eraseFromParent();
    }
    if (F->use_empty()) F->eraseFromParent();
  }
}

}  // namespace simdgen::ilgen
