// The temps, block and constant helpers and the piece state that every part of the vector IL generator shares.
#include <cmath>
#include <string>

#include "../routine_fixture.h"
#include "const/value_text.h"
#include "il/directive_text.h"
#include "il/qloop.h"
#include "p2vec/generate/generator.h"
#include "p2vec/generate/ilg_emit.h"
#include "p2vec/generate/ilg_piece.h"
#include "p2vec/records/ploop_info.h"

namespace {

class GenerationHelpersTest : public RoutineTest {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    ILG_Reset_Temp_Counters();
    block = new_bblock();
    at = {&context, block, nullptr, temp(DTYPE_SI64, "vl")};
  }

  std::vector<STAT*> stats() const {
    std::vector<STAT*> all;
    for (STAT* stat : block->stats()) all.push_back(stat);
    return all;
  }

  generation_context context;
  BBLOCK* block = nullptr;
  ILG_cursor at;
};

// Each family counts from 1 after a reset, whatever was made before; the raw form shares the vector family.
TEST_F(GenerationHelpersTest, TempFamiliesAreNumberedFromOneAfterAReset) {
  ILG_New_Vector_Temp(DTYPE_SI64);
  ILG_New_Vector_Reg_Temp(at, DTYPE_F64);
  ILG_Reset_Temp_Counters();

  TEMP* work = ILG_New_Vector_Temp(DTYPE_SI32);
  TEMP* vector = ILG_New_Vector_Reg_Temp(at, DTYPE_F64);
  TEMP* raw = ILG_New_Vector_Reg_Temp_Raw(at, DTYPE_F32);
  TEMP* mask = ILG_New_Mask_Temp(at);
  EXPECT_EQ(std::string(work->name), "v_S1");
  EXPECT_EQ(std::string(vector->name), "v_V1");
  EXPECT_EQ(std::string(raw->name), "v_V2");
  EXPECT_EQ(std::string(mask->name), "v_M1");
  EXPECT_FALSE(work->vector_reg);
  EXPECT_TRUE(vector->vector_reg && raw->vector_reg);
  EXPECT_EQ(raw->dtype, DTYPE_F32);
  EXPECT_TRUE(mask->mask_reg);
  EXPECT_EQ(mask->dtype, DTYPE_I64);
  context.packed = true;
  EXPECT_EQ(ILG_New_Mask_Temp(at)->dtype, DTYPE_I128);
}

// First successors are followed to the end; a chain that comes back on itself stops before it repeats.
TEST_F(GenerationHelpersTest, ChainEndFollowsFirstSuccessors) {
  BBLOCK *a = new_bblock(), *b = new_bblock(), *c = new_bblock(), *side = new_bblock();
  add_flow_edge(a, side);
  add_flow_edge(a, b);  // the new edge comes first
  add_flow_edge(b, c);
  EXPECT_EQ(ILG_Chain_End(a), c);
  EXPECT_EQ(ILG_Chain_End(c), c);
  add_flow_edge(c, a);
  EXPECT_EQ(ILG_Chain_End(a), c);
}

TEST_F(GenerationHelpersTest, IntConstantIsReadByWidth) {
  struct row {
    VALUE* constant;
    int64_t n;
    bool expected;
  };
  const row rows[] = {
      {number(1, DTYPE_SI32), 1, true},  {number(-1, DTYPE_SI32), -1, true}, {number(-1, DTYPE_I32), -1, true},
      {number(1, DTYPE_SI64), 1, true},  {number(-1, DTYPE_SI64), -1, true}, {number(1, DTYPE_I64), 1, true},
      {number(2, DTYPE_SI64), 1, false}, {number(1, DTYPE_SI16), 1, false},  {CONST_Float(DTYPE_F64, 1.0), 1, false},
      {temp(DTYPE_SI64), 1, false},
  };
  for (const row& r : rows) EXPECT_EQ(ILG_Is_Int_Constant(r.constant, r.n), r.expected);
}

