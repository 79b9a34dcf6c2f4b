// A complex argument of a variadic function travels as its two parts, like every other complex argument. clang's own
// reading of a variadic argument, the one that it has for a processor that it does not know, takes a complex value as
// the address of a copy instead; so before any other pass has seen a function, each such read becomes two reads of the
// parts into a copy of its own:
//
//     %z = va_arg i8** %list, { double, double }*        %re = va_arg i8** %list, double
//                                                   ->   %im = va_arg i8** %list, double
//                                                        %z = alloca { double, double }, with %re and %im stored in it
//
// A read of a pointer to a complex value looks the same, but clang stores the pointer that it reads in a temporary,
// and the address of a copy is only read through.
//
// An integer wider than a register travels as the address of a copy, as a record does, but clang reads it as a value:
//
//     %n = va_arg i8** %list, i128                  ->   %copy = va_arg i8** %list, i128*
//                                                        %n = load i128, i128* %copy

#include "frontend/variadic_complex.h"

#include "frontend/by_value_recursion.h"

#include <dlfcn.h>

#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Passes/PassPlugin.h"

namespace clang {
namespace {

using namespace llvm;

constexpr unsigned ComplexParts = 2;

// The complex type whose copy `read` gives the address of, or null when it reads something else.
StructType* readComplexCopy(const VAArgInst& read) {
  auto* pointer = dyn_cast<PointerType>(read.getType());
  auto* record = pointer ? dyn_cast<StructType>(pointer->getPointerElementType()) : nullptr;
  if (!record || !record->isLiteral() || record->getNumElements() != ComplexParts) return nullptr;
  Type* part = record->getElementType(0);
  if (part != record->getElementType(1) || !(part->isFloatingPointTy() || part->isIntegerTy())) return nullptr;
  for (const User* user : read.users())
    if (const auto* store = dyn_cast<StoreInst>(user); store && store->getValueOperand() == &read) return nullptr;
  return record;
}

constexpr unsigned RegisterBits = 64;

// Whether `read` takes a wide integer as a value.
bool readsWideInteger(const VAArgInst& read) {
  return read.getType()->isIntegerTy() && read.getType()->getIntegerBitWidth() > RegisterBits;
}

void readThroughCopy(VAArgInst& read) {
  IRBuilder<> builder(&read);
  Value* copy = builder.CreateVAArg(read.getPointerOperand(), read.getType()->getPointerTo());
  read.replaceAllUsesWith(builder.CreateLoad(read.getType(), copy));
  read.eraseFromParent();
}

struct ReadComplexParts : PassInfoMixin<ReadComplexParts> {
  // Also for a function that is not to be optimised: its reads would be wrong.
  static bool isRequired() { return true; }

  PreservedAnalyses run(Function& function, FunctionAnalysisManager&) {
    SmallVector<std::pair<VAArgInst*, StructType*>, 0> reads;
    SmallVector<VAArgInst*, 0> wideReads;
    for (Instruction& instruction : instructions(function))
      if (auto* read = dyn_cast<VAArgInst>(&instruction)) {
        if (StructType* complex = readComplexCopy(*read)) reads.push_back({read, complex});
        if (readsWideInteger(*read)) wideReads.push_back(read);
      }
    if (reads.empty() && wideReads.empty()) return PreservedAnalyses::all();
    for (VAArgInst* read : wideReads) readThroughCopy(*read);

    IRBuilder<> entry(&function.getEntryBlock(), function.getEntryBlock().getFirstInsertionPt());
    for (auto [read, complex] : reads) {
      AllocaInst* copy = entry.CreateAlloca(complex);
      IRBuilder<> builder(read);
      for (unsigned part = 0; part < ComplexParts; ++part)
        builder.CreateStore(builder.CreateVAArg(read->getPointerOperand(), complex->getElementType(part)),
                            builder.CreateStructGEP(complex, copy, part));
      read->replaceAllUsesWith(copy);
      read->eraseFromParent();
    }
    return PreservedAnalyses::none();
  }
};

void registerCallbacks(PassBuilder& builder) {
  builder.registerPipelineStartEPCallback([](ModulePassManager& passes, OptimizationLevel) {
    passes.addPass(createModuleToFunctionPassAdaptor(ReadComplexParts()));
    addByValueRecursionGuard(passes);
  });
}

}  // namespace

std::string variadicComplexPlugin() {
  Dl_info library;
  return dladdr(reinterpret_cast<void*>(&registerCallbacks), &library) && library.dli_fname ? library.dli_fname : "";
}

}  // namespace clang

// What LLVM looks for in a plug-in.
extern "C" ::llvm::PassPluginLibraryInfo llvmGetPassPluginInfo() {
  return {LLVM_PLUGIN_API_VERSION, "QX variadic complex arguments", "1", clang::registerCallbacks};
}
