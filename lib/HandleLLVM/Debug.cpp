/*
 * Prints LLVM values, types and numbers to the indented debug stream. Values are sorted by kind
 * first, and a kind that is not listed ends in an internal error.
 */
#include "simdgen/HandleLLVM/Debug.h"

#include "llvm/ADT/APInt.h"
#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/Constant.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InlineAsm.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Type.h"
#include "llvm/IR/Value.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"

namespace simdgen {

// Functions and global variables are constants too, so they are told apart before the constants.
void dumpLLVMValue(const llvm::Value& V) {
  llvm::raw_ostream& out = indentedDbgs();
  if (llvm::isa<llvm::Instruction>(V))
    V.print(out);
  else if (const auto* function = llvm::dyn_cast<llvm::Function>(&V))
    function->print(out, /*AAW=*/nullptr, /*ShouldPreserveUseListOrder=*/false, /*IsForDebug=*/false);
  else if (const auto* block = llvm::dyn_cast<llvm::BasicBlock>(&V))
    block->print(out, /*AAW=*/nullptr, /*ShouldPreserveUseListOrder=*/false, /*IsForDebug=*/false);
  else if (llvm::isa<llvm::GlobalVariable>(V) || llvm::isa<llvm::Argument>(V) || llvm::isa<llvm::Constant>(V) ||
           llvm::isa<llvm::InlineAsm>(V) || llvm::isa<llvm::MetadataAsValue>(V))
    V.print(out);
  else
    SIMDGEN_INTERNAL_ERROR("Unexptected llvm value");
  // Values and types end their line here and in dumpLLVMType, while dumpAPInt leaves the line open
  // for more text.
  out << '\n';
}

void dumpValue(const llvm::Value& V) { dumpLLVMValue(V); }

void dumpLLVMType(const llvm::Type& T) {
  // With details wanted, a named struct is printed with its body and not by its name alone.
  T.print(indentedDbgs(), /*IsForDebug=*/false, /*NoDetails=*/false);
  indentedDbgs() << '\n';
}

// The sign is not part of an APInt: eight set bits print as -1 when IsSigned holds, and as 255
// otherwise.
void dumpAPInt(const llvm::APInt& Number, bool IsSigned) { Number.print(indentedDbgs(), IsSigned); }

}  // namespace simdgen
