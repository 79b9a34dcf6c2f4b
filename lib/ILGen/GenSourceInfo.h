// The source positions of a module's instructions.
#pragma once

#include <memory>

struct POSITION;

namespace llvm {
class Module;
class Value;
}  // namespace llvm

namespace simdgen::ilgen {

class SourceInfoMgr {
 public:
  virtual ~SourceInfoMgr() = default;
  virtual POSITION* getPosition(const llvm::Value& V) = 0;
};

std::unique_ptr<SourceInfoMgr> createSourceInfoMgr(const llvm::Module& M);

}  // namespace simdgen::ilgen
