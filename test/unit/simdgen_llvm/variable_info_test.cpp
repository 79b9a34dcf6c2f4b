/*
 * Checks how VariableInfo turns an LLVM global variable into the storage class, loader information
 * and flags that the back end uses. Each test builds its globals in a module of its own and passes
 * the constructor the variable and whether it has an initialiser. One test walks a table of
 * linkages, one varies what decides read-only data, and one expects the process to exit on
 * combinations that are not allowed.
 */
#include <gtest/gtest.h>

#include "ILGen/Address/AddressSpace.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "internal_errors.h"

using namespace simdgen::ilgen;
using L = llvm::GlobalValue::LinkageTypes;

namespace {

// Weakness is kept apart from the loader information because they vary independently: an external
// weak variable is LINFO_EXTERN and weak, a weak ODR one LINFO_DEFINED and weak.
struct LinkageRow {
  L linkage;
  bool initialised;
  LINFO_TYPE loader;
  bool weak;
};

// The linkage table row for row: the loader information and the weak flag of each linkage, with and without an
// initialiser where the linkage allows both.
TEST(VariableInfo, LinkageGivesLoaderInformationAndWeakness) {
  // For external linkage the initialiser decides between defined and extern. An
  // available-externally variable counts as extern although it has one.
  const LinkageRow rows[] = {
      {L::ExternalLinkage, true, LINFO_DEFINED, false},      {L::ExternalLinkage, false, LINFO_EXTERN, false},
      {L::AvailableExternallyLinkage, true, LINFO_EXTERN, false},
      {L::LinkOnceAnyLinkage, true, LINFO_DEFINED, true},     {L::LinkOnceODRLinkage, true, LINFO_DEFINED, true},
      {L::WeakODRLinkage, true, LINFO_DEFINED, true},         {L::WeakAnyLinkage, true, LINFO_DEFINED, true},
      {L::InternalLinkage, true, LINFO_INTERN, false},        {L::PrivateLinkage, true, LINFO_INTERN, false},
      {L::ExternalWeakLinkage, false, LINFO_EXTERN, true},    {L::CommonLinkage, true, LINFO_COMMON, false},
  };
  llvm::LLVMContext context;
  llvm::Module module("m", context);
  llvm::Type* word = llvm::Type::getInt32Ty(context);
  for (const LinkageRow& row : rows) {
    // The module owns the variable, so nothing is deleted here, and it renames the repeated "v" to
    // keep names unique. Zero is the initialiser that LLVM requires for common linkage.
    auto* variable = new llvm::GlobalVariable(module, word, false, row.linkage,
                                              row.initialised ? llvm::ConstantInt::get(word, 0) : nullptr, "v");
    const VariableInfo info(*variable, row.initialised);
    EXPECT_EQ(info.AllocClass, ALLOC_STATIC) << int(row.linkage);
    EXPECT_EQ(info.LoaderInfo, row.loader) << int(row.linkage);
    EXPECT_EQ(info.Weak, row.weak) << int(row.linkage);
    // Internal and private variables are the local ones; they get no visibility at all, not the
    // default one.
    EXPECT_EQ(info.Visibility, variable->hasLocalLinkage() ? VariableInfo::NoVisibility
                                                           : VariableInfo::DefaultVisibility);
  }
}

TEST(VariableInfo, OnlyAStrongConstantWithoutRelocationsIsReadOnly) {
  llvm::LLVMContext context;
  llvm::Module module("m", context);
  llvm::Type* word = llvm::Type::getInt32Ty(context);
  auto make = [&](bool constant, L linkage, llvm::Constant* init) {
    // The variable takes the type of its initialiser, which lets a pointer to another global serve
    // as one.
    return new llvm::GlobalVariable(module, init ? init->getType() : word, constant, linkage, init, "c");
  };
  llvm::Constant* zero = llvm::ConstantInt::get(word, 0);
  auto* strong = make(true, L::ExternalLinkage, zero);
  strong->setVisibility(llvm::GlobalValue::HiddenVisibility);
  strong->setSection(".mine");
  const VariableInfo info(*strong, true);
  // Neither the hidden visibility nor the named section keeps the variable from being read-only.
  EXPECT_TRUE(info.ReadOnly);
  EXPECT_EQ(info.Visibility, VariableInfo::HiddenVisibility);
  EXPECT_EQ(info.Section, llvm::StringRef(".mine"));
  // Each of the next three breaks one condition: the first is weak, the second is not constant,
  // the third is initialised with the address of another global.
  EXPECT_FALSE(VariableInfo(*make(true, L::WeakODRLinkage, zero), true).ReadOnly);
  EXPECT_FALSE(VariableInfo(*make(false, L::ExternalLinkage, zero), true).ReadOnly);
  EXPECT_FALSE(VariableInfo(*make(true, L::ExternalLinkage, strong), true).ReadOnly);  // holds an address
  auto* local = make(true, L::InternalLinkage, zero);
  local->setThreadLocal(true);
  const VariableInfo threadInfo(*local, true);
  EXPECT_TRUE(threadInfo.ThreadLocal);
  EXPECT_TRUE(threadInfo.ReadOnly);  // the packet takes the thread's data, not read-only data
}

TEST(VariableInfo, ImpossibleLinkagesAreInternalErrors) {
  // The exit tests match the message text, so the messages have to be switched on first.
  showInternalErrorMessages();
  llvm::LLVMContext context;
  llvm::Module module("m", context);
  llvm::Type* word = llvm::Type::getInt32Ty(context);
  // LLVM allows appending linkage only for arrays, hence the array of one element.
  auto* appending = new llvm::GlobalVariable(module, llvm::ArrayType::get(word, 1), false, L::AppendingLinkage,
                                             llvm::ConstantAggregateZero::get(llvm::ArrayType::get(word, 1)), "a");
  EXPECT_EXIT(VariableInfo(*appending, true), testing::ExitedWithCode(1), "'appending linkage' must not be processed");
  auto* weak = new llvm::GlobalVariable(module, word, false, L::ExternalWeakLinkage, nullptr, "w");
  // The variable itself has no initialiser; the argument true claims one, and that trips the
  // assertion. The linkage table passes false for the same linkage and succeeds.
  EXPECT_EXIT(VariableInfo(*weak, true), testing::ExitedWithCode(1), "Assertion \"!HasInit\"");
}

}  // namespace
