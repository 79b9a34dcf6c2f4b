// Exception handling by set-jump and long-jump dispatch.
//
// LLVM's preparation pass has given each function that invokes a context, which it registers with the unwinder and in
// which it notes the call site. What is left to do is the set-jump, the dispatcher that picks the landing pad after a
// long jump, and the table from which the unwinder learns the dispatch number.
#pragma once

#include <memory>
#include <string>

#include "simdgen/Backend/EHSupport.h"

struct BBLOCK;
struct RDECL;
struct VALUE;
struct VAR;

namespace llvm {
class AllocaInst;
}

namespace simdgen::ilgen {

class ILGenFunction;

// The exception handling of one function.
class EHGenerator {
 public:
  // `number` tells the function's labels from those of the others.
  EHGenerator(ILGenFunction& F, int number);

  // Inserts the set-jump. Conversion goes on where it returns for the first time.
  void setupFunctionContext(const llvm::AllocaInst& context);
  void addLandingPadTarget(const llvm::InvokeInst& invoke);
  bool hasDispatcher() const { return CallSiteID != nullptr; }

  VALUE* getLSDAAddress();
  unsigned getTypeIDFor(const llvm::Value& typeInfo) { return Support.getTypeIDFor(typeInfo); }
  RDECL* getUnwindResume();

  // After the last instruction has been converted.
  void completeILGen();
  // After the function's code has been written: writes the set-jump routine and the table.
  void completeEmittion();

 private:
  std::string getJmpEmulateName() const;
  void emitJmpEmulate() const;
  void keepTypeInfos();

  ILGenFunction& Func;
  const int Number;
  ExceptionSupport Support;
  VAR* LSDAVar;
  VALUE* CallSiteID = nullptr;
  BBLOCK* LastBB = nullptr;  // the end of the dispatcher's chain of tests
};

class EHModuleSupport {
 public:
  // Made on the first request for a function.
  EHGenerator& getEHGenerator(ILGenFunction& F);
  void finishFunction();
  RDECL* getUnwindResume();

 private:
  int FunctionCount = 0;
  RDECL* UnwindResume = nullptr;
  std::unique_ptr<EHGenerator> Current;
};

}  // namespace simdgen::ilgen
