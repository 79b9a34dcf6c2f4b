/*
 * Checks how LLVM intrinsics are sorted into those that become a call to a catalogue builtin,
 * those expanded inline and those dropped. The fixture fills the builtin table; the tests then
 * declare functions by name in a throwaway module and ask the classifiers and the lookup about
 * them. The expected answers are written out here by hand, so a change to the tables has to be
 * made in both places. The last test leaves LLVM functions aside and asks for builtins by their
 * own names.
 */
#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "with_controller.h"
#include "ILGen/GenIntrinsic.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "intrin/intrin.h"
#include "symtab/rdecl.h"
#include "internal_errors.h"

using namespace simdgen::ilgen;

namespace {

class BuiltinTable : public WithControllerTest {
 protected:
  void SetUp() override {
    WithControllerTest::SetUp();
    // The lookups below read this table, so it is built for each test, after the base fixture is
    // ready.
    builtin_table_init();
  }
};

// One expected match. The suffix has no leading dot, and an empty one means the bare intrinsic
// name. The pointers are borrowed, so the texts must outlive the row.
struct Row {
  const char* intrinsic;
  const char* suffix;
  const char* builtin;
};

// The whole table, one row per intrinsic and suffix, as the catalogue names the builtins.
std::vector<Row> expectedRows() {
  std::vector<Row> rows = {
      {"bitreverse", "i8", "__builtin_bitreverse8"},  {"bitreverse", "i16", "__builtin_bitreverse16"},
      {"bitreverse", "i32", "__builtin_bitreverse32"}, {"bitreverse", "i64", "__builtin_bitreverse64"},
      {"bswap", "i16", "__builtin_bswap16"},           {"bswap", "i32", "__builtin_bswap32"},
      {"bswap", "i64", "__builtin_bswap64"},           {"ctlz", "i16", "__builtin_clzs"},
      {"ctlz", "i32", "__builtin_clz"},                {"ctlz", "i64", "__builtin_clzl"},
      {"ctpop", "i32", "__builtin_popcount"},          {"ctpop", "i64", "__builtin_popcountl"},
      {"cttz", "i16", "__builtin_ctzs"},               {"cttz", "i32", "__builtin_ctz"},
      {"cttz", "i64", "__builtin_ctzl"},
  };
  // Describes up to six rows: plain asks for the suffixes f32, f64 and f128, wide for the same
  // three behind "i64.". So llround gives six rows, while ceil and lrint give three each.
  struct Math {
    const char* intrinsic;
    const char* builtin;
    bool plain, wide;
  };
  const Math maths[] = {
      {"canonicalize", "canonicalize", true, false}, {"ceil", "ceil", true, false},
      {"copysign", "copysign", true, false},         {"cos", "cos", true, false},
      {"exp", "exp", true, false},                   {"exp2", "exp2", true, false},
      {"fabs", "fabs", true, false},                 {"floor", "floor", true, false},
      {"llrint", "llrint", true, true},              {"llround", "llround", true, true},
      {"log", "log", true, false},                   {"log10", "log10", true, false},
      {"log2", "log2", true, false},                 {"lrint", "lrint", false, true},
      {"lround", "lround", true, true},              {"maxnum", "fmax", true, false},
      {"minnum", "fmin", true, false},               {"nearbyint", "nearbyint", true, true},
      {"rint", "rint", true, false},                 {"round", "round", true, false},
      {"sin", "sin", true, false},                   {"sqrt", "sqrt", true, false},
      {"trunc", "trunc", true, false},
  };
  // Static because the returned rows point into these strings after the function has ended.
  // Appending to a deque leaves older elements where they are; a vector would move them, and a
  // short string's characters can lie inside the string object itself.
  static std::deque<std::string> names;  // keeps its texts in place
  for (const Math& math : maths) {
    const char* const forms[][2] = {{"f32", "f"}, {"f64", ""}, {"f128", "l"}};
    for (int wide = 0; wide != 2; ++wide) {
      if (!(wide ? math.wide : math.plain)) continue;
      for (const auto& form : forms) {
        // For llround the wide pass turns f32 into "i64.f32", paired with __builtin_llroundf, the
        // same builtin that the plain f32 row names.
        names.push_back(std::string(wide ? "i64." : "") + form[0]);
        const char* suffix = names.back().c_str();
        names.push_back(std::string("__builtin_") + math.builtin + form[1]);
        rows.push_back({math.intrinsic, suffix, names.back().c_str()});
      }
    }
  }
  // These rows are not generated from a type list. All but frameaddress are looked up by the bare
  // name.
  const Row anySuffix[] = {
      {"adjust.trampoline", "", "__builtin_adjust_trampoline"}, {"assume", "", "__builtin_assume"},
      {"clear_cache", "", "__builtin___clear_cache"},           {"debugtrap", "", "__builtin_debugtrap"},
      {"flt.rounds", "", "__builtin_flt_rounds"},               {"frameaddress", "p0i8", "__builtin_frame_address"},
      {"init.trampoline", "", "__builtin_init_trampoline"},     {"returnaddress", "", "__builtin_return_address"},
      {"stacksave", "", "__builtin_stack_save"},                {"thread.pointer", "", "__builtin_thread_pointer"},
      {"trap", "", "__builtin_trap"},
  };
  rows.insert(rows.end(), std::begin(anySuffix), std::end(anySuffix));
  return rows;
}

// Every function gets the type void(), so a lookup tested through it has only the name to go by.
// The module owns the result. LLVM renames a function whose name is already taken in its module,
// so a name should be declared just once per module.
llvm::Function* declare(llvm::Module& M, const std::string& name) {
  auto* type = llvm::FunctionType::get(llvm::Type::getVoidTy(M.getContext()), false);
  return llvm::Function::Create(type, llvm::Function::ExternalLinkage, name, M);
}

TEST_F(BuiltinTable, EveryRowNamesItsBuiltin) {
  llvm::LLVMContext context;
  llvm::Module M("table", context);
  const std::vector<Row> rows = expectedRows();
  // 15 bit-operation rows, 27 passes over the math forms (22 plain and 5 wide) with 3 rows each,
  // and 11 single rows: 15 + 81 + 11 = 107.
  EXPECT_EQ(rows.size(), 107u);  // and a second row of llvm.adjust.trampoline, never reached
  for (const Row& row : rows) {
    // The dot goes in only before a real suffix: ctlz with i16 gives llvm.ctlz.i16, trap gives
    // llvm.trap.
    const std::string name = std::string("llvm.") + row.intrinsic + (*row.suffix ? "." : "") + row.suffix;
    const RDECL* routine = getBuiltinForIntrinsic(*declare(M, name));
    // Has to stop the test on null, because the next line reads through the pointer.
    ASSERT_NE(routine, nullptr) << name;
    EXPECT_STREQ(INTRIN_Name_Of_Row(builtin_kind(routine->intrinsic)), row.builtin) << name;
  }
}

TEST_F(BuiltinTable, AnOverloadWithoutARowIsRefused) {
  llvm::LLVMContext context;
  llvm::Module M("table", context);
  // Each name is a near miss of a real row: lrint has rows only for an i64 result, sqrt none for
  // f16, ctpop none for i16, and lrint none without its result type.
  for (const char* name : {"llvm.lrint.i32.f64", "llvm.sqrt.f16", "llvm.ctpop.i16", "llvm.lrint.f64"})
    EXPECT_DEATH(getBuiltinForIntrinsic(*declare(M, name)), "Unknown intrinsic.") << name;
}

TEST_F(BuiltinTable, ACallThatOnlyTakesMetadataIsIgnored) {
  llvm::LLVMContext context;
  llvm::Module M("table", context);
  auto* metadata = llvm::Type::getMetadataTy(context);
  auto* annotate = llvm::FunctionType::get(llvm::Type::getVoidTy(context), {metadata}, false);
  // Same parameter as the type above but with a result, which is what separates the calls that may
  // be dropped from the one that must stay.
  auto* answer = llvm::FunctionType::get(llvm::Type::getInt1Ty(context), {metadata}, false);
  EXPECT_TRUE(isIgnoredIntrinsic(*llvm::Function::Create(annotate, llvm::Function::ExternalLinkage,
                                                         "llvm.experimental.noalias.scope.decl", M)));
  EXPECT_TRUE(isIgnoredIntrinsic(*llvm::Function::Create(annotate, llvm::Function::ExternalLinkage, "llvm.dbg.label", M)));
  // Whoever reads the answer of a type test needs a value.
  EXPECT_FALSE(isIgnoredIntrinsic(*llvm::Function::Create(answer, llvm::Function::ExternalLinkage, "llvm.type.test", M)));
  // This one returns nothing either, but it takes no metadata, so a void result alone is not
  // enough to be ignored.
  EXPECT_FALSE(isIgnoredIntrinsic(*declare(M, "llvm.trap")));
}

// The tables of ignored and inline intrinsics, name for name. Where this program converts an intrinsic otherwise, the
// reason stands by it: dropping a call whose result is read would lose that value.
TEST_F(BuiltinTable, IgnoredAndInlineIntrinsicsFollowTheirTables) {
  llvm::LLVMContext context;
  llvm::Module M("tables", context);
  const std::set<std::string> ignored = {
      "llvm.annotation", "llvm.codeview.annotation", "llvm.dbg.addr", "llvm.dbg.declare", "llvm.dbg.label",
      "llvm.dbg.value", "llvm.donothing", "llvm.eh.sjlj.callsite", "llvm.eh.sjlj.setup.dispatch",
      "llvm.lifetime.start", "llvm.lifetime.end", "llvm.var.annotation", "llvm.invariant.end",
      "llvm.invariant.start", "llvm.pcmarker", "llvm.strip.invariant.group", "llvm.va_copy", "llvm.va_end",
      "llvm.va_start"};
  const std::set<std::string> inlined = {
      "llvm.addressofreturnaddress", "llvm.eh.typeid.for", "llvm.eh.sjlj.lsda", "llvm.eh.sjlj.functioncontext",
      "llvm.expect", "llvm.expect.with.probability", "llvm.fma", "llvm.fmuladd", "llvm.get.dynamic.area.offset",
      "llvm.is.constant", "llvm.load.relative", "llvm.maximum", "llvm.memcpy", "llvm.memcpy.inline", "llvm.memset",
      "llvm.memset.element.unordered.atomic", "llvm.memmove", "llvm.minimum", "llvm.objectsize",
      "llvm.readcyclecounter", "llvm.sideeffect", "llvm.ssa.copy", "llvm.stackrestore", "llvm.stacksave",
      "llvm.type.checked.load", "llvm.type.test", "llvm.sadd.with.overflow", "llvm.uadd.with.overflow",
      "llvm.ssub.with.overflow", "llvm.usub.with.overflow", "llvm.umul.with.overflow", "llvm.smul.with.overflow",
      "llvm.sadd.sat", "llvm.uadd.sat", "llvm.ssub.sat", "llvm.usub.sat"};
  // A set folds duplicates silently, so the sizes catch a name that was entered twice or lost in
  // an edit.
  ASSERT_EQ(ignored.size(), 19u);
  ASSERT_EQ(inlined.size(), 36u);
  // Each yields a value that its users read: its operand, or what llvm.invariant.end takes.
  const std::set<std::string> inlinedForTheirValue = {"llvm.annotation", "llvm.invariant.start",
                                                      "llvm.strip.invariant.group"};
  // A single rounding, and the stack pointer's own save and restore, are the catalogue's routines.
  const std::set<std::string> calledInstead = {"llvm.fma", "llvm.stackrestore", "llvm.stacksave"};

  for (const std::string& name : ignored) {
    const llvm::Function& F = *declare(M, name);
    // A misspelt name would be an ordinary function to LLVM, and the checks after this one would
    // then say nothing about the intrinsic.
    ASSERT_NE(F.getIntrinsicID(), llvm::Intrinsic::not_intrinsic) << name;
    // The exceptions swap the two answers: llvm.donothing is ignored and not inline,
    // llvm.annotation is inline and not ignored. In both cases no declaration is needed.
    EXPECT_EQ(isIgnoredIntrinsic(F), !inlinedForTheirValue.count(name)) << name;
    EXPECT_EQ(isInlineIntrinsic(F), bool(inlinedForTheirValue.count(name))) << name;
    EXPECT_TRUE(needsNoDeclaration(F)) << name;
  }
  for (const std::string& name : inlined) {
    const llvm::Function& F = *declare(M, name);
    ASSERT_NE(F.getIntrinsicID(), llvm::Intrinsic::not_intrinsic) << name;
    EXPECT_FALSE(isIgnoredIntrinsic(F)) << name;
    // A name in calledInstead is neither ignored nor inline, so the lookup below must find a
    // routine for it.
    EXPECT_EQ(isInlineIntrinsic(F), !calledInstead.count(name)) << name;
    // llvm.fma is overloaded and is therefore looked up with a type suffix. The other two reuse F,
    // since declaring them again would produce a renamed function.
    if (calledInstead.count(name))
      EXPECT_NE(getBuiltinForIntrinsic(name == "llvm.fma" ? *declare(M, "llvm.fma.f64") : F), nullptr) << name;
  }
}

TEST_F(BuiltinTable, TheEndingBuiltinsAreDeclaredOnceAndDoNotReturn) {
  const Address trap = getTrapBuiltinAddress(), again = getTrapBuiltinAddress();
  const Address unreachable = getUnreachableBuiltinAddress();
  ASSERT_TRUE(trap.isFunction() && !trap.hasAddressValue());
  // Compared by pointer: a second request must return the first declaration, not an equal new one.
  EXPECT_EQ(trap.getDeclaration(), again.getDeclaration());
  EXPECT_EQ(trap.getDeclaration(), findBuiltinRdecl("__builtin_trap"));
  EXPECT_EQ(unreachable.getDeclaration(), findBuiltinRdecl("__builtin_unreachable"));
  for (const RDECL* routine : {trap.getDeclaration(), unreachable.getDeclaration()})
    EXPECT_TRUE(routine->nr && routine->ex);
  EXPECT_EQ(getBuiltin("__builtin_memset").getDeclaration(), findBuiltinRdecl("__builtin_memset"));
  // An unknown name gives null here, while getBuiltin below ends the process for the same name.
  // Code that is only probing for a builtin has to use this lookup.
  EXPECT_EQ(findBuiltinRdecl("__builtin_no_such_thing"), nullptr);
  // The check's own text is printed with the place of the check.
  showInternalErrorMessages();
  EXPECT_DEATH(getBuiltin("__builtin_no_such_thing"), "RDecl");
  EXPECT_DEATH(getBuiltinRdeclFor(bfk_none), "BFK != bfk_none");
}

}  // namespace
