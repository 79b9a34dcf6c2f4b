// LLVM's values and types, printed on the debug stream.
#pragma once

namespace llvm {
class APInt;
class Type;
class Value;
}  // namespace llvm

namespace simdgen {

// These two end the line.
void dumpLLVMValue(const llvm::Value& V);
void dumpValue(const llvm::Value& V);
void dumpLLVMType(const llvm::Type& T);

void dumpAPInt(const llvm::APInt& Number, bool IsSigned);

}  // namespace simdgen
