// The nodes of an extended asm statement and the registers that its operands take from the inline-assembly queue.

#include <algorithm>
#include <numeric>

#include "dag_fixture.h"

namespace {

class AsmNodes : public Dag {
 protected:
  static asm_operand_flags in_register(int number, int matching = 0) {
    asm_operand_flags flags{};
    flags.in_register = true;
    flags.number = number;
    flags.matching = matching;
    return flags;
  }

  static asm_operand_flags clobber(asm_operand_flags::register_kind kind, int reg) {
    asm_operand_flags flags{};
    flags.kind = kind;
    flags.reg = reg;
    return flags;
  }

  template <typename T>
  static Span<const T> span(const std::vector<T>& list) {
    return {list.data(), list.size()};
  }

  // The queue as it is before the statement takes from it.
  static std::vector<LOC> queue() { return {DAG_Asm_Queue().begin(), DAG_Asm_Queue().end()}; }

  static const VN* argument_of(const VN* asm_vn, const VALUE* value) {
    for (const VN* operand : asm_vn->operands)
      if (operand->is(VN_ASM_ARG) && operand->value == value) return operand;
    return nullptr;
  }

  static const VN* result_of(VALUE* value) {
    const VN* def = DAG_Record_Of_Value(value)->current_def;
    return def && def->is(VN_ASM_RV) ? def : nullptr;
  }
};

// The queue turns for the whole process, so other tests may have turned it already: its members are fixed, and a
// turn moves the front to the back. The order it starts in shows in the code of a module's first statement.
TEST_F(AsmNodes, TheQueueHoldsTheScalarRegistersDownToTheFirstPreservedOneAndTurnsByOne) {
  std::vector<int> numbers;
  for (LOC reg : DAG_Asm_Queue()) numbers.push_back(LOC_Hardware_Register_Number(reg));
  std::sort(numbers.begin(), numbers.end());
  std::vector<int> expected(VOM_Bank_Size(REG_BANK_SCALAR) - REG_FIRST_PRESERVED);
  std::iota(expected.begin(), expected.end(), int(REG_FIRST_PRESERVED));
  EXPECT_EQ(numbers, expected);
  std::vector<LOC> turned = queue();
  std::rotate(turned.begin(), turned.begin() + 1, turned.end());
  DAG_Turn_Asm_Queue();
  EXPECT_EQ(queue(), turned);
}

// Inputs first, then input-outputs, then outputs, each from the front of the statement's copy; every output that
// takes one turns the queue itself. A tied input takes a register like any other and then moves to its output's.
TEST_F(AsmNodes, OperandsTakeTheQueueInOrderAndATiedInputEndsInItsOutput) {
  const std::vector<LOC> before = queue();
  TEMP *a = temp(), *b = temp(), *c = temp(), *io = temp(), *y = temp(), *z = temp();
  for (TEMP* input : {a, b, c, io}) sum(input, base);
  const std::vector<asm_operand> inputs = {{a, in_register(3)}, {b, in_register(4, 1)}, {c, in_register(5)}};
  const std::vector<asm_operand> inouts = {{io, in_register(2)}}, outputs = {{y, in_register(0)}, {z, in_register(1)}};
  const trace_stat* statement = add(OPER_New_Extended_Asm("", span(inouts), span(outputs), span(inputs), {}));
  build({y, z, io});
  const VN* asm_vn = statement->cg_ptr;
  ASSERT_TRUE(asm_vn->is(VN_ASM));
  EXPECT_EQ(argument_of(asm_vn, a)->location, before[0]);
  EXPECT_EQ(argument_of(asm_vn, c)->location, before[2]);
  EXPECT_EQ(argument_of(asm_vn, io)->location, before[3]);
  EXPECT_EQ(argument_of(asm_vn, io)->where_to_location, PLACED_dag_SetVnOperands_EASM_1);
  for (const VALUE* value : {a, b, c, io}) EXPECT_EQ(argument_of(asm_vn, value)->following_call, asm_vn);
  ASSERT_TRUE(result_of(y) && result_of(z) && result_of(io));
  EXPECT_EQ(result_of(y)->location, before[4]);
  EXPECT_EQ(result_of(z)->location, before[5]);
  EXPECT_EQ(result_of(io)->location, before[3]);
  EXPECT_EQ(result_of(io)->where_to_location, PLACED_dag_SetVnReadings_EASM_1);
  // Tied to output 0, it took the second register of the queue before it moved.
  EXPECT_EQ(argument_of(asm_vn, b)->location, before[4]);
  EXPECT_EQ(argument_of(asm_vn, b)->where_to_location, PLACED_dag_CreateEasmVn);
  std::vector<LOC> turned = before;
  std::rotate(turned.begin(), turned.begin() + 2, turned.end());
  EXPECT_EQ(queue(), turned);
  // Its readers are its results, each listed once, and the scheduler waits for each of them.
  std::vector<const VN*> readers(asm_vn->reading.begin(), asm_vn->reading.end());
  std::sort(readers.begin(), readers.end());
  std::vector<const VN*> results = {result_of(y), result_of(z), result_of(io)};
  std::sort(results.begin(), results.end());
  EXPECT_EQ(readers, results);
  EXPECT_EQ(asm_vn->readers_left, int(results.size()));
}

// A clobber marks its own bank's set alone, but its number is passed over in the scalar queue whatever its bank. An
// input or an input-output passes over every clobbered register, whatever the order of the clobbers: one pass over
// them, replacing the register each time it is named, would leave the input-output here in the second register of
// the queue, which the statement destroys.
TEST_F(AsmNodes, NoOperandTakesAClobberedNumber) {
  for (const bool with_input : {false, true}) {
    SCOPED_TRACE(with_input);
    tstats.clear();
    const std::vector<LOC> before = queue();
    const int first = LOC_Hardware_Register_Number(before[0]), second = LOC_Hardware_Register_Number(before[1]);
    const int third = LOC_Hardware_Register_Number(before[2]);
    TEMP *x = temp(), *io = temp();
    for (TEMP* input : {x, io}) sum(input, base);
    const std::vector<asm_operand> inouts = {{io, in_register(0)}};
    std::vector<asm_operand> inputs;
    if (with_input) inputs.push_back({x, in_register(1)});
    const std::vector<asm_operand_flags> clobbers = {clobber(asm_operand_flags::scalar, second),
                                                     clobber(asm_operand_flags::vector, third),
                                                     clobber(asm_operand_flags::scalar, first)};
    const trace_stat* statement = add(OPER_New_Extended_Asm("", span(inouts), {}, span(inputs), span(clobbers)));
    build({io});
    const VN* asm_vn = statement->cg_ptr;
    EXPECT_EQ(VN_Asm_Regs(asm_vn, REG_BANK_SCALAR), uint64_t(1) << first | uint64_t(1) << second);
    EXPECT_EQ(VN_Asm_Regs(asm_vn, REG_BANK_VECTOR), uint64_t(1) << third);
    EXPECT_EQ(VN_Asm_Regs(asm_vn, REG_BANK_MASK), 0u);
    EXPECT_EQ(asm_vn->operands.capacity, int(clobbers.size() + inouts.size() + inputs.size()));
    if (with_input) EXPECT_EQ(argument_of(asm_vn, x)->location, before[3]);
    EXPECT_EQ(argument_of(asm_vn, io)->location, before[with_input ? 4 : 3]);
    // No output took a register: the queue stays as it was.
    EXPECT_EQ(queue(), before);
    VN_Routine_Fini();
  }
}

// The queue ends with %s18, which a realigned frame keeps for itself: an operand passes over it even when the turns
// have brought it to the front.
TEST_F(AsmNodes, AnOperandPassesOverTheFrameRegisterOfARealignedFrame) {
  while (DAG_Asm_Queue().front() != LOC_gfp) DAG_Turn_Asm_Queue();
  const scoped_value aligned(GLOB_auto_align, 32);
  TEMP* x = temp();
  sum(x, base);
  const std::vector<asm_operand> inputs = {{x, in_register(0)}};
  const trace_stat* statement = add(OPER_New_Extended_Asm("", {}, {}, span(inputs), {}));
  build();
  EXPECT_EQ(argument_of(statement->cg_ptr, x)->location, DAG_Asm_Queue()[1]);
}

}  // namespace
