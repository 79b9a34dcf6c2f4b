/*
 * Builds and writes the exception table of one function. The constructor numbers the invokes,
 * collectLandingPads turns the clauses of each pad into type and filter ids, and emitTable derives
 * the action records from these lists and prints all parts. The pads must therefore be collected
 * before the table is emitted. Ids are given out in the order of first request, and the written
 * order of the type infos depends on it.
 */
#include "simdgen/Backend/EHSupport.h"

#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/Analysis/EHPersonalities.h"
#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/Support/LEB128.h"
#include "simdgen/Backend/AsmText.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"
#include "vom/directives.h"

using namespace llvm;

namespace simdgen {

constexpr int TableAlignment = 4;

ExceptionSupport::ExceptionSupport(const llvm::Function& F, int Number) : Function(F), Number(Number) {
  // For other personalities no invoke is numbered and the call site table stays empty.
  if (!isSjLj()) return;
  for (const Instruction& I : instructions(F)) {
    if (const auto* Invoke = dyn_cast<InvokeInst>(&I)) CallSites.insert({Invoke, CallSites.size()});
    // The marker repeats what is stored in the context for the next invoke.
    if (const auto* Marker = dyn_cast<IntrinsicInst>(&I);
        Marker && Marker->getIntrinsicID() == Intrinsic::eh_sjlj_callsite) {
      // The marker counts from one and the map from zero: after two invokes the marker must hold
      // 3, while the next invoke gets number 2.
      const auto* Stored = dyn_cast<ConstantInt>(Marker->getArgOperand(0));
      SIMDGEN_ASSERT(Stored && Stored->getValue() == CallSites.size() + 1);
    }
  }
}

bool ExceptionSupport::isSjLj() const {
  return Function.hasPersonalityFn() &&
         classifyEHPersonality(Function.getPersonalityFn()) == EHPersonality::GNU_CXX_SjLj;
}

// Ids start at 1, as 0 stands for a cleanup and also ends a filter. A null type info is no
// GlobalValue, so it is kept as a null entry with an id of its own.
unsigned ExceptionSupport::getTypeIDFor(const Value& TypeInfo) {
  const auto* Global = dyn_cast<GlobalValue>(TypeInfo.stripPointerCasts());
  if (!is_contained(TypeInfos, Global)) TypeInfos.push_back(Global);
  return find(TypeInfos, Global) - TypeInfos.begin() + 1;
}

// A filter may share the tail of an earlier one.
int ExceptionSupport::getFilterIDFor(ArrayRef<unsigned> TypeIds) {
  // Index 0 gives -1 and index 3 gives -4, so a filter id is always negative and cannot be taken
  // for a type id or a cleanup.
  auto IdAt = [](size_t Index) { return -1 - int(Index); };
  // With FilterIds {1, 2, 0} and an end at 2, a request for {2} matches the tail and returns -2.
  // An empty filter matches at the end itself and returns -3, the place of the closing zero.
  for (unsigned End : FilterEnds)
    if (makeArrayRef(FilterIds).take_front(End).take_back(TypeIds.size()) == TypeIds) return IdAt(End - TypeIds.size());

  const int Id = IdAt(FilterIds.size());
  append_range(FilterIds, TypeIds);
  // The end is noted before the zero is added, so the comparison above does not include the
  // terminator.
  FilterEnds.push_back(FilterIds.size());
  FilterIds.push_back(0);
  return Id;
}

// Blocks that cannot be reached from the entry are not visited, so their pads get no ids.
void ExceptionSupport::collectLandingPads() {
  for (const BasicBlock* Block : ReversePostOrderTraversal<const llvm::Function*>(&Function))
    if (Block->isLandingPad()) addLandingPad(*Block);
}

void ExceptionSupport::addLandingPad(const BasicBlock& Block) {
  const LandingPadInst& Pad = *Block.getLandingPadInst();
  TypeIdList& TypeIds = LandingPads[&Block];
  // The list is filled backwards, because each action record points to the one before it and the
  // search starts at the last. The cleanup goes in first and the clauses from last to first, so
  // the first clause is tried first and the cleanup last.
  if (Pad.isCleanup()) TypeIds.push_back(0);
  for (unsigned I = Pad.getNumClauses(); I-- != 0;) {
    const Constant& Clause = *Pad.getClause(I);
    if (Pad.isCatch(I)) {
      TypeIds.push_back(getTypeIDFor(Clause));
      continue;
    }
    SmallVector<unsigned> Allowed;
    for (unsigned J = 0; J != Clause.getType()->getArrayNumElements(); ++J)
      Allowed.push_back(getTypeIDFor(*Clause.getAggregateElement(J)));
    TypeIds.push_back(getFilterIDFor(Allowed));
  }
}

// The records of a landing pad lie together, each pointing back at the one before it.
ExceptionSupport::ActionTable ExceptionSupport::computeActionsTable() const {
  // An action names a filter by its distance in bytes, which outgrows its id when a type id takes two.
  std::vector<int> FilterOffsets{-1};
  // For FilterIds {1, 200, 0} the offsets begin -1, -2, -4, as 200 takes two bytes. The id -3 of
  // the last entry thus becomes -4.
  for (unsigned TypeId : FilterIds) FilterOffsets.push_back(FilterOffsets.back() - getULEB128Size(TypeId));

  std::vector Pads(LandingPads.begin(), LandingPads.end());
  // Orders the pads by their id lists; pads with equal lists keep their order.
  stable_sort(Pads, less_second());

  ActionTable Table;
  int Size = 0;
  for (const auto& [Pad, TypeIds] : Pads) {
    int Previous = -1;  // the offset of the pad's latest record
    for (int TypeId : TypeIds) {
      const int Value = TypeId < 0 ? FilterOffsets[-1 - TypeId] : TypeId;
      const int NextField = Size + getSLEB128Size(Value);
      // The link counts from its own field, not from the start of the record. For a pad with ids
      // {0, 1} at offset 0, the first record is {0, 0} in bytes 0 and 1. The second starts at 2
      // with its link at 3, so the link is 0 - 3 = -3.
      const int Next = Previous < 0 ? 0 : Previous - NextField;
      Table.Actions.push_back({Value, Next});
      // Previous takes the start of this record while Size moves on to its end.
      Previous = std::exchange(Size, NextField + getSLEB128Size(Next));
    }
    // The offset is stored plus one, so that 0 can mean a pad without any action.
    Table.FirstActions[Pad] = Previous + 1;
  }
  return Table;
}

// The entries are ULEB numbers, whatever the encoding byte says.
void ExceptionSupport::emitCallSites(const ActionTable& Table) const {
  const std::string Begin = label(".Lcst_begin"), End = label(".Lcst_end");
  VOM_Byte(dwarf::DW_EH_PE_udata4);
  emitULEB128Difference(End, Begin);
  VOM_Local_Label(Begin.c_str());
  VOM_Comment("Call Site Table");
  for (const auto& [Invoke, CallSite] : CallSites) {
    VOM_Comment(">> Call Site " + std::to_string(CallSite) + " <<");
    emitULEB128Bytes(CallSite);
    // A pad that was not collected is looked up as 0, which means no action.
    emitULEB128Bytes(Table.FirstActions.lookup(Invoke->getUnwindDest()));
  }
  VOM_Local_Label(End.c_str());
}

// Types are counted downwards from the base, and filters lie above it.
void ExceptionSupport::emitTypeInfos() const {
  if (!TypeInfos.empty()) VOM_Comment(">> Catch TypeInfos <<");
  // Written in reverse so that id 1 lies directly before the base and id 2 before that. The null
  // entry becomes a zero word.
  for (const GlobalValue* TypeInfo : reverse(TypeInfos))
    VOM_Long_Symbol(TypeInfo ? GlobalValue::dropLLVMManglingEscape(TypeInfo->getName()).str().c_str() : "0");
  VOM_Local_Label(label(".Lttbase").c_str());
  if (!FilterIds.empty()) VOM_Comment(">> Filter TypeInfos <<");
  for (unsigned TypeId : FilterIds) emitULEB128Bytes(TypeId);
}

void ExceptionSupport::emitTable() const {
  SIMDGEN_DEBUG(indentedDbgs() << "\nGENERATE EXCEPTION TABLE\n");
  const ActionTable Table = computeActionsTable();
  const std::string Title = "LSDA for " + Function.getName().str() + " ============";

  VOM_Comment("============ Begin " + Title);
  VOM_Section(SectionName, "\"a\",@progbits");
  VOM_Balign(TableAlignment);
  VOM_Local_Label(getTableName().c_str());
  VOM_Local_Label(label(".Lexception").c_str());
  VOM_Byte(dwarf::DW_EH_PE_omit);    // no base for landing pads
  VOM_Byte(dwarf::DW_EH_PE_absptr);  // the form of a type info
  // The second label follows this number directly, so the distance counts from the end of the
  // field. It spans the call sites, the actions and the padding, and is left to the assembler to
  // work out.
  emitULEB128Difference(label(".Lttbase"), label(".Lttbaseref"));
  VOM_Local_Label(label(".Lttbaseref").c_str());
  emitCallSites(Table);

  VOM_Comment("Actions Table");
  for (const auto& Action : enumerate(Table.Actions)) {
    VOM_Comment(">> Action Record " + std::to_string(Action.index() + 1) + " <<");
    emitSLEB128Bytes(Action.value().ValueForTypeID);
    emitSLEB128Bytes(Action.value().NextAction);
  }
  VOM_Balign(TableAlignment);
  emitTypeInfos();
  VOM_Balign(TableAlignment);
  VOM_Comment("============ End " + Title);
}

}  // namespace simdgen
