#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"
#include "simdgen/Backend/EHSupportImpl.h"

using simdgen::ExceptionSupportImpl;

namespace {

// Two calls that unwind to one pad with a cleanup and two catches, and a third to a pad that only filters; the
// markers number the invokes in layout order.
constexpr const char* Source = R"(
@A = external constant i8
@B = external constant i8
@C = external constant i8
declare i32 @__gxx_personality_sj0(...)
declare void @g()
declare void @llvm.eh.sjlj.callsite(i32)

define void @f() personality i32 (...)* @__gxx_personality_sj0 {
  call void @llvm.eh.sjlj.callsite(i32 1)
  invoke void @g() to label %second unwind label %catches
second:
  call void @llvm.eh.sjlj.callsite(i32 2)
  invoke void @g() to label %third unwind label %catches
third:
  call void @llvm.eh.sjlj.callsite(i32 3)
  invoke void @g() to label %end unwind label %filters
catches:
  landingpad {i8*, i32} cleanup catch i8* @A catch i8* @B
  br label %end
filters:
  landingpad {i8*, i32} filter [0 x i8*] zeroinitializer filter [1 x i8*] [i8* @B] catch i8* null
  br label %end
end:
  ret void
}

define void @plain() {
  ret void
}
)";

class ExceptionTable : public ::testing::Test {
 protected:
  void SetUp() override {
    llvm::SMDiagnostic error;
    M = llvm::parseAssemblyString(Source, error, Context);
    ASSERT_TRUE(M) << error.getMessage().str();
  }
  const llvm::GlobalValue* global(const char* name) const { return M->getNamedValue(name); }

  llvm::LLVMContext Context;
  std::unique_ptr<llvm::Module> M;
};

TEST_F(ExceptionTable, FiltersShareTailsAndAnEmptyFilterTakesTheFirstEnd) {
  ExceptionSupportImpl fresh(*M->getFunction("f"));
  EXPECT_EQ(fresh.getFilterIDFor({}), -1);
  EXPECT_EQ(fresh.getFilterIds(), (llvm::ArrayRef<unsigned>{0}));

  ExceptionSupportImpl support(*M->getFunction("f"));
  EXPECT_EQ(support.getFilterIDFor({1, 2}), -1);
  EXPECT_EQ(support.getFilterIDFor({2}), -2);    // B inside the first filter
  EXPECT_EQ(support.getFilterIDFor({}), -3);     // that filter's terminating zero
  EXPECT_EQ(support.getFilterIDFor({3, 2}), -4);  // not a tail: a filter of its own
  EXPECT_EQ(support.getFilterIds(), (llvm::ArrayRef<unsigned>{1, 2, 0, 3, 2, 0}));
}

TEST_F(ExceptionTable, ClausesAreTakenFromTheLastAndTypeIdsKeepTheOrderOfFirstUse) {
  ExceptionSupportImpl support(*M->getFunction("f"));
  ASSERT_TRUE(support.isSjLj());
  EXPECT_EQ(support.getTypeIDFor(global("C")), 1u);  // asked for during the conversion
  support.collectLandingPads();
  support.collectLandingPads();  // once only

  const auto pads = support.getLandingPads();
  ASSERT_EQ(pads.size(), 2u);
  EXPECT_EQ(pads[0].LandingPadBlock->getName(), "catches");
  EXPECT_EQ(pads[0].BeginBlocks.size(), 1u);  // two invokes, one entry
  EXPECT_EQ(pads[0].TypeIds, (std::vector<int>{0, 2, 3}));  // cleanup, B, A
  EXPECT_EQ(pads[1].LandingPadBlock->getName(), "filters");
  EXPECT_EQ(pads[1].TypeIds, (std::vector<int>{4, -1, -2}));  // null, filter [B], the empty filter at its end
  EXPECT_EQ(support.getTypeInfos(),
            (llvm::ArrayRef<const llvm::GlobalValue*>{global("C"), global("B"), global("A"), nullptr}));
  EXPECT_EQ(support.getFilterIds(), (llvm::ArrayRef<unsigned>{2, 0}));
}

TEST_F(ExceptionTable, ActionsChainBackwardsAndCallSitesFollowTheLayout) {
  ExceptionSupportImpl support(*M->getFunction("f"));
  support.collectLandingPads();
  ExceptionSupportImpl::PadList pads;
  for (const auto& info : support.getLandingPads()) pads.push_back(&info);

  std::vector<ExceptionSupportImpl::ActionEntry> actions;
  std::vector<unsigned> firstActions;
  support.computeActionsTable(pads, actions, firstActions);
  // The filter [B] lies at byte offset -1, the empty filter's zero at -2; each record after a pad's first points back
  // over the record before it and its own first field.
  const std::vector<std::pair<int, int>> expected{{0, 0}, {1, -3}, {2, -3}, {3, 0}, {-1, -3}, {-2, -3}};
  ASSERT_EQ(actions.size(), expected.size());
  for (size_t i = 0; i != actions.size(); ++i) {
    EXPECT_EQ(actions[i].ValueForTypeID, expected[i].first) << i;
    EXPECT_EQ(actions[i].NextAction, expected[i].second) << i;
  }
  EXPECT_EQ(actions[0].Previous, ExceptionSupportImpl::NoAction);
  EXPECT_EQ(actions[2].Previous, 1u);
  EXPECT_EQ(firstActions, (std::vector<unsigned>{5, 11}));

  ExceptionSupportImpl::RangeMap ranges;
  support.computeCallSiteRange(ranges, pads);
  std::vector<ExceptionSupportImpl::CallSiteEntry> callSites;
  support.computeCallSitesTable(callSites, ranges, firstActions);
  ASSERT_EQ(callSites.size(), 3u);
  for (int k = 0; k != 3; ++k) EXPECT_EQ(callSites[k].LandingPadIndex, k);
  EXPECT_EQ(callSites[0].Action, 5u);
  EXPECT_EQ(callSites[1].Action, 5u);
  EXPECT_EQ(callSites[2].Action, 11u);
}

TEST_F(ExceptionTable, AFunctionWithoutPersonalityHasNoTable) {
  const ExceptionSupportImpl support(*M->getFunction("plain"));
  EXPECT_FALSE(support.isSjLj());
}

}  // namespace