// A value already in the length type is the answer; another is converted just before the given statement.
TEST_F(GenerationHelpersTest, ConversionToTheLengthTypeGoesBeforeTheStatement) {
  TEMP *length = temp(DTYPE_SI64, "n"), *narrow = temp(DTYPE_SI32, "k");
  STAT* first = BBLOCK_Append_Stat(block, new_stat(OPER_New_Assign(temp(), number(0))));
  STAT* last = BBLOCK_Append_Stat(block, new_stat(OPER_New_Assign(temp(), number(1))));
  EXPECT_EQ(ILG_Convert_To_Length_Type(last, length, DTYPE_SI64, nullptr), length);
  EXPECT_EQ(stats().size(), 2u);

  VALUE* converted = ILG_Convert_To_Length_Type(last, narrow, DTYPE_SI64, nullptr);
  ASSERT_NE(converted, narrow);
  EXPECT_EQ(converted->dtype, DTYPE_SI64);
  EXPECT_EQ(std::string(VALUE_As_Temp(converted)->name), "conv_temp");
  const std::vector<STAT*> all = stats();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], first);
  EXPECT_TRUE(all[1]->oper->is(OP_CONV));
  EXPECT_EQ(all[1]->oper->dest(), converted);
  EXPECT_EQ(all[1]->oper->src1(), narrow);
  EXPECT_EQ(all[2], last);
}

// An offset temp made for a piece is kept both in the context and in the piece; entering the piece again takes its
// own temps back, and entering another piece takes that one's.
TEST_F(GenerationHelpersTest, OffsetTempsFollowThePieceEntered) {
  PLOOP first, second;
  WORK_VECTOR narrow, wide;
  narrow.size = 4;
  wide.size = 8;
  ILG_Enter_Ploop(context, &first);
  TEMP* offset_8 = ILG_Offset_Temp(at, &wide);
  EXPECT_EQ(ILG_Offset_Temp(at, &wide), offset_8);
  EXPECT_EQ(ILG_Ploop_Offset_Temps(&first), (std::pair<TEMP*, TEMP*>{nullptr, offset_8}));

  ILG_Enter_Ploop(context, &second);
  EXPECT_EQ(context.ploop, &second);
  EXPECT_EQ(context.offset_temp_8, nullptr);
  TEMP* offset_4 = ILG_Offset_Temp(at, &narrow);
  EXPECT_EQ(ILG_Ploop_Offset_Temps(&second), (std::pair<TEMP*, TEMP*>{offset_4, nullptr}));

  ILG_Enter_Ploop(context, &first);
  EXPECT_EQ(context.offset_temp_8, offset_8);
  EXPECT_EQ(context.offset_temp_4, nullptr);
  ILG_Set_Current_Ploop(context, &second);
  EXPECT_EQ(context.ploop, &second);
  EXPECT_EQ(context.offset_temp_8, offset_8);
}

// The sum keeps the caller's volatility and type code, and takes the cursor's mask and length.
TEST_F(GenerationHelpersTest, VsumKeepsTheFieldAndType) {
  TEMP *source = ILG_New_Vector_Reg_Temp(at, DTYPE_F64), *mask = ILG_New_Mask_Temp(at);
  const operation_word word = operation_word(OP_GADD, TC_F64).with_volatility(SUPER_VOL);
  TEMP* sum = ILG_Emit_Vsum(at.under(mask), word, {at, DTYPE_F64}, source);
  ASSERT_EQ(stats().size(), 1u);
  const OPER* op = stats()[0]->oper;
  EXPECT_TRUE(op->is(OP_VSUM));
  EXPECT_EQ(op->type(), TC_F64);
  EXPECT_EQ(op->volatility(), SUPER_VOL);
  EXPECT_EQ(op->dest(), sum);
  EXPECT_EQ(op->src1(), source);
  EXPECT_EQ(op->lanes().mask, mask);
  EXPECT_EQ(op->lanes().length, at.length);
}

