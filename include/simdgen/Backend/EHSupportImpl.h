// The exception table of one function, which the personality routine reads: for each call site the number to hand to
// the function's dispatcher, and the chain of catches, filters and cleanups of its landing pad.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

namespace llvm {
class BasicBlock;
class Function;
class GlobalValue;
class InvokeInst;
}  // namespace llvm

namespace simdgen {

class ExceptionSupportImpl {
 public:
  static constexpr const char* SectionName = ".gcc_except_table";

  enum PersonalityKind : int { PK_Unknown = 0, PK_GnuCxxSjLj = 1 };

  // A function with a personality must have the set-jump/long-jump personality of C++.
  explicit ExceptionSupportImpl(const llvm::Function& F);

  bool isSjLj() const { return Kind == PK_GnuCxxSjLj; }

  // The invoke's entry in the table, and also its dispatch number. Invokes are counted from 0 in layout order, the
  // order in which LLVM's preparation has numbered them.
  unsigned getCallSiteNumber(const llvm::InvokeInst& Invoke) const { return CallSiteNumbers.lookup(&Invoke); }

  // From 1 on, in the order of first use. A null type info catches everything.
  unsigned getTypeIDFor(const llvm::GlobalValue* TypeInfo);
  llvm::ArrayRef<const llvm::GlobalValue*> getTypeInfos() const { return TypeInfos; }

  // The landing pads and what they catch. Done once, by the first call; the back end must see the type infos of the
  // clauses before the function's code is written, and the table after it.
  void collectLandingPads();
  void emitTable(int Number);

  // Zero for a cleanup, a type id for a catch, or the negative id of a filter; the last clause comes first.
  struct LandingPadInfo {
    const llvm::BasicBlock* LandingPadBlock;
    llvm::SmallVector<const llvm::BasicBlock*, 1> BeginBlocks;  // the unwind destination, once some invoke has it
    std::vector<int> TypeIds;
  };
  struct ActionEntry {
    int ValueForTypeID;
    int NextAction;     // in bytes from this field; 0 ends the chain
    unsigned Previous;  // the landing pad's record before this one
  };
  struct CallSiteEntry {
    int LandingPadIndex;  // the dispatch number
    unsigned Action;      // one more than the offset of the first record; 0 for none
  };
  static constexpr unsigned NoAction = ~0u;

  LandingPadInfo& getLandingPadInfo(const llvm::BasicBlock& Pad);
  void addLandingPad(const llvm::BasicBlock& Pad);
  int getFilterIDFor(llvm::ArrayRef<unsigned> TypeIds);

  // The landing pads in the table's order, and the offset plus 1 of each one's first action.
  using PadList = llvm::SmallVector<const LandingPadInfo*, 4>;
  using RangeMap = llvm::DenseMap<const llvm::BasicBlock*, std::pair<unsigned, unsigned>>;
  void computeActionsTable(llvm::ArrayRef<const LandingPadInfo*> Pads, std::vector<ActionEntry>& Actions,
                           std::vector<unsigned>& FirstActions) const;
  void computeCallSiteRange(RangeMap& Ranges, llvm::ArrayRef<const LandingPadInfo*> Pads) const;
  void computeCallSitesTable(std::vector<CallSiteEntry>& CallSites, const RangeMap& Ranges,
                             llvm::ArrayRef<unsigned> FirstActions) const;
  void emitAsmTable(int Number) const;

  llvm::ArrayRef<LandingPadInfo> getLandingPads() const { return LandingPads; }
  llvm::ArrayRef<unsigned> getFilterIds() const { return FilterIds; }

 private:
  const llvm::Function& Function;
  int Kind = PK_Unknown;
  bool Collected = false;
  std::vector<LandingPadInfo> LandingPads;
  std::vector<const llvm::GlobalValue*> TypeInfos;
  std::vector<unsigned> FilterIds;   // the type ids of each filter, followed by 0
  std::vector<unsigned> FilterEnds;  // where those zeros are
  llvm::DenseMap<const llvm::InvokeInst*, unsigned> CallSiteNumbers;
};

}  // namespace simdgen
