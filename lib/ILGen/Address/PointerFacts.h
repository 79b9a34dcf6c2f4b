// What may be told to the back end's alias analysis about an LLVM pointer. That analysis trusts the symbols and types
// of accesses as C does, while LLVM's optimiser keeps to neither.
#pragma once

#include "llvm/ADT/SmallVector.h"

namespace llvm {
class Argument;
class GEPOperator;
class Instruction;
class Value;
}  // namespace llvm

namespace simdgen::ilgen {

// The getelementptr steps that lead from a root pointer to another.
struct GEPChain {
  explicit GEPChain(const llvm::GEPOperator& last);

  const llvm::Value* Root;
  llvm::SmallVector<const llvm::GEPOperator*, 4> Steps;  // from the root on
  // Whether the result surely lies in the member that the steps name. For `(char*)&s + n` LLVM writes the address of
  // a first member of that type and indexes on from there.
  bool KeepsSymbol;
};

// Whether the pointer may have been made from a pointer of another type.
bool mayBePunned(const llvm::Value& pointer);

// Whether the source promises that the load or store reaches an object of its own type. It does not for a `may_alias`
// type or a union's member, and unoptimised IR says nothing.
bool hasTrustedType(const llvm::Instruction& access);
// Whether it accesses a number, which is no member of a record, in the very type that the source gave it. Then it does
// not matter how the pointer was made.
bool hasSourceType(const llvm::Instruction& access);

// Whether everything that is done with the pointer is a load or store that names its pointee's symbol.
bool isOnlyAccessedBySymbol(const llvm::Argument& pointer);

}  // namespace simdgen::ilgen