// Every reduction's accumulator starts from the value that leaves each element as it is; a pointer sum runs as
// signed 64-bit, and a floating sum starts from -0, which is the one zero that changes no sum.
TEST_F(GenerationHelpersTest, ReductionIdentities) {
  const operation_word AND = operation_word(OP_GBANDOR).with_logic(LOGIC_AND);
  const operation_word OR = operation_word(OP_GBANDOR).with_logic(LOGIC_OR);
  const std::vector<DTYPE> integers = {DTYPE_I32, DTYPE_SI32, DTYPE_I64, DTYPE_SI64};
  const std::vector<DTYPE> numbers = {DTYPE_I32, DTYPE_SI32, DTYPE_I64, DTYPE_SI64, DTYPE_F32, DTYPE_F64};
  struct row {
    const char* name;
    std::vector<operation_word> steps;
    std::vector<DTYPE> kinds;
    int64_t value;
  };
  const row rows[] = {
      {"sum", {OP_GADD}, {DTYPE_SI64, DTYPE_I32, DTYPE_SI32, DTYPE_I64, DTYPE_F32, DTYPE_F64}, 0},
      {"product", {OP_GIMUL, OP_GFMUL}, numbers, 1},
      {"and", {AND}, integers, -1},
      {"or, xor", {OR, OP_GBXOROP}, integers, 0},
  };
  for (const row& r : rows)
    for (DTYPE kind : r.kinds) {
      const operation_word step = DTYPE_Is_Float(kind) || r.steps.size() == 1 ? r.steps.back() : r.steps.front();
      SCOPED_TRACE(std::string(r.name) + " of " + DTYPE_Text(kind));
      VALUE* identity = ILG_Reduction_Identity(step, kind);
      ASSERT_EQ(identity->dtype, kind);
      if (!DTYPE_Is_Float(kind)) {
        const uint64_t bits = DTYPE_Width(kind) == 64 ? ~uint64_t(0) : (uint64_t(1) << DTYPE_Width(kind)) - 1;
        EXPECT_EQ(CONST_Unsigned_Value(identity) & bits, uint64_t(r.value) & bits);
        continue;
      }
      EXPECT_EQ(CONST_Double_Value(identity), double(r.value));
      EXPECT_EQ(std::signbit(CONST_Double_Value(identity)), step.is(OP_GADD));
    }
}

}  // namespace

// A loop begin made without a model has the default words and no position; one made from the loop's own copies it,
// marked as vectorised. Either goes in front of what the block holds.
TEST_F(GenerationHelpersTest, LoopBeginWordsWithAndWithoutAModel) {
  QLOOP_INFO info;
  QLOOP loop;
  loop.info = &info;
  info.directives = get_default_loop_directives();
  STAT* held = BBLOCK_Append_Stat(block, new_stat(OPER_New_Assign(temp(), number(0))));

  auto words = [](const OPER* op) {
    return std::vector<int64_t>{op->trip_estimate(), op->loop_note1(), op->loop_note2(),     op->loop_note3(),
                                op->loop_note4(),    op->loop_count(), op->loop_protected(), op->loop_guarded()};
  };
  OPER* made = ILG_New_Loop_Begin(block, &loop);
  EXPECT_EQ(words(made), (std::vector<int64_t>{100, -1, -1, 0, 0, -1, 1, 1}));
  EXPECT_EQ(made->position, nullptr);
  EXPECT_EQ(made->directives(), info.directives);
  EXPECT_EQ(stats(), (std::vector<STAT*>{block->first_stat, held}));
  EXPECT_EQ(block->first_stat->oper, made);

  OPER* model = OPER_New_Loop_Begin(info.directives);
  model->trip_estimate() = 7;
  model->loop_note1() = 11;
  model->loop_note2() = 12;
  model->loop_note3() = 13;
  model->loop_note4() = 14;
  model->loop_count() = 700;
  model->loop_protected() = true;
  BBLOCK* header = new_bblock();
  info.loop_begin_stat = BBLOCK_Append_Stat(header, new_stat(model));
  BBLOCK* empty = new_bblock();
  OPER* copied = ILG_New_Loop_Begin(empty, &loop);
  EXPECT_NE(copied, model);
  EXPECT_EQ(words(copied), (std::vector<int64_t>{7, 11, -1, 0, 14, 700, 1, 0}));
  EXPECT_EQ(copied->position, model->position);
  EXPECT_EQ(empty->first_stat->oper, copied);
  EXPECT_EQ(words(model), (std::vector<int64_t>{7, 11, 12, 13, 14, 700, 1, 0}));
}
