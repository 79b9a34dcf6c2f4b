// Replaces each value of some types by a list of simpler ones, its parts, throughout a function.
#pragma once

#include "llvm/ADT/DenseMap.h"
#include "llvm/IR/IRBuilder.h"

namespace llvm::legalize {

using Parts = SmallVector<Value*, 4>;

/// Handles PHI nodes, select and freeze. Any instruction that a subclass does not rewrite stays as it is: its operands
/// are joined before it, and its result is split after it.
class Splitter {
 public:
  explicit Splitter(Function& function)
      : function(function), layout(function.getParent()->getDataLayout()), b(function.getContext()) {}

  /// Returns whether there was anything to split.
  bool run();

 protected:
  ~Splitter() = default;

  virtual bool isSplit(const Type* type) const = 0;
  /// Must make no instruction for a constant.
  virtual Parts split(Value* whole) = 0;
  virtual Value* join(ArrayRef<Value*> parts, Type* type) = 0;
  /// Returns the parts of the result: itself if its type is not split, none if it is void. `None` keeps the
  /// instruction.
  virtual Optional<Parts> rewrite(Instruction& instruction) = 0;

  Parts partsOf(Value* value);

  Function& function;
  const DataLayout& layout;
  IRBuilder<> b;

 private:
  bool isAffected(const Instruction& instruction) const;
  void visit(Instruction& instruction);
  Optional<Parts> rewriteMove(Instruction& instruction);
  void keep(Instruction& instruction);
  void connect(PHINode& phi);

  DenseMap<Value*, Parts> known;
  SmallVector<Instruction*> replaced;
};

}  // namespace llvm::legalize
