// Gives the results of PHI nodes their values by copies, without splitting an edge. For R = phi [V, B]:
//
//   at the end of B:      T = V, then L = T
//   at the top of R's:    R = L
//
// The copies at the end of B run whichever way it is left, which is harmless: only R's block reads L.

#include <deque>

#include "ILGen/ILGenFunction.h"
#include "ILGen/ParallelCopy.h"
#include "llvm/IR/Instructions.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/HandleLLVM/Debug.h"
#include "simdgen/ILBuild/ILBuilder.h"

namespace simdgen::ilgen {

namespace {

constexpr const char* DebugType = "phielim";

// One IL value of a PHI node: a wide integer or a structure has several.
struct PseudoPHINode {
  struct Entry {
    BBLOCK* Block;
    VALUE* Value;
    POSITION* Position;
  };

  Entry Result;
  llvm::SmallVector<Entry, 2> Operands;

  void print(llvm::raw_ostream& out) const {
    out << bblockString(Result.Block) << ": " << valueString(Result.Value) << " = PHI ";
    llvm::interleaveComma(Operands, out, [&](const Entry& operand) {
      out << "[ " << valueString(operand.Value) << ", " << bblockString(operand.Block) << " ]";
    });
    out << '\n';
  }
};

// The nodes at the top of one block.
using PHINodeList = std::vector<PseudoPHINode>;

struct PlacedCopy {
  BBLOCK* Block;
  bool AtStart;
  ParallelCopy Copies;
};

class PHIEliminator {
 public:
  explicit PHIEliminator(ILGenFunction& F) : F(F), B(F.getBuilder()) {}

  void eliminatePHINodes() {
    analyzePHINodes();
    dump("After Generate Psuedo ORX-IL PHI nodes");
    if (PHIs.empty()) {
      SIMDGEN_DEBUG(indentedDbgs(2) << "No PHI nodes\n");
      return;
    }
    generateCSSA();
    dump("After Lowered PHI nodes (Generate CSSA)");
    copyOperands([](const PseudoPHINode& node, VALUE*) { return node.Result.Value; });
    dump("After Create Parallel coplies of PHI nodes");

    SIMDGEN_DEBUG_TYPE(DebugType, indentedDbgs(2) << "Begin Remove PHI nodes (Serialize parallel copies)\n");
    for (const PlacedCopy& placed : Placed) {
      placed.AtStart ? B.setInsertAtBlockStart(placed.Block) : setInsertBeforeTerminator(placed.Block);
      placed.Copies.emit(B);
    }
  }

 private:
  void setInsertBeforeTerminator(BBLOCK* block) {
    B.setInsertAtBlockEnd(block);
    if (B.hasTerminator()) B.setInsertBeforeStat(B.getLastStat(block));
  }

  void analyzePHINodes() {
    for (const llvm::BasicBlock* BB : F.getReachableBlocks()) {
      PHINodeList nodes;
      for (const llvm::PHINode& phi : BB->phis()) addPseudoNodes(phi, nodes);
      if (!nodes.empty()) PHIs.push_back(std::move(nodes));
    }
  }

  void addPseudoNodes(const llvm::PHINode& phi, PHINodeList& nodes) {
    SIMDGEN_DEBUG_TYPE(DebugType, dumpLLVMValue(phi));
    const size_t first = nodes.size();
    POSITION* position = F.getSourceInfo().getPosition(phi);
    for (VALUE* result : F.getInstResults().getResult(&phi).getValues())
      nodes.push_back({{F.getExtendBlock(*phi.getParent()).getEntry(), result, position}, {}});

    // A switch may come from one block several times, always with the same value.
    llvm::SmallPtrSet<const llvm::BasicBlock*, 4> seen;
    for (auto [incoming, operand] : llvm::zip(phi.blocks(), phi.incoming_values())) {
      if (!F.isReachable(*incoming) || !seen.insert(incoming).second) continue;
      BBLOCK* exiting = F.getExtendBlock(*incoming).getExiting();
      position = F.getSourceInfo().getPosition(*incoming->getTerminator());
      setInsertBeforeTerminator(exiting);
      const ValueRef value = F.prepareUsedValue(*operand);
      for (unsigned i = 0; i != value.getNumValues(); ++i)
        nodes[first + i].Operands.push_back({exiting, value.getValue(i), position});
    }
  }

