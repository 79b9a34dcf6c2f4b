/*
 * Builds the exception table by which a set-jump/long-jump unwinder finds what to do for a
 * throwing invoke. emitTable first walks the function to collect landing pads, type infos and
 * filters, then lays them out as call sites, chained action records, type infos and filters in
 * assembler text. The lists filled while collecting are only read while writing. A landing pad's
 * list holds signed ids: a positive one names a type info, 0 a cleanup, a negative one a filter.
 */
#include "simdgen/Backend/EHSupportImpl.h"

#include <algorithm>

#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/Analysis/EHPersonalities.h"
#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/Support/LEB128.h"
#include "option/settings.h"
#include "simdgen/Backend/AsmText.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"
#include "vom/directives.h"

using namespace llvm;

namespace simdgen {

namespace {

constexpr int TableAlignment = 4;

// The labels of one function's table.
struct TableWriter {
  const ExceptionSupportImpl& Support;
  const int Number;

  std::string label(const char* Stem) const { return Stem + std::to_string(Number); }
};

}  // namespace

// Any personality but GNU C++ SjLj is an internal error. Invokes are numbered from 0 in layout
// order, the order in which computeCallSitesTable counts them again.
ExceptionSupportImpl::ExceptionSupportImpl(const llvm::Function& F) : Function(F) {
  if (!F.hasPersonalityFn()) return;
  if (classifyEHPersonality(F.getPersonalityFn()) != EHPersonality::GNU_CXX_SjLj)
    SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
  Kind = PK_GnuCxxSjLj;
  for (const BasicBlock& Block : F)
    for (const Instruction& I : Block)
      if (const auto* Invoke = dyn_cast<InvokeInst>(&I)) CallSiteNumbers.insert({Invoke, CallSiteNumbers.size()});
}

// Ids count from 1 in order of first use, because 0 stands for a cleanup in a landing pad's list
// and for the end of a filter. A null type info gets an id like any other.
unsigned ExceptionSupportImpl::getTypeIDFor(const GlobalValue* TypeInfo) {
  auto Found = find(TypeInfos, TypeInfo);
  if (Found != TypeInfos.end()) return Found - TypeInfos.begin() + 1;
  TypeInfos.push_back(TypeInfo);
  return TypeInfos.size();
}

// A catch-all clause is a null pointer constant and not a global, so it comes back as null.
static const GlobalValue* getTypeInfoOf(const Value& Clause) {
  return dyn_cast<GlobalValue>(Clause.stripPointerCasts());
}

// A filter may share the tail of an earlier one: the type ids are compared backwards from that filter's end.
int ExceptionSupportImpl::getFilterIDFor(ArrayRef<unsigned> TypeIds) {
  // With FilterIds {1, 2, 0} and FilterEnds {2}, the list {2} matches at index 1 and gets id -2
  // without being stored again. An empty list matches at the end itself, index 2, and gets -3.
  for (unsigned End : FilterEnds) {
    unsigned I = End, J = TypeIds.size();
    while (I && J && FilterIds[I - 1] == TypeIds[J - 1]) --I, --J;
    if (J == 0) return -(1 + int(I));
  }
  const int Id = -(1 + int(FilterIds.size()));
  append_range(FilterIds, TypeIds);
  FilterEnds.push_back(FilterIds.size());
  // As no type id is 0, this end mark also stops the backward comparison from running on into the
  // filter before. FilterEnds holds the index of the mark, so it is pushed first.
  FilterIds.push_back(0);
  return Id;
}

ExceptionSupportImpl::LandingPadInfo& ExceptionSupportImpl::getLandingPadInfo(const BasicBlock& Pad) {
  for (LandingPadInfo& Info : LandingPads)
    if (Info.LandingPadBlock == &Pad) return Info;
  return LandingPads.emplace_back(LandingPadInfo{&Pad, {}, {}});
}

void ExceptionSupportImpl::collectLandingPads() {
  // A second pass would append the same ids to the pads' lists again.
  if (std::exchange(Collected, true)) return;
  SIMDGEN_DEBUG(indentedDbgs() << "\nGENERATE EXCEPTION TABLE\n");
  for (const BasicBlock& Block : Function)
    for (const Instruction& I : Block)
      if (const auto* Invoke = dyn_cast<InvokeInst>(&I)) {
        const BasicBlock* Dest = Invoke->getUnwindDest();
        LandingPadInfo& Info = getLandingPadInfo(*Dest);
        if (!is_contained(Info.BeginBlocks, Dest)) Info.BeginBlocks.push_back(Dest);
      }
  // This traversal visits only blocks reachable from the entry, so a pad that only unreachable
  // invokes lead to keeps the entry made above with an empty list. Its order also decides which
  // type info gets which id.
  for (const BasicBlock* Block : ReversePostOrderTraversal<const llvm::Function*>(&Function))
    if (Block->isEHPad()) addLandingPad(*Block);
}

void ExceptionSupportImpl::addLandingPad(const BasicBlock& Pad) {
  // The reference stays good to the end because neither getTypeIDFor nor getFilterIDFor adds to
  // LandingPads.
  std::vector<int>& TypeIds = getLandingPadInfo(Pad).TypeIds;
  const Instruction* firstinst = Pad.getFirstNonPHI();
  if (const auto* Landing = dyn_cast<LandingPadInst>(firstinst)) {
    if (Landing->isCleanup()) TypeIds.push_back(0);
    // Clauses go in from last to first, since the action chain is followed from the last record
    // back. The unwinder thus tries them in clause order, and the cleanup, pushed before them,
    // comes last.
    for (unsigned I = Landing->getNumClauses(); I-- != 0;) {
      const Constant& Clause = *Landing->getClause(I);
      if (Landing->isCatch(I)) {
        TypeIds.push_back(getTypeIDFor(getTypeInfoOf(Clause)));
        continue;
      }
      SmallVector<unsigned> Allowed;
      for (unsigned J = 0; J != Clause.getType()->getArrayNumElements(); ++J) {
        const GlobalValue* TypeInfo = getTypeInfoOf(*Clause.getAggregateElement(J));
        SIMDGEN_ASSERT(TypeInfo);
        Allowed.push_back(getTypeIDFor(TypeInfo));
      }
      TypeIds.push_back(getFilterIDFor(Allowed));
    }
  } else if (const auto* Catch = dyn_cast<CatchPadInst>(firstinst)) {
    for (unsigned I = Catch->getNumArgOperands(); I-- != 0;)
      TypeIds.push_back(getTypeIDFor(getTypeInfoOf(*Catch->getArgOperand(I))));
  } else {
    SIMDGEN_ASSERT(llvm::isa<llvm::CleanupPadInst>(firstinst));
  }
}

// The records of a landing pad lie together, each pointing back at the one before it. No two landing pads share
// records, even with equal lists.
void ExceptionSupportImpl::computeActionsTable(ArrayRef<const LandingPadInfo*> Pads, std::vector<ActionEntry>& Actions,
                                               std::vector<unsigned>& FirstActions) const {
  // An action names a filter by its distance in bytes, which outgrows its id when a type id takes two.
  std::vector<int> FilterOffsets;
  // For FilterIds {200, 1, 0} the offsets are -1, -3 and -4, since 200 takes two ULEB bytes: a
  // filter with id -2 is written as -3.
  int Offset = -1;
  for (unsigned FilterId : FilterIds) {
    FilterOffsets.push_back(Offset);
    Offset -= getULEB128Size(FilterId);
  }

  unsigned SizeActions = 0, FirstAction = 0;
  for (const LandingPadInfo* Pad : Pads) {
    unsigned SizeSiteActions = 0;
    if (!Pad->TypeIds.empty()) {
      unsigned SizeActionEntry = 0, PrevAction = NoAction;
      for (int TyId : Pad->TypeIds) {
        SIMDGEN_ASSERT(-1 - TyId < (int)FilterOffsets.size());
        const int ValueForTypeID = TyId < 0 ? FilterOffsets[-1 - TyId] : TyId;
        const unsigned SizeTypeID = getSLEB128Size(ValueForTypeID);
        // The distance runs from this record's second field back to the start of the record
        // before, so it spans that record and this one's type id. For the list {0, 1} the first
        // record is (0, 0) in two bytes and the second (1, -3), as 2 + 1 = 3.
        const int NextAction = SizeActionEntry ? -int(SizeActionEntry + SizeTypeID) : 0;
        SizeActionEntry = SizeTypeID + getSLEB128Size(NextAction);
        SizeSiteActions += SizeActionEntry;
        Actions.push_back({ValueForTypeID, NextAction, PrevAction});
        PrevAction = Actions.size() - 1;
      }
      // The byte offset of the pad's last record, plus 1 because 0 means no action. If {0, 1} is
      // the first list, this is 0 + 4 - 2 + 1 = 3.
      FirstAction = SizeActions + SizeSiteActions - SizeActionEntry + 1;
    }
    // A pad with an empty list pushes what FirstAction holds already. That is 0 because the
    // caller's sort puts empty lists in front; in another order the pad would take over the
    // actions of the one before it.
    FirstActions.push_back(FirstAction);
    SizeActions += SizeSiteActions;
  }
}

void ExceptionSupportImpl::computeCallSiteRange(RangeMap& Range, ArrayRef<const LandingPadInfo*> Pads) const {
  for (unsigned I = 0; I != Pads.size(); ++I)
    for (unsigned J = 0; J != Pads[I]->BeginBlocks.size(); ++J) {
      const BasicBlock* Begin = Pads[I]->BeginBlocks[J];
      SIMDGEN_ASSERT(!Range.count(Begin));
      // The index counts in the sorted list and is later used on FirstActions, so both must be
      // computed from the same Pads.
      Range[Begin] = {I, J};
    }
}

// The marker before the k-th invoke in layout order repeats the number k + 1, which the prepared IR stores in the
// function context for the unwinder.
void ExceptionSupportImpl::computeCallSitesTable(std::vector<CallSiteEntry>& CallSites, const RangeMap& Ranges,
                                                 ArrayRef<unsigned> FirstActions) const {
  const bool IsSjLj = isSjLj();
  SIMDGEN_ASSERT(IsSjLj);
  int LandingPadID = 0;
  for (const BasicBlock& Block : Function)
    for (const Instruction& I : Block) {
      if (const auto* Invoke = dyn_cast<InvokeInst>(&I)) {
        const BasicBlock* Dest = Invoke->getUnwindDest();
        SIMDGEN_ASSERT(Ranges.count(Dest));
        CallSites.push_back({LandingPadID++, FirstActions[Ranges.lookup(Dest).first]});
      } else if (const auto* Marker = dyn_cast<IntrinsicInst>(&I);
                 Marker && Marker->getIntrinsicID() == Intrinsic::eh_sjlj_callsite) {
        const auto* cint = dyn_cast<ConstantInt>(Marker->getArgOperand(0));
        SIMDGEN_ASSERT(cint);
        // LandingPadID is the number of invokes passed so far, so a marker ahead of the third
        // invoke must carry 3.
        SIMDGEN_ASSERT(cint->getValue() == LandingPadID + 1);
      }
    }
}

void ExceptionSupportImpl::emitTable(int Number) {
  collectLandingPads();
  emitAsmTable(Number);
}

void ExceptionSupportImpl::emitAsmTable(int Number) const {
  PadList Pads;
  for (const LandingPadInfo& Info : LandingPads) Pads.push_back(&Info);
  std::stable_sort(Pads.begin(), Pads.end(),
                   [](const LandingPadInfo* A, const LandingPadInfo* B) { return A->TypeIds < B->TypeIds; });
  std::vector<ActionEntry> Actions;
  std::vector<unsigned> FirstActions;
  computeActionsTable(Pads, Actions, FirstActions);
  RangeMap Ranges;
  computeCallSiteRange(Ranges, Pads);
  std::vector<CallSiteEntry> CallSites;
  computeCallSitesTable(CallSites, Ranges, FirstActions);

  // Both the set-jump routine and the table hold absolute addresses.
  if (!isSjLj() || P3OPT_generate_pic_object) SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");

  const TableWriter Writer{*this, Number};
  const std::string Title = "LSDA for " + Function.getName().str() + " ============";
  VOM_Comment("============ Begin " + Title);
  VOM_Section(SectionName, "\"a\",@progbits");
  VOM_Balign(TableAlignment);
  VOM_Local_Label(Writer.label("GCC_except_table").c_str());
  VOM_Local_Label(Writer.label(".Lexception").c_str());
  VOM_Byte(dwarf::DW_EH_PE_omit);    // no base for landing pads
  VOM_Byte(dwarf::DW_EH_PE_absptr);  // the form of a type info
  emitULEB128Difference(Writer.label(".Lttbase"), Writer.label(".Lttbaseref"));
  VOM_Local_Label(Writer.label(".Lttbaseref").c_str());

  // The entries are ULEB numbers, whatever the encoding byte says.
  VOM_Byte(dwarf::DW_EH_PE_udata4);
  emitULEB128Difference(Writer.label(".Lcst_end"), Writer.label(".Lcst_begin"));
  VOM_Local_Label(Writer.label(".Lcst_begin").c_str());
  VOM_Comment("Call Site Table");
  // The records hold no code addresses: the unwinder finds its record by position, so they must
  // stay in the order of the invokes.
  for (const auto& CallSite : enumerate(CallSites)) {
    VOM_Comment(">> Call Site " + std::to_string(CallSite.index()) + " <<");
    emitULEB128Bytes(CallSite.value().LandingPadIndex);
    emitULEB128Bytes(CallSite.value().Action);
  }
  VOM_Local_Label(Writer.label(".Lcst_end").c_str());

  VOM_Comment("Actions Table");
  for (const auto& Action : enumerate(Actions)) {
    VOM_Comment(">> Action Record " + std::to_string(Action.index() + 1) + " <<");
    emitSLEB128Bytes(Action.value().ValueForTypeID);
    emitSLEB128Bytes(Action.value().NextAction);
  }
  // The padding goes in front of the type infos, because behind them it would part id 1 from
  // .Lttbase.
  VOM_Balign(TableAlignment);

  // Types are counted downwards from the base, and filters lie above it.
  if (!TypeInfos.empty()) VOM_Comment(">> Catch TypeInfos <<");
  // TypeInfos {A, B} are written as B, A, which puts A with id 1 right below the base. The null of
  // a catch-all becomes 0.
  for (const GlobalValue* TypeInfo : reverse(TypeInfos))
    VOM_Long_Symbol(TypeInfo ? GlobalValue::dropLLVMManglingEscape(TypeInfo->getName()).str().c_str() : "0");
  VOM_Local_Label(Writer.label(".Lttbase").c_str());
  if (!FilterIds.empty()) VOM_Comment(">> Filter TypeInfos <<");
  for (unsigned TypeId : FilterIds) emitULEB128Bytes(TypeId);
  VOM_Balign(TableAlignment);
  VOM_Comment("============ End " + Title);
}

}  // namespace simdgen
