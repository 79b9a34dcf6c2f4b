// Gives the results of PHI nodes their values by copies, without splitting an edge. For R = phi [V, B]:
//
//   at the end of B:      T = V, then L = T
//   at the top of R's:    R = L
//
// The copies at the end of B run whichever way it is left, which is harmless: only R's block reads L.

#include <deque>
#include <map>

#include "ILGen/ILGenFunction.h"
#include "ILGen/ParallelCopy.h"
#include "ILGen/Unsupported.h"
#include "llvm/IR/Instructions.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/HandleLLVM/Debug.h"
#include "simdgen/ILBuild/ILBuilder.h"

namespace simdgen::ilgen {

namespace {

constexpr const char* DebugType = "phielim";

// One IL value of a PHI node, a wide integer or a structure having several: the result at index 0, in the entry block
// of the PHI's group, then at most one operand per incoming IL block.
class PseudoPHINode {
 public:
  PseudoPHINode(BBLOCK* block, VALUE* result) : BBList{block}, ValueList{result} {}

  void addOperand(BBLOCK* Block, VALUE* value) {
    if (hasOperand(Block, value)) return;
    SIMDGEN_ASSERT(!hasBlock(Block));
    BBList.push_back(Block);
    ValueList.push_back(value);
  }
  void update(unsigned I, VALUE* value) {
    SIMDGEN_ASSERT(I < size());
    ValueList[I] = value;
  }
  std::pair<BBLOCK*, VALUE*> getOperand(unsigned I) const {
    SIMDGEN_ASSERT(I < size());
    return {BBList[I], ValueList[I]};
  }
  unsigned size() const {
    SIMDGEN_ASSERT(BBList.size() == ValueList.size());
    return BBList.size();
  }
  bool hasBlock(BBLOCK* Block) const { return llvm::is_contained(llvm::drop_begin(BBList), Block); }
  bool hasOperand(BBLOCK* Block, VALUE* value) const {
    for (unsigned i = 1; i < size(); ++i)
      if (BBList[i] == Block && ValueList[i] == value) return true;
    return false;
  }

  void print(unsigned indent) const {
    llvm::raw_ostream& out = indentedDbgs(indent);
    out << bblockString(BBList[0]) << ": " << valueString(ValueList[0]) << " = PHI ";
    for (unsigned k = 1; k < size(); ++k)
      out << (k > 1 ? ", " : "") << "[ " << valueString(ValueList[k]) << ", " << bblockString(BBList[k]) << " ]";
  }

 private:
  llvm::SmallVector<BBLOCK*, 3> BBList;
  llvm::SmallVector<VALUE*, 3> ValueList;
};

// The pseudo nodes of one LLVM phi, and the positions of its copies: the phi's own, then the terminator's of each
// incoming block in the order of the nodes' operands.
class PHINodeList {
 public:
  PHINodeList(ILGenFunction& F, const llvm::PHINode& phi) {
    SIMDGEN_DEBUG_TYPE(DebugType, dumpLLVMValue(phi));
    Positions.push_back(F.getSourceInfo().getPosition(&phi));
    llvm::SmallPtrSet<const llvm::BasicBlock*, 4> seen;
    for (const llvm::BasicBlock* incoming : phi.blocks()) {
      if (!seen.insert(incoming).second) continue;
      const llvm::Instruction& last = incoming->back();
      checkSupportedIR(last.isTerminator(), phi, "Incoming block has no branching instruction");
      Positions.push_back(F.getSourceInfo().getPosition(&last));
    }
    BBLOCK* entry = F.getExtendBlock(*phi.getParent()).getEntry();
    // The values live in the result, which a range-for over its values alone would not keep.
    const ValueRef result = F.getInstructionResult(phi);
    for (VALUE* element : result.getValues()) Nodes.emplace_back(entry, element);
  }

  unsigned getNumPHINodes() const { return Nodes.size(); }
  PseudoPHINode& getPHINode(unsigned I) {
    SIMDGEN_ASSERT(I < getNumPHINodes());
    return Nodes[I];
  }
  POSITION* getPosition(unsigned k) const { return Positions[k]; }

  void print(unsigned indent) const {
    for (const PseudoPHINode& node : Nodes) {
      node.print(indent);
      indentedDbgs() << '\n';
    }
  }

 private:
  std::vector<PseudoPHINode> Nodes;
  std::vector<POSITION*> Positions;
};

// Gives each copy of the sequence the position of the copy that it stands for.
class PHIParallelCopy : public ParallelCopy, ParallelCopy::Listener {
 public:
  explicit PHIParallelCopy(ILGenFunction& F) : ParallelCopy(F, this) {}

  void addCopy(VALUE* Dest, VALUE* Source, POSITION* position) {
    SIMDGEN_DEBUG_TYPE(DebugType, indentedDbgs(4)
                                      << "Add parallel copy: " << valueString(Dest) << " = " << valueString(Source) << '\n');
    SIMDGEN_ASSERT(isTemporaryValue(Dest));
    ParallelCopy::addCopy(Dest, Source);
    DestInfo[Dest] = position;
  }

