// Exception handling by set-jump and long-jump dispatch.
//
// LLVM's preparation pass has given each function that invokes a context, which it registers with the unwinder and in
// which it notes the call site. What is left to do is the set-jump, the dispatcher that picks the landing pad after a
// long jump, and the table from which the unwinder learns the dispatch number.
#pragma once

#include <memory>
#include <string>

#include "simdgen/Backend/EHSupportImpl.h"

struct BBLOCK;
struct RDECL;
struct VALUE;
struct VAR;

namespace llvm {
class AllocaInst;
class GlobalValue;
}  // namespace llvm

namespace simdgen::ilgen {

class Address;
class DataLayout;
class ILGenFunction;

// The table of one function, under the function's number.
class ExceptionSupport {
 public:
  ExceptionSupport(const llvm::Function& F, int number)
      : Function(F), Number(number), Impl(std::make_unique<ExceptionSupportImpl>(F)) {}

  bool isSjLj() const { return Impl->isSjLj(); }
  std::string getTableName() const { return "GCC_except_table" + std::to_string(Number); }
  const llvm::Function& getFunction() const { return Function; }
  ExceptionSupportImpl& getImpl() const { return *Impl; }
  void emitTable() const {
    if (isSjLj()) Impl->emitTable(Number);
  }

 private:
  const llvm::Function& Function;
  const int Number;
  std::unique_ptr<ExceptionSupportImpl> Impl;
};

// The chain of tests that, after a long jump, picks the landing pad by the call-site number in the function context.
// It is empty until the set-jump is placed, and closed by a trap when no number matched.
class DispatchInfo {
 public:
  DispatchInfo(ILGenFunction& F, RDECL* jmpEmulate) : Func(F), JmpEmulate(jmpEmulate) {}

  bool needDispatchCompletion() const { return CallSiteID && EntryBB && LastBB; }
  bool isEmpty() const { return !CallSiteID && !EntryBB && !LastBB; }

  // Inserts the set-jump at the end of `block`. Conversion goes on where it returns for the first time.
  void emitDispatchSetting(BBLOCK* block, const Address& context, const DataLayout& layout);
  // `number` is what the unwinder hands back for the call sites that land on `target`.
  void addDispatchTarget(BBLOCK* target, unsigned number);
  void completeDispatcher();
  // Takes the jump buffer and returns 0; returns 1 when the unwinder jumps to the address that it left there.
  void emitJmpEmulate() const;

 private:
  ILGenFunction& Func;
  RDECL* JmpEmulate;
  BBLOCK* EntryBB = nullptr;
  BBLOCK* LastBB = nullptr;  // the end of the chain of tests
  VALUE* CallSiteID = nullptr;
  int Count = 0;  // the targets added
};

// The exception handling of one function.
class EHGenerator {
 public:
  // `number` tells the function's labels from those of the others; `unwindResume` is null without a personality.
  EHGenerator(int number, ILGenFunction& F, ExceptionSupport& support, RDECL* unwindResume);

  void setupFunctionContext(BBLOCK* block, const Address& context, const DataLayout& layout);
  void addLandingPadTarget(const llvm::InvokeInst& invoke);
  bool hasDispatcher() const { return Dispatch && !Dispatch->isEmpty(); }
  bool isSjLj() const { return Support.isSjLj(); }

  VALUE* getLSDAAddress();
  unsigned getTypeIDFor(const llvm::GlobalValue* typeInfo) { return Support.getImpl().getTypeIDFor(typeInfo); }
  RDECL* getUnwindResume() const { return UnwindResume; }

  // After the last instruction has been converted.
  void completeILGen();
  // After the function's code has been written: the set-jump routine.
  void completeEmittion();

 private:
  void keepTypeInfos();

  const int Number;
  ILGenFunction& Func;
  ExceptionSupport& Support;
  RDECL* UnwindResume;
  VAR* LSDAVar;
  std::unique_ptr<DispatchInfo> Dispatch;
};

// Refuses a context that the dispatcher cannot use: in position-independent code, outside a function with the
// set-jump/long-jump personality, a second one, or one not of the prepared shape.
void refuseFunctionContext(ILGenFunction& F, const llvm::AllocaInst& context);

class EHModuleSupport {
 public:
  // Made on the first request for a function.
  EHGenerator& getEHGenerator(ILGenFunction& F);
  // Writes the set-jump routine, then the table.
  void finishFunction();
  RDECL* getUnwindResume();

 private:
  int FunctionCount = 0;
  RDECL* UnwindResume = nullptr;
  std::unique_ptr<ExceptionSupport> Support;
  std::unique_ptr<EHGenerator> Current;
};

}  // namespace simdgen::ilgen
