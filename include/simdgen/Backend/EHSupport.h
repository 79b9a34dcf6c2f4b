// The exception table of one function, which the personality routine reads: for each call site the number to hand to
// the function's dispatcher, and the chain of catches, filters and cleanups of its landing pad.
#pragma once

#include <string>
#include <vector>

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/MapVector.h"

namespace llvm {
class BasicBlock;
class Function;
class GlobalValue;
class InvokeInst;
class Value;
}  // namespace llvm

namespace simdgen {

class ExceptionSupport {
 public:
  static constexpr const char* SectionName = ".gcc_except_table";

  // `Number` tells the function's labels from those of the others.
  ExceptionSupport(const llvm::Function& F, int Number);

  // Whether the function has the set-jump/long-jump personality of C++.
  bool isSjLj() const;
  std::string getTableName() const { return label("GCC_except_table"); }

  // The invoke's entry in the table, and also its dispatch number. Invokes are counted from 0 in layout order, the
  // order in which LLVM's preparation has numbered them.
  unsigned getCallSiteNumber(const llvm::InvokeInst& Invoke) const { return CallSites.lookup(&Invoke); }

  // From 1 on, in the order of first use. A null type info catches everything.
  unsigned getTypeIDFor(const llvm::Value& TypeInfo);
  llvm::ArrayRef<const llvm::GlobalValue*> getTypeInfos() const { return TypeInfos; }

  void collectLandingPads();
  void emitTable() const;

 private:
  // Zero for a cleanup, a type id for a catch, or the negative id of a filter; the last is tried first.
  using TypeIdList = std::vector<int>;

  struct ActionEntry {
    int ValueForTypeID;
    int NextAction;  // in bytes from this field; 0 ends the chain
  };
  struct ActionTable {
    std::vector<ActionEntry> Actions;
    llvm::DenseMap<const llvm::BasicBlock*, unsigned> FirstActions;  // one more than the offset; 0 for none
  };

  void addLandingPad(const llvm::BasicBlock& Pad);
  int getFilterIDFor(llvm::ArrayRef<unsigned> TypeIds);
  ActionTable computeActionsTable() const;
  void emitCallSites(const ActionTable& Table) const;
  void emitTypeInfos() const;
  std::string label(const char* Stem) const { return Stem + std::to_string(Number); }

  const llvm::Function& Function;
  const int Number;
  llvm::MapVector<const llvm::InvokeInst*, unsigned> CallSites;
  llvm::MapVector<const llvm::BasicBlock*, TypeIdList> LandingPads;
  std::vector<const llvm::GlobalValue*> TypeInfos;
  std::vector<unsigned> FilterIds;   // the type ids of each filter, followed by 0
  std::vector<unsigned> FilterEnds;  // where those zeros are
};

}  // namespace simdgen
