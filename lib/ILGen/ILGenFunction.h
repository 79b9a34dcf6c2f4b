// The function generator: what every converter of an instruction works through.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ILGen/Constant/ConstantStorage.h"
#include "ILGen/GenSourceInfo.h"
#include "ILGen/ValueRef.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/STLExtras.h"

struct BBLOCK;
struct STAT;

namespace llvm {
class BasicBlock;
class ConstantExpr;
class Instruction;
class Function;
class LoopInfo;
class TargetLibraryInfo;
}  // namespace llvm

namespace simdgen {

class FunctionGenInfo;
class ILBuilder;

namespace ilgen {

class EHGenerator;
class FunctionInfo;
class ILGenModule;
class LocalAddressSpace;
class TypeConverter;

// Of the taken edge of every branch that the conversion makes: it has no better knowledge.
constexpr float BranchProbability = 0.49f;

// The IL blocks that one LLVM block has become.
class ExtendBlock {
 public:
  explicit ExtendBlock(BBLOCK* entry) : Blocks{entry} {}

  llvm::ArrayRef<BBLOCK*> getBlocks() const { return Blocks; }
  BBLOCK* getEntry() const { return Blocks.front(); }
  // Where the copies for the successors' PHI nodes go. Until the terminator has set it, the latest block.
  BBLOCK* getExiting() const { return Exiting ? Exiting : Blocks.back(); }
  bool hasExiting() const { return Exiting != nullptr; }
  void setExiting(BBLOCK* block);
  // A block that the group holds already moves to the end: each is listed once.
  void appendBlock(BBLOCK* block);
  bool contains(const BBLOCK* block) const { return llvm::is_contained(Blocks, block); }

  std::string getString() const;

 private:
  // Most LLVM blocks become one or two IL blocks.
  llvm::SmallVector<BBLOCK*, 2> Blocks;
  BBLOCK* Exiting = nullptr;
};

class ILGenFunction {
 public:
  // Keeps the virtual table in one object file.
  virtual void anchor();
  virtual ~ILGenFunction();

  ILGenModule& getILGenModule() const { return Module; }
  TypeConverter& getTypeConverter() const { return TypeConv; }
  llvm::Function& getLLVMFunction() const { return Func; }
  llvm::LoopInfo& getLoopInfo() const { return LI; }
  ILBuilder& getBuilder() const { return *Builder; }
  LocalAddressSpace& getAddressSpace() const { return *LocalSpace; }
  ConstantStorage& getConstantStorage() { return ConstStorage; }
  InstructionResults& getInstResults() { return *InstResults; }
  bool isInstructionConverted(const llvm::Value& I) const { return InstResults->hasResult(&I); }
  // A copy of the value recorded for an instruction, so that no user holds the table's own.
  ValueRef getInstructionResult(const llvm::Value& V) const;
  const FunctionSourceInfo& getSourceInfo() const { return *SourceInfo; }
  FunctionGenInfo& getFunctionGenInfo() const { return *ConvertInfo; }
  EHGenerator& getEHGenerator();

  // The blocks that can run, in reverse post-order. Of the others only the values that PHI nodes take are converted.
  llvm::ArrayRef<llvm::BasicBlock*> getReachableBlocks() const { return ReachableBlocks; }
  bool isReachable(const llvm::BasicBlock& BB) const { return Reachable.count(&BB); }

  STAT* getEntryStat() const;
  BBLOCK* getEntryBlock() const { return EntryBB; }
  const llvm::BasicBlock* getCurrentBasicBlock() const { return CurrentBB; }
  // Whether V is a variable of this function or of the module.
  bool hasAddressFor(const llvm::Value& V) const;
  // Whether V is a variable of this function's own space.
  bool hasLocalAddressFor(const llvm::Value& V) const;
  // Valid once the first block has been emitted.
  VALUE* getArgValue(unsigned ArgNo) const;
  ExtendBlock& getExtendBlock(const llvm::BasicBlock& BB);
  ExtendBlock& getCurrentExtendBlock() { return getExtendBlock(*CurrentBB); }
  // For the finished routine. Null for an IL block that belongs to no LLVM block.
  const llvm::BasicBlock* findBasicBlockOf(const BBLOCK* block) const;

  // Any operand: an argument, the address of a variable, a constant or the result of an instruction.
  ValueRef prepareUsedValue(const llvm::Value& V);
  // The same for an operand of `user`, which is refused unless the operand is a scalar.
  VALUE* prepareScalar(const llvm::Value& V, const llvm::Value& user);
  // Converts the expression like the instruction that it stands for, at the insertion point, on every call.
  virtual ValueRef emitConstantExpr(const llvm::ConstantExpr& expression) = 0;
  // Converts an instruction that the passes over the body have not reached, where the builder inserts now, and
  // records its result.
  virtual ValueRef emitInstruction(const llvm::Instruction& I) = 0;

  // The function's side of ConstantStorage. Statements go to the insertion point.
  VALUE* emitUndefValue(const llvm::Value& V);
  // A temporary that nothing defines.
  VALUE* emitUndefScalar(DataType dt);
  VALUE* emitSymbolAddress(VAR* symbol);
  VALUE* emitFunctionAddress(RDECL* routine);
  VALUE* emitConstant(const llvm::Constant& C);
  VALUE* emitAddressConversion(DataType dt, VALUE* address);
  bool enterModuleScope();
  void leaveModuleScope(bool entered);

 protected:
  // The conversion has no use for the library information.
  ILGenFunction(ILGenModule& M, llvm::Function& F, const llvm::TargetLibraryInfo& TLI, llvm::LoopInfo& LI);

  void emitBasicBlock(const llvm::BasicBlock& BB);
  // Statements go to the end of the block's group from now on.
  void setCurrentBlock(const llvm::BasicBlock& BB);

 private:
  void emitEntry(const FunctionInfo& signature);
  void loadArguments(const FunctionInfo& signature);

  std::unique_ptr<ILBuilder> Builder;
  std::unique_ptr<LocalAddressSpace> LocalSpace;
  ConstantStorage ConstStorage;
  ILGenModule& Module;
  TypeConverter& TypeConv;
  llvm::Function& Func;
  const llvm::BasicBlock* CurrentBB = nullptr;
  BBLOCK* EntryBB = nullptr;
  // Looked up by pointer only: the blocks are converted in the order of ReachableBlocks.
  std::map<const llvm::BasicBlock*, std::unique_ptr<ExtendBlock>> Blocks;
  std::unique_ptr<InstructionResults> InstResults;
  std::unique_ptr<FunctionSourceInfo> SourceInfo;
  std::vector<VALUE*> ArgVals;
  std::unique_ptr<FunctionGenInfo> ConvertInfo;
  llvm::LoopInfo& LI;

  std::vector<llvm::BasicBlock*> ReachableBlocks;
  llvm::SmallPtrSet<const llvm::BasicBlock*, 16> Reachable;
};

// Converts the whole body, except for the copies that give the PHI nodes their values.
ILGenFunction* createILGenLLVMFunction(ILGenModule& M, llvm::Function& F, const llvm::TargetLibraryInfo& TLI,
                                       llvm::LoopInfo& LI);
void runPHIElimination(ILGenFunction& F);

}  // namespace ilgen
}  // namespace simdgen
