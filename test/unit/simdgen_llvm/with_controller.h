// Fixtures for tests of the conversion: a routine is open, and the controller is there to switch to module level.
#pragma once

#include <memory>

#include "../open_routine.h"
#include "ILGen/ILGenModule.h"
#include "ILGen/Type/TypeConverter.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "simdgen/Backend/Compiler.h"

class WithControllerTest : public OpenRoutineTest {
 protected:
  void SetUp() override {
    OpenRoutineTest::SetUp();
    simdgen::installController(Controller);
  }
  void TearDown() override {
    simdgen::shutdownController(Controller);
    OpenRoutineTest::TearDown();
  }

  std::unique_ptr<simdgen::ORXVectorizer> Controller;
};

// Besides, the generator of an empty module, over which the test's type converter works with the signedness it asks.
class WithModuleGeneratorTest : public WithControllerTest {
 protected:
  explicit WithModuleGeneratorTest(bool signedDefault) : SignedDefault(signedDefault) {}

  void SetUp() override {
    WithControllerTest::SetUp();
    Module = std::make_unique<llvm::Module>("test", Context);
    Module->setDataLayout("e-m:e-i64:64-n32:64-S128");
    Generator = std::make_unique<simdgen::ilgen::ILGenModule>(*Module, *Controller);
    Types = std::make_unique<simdgen::ilgen::TypeConverter>(*Generator, SignedDefault);
  }
  void TearDown() override {
    Types.reset();
    Generator.reset();
    Module.reset();
    WithControllerTest::TearDown();
  }

  const llvm::DataLayout& target() const { return Module->getDataLayout(); }

  llvm::LLVMContext Context;
  std::unique_ptr<llvm::Module> Module;
  std::unique_ptr<simdgen::ilgen::ILGenModule> Generator;
  std::unique_ptr<simdgen::ilgen::TypeConverter> Types;

 private:
  const bool SignedDefault;
};
