// The constant visitor's dispatch, row by row: which operation each kind of constant reaches, and where that
// operation goes when the visitor does not override it.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalAlias.h"
#include "llvm/IR/GlobalIFunc.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "simdgen/HandleLLVM/ConstantVisitor.h"

using simdgen::ConstantVisitor;

namespace {

// Overrides every operation and records the name of the one that the dispatch reaches first.
struct FirstHook : ConstantVisitor<FirstHook, std::string> {
// The class name serves both as parameter type and, stringized, as the returned text, so
// HOOK(ConstantInt) yields "visitConstantInt". A kind missing from the list below would fall
// through to the base's default, and its row would report another name.
#define HOOK(Class) \
  std::string visit##Class(const llvm::Class&) { return "visit" #Class; }
  HOOK(Function)
  HOOK(GlobalAlias)
  HOOK(GlobalIFunc)
  HOOK(GlobalVariable)
  HOOK(BlockAddress)
  HOOK(ConstantExpr)
  HOOK(ConstantArray)
  HOOK(ConstantStruct)
  HOOK(ConstantVector)
  HOOK(UndefValue)
  HOOK(ConstantAggregateZero)
  HOOK(ConstantDataArray)
  HOOK(ConstantDataVector)
  HOOK(ConstantInt)
  HOOK(ConstantFP)
  HOOK(ConstantPointerNull)
  HOOK(ConstantTokenNone)
#undef HOOK
  std::string visitConstant(const llvm::Constant&) { return "visitConstant"; }
};

// Overrides only the operations that others delegate to, so that a row's default shows where it goes.
struct DelegateHook : ConstantVisitor<DelegateHook, std::string> {
  // Each override returns its own name and forwards nothing, so the answer is the first of these
  // operations that a kind's default reaches: a global variable stops at visitGlobalValue, an
  // integer at visitConstantData.
  std::string visitGlobalValue(const llvm::GlobalValue&) { return "visitGlobalValue"; }
  std::string visitConstantAggregate(const llvm::ConstantAggregate&) { return "visitConstantAggregate"; }
  std::string visitConstantDataSequential(const llvm::ConstantDataSequential&) { return "visitConstantDataSequential"; }
  std::string visitConstantData(const llvm::ConstantData&) { return "visitConstantData"; }
  std::string visitConstant(const llvm::Constant&) { return "visitConstant"; }
};

// Only the last resort: the intermediate operations all end there.
struct LastHook : ConstantVisitor<LastHook, std::string> {
  // With no intermediate override, a data array has to pass through the defaults for data
  // sequences and whatever follows them before it gets here.
  std::string visitConstant(const llvm::Constant&) { return "visitConstant"; }
};

// Collects the data elements that traverseConstantDataSequential hands on.
struct ElementSum : ConstantVisitor<ElementSum> {
  uint64_t Sum = 0;
  // Counted apart from the sum because a zero element leaves the sum unchanged.
  unsigned Count = 0;
  // Data sequences store their elements packed instead of as operands, so they need a traversal
  // other than the one used for aggregates.
  void visitConstantDataSequential(const llvm::ConstantDataSequential& C) { traverseConstantDataSequential(C); }
  // The operands may be sequences themselves; visiting them leads back to the operation above,
  // which is how a vector nested in a struct gets counted.
  void visitConstantAggregate(const llvm::ConstantAggregate& C) { traverseOperands(C); }
  // The value is read zero-extended, and LLVM allows this read only for values that fit in 64
  // bits.
  void visitConstantInt(const llvm::ConstantInt& C) { Sum += C.getZExtValue(), ++Count; }
  // Any kind without an override above ends here and fails the test, so an unexpected element
  // cannot go unnoticed.
  void visitConstant(const llvm::Constant&) { ADD_FAILURE() << "an element that is no integer"; }
};

// Visit is the answer expected from FirstHook and Delegate the one from DelegateHook. LastHook
// needs no column, since its answer is the same for every row.
struct Row {
  const char* Visit;
  const char* Delegate;
  // Called when the loop reaches the row, so an alias or ifunc enters the module only then.
  std::function<llvm::Constant*(llvm::Module&)> Make;
};

TEST(ConstantVisitor, DispatchesEachKindToItsOperationAndDelegate) {
  // Declared before the module because the module refers to it and must be destroyed first.
  llvm::LLVMContext context;
  llvm::Module module("m", context);
  llvm::Type* i32 = llvm::Type::getInt32Ty(context);
  llvm::Type* i8 = llvm::Type::getInt8Ty(context);
  llvm::FunctionType* signature = llvm::FunctionType::get(llvm::Type::getVoidTy(context), false);
  llvm::Function* function = llvm::Function::Create(signature, llvm::GlobalValue::ExternalLinkage, "f", module);
  // A block address can be taken only of a block that sits in a function, hence the function with
  // a body.
  llvm::BasicBlock* block = llvm::BasicBlock::Create(context, "entry", function);
  llvm::ReturnInst::Create(context, block);
  // Passing the module to the constructor inserts the variable there, and the module then owns and
  // deletes it.
  auto* variable = new llvm::GlobalVariable(module, i32, false, llvm::GlobalValue::ExternalLinkage,
                                            llvm::ConstantInt::get(i32, 1), "v");
  llvm::Constant* one = llvm::ConstantInt::get(i32, 1);
  llvm::ArrayType* pair = llvm::ArrayType::get(i32, 2);
  llvm::StructType* record = llvm::StructType::get(i32, i8);
  const Row rows[] = {
      {"visitFunction", "visitGlobalValue", [&](llvm::Module&) { return function; }},
      {"visitGlobalAlias", "visitGlobalValue",
       [&](llvm::Module& M) {
         return llvm::GlobalAlias::create(i32, 0, llvm::GlobalValue::ExternalLinkage, "a", variable, &M);
       }},
      {"visitGlobalIFunc", "visitGlobalValue",
       [&](llvm::Module& M) {
         return llvm::GlobalIFunc::create(signature, 0, llvm::GlobalValue::ExternalLinkage, "i", function, &M);
       }},
      {"visitGlobalVariable", "visitGlobalValue", [&](llvm::Module&) { return variable; }},
      {"visitBlockAddress", "visitConstant", [&](llvm::Module&) { return llvm::BlockAddress::get(block); }},
      {"visitConstantExpr", "visitConstant",
       [&](llvm::Module&) { return llvm::ConstantExpr::getPtrToInt(variable, llvm::Type::getInt64Ty(context)); }},
      {"visitConstantArray", "visitConstantAggregate",
       [&](llvm::Module&) {
         // The element is a global's address on purpose: LLVM turns an array of plain i32
         // constants into a ConstantDataArray, which would test another row.
         return llvm::ConstantArray::get(llvm::ArrayType::get(i32->getPointerTo(), 1), {variable});
       }},
      {"visitConstantStruct", "visitConstantAggregate",
       [&](llvm::Module&) {
         // The members are nonzero because a struct made only of zeros comes back as a
         // ConstantAggregateZero.
         return llvm::ConstantStruct::get(record, {one, llvm::ConstantInt::get(i8, 2)});
       }},
      {"visitConstantVector", "visitConstantAggregate",
       [&](llvm::Module&) {
         // Addresses again, since a vector of simple integers would become a ConstantDataVector.
         return llvm::ConstantVector::get({variable, variable});
       }},
      {"visitUndefValue", "visitConstantData", [&](llvm::Module&) { return llvm::UndefValue::get(i32); }},
      {"visitConstantAggregateZero", "visitConstantData",
       [&](llvm::Module&) { return llvm::ConstantAggregateZero::get(pair); }},
      {"visitConstantDataArray", "visitConstantDataSequential",
       [&](llvm::Module&) { return llvm::ConstantDataArray::getString(context, "hi"); }},
      {"visitConstantDataVector", "visitConstantDataSequential",
       [&](llvm::Module&) { return llvm::ConstantDataVector::getSplat(4, one); }},
      {"visitConstantInt", "visitConstantData", [&](llvm::Module&) { return one; }},
      {"visitConstantFP", "visitConstantData",
       [&](llvm::Module&) { return llvm::ConstantFP::get(llvm::Type::getDoubleTy(context), 1.5); }},
      {"visitConstantPointerNull", "visitConstantData",
       [&](llvm::Module&) { return llvm::ConstantPointerNull::get(i32->getPointerTo()); }},
      {"visitConstantTokenNone", "visitConstantData",
       [&](llvm::Module&) { return llvm::ConstantTokenNone::get(context); }},
  };
  for (const Row& row : rows) {
    const llvm::Constant& C = *row.Make(module);
    EXPECT_EQ(FirstHook().visit(C), row.Visit);
    // The row's name is added to the message because many rows share one delegate, and the two
    // strings alone would not tell which row failed.
    EXPECT_EQ(DelegateHook().visit(C), row.Delegate) << row.Visit;
    EXPECT_EQ(LastHook().visit(C), "visitConstant") << row.Visit;
  }
}

TEST(ConstantVisitor, TraversalsVisitElementsInOrder) {
  llvm::LLVMContext context;
  ElementSum string;
  // getString appends a terminating null by default, so the elements are 'h', 'i' and 0: the count
  // is 3 while the sum stays 104 + 105 = 209.
  string.visit(*llvm::ConstantDataArray::getString(context, "hi"));
  EXPECT_EQ(string.Count, 3u);
  EXPECT_EQ(string.Sum, uint64_t('h' + 'i'));

  llvm::Type* i32 = llvm::Type::getInt32Ty(context);
  ElementSum nested;
  // The struct has two operands, but the vector contributes two elements of its own: 5 + 7 + 7 =
  // 19 over three integers.
  nested.visit(*llvm::ConstantStruct::getAnon(
      {llvm::ConstantInt::get(i32, 5), llvm::ConstantDataVector::getSplat(2, llvm::ConstantInt::get(i32, 7))}));
  EXPECT_EQ(nested.Count, 3u);
  EXPECT_EQ(nested.Sum, 19u);
}

}  // namespace
