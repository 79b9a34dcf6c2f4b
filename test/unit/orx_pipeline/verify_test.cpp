/*
 * Runs the symbol table and flow graph checks on well-formed input, which must let the process go
 * on, and then on one kind of damage at a time. Each damaged case runs in the child process of
 * EXPECT_EXIT, so it cannot spoil the next one, and must end with exit code 1 and the given text
 * on stderr.
 */
#include "../routine_fixture.h"
#include "phase2/steps.h"

using testing::ExitedWithCode;

namespace {

class Verify : public RoutineTest {
 protected:
  // struct { int a; int b : 4; } whose last member may reach past it.
  static void record_with_last_member(int64_t member_end, bool bit_field) {
    VAR* record = VAR_Create_Record("r", 8, 0, 8, 0, 4);
    VAR_Set_Pack(PACK_Create("r", 4, 8, ALLOC_AUTO, LINFO_INTERN), record);
    VAR_Add_Member(record, VAR_Create_Scalar("a", 4, 0, 4, 0, DTYPE_SI32));
    // The member starts at byte 4, so its size is member_end - 4. With 8 it ends exactly with the
    // 8-byte record; with 12 it is 8 bytes long and reaches 4 past the end, which only the bit
    // field may do.
    VAR* last = VAR_Create_Scalar("b", member_end - 4, 4, member_end - 4, 0, DTYPE_SI32);
    last->is_bit_field = bit_field;
    VAR_Add_Member(record, last);
  }

  static void use_in_statement(VALUE* value) {
    append(new_bblock(), OPER_New_Unary({OP_NEG, TC_SI64}, temp(), value));
  }
};

// A legal routine passes; each kind of damage stops the check with its own text.
TEST_F(Verify, LegalSymbolsAndOperandsPassAndDamageIsNamed) {
  record_with_last_member(8, false);
  record_with_last_member(12, true);
  use_in_statement(number(7));
  use_in_statement(LTCONST_Var_Address(DTYPE_P64, variable(DTYPE_F64)));
  PHASE2_Verify_Symbol_Table();
  PHASE2_Verify_Flow_Graph();

  EXPECT_EXIT({ record_with_last_member(12, false); PHASE2_Verify_Symbol_Table(); }, ExitedWithCode(1),
              "Improper trailing containment.");
  EXPECT_EXIT({ use_in_statement(temp(DTYPE_J64)); PHASE2_Verify_Flow_Graph(); }, ExitedWithCode(1),
              "Unknown btype for temp.");
  // The enumerator after LTCONST_times is a value the check must not recognise.
  EXPECT_EXIT(
      {
        LTCONST_Var_Address(DTYPE_P64, variable(DTYPE_SI32))->lttype = LTCONST_TYPE(LTCONST_times + 1);
        PHASE2_Verify_Symbol_Table();
      },
      ExitedWithCode(1), "Unknown ltconst type.");
}

}  // namespace