  // Conventional SSA form: the values of a node are temporaries of its own.
  void generateCSSA() {
    for (PHINodeList& nodes : PHIs) {
      ParallelCopy& copies = createParallelCopy(nodes.front().Result.Block, /*atStart=*/true);
      for (PseudoPHINode& node : nodes) {
        VALUE* result = std::exchange(node.Result.Value, B.createTempLike(node.Result.Value));
        copies.addCopy(result, node.Result.Value, node.Result.Position);
      }
    }
    llvm::SmallPtrSet<const VALUE*, 32> isolated;
    copyOperands([&](const PseudoPHINode&, VALUE* operand) {
      return !isConstantValue(operand) && isolated.insert(operand).second ? B.createTempLike(operand) : nullptr;
    });
  }

  // Replaces each operand for which there is a destination with that, and copies it there at the end of its block.
  void copyOperands(llvm::function_ref<VALUE*(const PseudoPHINode&, VALUE* operand)> getDestination) {
    for (PHINodeList& nodes : PHIs) {
      llvm::SmallDenseMap<BBLOCK*, ParallelCopy*> copiesIn;
      for (PseudoPHINode& node : nodes) {
        for (auto& [block, value, position] : node.Operands) {
          VALUE* destination = getDestination(node, value);
          if (!destination) continue;
          ParallelCopy*& copies = copiesIn[block];
          if (!copies) copies = &createParallelCopy(block, /*atStart=*/false);
          copies->addCopy(destination, std::exchange(value, destination), position);
        }
      }
    }
  }

  ParallelCopy& createParallelCopy(BBLOCK* block, bool atStart) {
    PlacedCopy& placed = Placed.emplace_back();
    placed.Block = block;
    placed.AtStart = atStart;
    return placed.Copies;
  }

  void dump(const char* stage) const {
    if (!debugEnabled || !isDebugTypeEnabled(DebugType)) return;
    indentedDbgs(2) << stage << '\n';
    indentedDbgs(2) << "Psuedo ORX-IL PHI nodes\n";
    if (PHIs.empty()) indentedDbgs(4) << "empty\n";
    for (const PHINodeList& nodes : PHIs)
      for (const PseudoPHINode& node : nodes) node.print(indentedDbgs(4));
    dumpCopies("results", /*atStart=*/true, 4);
    dumpCopies("operands", /*atStart=*/false, 2);
  }

  void dumpCopies(const char* renamed, bool atStart, unsigned emptyIndent) const {
    indentedDbgs() << "Parallel copies renaming PHI nodes " << renamed << '\n';
    auto copies = llvm::make_filter_range(Placed, [&](const PlacedCopy& placed) { return placed.AtStart == atStart; });
    if (copies.empty()) indentedDbgs(emptyIndent) << "empty\n";
    for (const PlacedCopy& placed : copies) {
      indentedDbgs(2) << bblockString(placed.Block) << ": ";
      indentedDbgs(4) << placed.Copies.getString() << '\n';
    }
  }

  ILGenFunction& F;
  ILBuilder& B;
  std::vector<PHINodeList> PHIs;
  std::deque<PlacedCopy> Placed;  // in the order in which they are emitted
};

}  // namespace

void runPHIElimination(ILGenFunction& F) {
  SIMDGEN_DEBUG(indentedDbgs() << "Eliminate PHI nodes\n");
  F.getBuilder().clearPosition();
  PHIEliminator(F).eliminatePHINodes();
}

}  // namespace simdgen::ilgen
