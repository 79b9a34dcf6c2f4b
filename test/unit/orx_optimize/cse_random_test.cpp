// Random chains of blocks over a few temps compute the same before and after common-subexpression elimination.

#include <array>
#include <map>
#include <random>

#include "graph_fixture.h"
#include "il1/temps.h"
#include "optimize_phases.h"
#include "p2cse/cse.h"

namespace {

constexpr int kLanes = 3, kBlocks = 3, kStatements = 14;
using Lanes = std::array<uint64_t, kLanes>;  // a scalar is the same in all

// Runs the blocks in order, and records what calls, branches and the return are given.
struct Interpreter {
  std::map<const VALUE*, Lanes> temps;
  std::map<uint64_t, uint64_t> memory;
  std::vector<uint64_t> trace;

  Lanes read(const VALUE* value) {
    if (VALUE_Is_Temp(value)) return temps[value];
    const uint64_t n = VALUE_Is_Const(value) ? CONST_Unsigned_Value(value) : 0;
    return {n, n, n};
  }
  uint64_t& cell(const OPER* op) { return memory[(read(op->base())[0] + read(op->offset())[0]) % 4]; }

  uint64_t evaluate(const OPER* op, int lane) {
    if (op->is(OP_LD)) return cell(op);
    if (op->is(OP_LVS)) return read(op->src1())[read(op->element())[0]];
    if (op->is(OP_CMOV)) return read(read(op->src1())[0] ? op->if_true() : op->dest())[0];
    if (op->is(OP_NEG)) return -read(op->src1())[0];
    if (op->is(OP_SHIFT)) return read(op->src1())[0] << read(op->src2())[0];
    if (!op->has(SLOT_operands)) return read(op->src1())[lane];
    uint64_t total = op->is(OP_GIMUL);
    for (int i = 0; i < op->operands().size(); ++i) {
      const uint64_t term = read(op->operands()[i])[lane];
      total = op->is(OP_GIMUL) ? total * term : op->inverted()[i] ? total - term : total + term;
    }
    return total;
  }

  void execute(const OPER* op) {
    if (op->is(OP_ST)) {
      cell(op) = read(op->src1())[0];
    } else if (op->has(SLOT_dest)) {
      Lanes result = read(op->dest());
      const int length = op->has(SLOT_vector_length) ? read(op->vector_length())[0] : kLanes;
      for (int lane = 0; lane < length; ++lane)
        if (!OPER_Is_Masked(op) || read(op->mask())[0] >> lane & 1) result[lane] = evaluate(op, lane);
      temps[op->dest()] = result;
    } else {
      for (const VALUE* value : op->uses())
        for (uint64_t lane : read(value)) trace.push_back(lane);
      for (auto& [address, contents] : memory)
        if (!OPER_Is_Branch(op)) trace.push_back(contents++);
      for (const VALUE* result : op->defs()) temps[result].fill(trace.size());
    }
  }
};

class CseRandomTest : public GraphTest {
 protected:
  int below(int n) { return random() % n; }
  VALUE* scalar() { return scalars[below(scalars.size())]; }
  VALUE* operand() { return below(5) ? scalar() : number(below(4) - 1); }
  VALUE* vector() { return vectors[below(vectors.size())]; }

  OPER* random_nary(operation_group group, VALUE* dest, vector_lanes lanes = {}) {
    std::vector<VALUE*> terms(below(3) ? 2 : 3 + below(2));
    std::vector<int32_t> signs;
    for (VALUE*& term : terms) {
      term = lanes.length ? vector() : operand();
      if (group != OP_GIMUL) signs.push_back(below(6) == 0);
    }
    return OPER_New_Nary({group, TC_SI64}, dest, terms, signs, lanes);
  }

