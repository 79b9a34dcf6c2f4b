// The source positions of a module's instructions, all placed when the module's conversion begins.
#pragma once

#include <algorithm>
#include <climits>
#include <memory>

struct POSITION;

namespace llvm {
class Function;
class Instruction;
class Module;
class Value;
}  // namespace llvm

namespace simdgen::ilgen {

struct LineRange {
  unsigned First = UINT_MAX, Last = 0;

  void add(unsigned line) {
    First = std::min(First, line);
    Last = std::max(Last, line);
  }
};

// Makes one position for each file, line and column. What has no place in the source gets noSourcePosition().
class SourceInfoMgr {
  // Keeps the class's virtual table in one object file.
  virtual void anchor();

 public:
  explicit SourceInfoMgr(const llvm::Module&) {}
  virtual ~SourceInfoMgr() = default;
  // Of an instruction of the routine in hand; any other value is an internal error. A manager that does not answer it
  // stops the conversion.
  virtual POSITION* getPosition(const llvm::Value* V) const;
  virtual POSITION* getPositionOfDefinition(const llvm::Function& F) = 0;
  // The lines that the routine spans: empty for one without positions.
  virtual LineRange functionLines(const llvm::Function& F) = 0;
};

// Registers the module's source files with the back end and writes their directives.
std::unique_ptr<SourceInfoMgr> createSourceInfoMgr(const llvm::Module& M);

// Tells the back end the lines of the function in hand.
class FunctionSourceInfo {
 public:
  FunctionSourceInfo(const llvm::Function& F, SourceInfoMgr& manager);
  FunctionSourceInfo(const FunctionSourceInfo&) = delete;
  ~FunctionSourceInfo();

  POSITION* getPosition(const llvm::Value* V) const;
  POSITION* getPositionOfLocation(const llvm::Function& F) const { return Manager.getPositionOfDefinition(F); }

 private:
  SourceInfoMgr& Manager;
};

}  // namespace simdgen::ilgen
