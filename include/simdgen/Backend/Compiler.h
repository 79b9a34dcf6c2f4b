// The controller through which the conversion drives the procedural back end. It is a small state machine: a call out
// of order is an internal error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace simdgen {

class ORXVectorizer {
 public:
  enum State : int32_t {
    Started = 0,             // the back end has been started
    ProcessingModule = 1,    // a module is open and no function is being generated
    ProcessingFunction = 2,  // a function's IL is being generated into an open routine
    EscapingToModule = 3,    // module-level work while a function is open
    CompleteAll = 4,         // the module's output is complete
    ShutDown = 5,            // before the start, and after the shutdown
  };

  static ORXVectorizer& Get();
  static void Set(ORXVectorizer* Controller);

  void beginModule();
  void emitModule();
  void beginFunctionILGen();
  void emitFunction();
  void escapeToModule();
  void returnToFunction();
  void completeCodeEmittion();

  bool isProcessingFunction() const { return Current == ProcessingFunction; }
  bool isEscapingToModule() const { return Current == EscapingToModule; }

 private:
  friend void shutdownController(std::unique_ptr<ORXVectorizer>& Holder);

  void startLazy();
  void shutdownImpl();

  static ORXVectorizer* Single;
  State Current = ShutDown;
};

void installController(std::unique_ptr<ORXVectorizer>& Holder);
void shutdownController(std::unique_ptr<ORXVectorizer>& Holder);

// The name that begins the back end's messages.
void setDriverName(const char* Name);

// Keeps the back end at module level for a C++ scope, so that what is made there outlives an open function.
class ModuleContext {
 public:
  ModuleContext() : Escaped(ORXVectorizer::Get().isProcessingFunction()) {
    if (Escaped) ORXVectorizer::Get().escapeToModule();
  }
  ModuleContext(const ModuleContext&) = delete;
  ~ModuleContext() {
    if (Escaped) ORXVectorizer::Get().returnToFunction();
  }

 private:
  bool Escaped;
};

template <class Callable>
decltype(auto) runInModuleContext(Callable&& Work) {
  ModuleContext Context;
  return Work();
}

// Takes a module's generator and then each function's through the controller; completes the module when destroyed.
class EmitDriver {
 public:
  // A generator tells whether it produced its IL.
  using Generator = std::function<bool(ORXVectorizer&)>;

  explicit EmitDriver(Generator Finish) : Finish(std::move(Finish)) {}
  EmitDriver(const EmitDriver&) = delete;
  ~EmitDriver();

  void emitModule(const Generator& Generate);
  void emitFunction(const std::string& MangledName, const std::string& DemangledName, const Generator& Generate);
  void completeModule();

 private:
  Generator Finish;
  bool AlreadyGenModule = false;
};

}  // namespace simdgen