  void updateSeq(Copy& Copy) override {
    SIMDGEN_ASSERT(DestInfo.count(Copy.getDest()));
    trace("normal", Copy);
    Copy.setPosition(DestInfo[Copy.getDest()]);
  }
  void updateSpill(Copy& Copy) override {
    SIMDGEN_ASSERT(DestInfo.count(Copy.getSource()));
    trace("spill out", Copy);
    Copy.setPosition(DestInfo[Copy.getSource()]);
  }

 private:
  static void trace(const char* kind, const Copy& copy) {
    SIMDGEN_DEBUG_TYPE(DebugType, indentedDbgs(4) << kind << ": " << valueString(copy.getDest()) << " = "
                                                  << valueString(copy.getSource()) << '\n');
  }

  std::map<const VALUE*, POSITION*> DestInfo;
};

class PHIEliminator {
 public:
  explicit PHIEliminator(ILGenFunction& F) : F(F), B(F.getBuilder()) {}

  void eliminatePHINodes() {
    PHIs.clear(), Order.clear(), Copies.clear(), ResultCopies.clear(), OperandCopies.clear();
    analyzePHINodes();
    SIMDGEN_DEBUG_TYPE(DebugType, indentedDbgs(2) << "After Generate Psuedo ORX-IL PHI nodes\n"; dump(2));
    if (PHIs.empty()) {
      SIMDGEN_DEBUG(indentedDbgs(2) << "No PHI nodes\n");
      return;
    }
    generateCSSA();
    SIMDGEN_DEBUG_TYPE(DebugType, indentedDbgs(2) << "After Lowered PHI nodes (Generate CSSA)\n"; dump(2));
    replacePHINodes();
    SIMDGEN_DEBUG_TYPE(DebugType, indentedDbgs(2) << "After Create Parallel coplies of PHI nodes\n"; dump(2);
                       indentedDbgs(2) << "Begin Remove PHI nodes (Serialize parallel copies)\n");

    for (const auto& copies : Copies) {
      if (const auto result = ResultCopies.find(copies.get()); result != ResultCopies.end()) {
        B.setInsertAtBlockStart(result->second);
      } else if (const auto operand = OperandCopies.find(copies.get()); operand != OperandCopies.end()) {
        setInsertBeforeTerminator(operand->second);
      } else {
        SIMDGEN_INTERNAL_ERROR("Unknown parallel copy is found.");
      }
      copies->emit(B);
    }
  }

 private:
  void setInsertBeforeTerminator(BBLOCK* block) {
    B.setInsertAtBlockEnd(block);
    if (B.hasTerminator()) B.setInsertBeforeStat(B.getLastStat(block));
  }

  // The leading phis of each block, in reverse post-order.
  template <typename Body>
  void forEachPHIBlock(Body body) {
    for (const llvm::BasicBlock* BB : F.getReachableBlocks())
      if (llvm::isa<llvm::PHINode>(BB->front())) body(*BB);
  }

  void analyzePHINodes() {
    for (const llvm::BasicBlock* BB : F.getReachableBlocks())
      for (const llvm::PHINode& LLPHI : BB->phis()) {
        SIMDGEN_ASSERT(PHIs.count(&LLPHI) == 0);
        PHIs.emplace(&LLPHI, std::make_unique<PHINodeList>(F, LLPHI));
        Order.push_back(&LLPHI);
      }
    for (const llvm::PHINode* phi : Order) {
      PHINodeList& nodes = *PHIs.at(phi);
      for (unsigned j = 0; j != nodes.getNumPHINodes(); ++j) {
        llvm::SmallDenseMap<const llvm::BasicBlock*, unsigned> firstIncoming;
        for (unsigned i = 0; i != phi->getNumIncomingValues(); ++i) {
          const llvm::BasicBlock* incoming = phi->getIncomingBlock(i);
          const llvm::Value* value = phi->getIncomingValue(i);
          if (const auto m = firstIncoming.find(incoming); m != firstIncoming.end()) {
            checkSupportedIR(phi->getIncomingValue(m->second) == value, *phi,
                             "Same incoming blocks for different incoming values.");
            continue;
          }
          BBLOCK* exiting = F.getExtendBlock(*incoming).getExiting();
          nodes.getPHINode(j).addOperand(exiting, operandValue(*value, exiting, j));
          firstIncoming[incoming] = i;
        }
      }
    }
  }

  // Element j of an incoming value; whatever its preparation emits goes before the incoming block's terminator.
  VALUE* operandValue(const llvm::Value& value, BBLOCK* exiting, unsigned j) {
    if (const auto* phi = llvm::dyn_cast<llvm::PHINode>(&value))
      if (const auto nodes = PHIs.find(phi); nodes != PHIs.end()) return nodes->second->getPHINode(j).getOperand(0).second;
    setInsertBeforeTerminator(exiting);
    return F.prepareUsedValue(value).getValue(j);
  }

