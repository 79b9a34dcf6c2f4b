#include <gtest/gtest.h>

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "simdgen/HandleLLVM/Debug.h"

namespace {

template <typename Dump>
std::string dumped(Dump dump) {
  testing::internal::CaptureStderr();
  dump();
  return testing::internal::GetCapturedStderr();
}

// Each kind of value prints as LLVM writes it, with a newline; a function whole, although it is a constant too.
TEST(LLVMDump, ValuesByTheirKind) {
  llvm::LLVMContext context;
  llvm::Module module("m", context);
  llvm::Type* i32 = llvm::Type::getInt32Ty(context);
  llvm::Function* f = llvm::Function::Create(llvm::FunctionType::get(i32, {i32}, false),
                                             llvm::Function::ExternalLinkage, "f", module);
  EXPECT_EQ(dumped([&] { simdgen::dumpLLVMValue(*llvm::ConstantInt::get(i32, 7)); }), "i32 7\n");
  EXPECT_EQ(dumped([&] { simdgen::dumpValue(*f->getArg(0)); }), "i32 %0\n");
  EXPECT_EQ(dumped([&] { simdgen::dumpLLVMValue(*f); }), "declare i32 @f(i32)\n\n");
  EXPECT_EQ(dumped([&] { simdgen::dumpLLVMType(*i32); }), "i32\n");
}

}  // namespace