  // The vector operations set all lanes, unless they are masked or accumulate.
  OPER* random_operation() {
    const memory_address place(pointee, scalar(), number(below(2)));
    switch (below(16)) {
      case 0: return OPER_New_Unary({OP_NEG, TC_SI64}, scalar(), scalar());
      case 1: return random_nary(OP_GIMUL, scalar());
      case 2: return OPER_New_Load({OP_LD, TC_SI64}, scalar(), place);
      case 3: return OPER_New_Store({OP_ST, TC_SI64}, operand(), place);
      case 4: return OPER_New_Cmov({OP_CMOV, TC_SI64, CMP_NE}, scalar(), scalar(), operand());
      case 5: return OPER_New_Element_Move(OP_LVS, scalar(), vector(), number(below(kLanes)));
      case 6: return OPER_New_Unary({OP_VBRD, TC_SI64}, vector(), operand(), {nullptr, all_lanes});
      case 7: return random_nary(OP_VGADD, vector(), {below(3) ? nullptr : mask, all_lanes});
      case 8: {
        VALUE* total = vector();
        return OPER_New_Nary({OP_VGADD, TC_SI64}, total, {total, vector()}, {}, {nullptr, number(1 + below(kLanes))});
      }
      case 9:
      case 10:
      case 11: return OPER_New_Assign(scalar(), operand());
      default: return random_nary(OP_GADD, scalar());
    }
  }

  // Repeats an earlier operation often, so that there is something to find.
  OPER* next_operation() {
    if (made.empty() || below(4)) return made.emplace_back(random_operation());
    OPER* again = OPER_Copy(made[below(made.size())]);
    if (again->has(SLOT_dest) && !again->uses().contains(again->dest())) again->dest() = scalar();
    if (again->is(OP_VBRD, OP_VGADD) && again->vector_length() == all_lanes) again->dest() = vector();
    return again;
  }

  OPER* random_call() {
    RDECL* callee = RDECL_Create("g");
    callee->ar = below(2);
    OPER* call =
        OPER_New_Call(OP_LCALL_XA, LTCONST_Rdecl_Address(DTYPE_P64, callee), {scalar()}, {{operand(), nullptr}});
    return call;
  }

  void make_program() {
    for (VALUE*& value : scalars) value = temp();
    for (VALUE*& value : vectors) value = IL_New_Vector_Temp(DTYPE_SI64);
    mask = IL_New_Mask_Temp();
    all_lanes = temp();
    pointee = variable(DTYPE_SI64, ALLOC_TEMPLATE);
    made.clear();

    make_graph({{1}, {2}, {3}, {}});
    if (below(2)) copy(0, all_lanes, number(kLanes));
    for (int block = 0; block < kBlocks; ++block) {
      for (int i = below(kStatements); i > 0 && !BBLOCK_Is_Closed(b[block]); --i)
        put(block, below(20) ? next_operation() : random_call());
      if (BBLOCK_Is_Closed(b[block]) || below(2)) continue;
      append(b[block], OPER_New_Branch({OP_IF_EQT, TC_P64}, scalar(), scalar(), 0.5f));
      add_flow_edge_second(b[block], b[kBlocks]);
    }
    append(b[kBlocks], OPER_New_Return(OP_LRET, {scalar(), scalar(), scalar(), vector(), vector()}));
  }

  std::vector<uint64_t> outcome() {
    Interpreter machine;
    for (TEMP* temp : temp_table) {
      const uint64_t n = 0x9e3779b97f4a7c15 * (temp->number + 1);
      machine.temps[temp] = temp->vector_reg ? Lanes{n, n >> 7, n >> 13} : Lanes{n, n, n};
    }
    machine.temps[all_lanes].fill(kLanes);
    machine.temps[mask].fill(0b101);
    for (uint64_t address = 0; address < 4; ++address) machine.memory[address] = address + 100;
    for (const BBLOCK* block : b)
      for (const STAT* stat : block->stats()) machine.execute(stat->oper);
    return machine.trace;
  }

  std::mt19937 random;
  std::array<VALUE*, 5> scalars;
  std::array<VALUE*, 3> vectors;
  VALUE *mask, *all_lanes;
  VAR* pointee;
  std::vector<OPER*> made;
};

TEST_F(CseRandomTest, ResultsStayTheSame) {
  for (int seed = 0; seed < 5000 && !HasFailure(); ++seed) {
    TearDown(), b.clear(), SetUp();
    random.seed(seed);
    make_program();
    const std::vector<uint64_t> expected = outcome();
    for (bool protect : {true, false}) {
      CSE_run = {};
      CSE_run.increment_protection = protect;
      P2OPT_cse_copy_induction_variable = seed % 2;
      run_phase(PHASE_CSE_Eliminate_Common_Subexpressions);
      EXPECT_EQ(outcome(), expected) << "seed " << seed;
    }
  }
}

}  // namespace
