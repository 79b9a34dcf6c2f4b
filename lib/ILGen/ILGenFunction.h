// The function generator: what every converter of an instruction works through.
#pragma once

#include <memory>
#include <vector>

#include "ILGen/Constant/ConstantStorage.h"
#include "ILGen/ValueRef.h"

struct BBLOCK;

namespace llvm {
class BasicBlock;
class ConstantExpr;
class Function;
class LoopInfo;
}  // namespace llvm

namespace simdgen {

class ILBuilder;

namespace ilgen {

class ILGenModule;
class LocalAddressSpace;
class TypeConverter;

// The IL blocks that one LLVM block has become.
class ExtendBlock {
 public:
  explicit ExtendBlock(BBLOCK* entry) : Blocks{entry} {}

  BBLOCK* getEntry() const { return Blocks.front(); }
  BBLOCK* getExiting() const { return Exiting ? Exiting : Blocks.back(); }
  void setExiting(BBLOCK* block);
  void appendBlock(BBLOCK* block);

 private:
  std::vector<BBLOCK*> Blocks;
  BBLOCK* Exiting = nullptr;
};

class ILGenFunction {
 public:
  virtual ~ILGenFunction();

  ILGenModule& getILGenModule() const { return Module; }
  TypeConverter& getTypeConverter() const { return TypeConv; }
  llvm::Function& getLLVMFunction() const { return Func; }
  llvm::LoopInfo& getLoopInfo() const { return LI; }
  ILBuilder& getBuilder() const { return *Builder; }
  LocalAddressSpace& getAddressSpace() const { return *LocalSpace; }
  ConstantStorage& getConstantStorage() { return ConstStorage; }

  ExtendBlock& getExtendBlock(const llvm::BasicBlock& BB);
  ExtendBlock& getCurrentExtendBlock();
  // Null for an IL block that belongs to no LLVM block.
  const llvm::BasicBlock* findBasicBlockOf(const BBLOCK* block) const;

  // Any operand: an argument, the address of a variable, a constant or the result of an instruction.
  ValueRef prepareUsedValue(const llvm::Value& V);
  // Converts the expression like the instruction that it stands for, at the insertion point, on every call.
  ValueRef emitConstantExpr(const llvm::ConstantExpr& expression);

  // The function's side of ConstantStorage. Statements go to the insertion point.
  VALUE* emitUndefValue(const llvm::Value& V);
  VALUE* emitSymbolAddress(VAR* symbol);
  VALUE* emitFunctionAddress(RDECL* routine);
  VALUE* emitConstant(const llvm::Constant& C);
  VALUE* emitAddressConversion(DataType dt, VALUE* address);

 protected:
  ILGenFunction(ILGenModule& M, llvm::Function& F, llvm::LoopInfo& LI);

 private:
  ILGenModule& Module;
  TypeConverter& TypeConv;
  llvm::Function& Func;
  llvm::LoopInfo& LI;
  ConstantStorage ConstStorage;
  std::unique_ptr<ILBuilder> Builder;
  std::unique_ptr<LocalAddressSpace> LocalSpace;
};

}  // namespace ilgen
}  // namespace simdgen
