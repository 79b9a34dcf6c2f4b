// Owns what the LLVM library keeps for the whole run: the context, the input module and the target machine.
#pragma once

#include <memory>
#include <string>

namespace llvm {
class LLVMContext;
class Module;
class PassRegistry;
class TargetMachine;
}  // namespace llvm

namespace simdgen {

class LLVMManager {
 public:
  LLVMManager();
  ~LLVMManager();

  // Reads and verifies the file and creates its target machine. On failure it has said why.
  bool loadModule(const std::string& Path);

  llvm::Module* getModule() const { return module.get(); }
  llvm::TargetMachine* getTargetMachine() const { return targetMachine.get(); }

 private:
  bool createTargetMachine(const std::string& Path);

  std::unique_ptr<llvm::LLVMContext> context;
  std::unique_ptr<llvm::Module> module;
  std::unique_ptr<llvm::TargetMachine> targetMachine;
  llvm::PassRegistry* registry = nullptr;  // the process-wide one, not owned
};

}  // namespace simdgen
