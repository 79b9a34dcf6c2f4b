#include "simdgen/HandleLLVM/Debug.h"

#include "llvm/ADT/APInt.h"
#include "llvm/IR/Type.h"
#include "llvm/IR/Value.h"
#include "simdgen/Backend/Debug.h"

namespace simdgen {

void dumpLLVMValue(const llvm::Value& V) { indentedDbgs() << V << '\n'; }
void dumpLLVMType(const llvm::Type& T) { indentedDbgs() << T << '\n'; }
void dumpAPInt(const llvm::APInt& Number, bool IsSigned) { Number.print(indentedDbgs(), IsSigned); }

}  // namespace simdgen
