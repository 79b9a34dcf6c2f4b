// The reasons that the spill-restore listing gives for a spill or a restore, by the node's reason code and by those of
// its readers (for a spill) and its operands (for a restore).

#include <string>

#include "codegen/asmwriter/printers.h"
#include "codegen/machine/resources.h"
#include "codegen/scheduler/scheduler.h"
#include "codegen/state.h"
#include "codegen/valuenodes/dump.h"
#include "codegen/valuenodes/edit.h"
#include "codegen/valuenodes/vn.h"
#include "dag_fixture.h"
#include "symtab/routine_state.h"

namespace {

class SpillReasons : public SchedulerTest {
 protected:
  void SetUp() override {
    SchedulerTest::SetUp();
    VN_Routine_Init();
    SCH_Routine_Init();
    TSCG_Trace().TSCG_trace_number = 1;
    VN_Trace_Init();
  }

  static VN* node(int reason, VN_TYPE type = VN_OPERATION) {
    VN* vn = VN_Allocate(type, 2);
    vn->reason_spill_restore = REASON_SPILL_RESTORE_TYPE(reason);
    return vn;
  }
  // A spill or restore copies its operand 0.
  static VN* copy(int reason) {
    VN* vn = node(reason, VN_COPY);
    VN_Add_Operand(vn, VN_Allocate(VN_DEF, 0));
    return vn;
  }
  // The first line of the text: the reason's name.
  static std::string reason(bool restores, const VN* vn) {
    const std::string text = ASM_Spill_Reason_Text(restores, vn);
    return text.substr(0, text.find('\n'));
  }
};

constexpr int NO_NEIGHBOUR = -1;

TEST_F(SpillReasons, FollowTheCodesOfTheNodeAndItsNeighbours) {
  struct row {
    int code;
    int neighbour;  // of a reader for a spill, of an operand for a restore
    const char* spill;
    const char* restore;
  };
  const row rows[] = {
      {0, NO_NEIGHBOUR, "unknown", "unknown"},
      {0, 4, "call_spill", "unknown"},
      {0, 10, "unknown", "bug_SpliceNewReadingDef1_3"},
      {1, NO_NEIGHBOUR, "bug_SpliceNewReadingDef1", "bug_SpliceNewReadingDef1"},
      {2, NO_NEIGHBOUR, "bug_MatchOpenDef1Use1", "bug_MatchOpenDef1Use1"},
      {3, NO_NEIGHBOUR, "spill_free_register", "spill_free_register"},
      {4, NO_NEIGHBOUR, "call_restore", "call_restore"},
      {5, NO_NEIGHBOUR, "splice_copy_SpliceSpillCopy", "splice_copy_SpliceSpillCopy"},
      {5, 4, "call_spill", "splice_copy_SpliceSpillCopy"},
      {5, 10, "splice_copy_SpliceSpillCopy", "splice_copy_SpliceSpillCopy"},
      {6, NO_NEIGHBOUR, "unsetting", "unsetting"},
      {7, 4, "unsetting", "unsetting"},
      {9, 10, "unsetting", "unsetting"},
      {10, NO_NEIGHBOUR, "bug_SpliceNewReadingDef1_3", "bug_SpliceNewReadingDef1_3"},
      {11, NO_NEIGHBOUR, "unsetting", "unsetting"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "code " << r.code << ", neighbour " << r.neighbour);
    VN* spill = copy(r.code);
    VN* restore = copy(r.code);
    if (r.neighbour != NO_NEIGHBOUR) {
      VN_Add_Reader(spill, node(r.neighbour));
      VN_Add_Operand(restore, node(r.neighbour));
    }
    EXPECT_EQ(reason(false, spill), r.spill);
    EXPECT_EQ(reason(true, restore), r.restore);
  }
}

// After the name come the dumps of the operands, of the node and of its readers, in that order.
TEST_F(SpillReasons, DumpTheOperandsTheNodeAndItsReaders) {
  VN *spill = copy(3), *other = node(0), *reader = node(4);
  VN_Add_Operand(spill, other);
  VN_Add_Reader(spill, reader);
  EXPECT_EQ(ASM_Spill_Reason_Text(false, spill), "spill_free_register\n" + VN_Dump_Json(spill->operands[0]) +
                                                     VN_Dump_Json(other) + VN_Dump_Json(spill) + VN_Dump_Json(reader));
}

}  // namespace