  // Conventional SSA form: the values of a node are temporaries of its own.
  void generateCSSA() {
    forEachPHIBlock([&](const llvm::BasicBlock& BB) {
      PHIParallelCopy& copies = createParallelCopy(F.getExtendBlock(BB).getEntry(), /*isResult=*/true);
      for (const llvm::PHINode& phi : BB.phis()) {
        PHINodeList& nodes = *PHIs.at(&phi);
        for (unsigned j = 0; j != nodes.getNumPHINodes(); ++j) {
          PseudoPHINode& node = nodes.getPHINode(j);
          VALUE* result = node.getOperand(0).second;
          VALUE* fresh = GraphBuilder::createTempLike(result);
          copies.addCopy(result, fresh, nodes.getPosition(0));
          node.update(0, fresh);
        }
      }
    });
    // A value is isolated at its first occurrence only; constants stay operands.
    llvm::SmallDenseMap<VALUE*, VALUE*> isolated;
    forEachOperand([&](PseudoPHINode&, VALUE* value) -> VALUE* {
      if (isConstantValue(value) || isolated.count(value)) return nullptr;
      return isolated[value] = GraphBuilder::createTempLike(value);
    });
  }

  void replacePHINodes() {
    forEachOperand([](PseudoPHINode& node, VALUE*) { return node.getOperand(0).second; });
  }

  // Replaces each operand V at index k for which there is a destination D with D, and copies D = V at the end of its
  // block, one parallel copy per incoming block and PHI block.
  void forEachOperand(llvm::function_ref<VALUE*(PseudoPHINode&, VALUE*)> getDestination) {
    forEachPHIBlock([&](const llvm::BasicBlock& BB) {
      llvm::SmallDenseMap<BBLOCK*, PHIParallelCopy*> copiesIn;
      for (const llvm::PHINode& phi : BB.phis()) {
        PHINodeList& nodes = *PHIs.at(&phi);
        for (unsigned j = 0; j != nodes.getNumPHINodes(); ++j) {
          PseudoPHINode& node = nodes.getPHINode(j);
          for (unsigned k = 1; k < node.size(); ++k) {
            const auto [block, value] = node.getOperand(k);
            VALUE* destination = getDestination(node, value);
            if (!destination) continue;
            PHIParallelCopy*& copies = copiesIn[block];
            if (!copies) copies = &createParallelCopy(block, /*isResult=*/false);
            copies->addCopy(destination, value, nodes.getPosition(k));
            node.update(k, destination);
          }
        }
      }
    });
  }

  PHIParallelCopy& createParallelCopy(BBLOCK* block, bool isResult) {
    PHIParallelCopy& copies = *Copies.emplace_back(std::make_unique<PHIParallelCopy>(F));
    (isResult ? ResultCopies : OperandCopies)[&copies] = block;
    return copies;
  }

  // The nodes and copies are listed in the order in which they were made.
  void dump(unsigned N) const {
    indentedDbgs(N) << "Psuedo ORX-IL PHI nodes\n";
    if (PHIs.empty()) indentedDbgs(N + 2) << "empty\n";
    for (const llvm::PHINode* phi : Order) PHIs.at(phi)->print(N + 2);
    dumpCopies("results", ResultCopies, N, N + 2);
    dumpCopies("operands", OperandCopies, N, 2);
  }

  void dumpCopies(const char* renamed, const std::map<const PHIParallelCopy*, BBLOCK*>& placed, unsigned N,
                  unsigned emptyIndent) const {
    indentedDbgs() << "Parallel copies renaming PHI nodes " << renamed << '\n';
    if (placed.empty()) indentedDbgs(emptyIndent) << "empty\n";
    for (const auto& copies : Copies) {
      const auto block = placed.find(copies.get());
      if (block == placed.end()) continue;
      indentedDbgs(2) << bblockString(block->second) << ": ";
      copies->print(N + 2);
      indentedDbgs() << '\n';
    }
  }

  ILGenFunction& F;
  ILBuilder& B;
  std::map<const llvm::PHINode*, std::unique_ptr<PHINodeList>> PHIs;  // looked up only
  std::vector<const llvm::PHINode*> Order;  // of PHIs
  std::vector<std::unique_ptr<PHIParallelCopy>> Copies;
  std::map<const PHIParallelCopy*, BBLOCK*> ResultCopies;   // at the start of the block
  std::map<const PHIParallelCopy*, BBLOCK*> OperandCopies;  // at the end of the block
};

}  // namespace

void runPHIElimination(ILGenFunction& F) {
  SIMDGEN_DEBUG(indentedDbgs() << "Eliminate PHI nodes\n");
  F.getBuilder().clearPosition();
  PHIEliminator(F).eliminatePHINodes();
}

}  // namespace simdgen::ilgen
