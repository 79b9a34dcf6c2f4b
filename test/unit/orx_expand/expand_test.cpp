// Expands operations that no program in LLVM IR leads to, and runs the integer IL-3 that comes out.

#include "il3/expand.h"

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "../routine_fixture.h"
#include "expand_phases.h"
#include "il1/temps.h"
#include "il2/arith.h"
#include "il2/call.h"
#include "il2/expand.h"
#include "il2/state.h"
#include "il2/terms.h"
#include "il2/vector.h"
#include "il3/call.h"
#include "intrin/intrin.h"
#include "source_info/position.h"
#include "symtab/frame.h"
#include "symtab/internal_variables.h"
#include "tdu/block_order.h"
#include "util/scoped_value.h"

namespace {

class ExpandTest : public RoutineTest {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    const auto any_value = [](DTYPE dtype) { return variable(dtype, ALLOC_TEMPLATE); };
    IL1_Set_Internal_Variable_Hooks({nullptr, nullptr, any_value, any_value});
    GLOB_routine_name = "f";
    block = new_bblock();
    IL2_Reset();
  }

  VALUE* input(DTYPE dtype, int64_t value) {
    TEMP* holder = temp(dtype);
    registers[holder] = CONST_Int_Value(CONST_Int(dtype, value));
    return holder;
  }

  // The whole register that the operation's result ends up in.
  int64_t expand_and_run(OPER* op) {
    const VALUE* result = op->dest();
    append(block, op);
    IL2_Expand_Memory_Ops();
    return finish_and_run(result);
  }

  // `shape`, if given, receives the outline of the IL-3 that runs.
  int64_t finish_and_run(const VALUE* result, std::string* shape = nullptr) {
    IL2_Expand_Arithmetic_Ops();
    IL3_Expand_IL2();
    if (shape) *shape = outline();
    return run(result);
  }

  // Runs the block's IL-3, which it empties.
  int64_t run(const VALUE* result) {
    for (STAT* stat : block->stats()) {
      registers[stat->oper->dest()] = execute(stat->oper);
      STAT_Remove(stat);
    }
    return registers.at(result);
  }

  // A temp whose register holds the bits as they are, whether or not they are in its type's form.
  VALUE* register_of(DTYPE dtype, uint64_t bits) {
    TEMP* holder = temp(dtype);
    registers[holder] = int64_t(bits);
    return holder;
  }

  // A new block that holds only the vector operation, unmasked and of 64 elements.
  STAT* vector_statement(OPER* op) {
    op->vector_length() = CONST_Int(DTYPE_SI32, 64);
    op->mask() = CONST_No_Mask(op->has(OPER_PROP_PACKED));
    block = new_bblock();
    return append(block, op);
  }

  // The block's groups, each with its half and its constant stride.
  std::string outline() const {
    std::string text;
    for (const STAT* stat : block->stats()) {
      const OPER* op = stat->oper;
      text += std::string(text.empty() ? "" : " ") + op->group_name();
      if (op->has(MOD_half)) text += "." + std::string(nth_listed_name("LO.UP.PN.LO_UP.", op->half()));
      if (CONST_Is_Int(op->value_in(SLOT_stride))) text += "/" + std::to_string(CONST_Int_Value(op->stride()));
    }
    return text;
  }

  // The block's statements with their operands: a temp by its name, a new one as t1, t2 ... in order of definition,
  // a constant by its value, and the code of a selection or a conditional move.
  std::string shape() const {
    std::map<const VALUE*, std::string> names;
    const auto name = [&](const VALUE* value) -> std::string {
      if (const TEMP* temp = VALUE_As_Temp(value))
        return names.count(temp) ? names[temp] : temp->name[0] == '?' ? "?" : temp->name;
      return CONST_Is_Int(value) ? std::to_string(CONST_Int_Value(value))
                                 : std::to_string(int64_t(CONST_Double_Value(value)));
    };
    std::string text;
    for (const STAT* stat : block->stats()) {
      const OPER* op = stat->oper;
      if (VALUE_As_Temp(op->dest())->name[0] == '?' && !names.count(op->dest()))
        names[op->dest()] = "t" + std::to_string(names.size() + 1);
      text += (text.empty() ? "" : " ") + name(op->dest()) + "=" + op->group_name();
      if (op->is(OP_SLCT_EQT) || op->is(OP_SLCT_REL) || op->is(OP_CMOV))
        text += "." + std::string(nth_listed_name(modifier_fields[MOD_comparison].value_names, op->comparison()));
      text += "(";
      for (VALUE* value : op->uses()) text += (text.back() == '(' ? "" : ",") + name(value);
      text += ")";
    }
    return text;
  }

  BBLOCK* block;

 private:
  uint64_t read(const VALUE* value) const {
    return !value ? 0 : VALUE_Is_Const(value) ? CONST_Int_Value(value) : registers.at(value);
  }

  static uint64_t extend(operand_type_code type, uint64_t n) {
    return type == TC_SI32 ? int32_t(n) : type == TC_I32 ? uint64_t{uint32_t(n)} : n;
  }

  uint64_t execute(const OPER* op) const {
    const uint64_t a = read(op->src1()), b = read(op->value_in(SLOT_src2));
    switch (op->group()) {
      case OP_ASSIGN: return a;
      case OP_LI: return a + (b << (op->upper() ? 32 : 0));
      case OP_ADD: return extend(op->type(), a + b);
      case OP_SUB: return extend(op->type(), a - b);
      case OP_MAX: return std::max<int64_t>(a, b);
      case OP_MIN: return std::min<int64_t>(a, b);
      case OP_MUL: return extend(op->type(), a * b);
      case OP_BANDOR: return op->logic() == LOGIC_AND ? a & b : a | b;
      case OP_BEQVOP: return a ^ b;
      case OP_LSHIFT:
        if (op->shift() == SHIFT_LSR) return a >> b;
        if (op->shift() != SHIFT_ASHR) return extend(op->second_type(), a << b);
        return extend(op->second_type(), (op->second_type() < TC_I64 ? int32_t(a) : int64_t(a)) >> b);
      default: ADD_FAILURE() << OPER_Text(op); return 0;
    }
  }

  std::map<const VALUE*, uint64_t> registers;
};

int64_t held_as(DTYPE dtype, uint64_t n) { return CONST_Int_Value(CONST_Int(dtype, n)); }

TEST_F(ExpandTest, LoadsEveryShapeOfConstant) {
  const uint64_t halves[] = {0, 1, 63, 64, 0x7fffffff, 0x80000000, 0xffffffc0, 0xffffffff};
  for (bool saving : {false, true})
    for (DTYPE dtype : {DTYPE_SI64, DTYPE_I64, DTYPE_I32})
      for (uint64_t high : halves)
        for (uint64_t low : halves) {
          P2OPT_generate_saving_constants = saving;
          const uint64_t n = high << 32 | low;
          EXPECT_EQ(expand_and_run(OPER_New_Assign(temp(dtype), number(n, dtype))), held_as(dtype, n));
        }
}

// The sequence is picked by the bits the constant needs, the sign bit counted where there is one.
TEST_F(ExpandTest, EachConstantTakesTheShortestSequenceThatHoldsIt) {
  const struct {
    DTYPE dtype;
    uint64_t n;
    bool saving;
    const char* outline;
  } cases[] = {
      {DTYPE_SI64, 63, true, "BANDOR"},
      {DTYPE_SI64, 64, true, "LI"},
      {DTYPE_I64, 63, true, "BANDOR"},
      {DTYPE_I64, 64, true, "LI"},
      {DTYPE_I64, 0x7fffffff, true, "LI"},
      {DTYPE_I64, 0xffffffff, true, "LI BANDOR"},
      {DTYPE_SI64, 0xffffffff80000000, true, "LI"},
      {DTYPE_SI64, 0x500000000, true, "LI"},
      {DTYPE_SI64, 0x80000000ffffffff, false, "LI BANDOR LI"},
      {DTYPE_SI64, 0x80000000ffffffff, true, "LI LI"},
  };
  for (const auto& row : cases) {
    block = new_bblock();
    P2OPT_generate_saving_constants = row.saving;
    TEMP* result = temp(row.dtype);
    append(block, OPER_New_Assign(result, number(row.n, row.dtype)));
    std::string shape;
    EXPECT_EQ(finish_and_run(result, &shape), held_as(row.dtype, row.n)) << std::hex << row.n;
    EXPECT_EQ(shape, row.outline) << std::hex << row.n;
  }
}

// A first source may be a small immediate, a second only a mask; anything else is loaded whole.
TEST_F(ExpandTest, ConstantsStayWhereTheirPlaceTakesThem) {
  const struct {
    bool constant_first;
    int64_t constant;
    const char* outline;
  } cases[] = {
      {true, 63, "SUB"},     {true, 64, "LI SUB"},           {true, -64, "SUB"},
      {false, 7, "SUB"},     {false, 0xffffffff, "SUB"},     {false, 5, "LI SUB"},
      {false, -2, "SUB"},    {false, 0x123456789, "LI LI SUB"},
  };
  for (const auto& row : cases) {
    block = new_bblock();
    VALUE* other = input(DTYPE_SI64, 1000);
    VALUE* constant = number(row.constant, DTYPE_SI64);
    TEMP* result = temp(DTYPE_SI64);
    append(block, OPER_New_Binary({OP_SUB, TC_SI64}, result, row.constant_first ? constant : other,
                                  row.constant_first ? other : constant));
    std::string shape;
    EXPECT_EQ(finish_and_run(result, &shape), row.constant_first ? row.constant - 1000 : 1000 - row.constant)
        << row.constant;
    EXPECT_EQ(shape, row.outline) << row.constant;
  }
}

// A narrowing or a change of kind extends the register anew; only a value whose code comes first in kind and width
// is moved as it stands, and a pointer never is.
TEST_F(ExpandTest, IntegerConversionsExtendTheirRegister) {
  const struct {
    DTYPE to, from;
    uint64_t value;
    const char* outline;
  } cases[] = {
      {DTYPE_SI32, DTYPE_SI8, 0xff, "ASSIGN"},          {DTYPE_SI32, DTYPE_I8, 0xff, "ADD"},
      {DTYPE_SI32, DTYPE_P64, 0x1fffffffe, "ADD"},      {DTYPE_SI16, DTYPE_I8, 0xff, "LSHIFT LSHIFT"},
      {DTYPE_SI8, DTYPE_SI16, 0x1ff, "LSHIFT LSHIFT"},  {DTYPE_I16, DTYPE_SI8, 0xff, "LSHIFT LSHIFT"},
      {DTYPE_I16, DTYPE_I8, 0xff, "ASSIGN"},            {DTYPE_I8, DTYPE_I16, 0x1ff, "BANDOR"},
      {DTYPE_I64, DTYPE_SI32, 0xffffffff, "ASSIGN"},
  };
  for (const auto& row : cases) {
    block = new_bblock();
    TEMP* result = temp(row.to);
    append(block, OPER_New_Conversion(OP_CONV, result, input(row.from, row.value)));
    std::string shape;
    EXPECT_EQ(finish_and_run(result, &shape), held_as(row.to, held_as(row.from, row.value)))
        << int(row.to) << " from " << int(row.from);
    EXPECT_EQ(shape, row.outline) << int(row.to) << " from " << int(row.from);
  }
}

// A conversion to its own type is made as one from a type of the same width, and leaves the register in the type's
// form whatever its upper bits held.
TEST_F(ExpandTest, ConversionsToTheirOwnTypeExtendAgain) {
  const uint64_t bits = 0x123456789abcdef0;
  const struct {
    DTYPE dtype;
    const char* outline;
  } cases[] = {{DTYPE_I8, "BANDOR"}, {DTYPE_I32, "BANDOR"}, {DTYPE_SI16, "LSHIFT LSHIFT"}, {DTYPE_SI32, "ADD"},
               {DTYPE_SI64, "ASSIGN"}};
  for (const auto& row : cases) {
    block = new_bblock();
    TEMP* result = temp(row.dtype);
    IL3_Expand_Stat(append(block, OPER_New_Conversion(OP_CONV, result, register_of(row.dtype, bits))));
    EXPECT_EQ(outline(), row.outline) << int(row.dtype);
    EXPECT_EQ(run(result), held_as(row.dtype, bits)) << int(row.dtype);
  }
}

TEST_F(ExpandTest, BitFieldsLeaveTheirResultExtended) {
  const uint64_t container = 0x9abcdef0c3a5b697, inserted = 0xfffffffffffffff5;
  for (DTYPE dtype : {DTYPE_I8, DTYPE_SI8, DTYPE_SI16, DTYPE_I32, DTYPE_SI32, DTYPE_I64, DTYPE_SI64})
    for (int offset : {0, 2, DTYPE_Width(dtype) - 5}) {
      const auto field = [&](operation_word word) { return word.with_field_offset(offset).with_field_width(5); };
      const uint64_t bits = container >> offset & 31;
      for (bool is_unsigned : {false, true})
        EXPECT_EQ(expand_and_run(OPER_New_Unary(field(OP_FIELD_EXT).with_is_unsigned(is_unsigned), temp(dtype),
                                                input(dtype, container))),
                  held_as(dtype, is_unsigned || bits < 16 ? bits : bits - 32));
      EXPECT_EQ(expand_and_run(
                    OPER_New_Binary(field(OP_FIELD_MRG), temp(dtype), input(dtype, container), input(dtype, inserted))),
                held_as(dtype, container ^ (bits ^ (inserted & 31)) << offset));
    }
}

TEST_F(ExpandTest, SumsAndProductsKeepTheirValueUnderEverySetting) {
  std::mt19937 random(1);
  for (int round = 0; round < 2000; ++round) {
    P2OPT_expand_polynomial = round & 1;
    P2OPT_associative_transformation = round & 2;
    const bool is_sum = round & 4;
    const DTYPE dtype = round & 8 ? DTYPE_I32 : DTYPE_SI64;

    std::vector<VALUE*> operands;
    std::vector<int32_t> subtracted;
    uint64_t expected = !is_sum;
    for (int count = 1 + random() % 5; count > 0; --count) {
      const int64_t n = random() % 2 ? int(random() % 4) - 1 : random();
      operands.push_back(random() % 2 ? number(n, dtype) : input(dtype, n));
      if (is_sum) subtracted.push_back(random() % 2);
      expected = !is_sum ? expected * n : subtracted.back() ? expected - n : expected + n;
    }
    OPER* op = OPER_New_Nary({is_sum ? OP_GADD : OP_GIMUL, dtype_value_kind(dtype)}, temp(dtype), operands, subtracted);
    const std::string text = OPER_Text(op);
    ASSERT_EQ(expand_and_run(op), held_as(dtype, expected)) << round << ": " << text;
  }
}

// The shape that each setting gives a sum or a product, after both passes and the expansion of NEG and RECIP that
// follows them. New temps are numbered in order of definition; x, y, z are integer or floating as the group demands.
// Removing terms moves the last of the rest into the first gap.
TEST_F(ExpandTest, SumsAndProductsTakeTheShapeOfTheirSettings) {
  enum : unsigned { POLY = 1, ASSOC = 2, RECIP = 4, D2M = 8, ALL = 15 };
  const struct {
    unsigned settings;
    operation_group group;
    std::vector<const char*> terms;  // a name, a number, and a leading '-' or '/' for an inverted term
    const char* shape;
  } cases[] = {
      {POLY | ASSOC, OP_GADD, {"x", "0", "-y"}, "r=SUB(x,y)"},
      {0, OP_GADD, {"x", "0", "-y"}, "r=SUB(x,y)"},
      {POLY, OP_GADD, {"x", "0", "-y"}, "t1=ADD(x,0) r=SUB(t1,y)"},
      {POLY, OP_GADD, {"-x", "-y"}, "t1=SUB(0,x) r=SUB(t1,y)"},
      {POLY | ASSOC, OP_GADD, {"-x", "-y"}, "t1=ADD(x,y) r=SUB(0,t1)"},
      {POLY | ASSOC, OP_GADD, {"3", "x", "5"}, "r=ADD(8,x)"},
      {POLY, OP_GADD, {"3", "x", "5"}, "t1=ADD(3,x) r=ADD(t1,5)"},
      {POLY | ASSOC, OP_GADD, {"2", "x", "-2"}, "r=ASSIGN(x)"},
      {POLY | ASSOC, OP_GADD, {"x", "-y", "4", "z"}, "t1=ADD(x,z) t2=SUB(t1,y) r=ADD(4,t2)"},
      {0, OP_GADD, {"-x", "y", "z"}, "t1=SUB(y,x) r=ADD(t1,z)"},
      {ALL, OP_GIMUL, {"1", "x", "1"}, "r=ASSIGN(x)"},
      {0, OP_GIMUL, {"1", "1"}, "r=ASSIGN(1)"},
      {POLY | ASSOC, OP_GIMUL, {"3", "x", "5", "y"}, "t1=MUL(y,x) r=MUL(t1,15)"},
      // Without polynomial expansion the product takes the place of the first constant.
      {0, OP_GIMUL, {"x", "3", "y", "5"}, "t1=MUL(x,15) r=MUL(t1,y)"},
      {0, OP_GIMUL, {"3", "5", "7"}, "r=ASSIGN(105)"},
      {ALL, OP_GFMUL, {"x", "/y", "/z"}, "t1=MUL(y,z) r=DIV(x,t1)"},
      {ALL, OP_GFMUL, {"1", "/y"}, "r=DIV(1,y)"},
      {POLY, OP_GFMUL, {"1", "/y"}, "r=DIV(1,y)"},
      {0, OP_GFMUL, {"/x", "/y"}, "t1=MUL(x,y) r=DIV(1,t1)"},
      {RECIP | D2M, OP_GFMUL, {"2", "x", "/y", "3"}, "t1=MUL(6,x) r=DIV(t1,y)"},
      // Neither of these may lose a factor: the constant when no other factor is left, the first of two divisors when
      // a step begins with them.
      {RECIP | D2M, OP_GFMUL, {"2", "3", "/y"}, "r=DIV(6,y)"},
      {0, OP_GFMUL, {"/x", "/y", "z"}, "t1=DIV(1,x) t2=DIV(t1,y) r=MUL(t2,z)"},
  };
  for (const auto& row : cases) {
    scoped_value polynomial(P2OPT_expand_polynomial, bool(row.settings & POLY));
    scoped_value associative(P2OPT_associative_transformation, bool(row.settings & ASSOC));
    scoped_value reciprocal(P2OPT_reciprocal_math, bool(row.settings & RECIP));
    scoped_value to_multiply(P2OPT_divide_to_multiply, bool(row.settings & D2M));
    const DTYPE dtype = row.group == OP_GFMUL ? DTYPE_F64 : DTYPE_SI64;
    std::map<std::string, TEMP*> inputs;
    std::vector<VALUE*> operands;
    std::vector<int32_t> inverted;
    for (std::string term : row.terms) {
      inverted.push_back(term[0] == '-' || term[0] == '/');
      if (inverted.back()) term.erase(0, 1);
      if (std::isdigit(term[0]))
        operands.push_back(dtype == DTYPE_F64 ? CONST_Float(dtype, std::stoi(term)) : number(std::stoi(term)));
      else
        operands.push_back(inputs.count(term) ? inputs[term] : inputs[term] = temp(dtype, strdup(term.c_str())));
    }
    block = new_bblock();
    TEMP* result = temp(dtype, "r");
    const operation_word word(row.group, dtype_value_kind(dtype));
    append(block, OPER_New_Nary(word, result, operands, row.group == OP_GIMUL ? Span<const int32_t>() : inverted));
    IL2_Expand_Arithmetic_Ops();

    EXPECT_EQ(shape(), row.shape) << row.settings << " " << row.terms.size();
  }
}

// An automatic address is an offset below the frame pointer by the size of automatic storage when the expansion
// began, and the code generator is told that size; a packet of arguments lies above the frame pointer. Once resolved,
// an address is ORed into its destination, here after the load of an offset too wide for an immediate.
TEST_F(ExpandTest, AutomaticAddressesAreOffsetsBelowTheFrame) {
  constexpr int64_t FAR = int64_t{1} << 20;
  VAR *local = variable(DTYPE_SI64), *argument = variable(DTYPE_SI64);
  local->offset = 8, local->pack->offset = 16;
  argument->offset = FAR, argument->pack->parg_block = true;
  routine_frame.offset = 64;
  routine_frame.il3_size = 0;
  TEMP *below = temp(), *above = temp();
  append(block, OPER_New_Assign(above, LTCONST_Var_Address(DTYPE_P64, argument)));
  append(block, OPER_New_Assign(below, LTCONST_Var_Address(DTYPE_P64, local)));
  std::string shape;
  EXPECT_EQ(finish_and_run(below, &shape), 8 + 16 - 64);
  EXPECT_EQ(shape, "LI BANDOR");
  EXPECT_EQ(routine_frame.il3_size, 64);
  EXPECT_TRUE(local->frame_offset_used && argument->frame_offset_used);

  block = new_bblock();
  append(block, OPER_New_Assign(above, LTCONST_Var_Address(DTYPE_P64, argument)));
  EXPECT_EQ(finish_and_run(above, &shape), FAR);
  EXPECT_EQ(shape, "LI BANDOR");

  // A static address, and a sum on one, are left to the loader.
  VAR* kept = variable(DTYPE_SI64, ALLOC_STATIC);
  for (VALUE* address : {static_cast<VALUE*>(LTCONST_Var_Address(DTYPE_P64, kept)),
                         static_cast<VALUE*>(LTCONST_Create_Binary(
                             DTYPE_P64, LTCONST_plus, LTCONST_Var_Address(DTYPE_P64, kept), number(24)))}) {
    block = new_bblock();
    append(block, OPER_New_Assign(temp(DTYPE_P64), address));
    IL3_Expand_IL2();
    EXPECT_EQ(outline(), "LEA");
  }
}

// A logical chain is left to the code generator as it comes; a bit chain folds its constants.
TEST_F(ExpandTest, LogicalChainsKeepTheirConstants) {
  const std::vector<VALUE*> one_or_zero = {number(1), number(0)}, six_or_three = {number(6), number(3)};
  const std::vector<int32_t> plain = {0, 0};
  append(block, OPER_New_Nary(operation_word(OP_GANDOR, TC_SI64).with_logic(LOGIC_OR), temp(), one_or_zero, plain));
  append(block, OPER_New_Nary(operation_word(OP_GBANDOR, TC_SI64).with_logic(LOGIC_OR), temp(), six_or_three, plain));
  IL2_Expand_Arithmetic_Ops();
  EXPECT_EQ(outline(), "BANDOR ASSIGN");
}

TEST_F(ExpandTest, EquivalenceAndNarrowedPointers) {
  const operation_word equivalence = operation_word(OP_GBXOROP).with_complemented(true);
  EXPECT_EQ(expand_and_run(OPER_New_Nary(equivalence, temp(DTYPE_I32), {input(DTYPE_I32, 6), input(DTYPE_I32, 3)})),
            0xfffffffa);
  EXPECT_EQ(expand_and_run(OPER_New_Conversion(OP_CONV, temp(DTYPE_SI32), input(DTYPE_P64, 0x1fffffffe))), -2);
}

TEST_F(ExpandTest, DivisorsAreGatheredOnlyUnderReciprocalMath) {
  P2OPT_associative_transformation = true;
  for (bool reciprocal : {false, true}) {
    P2OPT_reciprocal_math = reciprocal;
    block = new_bblock();
    const auto real = [] { return temp(DTYPE_F64); };
    append(block, OPER_New_Nary({OP_GFMUL, TC_F64}, real(), {real(), real(), real()}, {1, 0, 1}));
    IL2_Expand_Arithmetic_Ops();
    EXPECT_EQ(outline(), reciprocal ? "MUL DIV" : "DIV DIV");
  }
}

TEST_F(ExpandTest, FloatingSelectIntoItsOwnOperandKeepsNaNOut) {
  TEMP *a = temp(DTYPE_F64), *b = temp(DTYPE_F64);
  IL2_Expand_Slct_Rel(append(block, OPER_New_Select({OP_SLCT_REL, TC_F64, CMP_GT}, a, a, b, a, b)));
  EXPECT_EQ(outline(), "CMP CMOV");
  EXPECT_EQ(block->last_stat->oper->comparison(), CMP_LENAN);

  GLOB_fast_math = true;
  IL2_Expand_Slct_Rel(append(block, OPER_New_Select({OP_SLCT_REL, TC_F64, CMP_GT}, a, a, b, b, a)));
  EXPECT_EQ(outline(), "CMP CMOV FMIN");
}

// The single operations after their expander: constants fold, and what is left takes the form the code generator
// knows. A floating negation flips the sign bit, which a product by -1 leaves alone in a NaN; the floating maximum
// instructions pass over a NaN, and stand for a selection only where the result may change.
TEST_F(ExpandTest, SingleOperationsFoldOrTakeTheirMachineForms) {
  enum : unsigned { ZERO_MINUS = 1, FAST = 2 };
  const auto i64 = [](const char* name) { return temp(DTYPE_SI64, name); };
  const auto i32 = [](const char* name) { return temp(DTYPE_SI32, name); };
  const auto u32 = [](const char* name) { return temp(DTYPE_I32, name); };
  const auto f64 = [](const char* name) { return temp(DTYPE_F64, name); };
  const auto f128 = [](const char* name) { return temp(DTYPE_F128, name); };
  const auto real = [](int n) { return CONST_Float(DTYPE_F64, n); };
  const auto shift_of = [](shift_kind kind, int64_t value, int64_t count) {
    return OPER_New_Binary(operation_word(OP_SHIFT, TC_SI64).with_shift(kind), temp(DTYPE_SI64, "r"), number(value),
                           number(count, DTYPE_SI32));
  };
  const auto select = [](operation_group group, operand_type_code type, comparison_code code, VALUE* dest, VALUE* a,
                         VALUE* b, VALUE* x, VALUE* y) { return OPER_New_Select({group, type, code}, dest, a, b, x, y); };
  TEMP *a = i64("a"), *b = i64("b"), *x = i64("x"), *y = i64("y");
  TEMP *a32 = i32("a"), *b32 = i32("b"), *fa = f64("a"), *fb = f64("b"), *qa = f128("a"), *qb = f128("b");
  const struct {
    unsigned settings;
    OPER* op;
    void (*expand)(STAT*);
    const char* shape;
  } cases[] = {
      {0, OPER_New_Unary({OP_NEG, TC_SI64}, i64("r"), a), IL2_Expand_Neg, "r=SUB(0,a)"},
      {0, OPER_New_Unary({OP_NEG, TC_SI64}, i64("r"), number(5)), IL2_Expand_Neg, "r=ASSIGN(-5)"},
      {ZERO_MINUS, OPER_New_Unary({OP_NEG, TC_F64}, f64("r"), fa), IL2_Expand_Neg, "r=SUB(0,a)"},
      {0, OPER_New_Unary({OP_NEG, TC_F64}, f64("r"), fa), IL2_Expand_Neg, "r=BEQVOP(a,-9223372036854775808)"},
      {0, OPER_New_Binary({OP_DIV, TC_SI64}, i64("r"), a, number(-1)), IL2_Expand_Div, "r=SUB(0,a)"},
      {0, OPER_New_Binary({OP_DIV, TC_SI64}, i64("r"), a, number(1)), IL2_Expand_Div, "r=ASSIGN(a)"},
      {0, OPER_New_Binary({OP_DIV, TC_SI64}, i64("r"), a, number(2)), IL2_Expand_Div, "r=DIV(a,2)"},
      {0, OPER_New_Binary({OP_DIV, TC_SI64}, i64("r"), number(-7), number(2)), IL2_Expand_Div, "r=ASSIGN(-3)"},
      // An unsigned divisor of all ones is the largest number, not -1.
      {0, OPER_New_Binary({OP_DIV, TC_I32}, u32("r"), u32("a"), number(-1, DTYPE_I32)), IL2_Expand_Div,
       "r=DIV(a,4294967295)"},
      {0, OPER_New_Binary({OP_DIV, TC_I32}, u32("r"), u32("a"), number(1, DTYPE_I32)), IL2_Expand_Div, "r=ASSIGN(a)"},
      {0, OPER_New_Unary({OP_RECIP, TC_F64}, f64("r"), fa), IL2_Expand_Recip, "r=DIV(1,a)"},
      {0, OPER_New_Unary({OP_RECIP, TC_F64}, f64("r"), real(1)), IL2_Expand_Recip, "r=ASSIGN(1)"},
      {0, shift_of(SHIFT_LSL, 3, 2), IL2_Expand_Shift, "r=ASSIGN(12)"},
      {0, shift_of(SHIFT_ASHR, -8, 1), IL2_Expand_Shift, "r=ASSIGN(-4)"},
      {0, shift_of(SHIFT_ASHL, 3, 2), IL2_Expand_Shift, "r=LSHIFT(3,2)"},
      {0, OPER_New_Unary({OP_FABS, TC_F64}, f64("r"), real(-3)), IL2_Expand_Fabs, "r=ASSIGN(3)"},
      {0, OPER_New_Unary({OP_FABS, TC_F64}, f64("r"), fa), IL2_Expand_Fabs, "r=FABS(a)"},
      {0, OPER_New_Binary({OP_FMAX, TC_F64}, f64("r"), real(2), real(5)), IL2_Expand_Fmax, "r=ASSIGN(5)"},
      {0, OPER_New_Binary({OP_FMIN, TC_F64}, f64("r"), real(2), real(5)), IL2_Expand_Fmin, "r=ASSIGN(2)"},
      {0, OPER_New_Binary({OP_FMAX, TC_F64}, f64("r"), fa, fb), IL2_Expand_Fmax, "r=FMAX(a,b)"},
      {FAST, OPER_New_Binary({OP_FMAX, TC_F128}, f128("r"), qa, qb), IL2_Expand_Fmax,
       "t1=CMP(a,b) r=ASSIGN(b) r=CMOV.GT(r,t1,a)"},
      {FAST, OPER_New_Binary({OP_FMIN, TC_F128}, f128("r"), qa, qb), IL2_Expand_Fmin,
       "t1=CMP(a,b) r=ASSIGN(b) r=CMOV.LT(r,t1,a)"},
      // The immediate comes first, and a relation is mirrored with it.
      {0, OPER_New_Binary({OP_EQT, TC_SI64, CMP_EQ}, i32("r"), number(5), a), IL2_Expand_Eqt,
       "r=SLCT_EQT.EQ(5,a,1,0) SI32"},
      {0, OPER_New_Binary({OP_EQT, TC_SI64, CMP_NE}, i32("r"), a, number(5)), IL2_Expand_Eqt,
       "r=SLCT_EQT.NE(5,a,1,0) SI32"},
      {0, OPER_New_Binary({OP_EQT, TC_SI64, CMP_NE}, i32("r"), number(5), number(5)), IL2_Expand_Eqt, "r=ASSIGN(0)"},
      // An equality is a signed 32-bit truth value, a relation one of its destination's type.
      {0, OPER_New_Binary({OP_EQT, TC_SI64, CMP_EQ}, u32("r"), a, b), IL2_Expand_Eqt, "r=SLCT_EQT.EQ(a,b,1,0) SI32"},
      {0, OPER_New_Binary({OP_REL, TC_SI64, CMP_LT}, u32("r"), a, b), IL2_Expand_Rel, "r=SLCT_REL.LT(a,b,1,0) I32"},
      {0, OPER_New_Binary({OP_REL, TC_SI64, CMP_GT}, i32("r"), a, number(5)), IL2_Expand_Rel,
       "r=SLCT_REL.LT(5,a,1,0) SI32"},
      {0, OPER_New_Binary({OP_REL, TC_SI64, CMP_GE}, i32("r"), number(5), number(5)), IL2_Expand_Rel, "r=ASSIGN(1)"},
      {0, OPER_New_Binary({OP_REL, TC_SI64, CMP_LT}, i32("r"), number(5), number(5)), IL2_Expand_Rel, "r=ASSIGN(0)"},
      {0, OPER_New_Binary({OP_REL, TC_SI64, CMP_LE}, i32("r"), number(6), number(5)), IL2_Expand_Rel, "r=ASSIGN(0)"},
      {0, select(OP_SLCT_REL, TC_SI32, CMP_GT, i32("r"), a32, b32, a32, b32), IL2_Expand_Slct_Rel, "r=MAX(a,b)"},
      {0, select(OP_SLCT_REL, TC_SI32, CMP_GE, i32("r"), a32, b32, b32, a32), IL2_Expand_Slct_Rel, "r=MIN(a,b)"},
      {0, select(OP_SLCT_REL, TC_SI64, CMP_LT, i64("r"), a, b, a, b), IL2_Expand_Slct_Rel, "r=MIN(a,b)"},
      {0, select(OP_SLCT_REL, TC_SI64, CMP_LE, i64("r"), a, b, b, a), IL2_Expand_Slct_Rel, "r=MAX(a,b)"},
      {FAST, select(OP_SLCT_REL, TC_F64, CMP_GT, f64("r"), fa, fb, fa, fb), IL2_Expand_Slct_Rel, "r=FMAX(a,b)"},
      {0, select(OP_SLCT_REL, TC_F64, CMP_GT, f64("r"), fa, fb, fa, fb), IL2_Expand_Slct_Rel,
       "t1=CMP(a,b) r=ASSIGN(b) r=CMOV.GT(r,t1,a)"},
      {0, select(OP_SLCT_REL, TC_SI64, CMP_LT, i64("r"), number(2), number(3), x, y), IL2_Expand_Slct_Rel,
       "r=ASSIGN(x)"},
      {0, select(OP_SLCT_REL, TC_SI64, CMP_GE, x, a, b, x, y), IL2_Expand_Slct_Rel, "t1=CMP(a,b) x=CMOV.LT(x,t1,y)"},
      {0, select(OP_SLCT_REL, TC_SI64, CMP_GE, y, a, b, x, y), IL2_Expand_Slct_Rel, "t1=CMP(a,b) y=CMOV.GE(y,t1,x)"},
      {0, select(OP_SLCT_EQT, TC_SI64, CMP_EQ, x, a, b, x, y), IL2_Expand_Slct_Eqt, "t1=CMP(a,b) x=CMOV.NE(x,t1,y)"},
      {0, select(OP_SLCT_EQT, TC_SI64, CMP_NE, y, a, b, x, y), IL2_Expand_Slct_Eqt, "t1=CMP(a,b) y=CMOV.NE(y,t1,x)"},
      {0, select(OP_SLCT_EQT, TC_SI64, CMP_EQ, i64("r"), a, b, x, y), IL2_Expand_Slct_Eqt,
       "t1=CMP(a,b) r=ASSIGN(y) r=CMOV.EQ(r,t1,x)"},
      {0, select(OP_SLCT_EQT, TC_SI64, CMP_NE, i64("r"), number(4), number(4), x, y), IL2_Expand_Slct_Eqt,
       "r=ASSIGN(y)"},
  };
  for (const auto& row : cases) {
    scoped_value zero_minus(P2OPT_negate_is_zero_minus, bool(row.settings & ZERO_MINUS));
    scoped_value fast(GLOB_fast_math, bool(row.settings & FAST));
    block = new_bblock();
    const std::string text = OPER_Text(row.op);
    const bool truth_value = row.op->is(OP_EQT) || row.op->is(OP_REL);
    row.expand(append(block, row.op));
    std::string outcome = shape();
    if (truth_value && !block->last_stat->oper->is(OP_ASSIGN))
      outcome += " " + std::string(nth_listed_name(operand_type_names, block->last_stat->oper->second_type()));
    EXPECT_EQ(outcome, row.shape) << text;
  }

  // The compare of an F128 leaves an F64 that stands to zero as its operands stand to each other.
  block = new_bblock();
  IL2_Expand_Slct_Rel(append(block, select(OP_SLCT_REL, TC_F128, CMP_GT, f128("r"), qa, qb, qa, qb)));
  EXPECT_EQ(block->first_stat->oper->dest()->dtype, DTYPE_F64);
}

TEST_F(ExpandTest, SingleOperationsOfTypesTheyDoNotTakeStop) {
  const struct {
    OPER* op;
    void (*expand)(STAT*);
    const char* message;
  } errors[] = {
      {OPER_New_Unary({OP_FSQRT, TC_SI64}, temp(), temp()), IL2_Check_Fsqrt, "Illegal ARITH op field"},
      {OPER_New_Unary({OP_FABS, TC_SI64}, temp(), temp()), IL2_Expand_Fabs, "Illegal ARITH op field"},
      {OPER_New_Binary({OP_FMAX, TC_SI64}, temp(), temp(), temp()), IL2_Expand_Fmax, "Illegal ARITH op field"},
      {OPER_New_Binary({OP_DIV, TC_F64}, temp(DTYPE_F64), temp(DTYPE_F64), CONST_Float(DTYPE_F64, 2)),
       IL2_Expand_Div, "Illegal ARITH op field"},
      {OPER_New_Nary(operation_word(OP_GBXOROP, TC_SI64), temp(), {temp(), temp(), temp()}), IL2_Check_Gbxorop,
       "Illegal NORM_NOT op field"},
      {OPER_New_Select({OP_SLCT_EQT, TC_SI64, CMP_GT}, temp(), temp(), temp(), temp(), temp()), IL2_Expand_Slct_Eqt,
       "Internal Error\\."},
  };
  for (const auto& row : errors) {
    block = new_bblock();
    STAT* stat = append(block, row.op);
    EXPECT_DEATH(row.expand(stat), row.message) << row.message;
  }
}

// The second step of a sum subtracts only its second term; a first term that is subtracted is put second.
TEST_F(ExpandTest, AStepOfASumWhoseFirstTermIsSubtractedIsExchanged) {
  TEMP *x = temp(DTYPE_SI64, "x"), *y = temp(DTYPE_SI64, "y");
  IL2_Expand_Gadd(append(block, OPER_New_Nary({OP_GADD, TC_SI64}, temp(DTYPE_SI64, "r"), {x, y}, {1, 0})));
  EXPECT_EQ(shape(), "r=SUB(y,x)");
  STAT_Remove(block->first_stat);
  EXPECT_EQ(expand_and_run(OPER_New_Nary({OP_GADD, TC_SI64}, temp(), {input(DTYPE_SI64, 3), input(DTYPE_SI64, 10)},
                                         {1, 0})),
            7);
}

TEST_F(ExpandTest, AlternatingPackedAccessesAreSplit) {
  TEMP *vector = IL_New_Vector_Temp(DTYPE_F32), *mask = IL_New_Mask_Temp();
  const memory_address address =
      memory_address(variable(DTYPE_F32, ALLOC_TEMPLATE), temp(DTYPE_P64), temp()).displaced(temp()).strided(number(8));
  const auto alternating = [](operation_group group) { return operation_word(group, TC_F32).with_half(HALF_LO_UP); };
  append(block, OPER_New_Load(alternating(OP_PVLOAD), vector, address, {nullptr, temp(DTYPE_SI32)}));
  append(block, OPER_New_Store(alternating(OP_PVSTORE), vector, address, {mask, temp(DTYPE_SI32)}));
  IL2_Expand_Vector_Memory_Ops();
  IL2_Expand_Arithmetic_Ops();
  IL3_Expand_IL2();
  EXPECT_EQ(outline(), "ADD ADD ADD PVLD.UP/16 PVLD.LO/16 PVBOR.PN ADD ADD ADD MGETHI PVST.UP/16 MGETLO PVST.LO/16");
}

// An address is a register, a signed 32-bit displacement and a register or zero as the index.
TEST_F(ExpandTest, AddressesTakeTheMachinesForm) {
  constexpr int64_t TWO_TO_THE_31 = int64_t{1} << 31;
  TEMP* const X = temp();
  const struct {
    VALUE *displacement, *index;
    const char* outline;
    int64_t kept_displacement;
    bool indexed_by_x;
  } cases[] = {
      {number(16), X, "LD2", 16, true},
      {number(16), number(5), "LD2", 21, false},
      {X, number(5), "LD2", 5, true},
      {number(int64_t{1} << 40), X, "LI ADD LD2", 0, false},
      {number(-TWO_TO_THE_31), number(0), "LD2", -TWO_TO_THE_31, false},
      {number(TWO_TO_THE_31 - 1), number(0), "LD2", TWO_TO_THE_31 - 1, false},
      {number(TWO_TO_THE_31 - 1, DTYPE_I64), number(0), "LD2", TWO_TO_THE_31 - 1, false},
      {number(TWO_TO_THE_31), number(0), "LI BANDOR LD2", 0, false},
      {number(TWO_TO_THE_31, DTYPE_I64), number(0), "LI BANDOR LD2", 0, false},
      {temp(), X, "ADD LD2", 0, false},
  };
  for (const auto& row : cases) {
    block = new_bblock();
    const memory_address address =
        memory_address(variable(DTYPE_SI64, ALLOC_TEMPLATE), temp(DTYPE_P64), row.displacement).displaced(row.index);
    append(block, OPER_New_Load({OP_ALD2, TC_SI64}, temp(), address));
    IL3_Expand_IL2();
    const OPER* load = block->last_stat->oper;
    EXPECT_EQ(outline(), row.outline) << CONST_Int_Value(row.displacement);
    EXPECT_EQ(CONST_Int_Value(load->displacement()), row.kept_displacement) << outline();
    EXPECT_EQ(load->index() == X, row.indexed_by_x) << outline();
    EXPECT_TRUE(VALUE_Is_Temp(load->index()) || CONST_Is_Int(load->index(), 0)) << outline();
  }
}

// The counts of the two halves stand in for the mask.
TEST_F(ExpandTest, PositionsInAPairOfMasksInterleaveItsHalves) {
  const struct {
    operation_group group;
    int upper, lower, expected;
  } cases[] = {{OP_PMLDZ, 3, 3, 6},  {OP_PMLDZ, 4, 3, 7},  {OP_PMLDZ, 256, 256, 512}, {OP_PMTONE, 4, 3, 7},
               {OP_PMTONE, 4, 4, 8}, {OP_PMTONE, 0, 0, 0}, {OP_PMPOPCNT, 4, 3, 7}};
  for (const auto& row : cases) {
    TEMP *pair = IL_New_Mask_Temp(), *position = temp(DTYPE_SI32);
    pair->dtype = DTYPE_I128;
    append(block, OPER_New_Unary(row.group, position, pair, {nullptr, temp(DTYPE_SI32)}));
    IL2_Expand_Vector_Arithmetic_Ops();
    std::vector<STAT*> halves;
    for (STAT* stat : block->stats()) {
      if (stat->oper->is(OP_MGETHI, OP_MGETLO)) halves.push_back(stat);
      if (!stat->oper->is(OP_MLDZ, OP_MTONE, OP_MPOPCNT)) continue;
      const auto made_by = [&](const STAT* half) { return half->oper->dest() == stat->oper->src1(); };
      const STAT* half = *std::find_if(halves.begin(), halves.end(), made_by);
      const int count = half->oper->is(OP_MGETHI) ? row.upper : row.lower;
      STAT_Replace_Oper(stat, OPER_New_Assign(stat->oper->dest(), input(DTYPE_SI32, count)));
    }
    for (STAT* half : halves) STAT_Remove(half);
    EXPECT_EQ(finish_and_run(position), row.expected);
  }
}

// Both masks are split before the plain group works on the halves.
TEST_F(ExpandTest, PairsOfMasksAreSplitThenJoined) {
  const struct {
    operation_group group;
    bool binary;
    const char* outline;
  } cases[] = {
      {OP_PMAND, true, "MGETHI MGETLO MGETHI MGETLO MAND MAND MCOMB"},
      {OP_PMNND, true, "MGETHI MGETLO MGETHI MGETLO MNND MNND MCOMB"},
      {OP_PMNEG, false, "MGETHI MGETLO MNEG MNEG MCOMB"},
      {OP_PMPOPCNT, false, "MGETHI MGETLO MPOPCNT MPOPCNT ADD"},
      {OP_PMTONE, false, "MGETHI MGETLO MTONE MTONE MUL SUB MUL MAX"},
  };
  for (const auto& row : cases) {
    for (STAT* stat : block->stats()) STAT_Remove(stat);
    TEMP *a = IL_New_Mask_Temp(), *b = IL_New_Mask_Temp();
    a->dtype = b->dtype = DTYPE_I128;
    TEMP* dest = row.binary ? IL_New_Mask_Temp() : temp(DTYPE_SI32);
    if (row.binary) dest->dtype = DTYPE_I128;
    const vector_lanes lanes{nullptr, temp(DTYPE_SI32)};
    append(block, row.binary ? OPER_New_Binary(row.group, dest, a, b, lanes) : OPER_New_Unary(row.group, dest, a, lanes));
    IL2_Expand_Vector_Arithmetic_Ops();
    EXPECT_EQ(outline(), row.outline) << row.outline;
  }
}

// Gaps are filled from the back, a flag going with its value only in the flagged form; the count is what is left.
TEST_F(ExpandTest, CompactionFillsGapsFromTheBack) {
  TEMP *a = temp(DTYPE_SI64), *b = temp(DTYPE_SI64), *c = temp(DTYPE_SI64);
  const auto values = [](const term_list& terms) {
    std::vector<std::pair<VALUE*, bool>> out;
    for (const nary_term& term : terms) out.push_back({term.value, term.inverted});
    return out;
  };
  using list = std::vector<std::pair<VALUE*, bool>>;
  term_list flagged = {{nullptr, false}, {a, false}, {nullptr, true}, {b, false}, {c, true}, {nullptr, false}};
  EXPECT_EQ(OPER_Compact_Flagged_Operands(flagged), 3);
  EXPECT_EQ(values(flagged), (list{{c, true}, {a, false}, {b, false}}));
  term_list plain = {{nullptr, true}, {a, false}, {b, false}};
  EXPECT_EQ(OPER_Compact_Operands(plain), 2);
  EXPECT_EQ(values(plain), (list{{b, true}, {a, false}}));
  term_list one = {{a, false}}, none = {{nullptr, false}, {nullptr, false}};
  EXPECT_EQ(OPER_Compact_Flagged_Operands(one), 1);
  EXPECT_EQ(OPER_Compact_Operands(none), 0);
  EXPECT_TRUE(none.empty());

  term_list factors = {{a}, {CONST_Make(DTYPE_SI64, 1)}, {b}, {CONST_Make(DTYPE_SI64, 1)}};
  const auto is_one = [](const VALUE* value) { return CONST_Is_Int(value, 1); };
  EXPECT_EQ(OPER_Last_Operand_Differing(factors, is_one)->value, b);
  EXPECT_EQ(OPER_Last_Operand_Differing({{CONST_Make(DTYPE_SI64, 1)}}, is_one), nullptr);
}

// Packed sums, products and logic of two operands: a scalar is spread over both halves and comes first; what the
// machine cannot do on packed lanes is done for each half under that half's mask and shuffled together.
TEST_F(ExpandTest, PackedTwoOperandStepsSpreadScalarsAndSplitHalves) {
  TEMP *f = IL_New_Vector_Temp(DTYPE_F32), *i = IL_New_Vector_Temp(DTYPE_SI32), *m = IL_New_Mask_Temp();
  TEMP *s = temp(DTYPE_F32), *n = temp(DTYPE_SI32);
  m->dtype = DTYPE_I128;
  const struct {
    operation_word word;
    TEMP* dest;
    std::vector<VALUE*> operands;
    std::vector<int32_t> flags;
    VALUE* mask;
    const char* outline;
  } cases[] = {
      {{OP_PVGADD, TC_F32}, f, {f, s}, {0, 0}, nullptr, "PSE.PN PVADD.LO"},
      {{OP_PVGADD, TC_F32}, f, {f, s}, {0, 1}, nullptr, "NEG PSE.PN PVADD.LO"},
      {{OP_PVGADD, TC_F32}, f, {s, f}, {0, 1}, nullptr, "PSE.PN PVSUB.LO"},
      {{OP_PVGFMUL, TC_F32}, f, {f, s}, {0, 0}, nullptr, "PSE.PN PVFMUL.LO"},
      {{OP_PVGIMUL, TC_SI32}, i, {i, n}, {0, 0}, m, "VLSHIFT MGETHI VMUL MGETLO VMUL VSHUFFLE PVMRG.LO"},
      {operation_word(OP_PVGBANDOR, TC_SI32).with_logic(LOGIC_AND), i, {i, n}, {0, 0}, nullptr, "PSE.PN PVBAND.LO"},
      {operation_word(OP_PVGBANDOR, TC_SI32).with_logic(LOGIC_OR), i, {i, i}, {0, 0}, nullptr, "PVBOR.LO"},
  };
  for (const auto& row : cases) {
    for (STAT* stat : block->stats()) STAT_Remove(stat);
    append(block, OPER_New_Nary(row.word, IL_New_Vector_Temp(row.dest->dtype), row.operands, row.flags,
                                {row.mask, temp(DTYPE_SI32)}));
    IL2_Expand_Vector_Arithmetic_Ops();
    EXPECT_EQ(outline(), row.outline);
  }
}

// Each operation made for a packed statement takes its volatility, its position and its length, and its type, half and
// mask where it has them; the statement's I32 is tested as SI32.
TEST_F(ExpandTest, VectorMakersTakeWhatTheirStatementGives) {
  TEMP *v = IL_New_Vector_Temp(DTYPE_I32), *w = IL_New_Vector_Temp(DTYPE_I64), *s = temp(DTYPE_I32);
  TEMP *m = IL_New_Mask_Temp(), *n = IL_New_Mask_Temp(), *length = temp(DTYPE_SI32);
  m->dtype = DTYPE_I128;
  OPER* op = OPER_New_Binary(operation_word(OP_PVDIV, TC_I32).with_half(HALF_UP), v, v, s, {m, length});
  op->set_volatility(MEM_VOL);
  op->position = POSITION_Create(3, 7, "t.c");
  const STAT* stat = append(block, op);
  VALUE *unmasked = CONST_No_Mask(), *count = CONST_Int(DTYPE_SI64, 32);
  constexpr int NO_TYPE = -1;
  const struct {
    OPER* made;
    operation_group group;
    int half;     // -1: the group has none
    int type;     // -1: the group has none
    VALUE* mask;  // the given one, the statement's, or none
  } cases[] = {
      {IL2_New_Vbrd(v, s, stat), OP_VBRD, -1, TC_I32, m},
      {IL2_New_Vfm(CMP_GT, n, v, n, stat), OP_VFM, -1, TC_SI32, n},
      {IL2_New_Pse(s, s, stat), OP_PSE, HALF_PN, TC_I32, nullptr},
      {IL2_New_Pvbrd(v, s, stat), OP_PVBRD, HALF_UP, TC_I32, m},
      {IL2_New_Vlshift_By(SHIFT_LSR, w, v, count, stat), OP_VLSHIFT, -1, TC_I64, unmasked},
      {IL2_New_Vmul_Masked(v, v, w, n, stat), OP_VMUL, -1, TC_I32, n},
      {IL2_New_Vdiv_Masked(v, v, w, n, stat), OP_VDIV, -1, TC_I32, n},
      {IL2_New_Vshuffle(v, v, w, count, stat), OP_VSHUFFLE, -1, NO_TYPE, nullptr},
      {IL2_New_Mgethi(n, m, stat), OP_MGETHI, -1, NO_TYPE, nullptr},
      {IL2_New_Mgetlo(n, m, stat), OP_MGETLO, -1, NO_TYPE, nullptr},
      {IL2_New_Mcomb(m, n, n, stat), OP_MCOMB, -1, NO_TYPE, nullptr},
      {IL2_New_Pvfm(HALF_LO, CMP_LT, n, v, n, stat), OP_PVFM, HALF_LO, TC_SI32, n},
  };
  for (const auto& row : cases) {
    const OPER* made = row.made;
    SCOPED_TRACE(OPER_Text(made));
    EXPECT_EQ(made->group(), row.group);
    EXPECT_EQ(made->volatility(), MEM_VOL);
    EXPECT_EQ(made->position, op->position);
    EXPECT_EQ(made->value_in(SLOT_vector_length), row.group == OP_PSE ? nullptr : length);  // PSE is scalar
    EXPECT_EQ(made->value_in(SLOT_mask), row.mask);
    EXPECT_EQ(made->has(MOD_half) ? int(made->half()) : -1, row.half);
    const int type = made->has(MOD_type) ? made->type() : made->has(MOD_second_type) ? made->second_type() : NO_TYPE;
    EXPECT_EQ(type, row.type);
  }
  EXPECT_EQ(cases[1].made->comparison(), CMP_GT);
  EXPECT_EQ(cases[4].made->shift(), SHIFT_LSR);
}

// A packed comparison of two scalars tests one plain broadcast, unmasked, under each half of the mask pair; a packed
// absolute value clears the sign of both halves with the F32 whose pattern is every other bit.
TEST_F(ExpandTest, PackedAbsoluteValuesAndComparisonsOfScalars) {
  TEMP *pf = IL_New_Vector_Temp(DTYPE_F32), *pair = IL_New_Mask_Temp(), *tested = IL_New_Mask_Temp();
  pair->dtype = tested->dtype = DTYPE_I128;
  VALUE* length = temp(DTYPE_SI32);
  append(block, OPER_New_Unary(operation_word(OP_PVFABS, TC_F32).with_half(HALF_PN), pf, pf, {pair, length}));
  IL2_Expand_Vector_Arithmetic_Ops();
  EXPECT_EQ(outline(), "PSE.PN PVBAND.PN");
  const VALUE* magnitude = block->first_stat->oper->src1();
  EXPECT_EQ(magnitude->dtype, DTYPE_F32);
  EXPECT_EQ(uint64_t(CONST_Int_Value(CONST_Float_Bits(magnitude))), uint64_t(INT32_MAX) << 32);  // its register image

  const struct {
    VALUE *a, *b;
    const char* outline;
  } cases[] = {{temp(DTYPE_F32), temp(DTYPE_F32), "CMP VBRD MGETHI VFM MGETLO VFM MCOMB"},
               {CONST_Float(DTYPE_F32, 1.0), CONST_Float(DTYPE_F32, 2.0), "VBRD MGETHI VFM MGETLO VFM MCOMB"}};
  for (const auto& row : cases) {
    for (STAT* stat : block->stats()) STAT_Remove(stat);
    const operation_word word = operation_word(OP_PVFMASK, TC_F32, CMP_GT).with_half(HALF_PN);
    append(block, OPER_New_Binary(word, tested, row.a, row.b, {pair, length}));
    IL2_Expand_Vector_Arithmetic_Ops();
    EXPECT_EQ(outline(), row.outline);
    for (const STAT* stat : block->stats()) {
      if (stat->oper->is(OP_VBRD)) EXPECT_EQ(stat->oper->mask(), CONST_No_Mask());
      if (stat->oper->is(OP_VFM)) EXPECT_EQ(stat->oper->comparison(), CMP_GT);
    }
  }
}

// Two constants are compared when the routine is compiled, and the order broadcast; a NaN among them leaves them
// unordered, and so is the NaN that is broadcast, against zero.
TEST_F(ExpandTest, ComparisonsOfTwoConstantsBroadcastTheirOrder) {
  TEMP* tested = IL_New_Mask_Temp();
  const auto bits = [](const VALUE* constant) { return uint64_t(CONST_Int_Value(CONST_Float_Bits(constant))); };
  const struct {
    VALUE *a, *b, *order;
  } cases[] = {
      {CONST_Float(DTYPE_F64, 1.0), CONST_Float(DTYPE_F64, 2.0), CONST_Make(DTYPE_F64, -1)},
      {CONST_Quiet_NaN(DTYPE_F64), CONST_Float(DTYPE_F64, 2.0), CONST_Quiet_NaN(DTYPE_F64)},
      {CONST_Float(DTYPE_F32, 1.0), CONST_Quiet_NaN(DTYPE_F32), CONST_Quiet_NaN(DTYPE_F32)},
  };
  for (const auto& row : cases) {
    for (STAT* stat : block->stats()) STAT_Remove(stat);
    const operation_word word(OP_VFMASK, row.a->dtype == DTYPE_F32 ? TC_F32 : TC_F64, CMP_EQ);
    append(block, OPER_New_Binary(word, tested, row.a, row.b, {CONST_No_Mask(), temp(DTYPE_SI32)}));
    IL2_Expand_Vector_Arithmetic_Ops();
    EXPECT_EQ(outline(), "VBRD VFM");
    const VALUE* broadcast = block->first_stat->oper->src1();
    EXPECT_EQ(broadcast->dtype, row.order->dtype);
    EXPECT_EQ(bits(broadcast), bits(row.order));
  }
}

// The vector forms that the machine lacks, and a packed scalar, which comes first where the order does not matter.
TEST_F(ExpandTest, VectorStepsTakeTheMachinesForms) {
  TEMP *x = IL_New_Vector_Temp(DTYPE_SI64), *s = temp(DTYPE_SI64), *n = temp(DTYPE_SI32);
  TEMP *ux = IL_New_Vector_Temp(DTYPE_I32), *px = IL_New_Vector_Temp(DTYPE_I32), *pf = IL_New_Vector_Temp(DTYPE_F32);
  const auto packed = [](operation_word word) { return word.with_half(HALF_LO); };
  const struct {
    OPER* op;
    const char* outline;
  } cases[] = {
      // Without a fold: the negated scalar is a subtraction from zero.
      {OPER_New_Nary(OP_VGADD, x, {x, s}, {0, 1}), "SUB VADD"},
      {OPER_New_Nary(OP_VGADD, x, {x, CONST_Int(DTYPE_SI64, 3)}, {0, 1}), "SUB VADD"},
      // Two scalars are shifted in scalar code at once, then broadcast.
      {OPER_New_Binary(operation_word(OP_VSHIFT, TC_SI64).with_shift(SHIFT_LSL), x, s, n), "LSHIFT VBRD"},
      {OPER_New_Conversion(operation_word(OP_VILFLOAT).with_result_type(TC_F64), IL_New_Vector_Temp(DTYPE_F64), ux),
       "VCNV VILFLOAT"},
      {OPER_New_Conversion(operation_word(OP_VILFLOAT).with_result_type(TC_F32), IL_New_Vector_Temp(DTYPE_F32), ux),
       "VCNV VILFLOAT VFCNV"},
      {OPER_New_Conversion(packed(OP_PVCONV).with_result_type(TC_SI32), IL_New_Vector_Temp(DTYPE_SI32), px),
       "PSE.PN PVBOR.LO"},
      {OPER_New_Conversion(packed(OP_PVCONV).with_result_type(TC_I32), px, IL_New_Vector_Temp(DTYPE_SI32)),
       "PSE.PN PVBAND.LO"},
      {OPER_New_Nary(packed({OP_PVGFMUL, TC_F32}), pf, {pf, temp(DTYPE_F32)}, {0, 0}), "PSE.PN PVFMUL.LO"},
      // The lower half is shifted into a whole lane, and still converted as the F32 that it is.
      {OPER_New_Conversion(packed(OP_PVFIX).with_result_type(TC_I32), px, pf),
       "VFCNV VFIX VCNV VSRD VFCNV VFIX VCNV VSHUFFLE"},
  };
  for (const auto& row : cases) {
    for (STAT* stat : block->stats()) STAT_Remove(stat);
    const std::string before = OPER_Text(row.op);
    if (row.op->has(SLOT_vector_length)) row.op->vector_length() = temp(DTYPE_SI32);
    if (row.op->has(SLOT_mask)) row.op->mask() = CONST_No_Mask(row.op->has(OPER_PROP_PACKED));
    append(block, row.op);
    IL2_Expand_Vector_Arithmetic_Ops();
    EXPECT_EQ(outline(), row.outline) << before;
    const OPER* last = block->last_stat->oper;
    if (last->is(OP_PVFMUL, OP_PVBOR, OP_PVBAND)) EXPECT_FALSE(VALUE_Is_Vector_Temp(last->src1())) << before;
    for (const STAT* stat : block->stats())
      if (stat->oper->is(OP_VFCNV) && stat->oper->result_type() == TC_F64)
        EXPECT_EQ(stat->oper->type(), TC_F32) << before;
  }
}

// IL-3 has groups of its own for floating vectors. Each row gives, for the types P64 I32 SI32 I64 SI64 F32 F64 F128
// in that order, the group and type that the operation takes, "-" where the type is refused, and "?" where no
// earlier phase leaves that type.
TEST_F(ExpandTest, VectorArithmeticTakesTheGroupOfItsType) {
  const operand_type_code types[] = {TC_P64, TC_I32, TC_SI32, TC_I64, TC_SI64, TC_F32, TC_F64, TC_F128};
  const struct {
    operation_group group;
    const char* results;
  } rows[] = {
      {OP_VADD, "VADD.P64 VADD.I32 VADD.SI32 VADD.I64 VADD.SI64 VFADD.F32 VFADD.F64 -"},
      {OP_VSUB, "VSUB.P64 VSUB.I32 VSUB.SI32 VSUB.I64 VSUB.SI64 VFSUB.F32 VFSUB.F64 -"},
      {OP_VMUL, "VMUL.P64 VMUL.I32 VMUL.SI32 VMUL.I64 VMUL.SI64 VFMUL.F32 VFMUL.F64 -"},
      {OP_VCMP, "VCMP.P64 VCMP.I32 VCMP.SI32 VCMP.I64 VCMP.SI64 VFCMP.F32 VFCMP.F64 -"},
      // A zero-extended I32 is in the order of an SI64.
      {OP_VMAX, "VMAX.P64 VMAX.SI64 VMAX.SI32 - VMAX.SI64 VFMAX.F32 VFMAX.F64 -"},
      {OP_VMIN, "VMIN.P64 VMIN.SI64 VMIN.SI32 - VMIN.SI64 VFMIN.F32 VFMIN.F64 -"},
      {OP_PVADD, "? PVADD.I32 PVADD.SI32 ? ? PVFADD.F32 ? ?"},
      {OP_PVSUB, "? PVSUB.I32 PVSUB.SI32 ? ? PVFSUB.F32 ? ?"},
      {OP_PVCMP, "? PVCMP.I32 PVCMP.SI32 ? ? PVFCMP.F32 ? ?"},
      {OP_PVFCMP, "? PVCMP.I32 PVCMP.SI32 ? ? PVFCMP.F32 ? ?"},
      {OP_PVMAX, "? - PVMAX.SI32 ? ? PVFMAX.F32 ? ?"},
      {OP_PVFMAX, "? - PVMAX.SI32 ? ? PVFMAX.F32 ? ?"},
      {OP_PVMIN, "? - PVMIN.SI32 ? ? PVFMIN.F32 ? ?"},
      {OP_PVFMIN, "? - PVMIN.SI32 ? ? PVFMIN.F32 ? ?"},
  };
  for (const auto& row : rows) {
    std::istringstream results(row.results);
    for (const operand_type_code type : types) {
      std::string expected;
      results >> expected;
      if (expected == "?") continue;
      const bool packed = OPER_property_table[row.group].flags & OPER_PROP_PACKED;
      const operation_word word =
          packed ? operation_word(row.group, type).with_half(HALF_PN) : operation_word(row.group, type);
      const DTYPE dtype = TC_Dtype(type);
      OPER* op = OPER_New_Binary(word, IL_New_Vector_Temp(dtype), IL_New_Vector_Temp(dtype), IL_New_Vector_Temp(dtype));
      STAT* stat = vector_statement(op);
      const std::string case_name =
          std::string(op->group_name()) + "." + std::string(nth_listed_name(operand_type_names, type));
      if (expected == "-") {
        EXPECT_DEATH(IL3_Expand_Stat(stat), "Internal Error") << case_name;
        continue;
      }
      IL3_Expand_Stat(stat);
      const OPER* last = block->last_stat->oper;
      EXPECT_EQ(std::string(last->group_name()) + "." + std::string(nth_listed_name(operand_type_names, last->type())),
                expected)
          << case_name;
    }
  }
}

// Logical vector shifts exist in 64 bits only; a left shift of a 32-bit lane is the arithmetic one, which keeps the
// lane extended. The rows give the kind and operand type that the shift takes for I32 SI32 I64 SI64 P64.
TEST_F(ExpandTest, VectorShiftsTakeTheKindsOfTheMachine) {
  const operand_type_code types[] = {TC_I32, TC_SI32, TC_I64, TC_SI64, TC_P64};
  const struct {
    shift_kind kind;
    const char* results;
  } rows[] = {
      {SHIFT_LSL, "ASHL.I32 ASHL.SI32 LSL.I64 LSL.I64 -"},
      {SHIFT_LSR, "LSR.I64 LSR.I64 LSR.I64 LSR.I64 -"},
      {SHIFT_ASHL, "ASHL.I32 ASHL.SI32 ASHL.I64 ASHL.SI64 ASHL.P64"},
      {SHIFT_ASHR, "ASHR.I32 ASHR.SI32 ASHR.I64 ASHR.SI64 ASHR.P64"},
  };
  const std::string_view kinds = modifier_fields[MOD_shift].value_names;
  for (const auto& row : rows) {
    std::istringstream results(row.results);
    for (const operand_type_code type : types) {
      std::string expected;
      results >> expected;
      const operation_word word = operation_word(OP_VLSHIFT).with_shift(row.kind).with_second_type(type);
      TEMP* lanes = IL_New_Vector_Temp(TC_Dtype(type));
      OPER* op = OPER_New_Binary(word, lanes, lanes, CONST_Int(DTYPE_SI32, 3));
      STAT* stat = vector_statement(op);
      const std::string case_name =
          std::string(nth_listed_name(kinds, row.kind)) + "." + std::string(nth_listed_name(operand_type_names, type));
      if (expected == "-") {
        EXPECT_DEATH(IL3_Expand_Stat(stat), "Unexpected shift operand type") << case_name;
        continue;
      }
      IL3_Expand_Stat(stat);
      const OPER* last = block->last_stat->oper;
      EXPECT_EQ(std::string(nth_listed_name(kinds, last->shift())) + "." +
                    std::string(nth_listed_name(operand_type_names, last->second_type())),
                expected)
          << case_name;
    }
  }
}

// A lane of an integer vector stands extended to 64 bits as its type says, so each conversion brings it to the form of
// the type that it converts to: an I32 that becomes an SI32 needs its sign, which an OR with zero would not give it.
TEST_F(ExpandTest, VectorConversionsExtendTheirLanesAndLengthsFitTheirPlace) {
  // Each operation merges into its destination under the mask, and keeps the length.
  const struct {
    operand_type_code to, from;
    const char* shape;
  } conversions[] = {
      {TC_SI32, TC_I32, "d=VADD(d,0,s,0,64)"},           {TC_SI32, TC_SI64, "d=VADD(d,0,s,0,64)"},
      {TC_I32, TC_SI32, "d=VBAND(d,4294967295,s,0,64)"}, {TC_I32, TC_P64, "d=VBAND(d,4294967295,s,0,64)"},
      {TC_SI64, TC_SI32, "d=VBOR(d,0,s,0,64)"},          {TC_I64, TC_I32, "d=VBOR(d,0,s,0,64)"},
      {TC_P64, TC_SI64, "d=VBOR(d,0,s,0,64)"},
  };
  const auto conversion = [](operand_type_code to, operand_type_code from) {
    TEMP *dest = IL_New_Vector_Temp(TC_Dtype(to)), *source = IL_New_Vector_Temp(TC_Dtype(from));
    dest->name = "d", source->name = "s";
    return OPER_New_Conversion(operation_word(OP_VCNV, from).with_result_type(to), dest, source);
  };
  for (const auto& row : conversions) {
    IL3_Expand_Stat(vector_statement(conversion(row.to, row.from)));
    EXPECT_EQ(shape(), row.shape) << nth_listed_name(operand_type_names, row.to) << " <- "
                                  << nth_listed_name(operand_type_names, row.from);
    // The addition is one of 32 bits, which extends its result by the sign.
    if (block->last_stat->oper->is(OP_VADD)) EXPECT_EQ(block->last_stat->oper->type(), TC_SI32);
  }
  for (const operand_type_code same : {TC_I32, TC_SI32}) {
    STAT* stat = vector_statement(conversion(same, same));
    EXPECT_DEATH(IL3_Expand_Stat(stat), "Internal Error") << nth_listed_name(operand_type_names, same);
  }

  // A length of up to 8 significant bits, the sign counted, is an immediate of the signed type of its width; a longer
  // one, or an unsigned byte that the signed one would not hold, is loaded.
  const struct {
    VALUE* length;
    DTYPE immediate;  // DTYPE_NONE: loaded
  } lengths[] = {
      {CONST_Int(DTYPE_SI64, 127), DTYPE_SI64}, {CONST_Int(DTYPE_I32, 255), DTYPE_SI32},
      {CONST_Int(DTYPE_SI64, 128), DTYPE_NONE}, {CONST_Int(DTYPE_I32, 256), DTYPE_NONE},
      {CONST_Int(DTYPE_I8, 200), DTYPE_NONE},
  };
  for (const auto& row : lengths) {
    block = new_bblock();
    const int64_t n = CONST_Int_Value(row.length);
    IL3_Expand_Stat(append(block, OPER_New_Lvl(row.length)));
    VALUE* length = block->last_stat->oper->src1();
    if (row.immediate == DTYPE_NONE) {
      EXPECT_TRUE(VALUE_Is_Temp(length)) << n;
      continue;
    }
    ASSERT_TRUE(CONST_Is_Int(length)) << n;
    EXPECT_EQ(length->dtype, row.immediate) << n;
    EXPECT_EQ(CONST_Int_Value(length), n);
  }
}

// A 32-bit scalar spread into both halves of a register: an F32 from its upper half, an integer from its lower half,
// whose extension must not reach the upper one.
TEST_F(ExpandTest, PackedScalarsFillBothHalves) {
  const struct {
    operand_type_code type;
    DTYPE holder;
    uint64_t bits, both;
  } cases[] = {
      {TC_F32, DTYPE_F32, 0x3f80000000000000, 0x3f8000003f800000},
      {TC_I32, DTYPE_I32, 0x00000000fffffffb, 0xfffffffbfffffffb},
      {TC_SI32, DTYPE_SI32, 0xfffffffffffffffb, 0xfffffffbfffffffb},
      {TC_SI32, DTYPE_SI32, 0x0000000000000005, 0x0000000500000005},
      // An I32 that comes in a register extended by its sign.
      {TC_I32, DTYPE_SI32, 0xfffffffffffffffb, 0xfffffffbfffffffb},
  };
  for (const auto& row : cases) {
    block = new_bblock();
    TEMP* both = temp(DTYPE_I64);
    IL3_Expand_Stat(append(block, OPER_New_Unary({OP_PSE, row.type}, both, register_of(row.holder, row.bits))));
    EXPECT_EQ(uint64_t(run(both)), row.both) << std::hex << row.bits;
  }
}

// Vectors are chained in their order and the scalars, combined first, enter the last step.
TEST_F(ExpandTest, LongVectorSumsAndProductsBecomeChains) {
  TEMP *a = IL_New_Vector_Temp(DTYPE_F64), *b = IL_New_Vector_Temp(DTYPE_F64), *c = IL_New_Vector_Temp(DTYPE_F64);
  TEMP *p = temp(DTYPE_F64), *q = temp(DTYPE_F64), *x = temp(DTYPE_F64);
  const struct {
    operation_word word;
    std::vector<VALUE*> operands;
    std::vector<int32_t> flags;
    bool associative;
    const char* outline;
  } cases[] = {
      {{OP_VGADD, TC_F64}, {a, p, b, q, c}, {0, 0, 1, 0, 0}, true, "GADD VGADD VGADD VGADD"},
      {{OP_VGADD, TC_F64}, {a, p, b, q, c}, {0, 0, 1, 0, 0}, false, "VGADD VGADD VGADD VGADD"},
      {{OP_VGADD, TC_F64}, {a, b}, {0, 1}, true, "VGADD"},
      {{OP_VGFMUL, TC_F64}, {p, q, x}, {0, 0, 0}, true, "GFMUL VBRD"},
      {operation_word(OP_PVGADD, TC_F32).with_half(HALF_UP), {a, p, b, c}, {0, 0, 0, 0}, true,
       "PVGADD.UP PVGADD.UP PVGADD.UP"},
  };
  for (const auto& row : cases) {
    for (STAT* stat : block->stats()) STAT_Remove(stat);
    scoped_value associative(P2OPT_associative_transformation, row.associative);
    TEMP* dest = IL_New_Vector_Temp(DTYPE_F64);
    STAT* split = append(block, OPER_New_Nary(row.word, dest, row.operands, row.flags, {nullptr, temp(DTYPE_SI32)}));
    IL2_Split_Polynomial(split);
    EXPECT_EQ(outline(), row.outline);
    EXPECT_EQ(split->oper->dest(), dest);
  }
  // The sum above: t = p + q; U = A - B; W = U + C; dest = t + W.
  for (STAT* stat : block->stats()) STAT_Remove(stat);
  scoped_value associative(P2OPT_associative_transformation, true);
  STAT* sum = append(block, OPER_New_Nary({OP_VGADD, TC_F64}, x, std::vector<VALUE*>{a, p, b, q, c},
                                          std::vector<int32_t>{0, 0, 1, 0, 0}, {nullptr, temp(DTYPE_SI32)}));
  IL2_Split_Polynomial(sum);
  std::vector<STAT*> stats;
  for (STAT* stat : block->stats()) stats.push_back(stat);
  ASSERT_EQ(stats.size(), 4u);
  EXPECT_EQ(IL2_Terms(stats[0]->oper)[0].value, p);
  EXPECT_EQ(IL2_Terms(stats[1]->oper)[0].value, a);
  EXPECT_EQ(IL2_Terms(stats[1]->oper)[1].value, b);
  EXPECT_TRUE(IL2_Terms(stats[1]->oper)[1].inverted);
  EXPECT_EQ(IL2_Terms(stats[2]->oper)[1].value, c);
  EXPECT_EQ(IL2_Terms(stats[3]->oper)[0].value, stats[0]->oper->dest());
  EXPECT_EQ(IL2_Terms(stats[3]->oper)[1].value, stats[2]->oper->dest());
}

// The vector expanders read two operands, so a long sum is split even where the setting asks for no splitting.
TEST_F(ExpandTest, LongVectorSumsAreSplitWithoutPolynomialExpansion) {
  scoped_value polynomial(P2OPT_expand_polynomial, false);
  TEMP *a = IL_New_Vector_Temp(DTYPE_SI64), *b = IL_New_Vector_Temp(DTYPE_SI64), *c = IL_New_Vector_Temp(DTYPE_SI64);
  append(block, OPER_New_Nary({OP_VGADD, TC_SI64}, IL_New_Vector_Temp(DTYPE_SI64), std::vector<VALUE*>{a, b, c},
                              std::vector<int32_t>{0, 1, 0}, {nullptr, temp(DTYPE_SI32)}));
  IL2_Expand_Polynomial_Vector_Arithmetic_Ops();
  EXPECT_EQ(outline(), "VGADD");
  IL2_Expand_Vector_Arithmetic_Ops();
  EXPECT_EQ(outline(), "VSUB VADD");
}

// Without the intermediate forms an array load is its address arithmetic and a plain load: every product of the
// subscripts first, then their sums, then the variable's offset; an unsigned 64-bit index makes it all unsigned.
TEST_F(ExpandTest, ArrayLoadsBecomeTheirSubscriptArithmetic) {
  scoped_value plain(P2OPT_use_intermediate_memory_ops, false);
  const struct {
    DTYPE last_index;
    const char* outline;
  } rows[] = {
      {DTYPE_SI32, "GIMUL GIMUL CONV GIMUL GADD GADD GADD LD"},
      {DTYPE_I64, "CONV GIMUL CONV GIMUL GIMUL GADD GADD GADD LD"},
  };
  for (const auto& row : rows) {
    OPER* load = OPER_New_Load({OP_ALOAD, TC_SI64}, temp(DTYPE_SI64), memory_address(variable(DTYPE_SI64)));
    append(block, OPER_Set_Subscripts(load, {formula::si64(800), formula::si64(80), formula::si64(8)},
                                      {temp(DTYPE_SI64), temp(DTYPE_SI64), temp(row.last_index)}));
    IL2_Expand_Memory_Ops();
    EXPECT_EQ(outline(), row.outline);
    const DTYPE arithmetic = row.last_index == DTYPE_I64 ? DTYPE_I64 : DTYPE_SI64;
    for (const STAT* step : block->stats())
      if (step->oper->is(OP_GIMUL, OP_GADD)) EXPECT_EQ(step->oper->dest()->dtype, arithmetic);
    for (STAT* step : block->stats()) STAT_Remove(step);
  }
}

// Each phase hands on only what the level it leaves may hold, and names the phase that has left the rest behind.
// The groups that the IL-3 expansion must remove and those that only it makes; the transitional forms and the IL-1
// forms are legal at neither level.
TEST(ExpansionLevels, GroupsAreLegalWhereTheExpansionsLeaveThem) {
  const std::set<operation_group> only_il2 = {
      OP_ALD,        OP_ALD2,           OP_AST,        OP_AST2,        OP_LD,           OP_ST,
      OP_LENTRY_XA,  OP_LCALL_XA,       OP_LCALL_XA_V, OP_LRET,        OP_CONV,         OP_RECIP,
      OP_FABS,       OP_FSQRT,          OP_NOP,        OP_DERIV_FENCE, OP_DERIV_ASSIGN, OP_ASSERT_EQT,
      OP_ASSERT_REL, OP_ASSERT_EQT_MOD, OP_VLOAD,      OP_VSTORE,      OP_VNEG,         OP_VGADD,
      OP_VGIMUL,     OP_VGANDOR,        OP_VGBANDOR,   OP_VGBXOROP,    OP_VSHIFT,       OP_VGFMUL,
      OP_VCONV,      OP_VFABS,          OP_VFMASK,     OP_PVLOAD,      OP_PVSTORE,      OP_PVNEG,
      OP_PVGADD,     OP_PVGIMUL,        OP_PVGANDOR,   OP_PVGBANDOR,   OP_PVGBXOROP,    OP_PVSHIFT,
      OP_PVGFMUL,    OP_PVCONV,         OP_PVFABS,     OP_PVFMASK,     OP_PSE};
  const std::set<operation_group> only_il3 = {
      OP_LD2,   OP_ST2,   OP_LI,    OP_LENTRY_AU, OP_LCALL_AU, OP_LCALL_AU_V, OP_LRET_AU, OP_IF_CMPZ,
      OP_FCNV,  OP_FADD,  OP_FSUB,  OP_FMUL,      OP_FDIV,     OP_FCMP,       OP_LDZ,     OP_PCNT,
      OP_BRV,   OP_BSWP,  OP_FCMOV, OP_VFADD,     OP_VFSUB,    OP_VFMUL,      OP_VFDIV,   OP_VFCMP,
      OP_VFMAX, OP_VFMIN, OP_VFSUM, OP_VFMAXIMUM, OP_VFMINIMUM};
  const std::set<operation_group> transitional = {OP_TENTRY_XA, OP_TCALL, OP_TCALL_V, OP_TRET};
  int both = 0, neither = 0;
  for (int n = 0; n < operation_group_count; ++n) {
    const operation_group group = operation_group(n);
    const uint64_t flags = OPER_property_table[group].flags;
    const bool il2 = flags & OPER_PROP_IL2, il3 = flags & OPER_PROP_IL3;
    EXPECT_EQ(il2 && !il3, only_il2.count(group) == 1) << operation_group_names[n];
    EXPECT_EQ(il3 && !il2, only_il3.count(group) == 1) << operation_group_names[n];
    if (transitional.count(group)) EXPECT_FALSE(flags & (OPER_PROP_IL1 | OPER_PROP_IL2 | OPER_PROP_IL3));
    both += il2 && il3;
    neither += !il2 && !il3;
  }
  EXPECT_EQ(operation_group_count, 281);
  EXPECT_EQ(both, 163);
  EXPECT_EQ(neither, 42);
}

TEST_F(ExpandTest, PhasesStopAtGroupsOfTheWrongLevel) {
  const memory_address address(variable(DTYPE_SI64));
  const auto field = [&] { return OPER_New_Address(OP_DOT_FIELD, temp(DTYPE_P64), address); };
  const struct {
    void (*phase)();
    std::function<OPER*()> make;
    const char* message;
  } cases[] = {
      {IL2_Expand_Memory_Ops, [&] { return OPER_New_Load({OP_LD, TC_SI64}, temp(), address); }, "Illegal group"},
      {IL2_Expand_Arithmetic_Ops, field, "Missing group"},
      {IL2_Expand_Arithmetic_Ops, [&] { return OPER_New_Load({OP_SLOAD, TC_SI64}, temp(), address); },
       "IL1 memory operation"},
      {IL2_Expand_Arithmetic_Ops, [&] { return OPER_New_Load({OP_ALD, TC_SI64}, temp(), address); },
       "IL1 intermediate memory operation"},
      {IL2_Expand_Vector_Arithmetic_Ops,
       [] {
         TEMP* vector = IL_New_Vector_Temp(DTYPE_SI64);
         return OPER_New_Binary({OP_VADD, TC_SI64}, vector, vector, vector, {nullptr, temp(DTYPE_SI32)});
       },
       "Unexpected vector IL"},
  };
  for (const auto& row : cases) {
    STAT* stat = append(block, row.make());
    EXPECT_DEATH(row.phase(), row.message) << row.message;
    STAT_Remove(stat);
  }

  append(block, field());
  IL2_Expand_Memory_Ops();
  EXPECT_EQ(outline(), "DOT_FIELD");
}

// Every conversion between integers and floating values comes down to the few that the machine has, each rounding at
// most once; the rows of the F128 sums are exact. Only the conversion of a double to an unsigned word branches.
TEST_F(ExpandTest, ConversionsComeDownToTheMachinesOwn) {
  const struct {
    operation_word group;
    DTYPE to, from;
    const char* outline;
  } cases[] = {
      {OP_CONV, DTYPE_SI32, DTYPE_SI32, "ASSIGN"},
      {OP_CONV, DTYPE_I32, DTYPE_SI64, "CONV"},
      {OP_FIX, DTYPE_SI32, DTYPE_F64, "FIX"},
      {OP_FIX, DTYPE_SI64, DTYPE_F64, "FIX"},
      {OP_FIX, DTYPE_SI64, DTYPE_F32, "CONV FIX"},
      {OP_FIX, DTYPE_I16, DTYPE_F32, "FIX CONV"},
      {OP_FIX, DTYPE_I32, DTYPE_F32, "CONV FIX CONV"},
      {OP_FIX, DTYPE_SI8, DTYPE_F128, "GETHI BANDOR ASSIGN COMB CONV FIX CONV"},
      {OP_FIX, DTYPE_SI32, DTYPE_F128, "GETLO BANDOR GETHI COMB CONV FIX"},
      {OP_FIX, DTYPE_I32, DTYPE_F128, "GETLO BANDOR GETHI COMB CONV FIX CONV"},
      {OP_FIX, DTYPE_SI64, DTYPE_F128,
       "GETLO BANDOR GETHI COMB CONV CONV SUB GETLO BANDOR GETHI COMB CONV FIX FIX ADD"},
      {OP_ILFLOAT, DTYPE_F32, DTYPE_SI16, "CONV ILFLOAT"},
      {OP_ILFLOAT, DTYPE_F64, DTYPE_I32, "CONV ILFLOAT"},
      {OP_ILFLOAT, DTYPE_F32, DTYPE_I32, "CONV ILFLOAT CONV"},
      {OP_ILFLOAT, DTYPE_F128, DTYPE_SI32, "ILFLOAT CONV"},
      {OP_ILFLOAT, DTYPE_F64, DTYPE_SI64, "ILFLOAT"},
      {OP_ILFLOAT, DTYPE_F128, DTYPE_SI64, "ILFLOAT FIX SUB ILFLOAT CONV CONV ADD"},
      {OP_ILFLOAT, DTYPE_F128, DTYPE_I64,
       "LSHIFT ILFLOAT FIX SUB ILFLOAT CONV CONV ADD MUL BANDOR ILFLOAT CONV ADD"},
      // A second rounding would move a value beside a tie: halves, each exact, and one sum.
      {OP_ILFLOAT, DTYPE_F64, DTYPE_I64, "LSHIFT BANDOR ILFLOAT MUL ILFLOAT ADD"},
      {OP_ILFLOAT, DTYPE_F32, DTYPE_SI64, "LSHIFT BANDOR ILFLOAT MUL ILFLOAT CONV CONV ADD CONV"},
  };
  for (const auto& row : cases) {
    block = new_bblock();
    append(block, OPER_New_Conversion(row.group, temp(row.to), temp(row.from)));
    IL2_Expand_Arithmetic_Ops();
    EXPECT_EQ(outline(), row.outline) << row.group.group_name() << " " << int(row.to) << " from " << int(row.from);
  }

  for (DTYPE from : {DTYPE_F32, DTYPE_F64}) {
    BBLOCK* head = block = new_bblock();
    BBLOCK* rest = new_bblock();
    add_flow_edge(head, rest);
    TEMP* result = temp(DTYPE_I64);
    STAT* fix = append(head, OPER_New_Conversion(OP_FIX, result, temp(from)));
    append(head, OPER_New_Assign(temp(DTYPE_I64), result));
    IL2_Expand_Arithmetic_Ops();
    EXPECT_EQ(outline(), from == DTYPE_F32 ? "CONV ASSIGN IF_REL" : "ASSIGN IF_REL");
    EXPECT_EQ(fix->oper->comparison(), CMP_LE);
    BBLOCK *direct = BBLOCK_First_Succ(head), *offset = BBLOCK_Second_Succ(head);
    ASSERT_TRUE(direct && offset);
    block = direct;
    EXPECT_EQ(outline(), "FIX");
    block = offset;
    EXPECT_EQ(outline(), "SUB FIX BEQVOP");
    BBLOCK* join = BBLOCK_Only_Succ(direct);
    ASSERT_TRUE(join && join == BBLOCK_Only_Succ(offset));
    block = join;
    EXPECT_EQ(outline(), "CONV");
    EXPECT_EQ(join->last_stat->oper->dest(), result);
    BBLOCK* after = BBLOCK_Only_Succ(join);
    ASSERT_TRUE(after && after != rest && BBLOCK_Only_Succ(after) == rest);
    block = after;
    EXPECT_EQ(outline(), "ASSIGN");
  }

  const struct {
    operation_word group;
    DTYPE to, from;
    const char* message;
  } errors[] = {
      {OP_FIX, DTYPE_F64, DTYPE_F32, "Illegal CONV op field"},
      {OP_FIX, DTYPE_SI32, DTYPE_SI64, "Illegal ARITH op field"},
      {OP_ILFLOAT, DTYPE_SI32, DTYPE_SI64, "Illegal ILFLOAT op field"},
      {OP_ILFLOAT, DTYPE_F64, DTYPE_F32, "Illegal ARITH op field"},
  };
  for (const auto& row : errors) {
    block = new_bblock();
    STAT* stat = append(block, OPER_New_Conversion(row.group, temp(row.to), temp(row.from)));
    EXPECT_DEATH(IL2_Expand_Arithmetic_Ops(), row.message) << row.message;
    STAT_Remove(stat);
  }
}

// A block that runs on into a return is given a copy of it, unless it may not get there.
// The code generators know a loop by its marks; a block with no statement leads only to itself when its loop waits
// for an interrupt or for ever.
// A call of __builtin_apply grows the stack by the argument block rounded up to whole slots, copies that many slots
// and those that it passes from the incoming arguments, and calls the routine with each slot loaded: every argument
// register's in memory, or those of the routine's own parameters in registers.
TEST_F(ExpandTest, ApplyPassesOnEveryArgumentSlotTheRoutineWasCalledWith) {
  for (const argument_passing mode : {ARGS_BOTH, ARGS_REGS}) {
    if (mode != ARGS_BOTH) TearDown(), SetUp();
    builtin_table_init();
    const std::vector<call_argument> parameters(3, call_argument(temp(), variable(DTYPE_SI64)));
    // Only its parameters are read.
    il2_current_entry_stat = new_stat(OPER_New_Entry(OP_LENTRY_AU, RDECL_Create("relay"), parameters, {}));
    TEMP *routine = temp(DTYPE_I64, "routine"), *block_start = temp(DTYPE_I64, "args"), *result = temp(DTYPE_P64, "r");
    OPER* apply = IL2_New_Call(BFK_apply, result, {routine, block_start, temp(DTYPE_I64, "size")});
    apply->set_args(mode);
    STAT* call = append(block, apply);
    IL3_Expand_IL2();

    const int slots = mode == ARGS_REGS ? 3 : GLOB_argument_regs;
    std::vector<const OPER*> calls;
    for (BBLOCK* each : existing_bblocks())
      for (const STAT* stat : each->stats())
        if (OPER_Is_Call(stat->oper)) calls.push_back(stat->oper);
    EXPECT_EQ(calls.back(), call->oper);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]->callee(), IL2_Runtime_Address(BFK_grow_stack));
    EXPECT_EQ(calls[1]->callee(), routine);
    EXPECT_EQ(calls[1]->args(), ARGS_BOTH);
    ASSERT_EQ(calls[1]->arguments().size(), slots);
    EXPECT_EQ(calls[1]->results()[0], result);
    EXPECT_GE(routine_frame.argument_area->size, uint64_t(slots) * ARGUMENT_SLOT_BYTES);
  }
}

TEST_F(ExpandTest, AnEmptyBlockThatLeadsToItselfIsMarkedAsALoop) {
  BBLOCK *spin = new_bblock(), *through = new_bblock(), *after = new_bblock(), *second = new_bblock();
  add_flow_edge(spin, spin);
  add_flow_edge(through, after);
  // Its first successor is another block.
  add_flow_edge(second, second);
  add_flow_edge(second, after);
  IL3_Expand_IL2();
  const auto groups = [](const BBLOCK* b) {
    std::string text;
    for (const STAT* stat : b->stats()) text += std::string(text.empty() ? "" : " ") + stat->oper->group_name();
    return text;
  };
  EXPECT_EQ(groups(spin), "LOOP_BEGIN QLOOP_BACK_EDGE");
  EXPECT_EQ(groups(through), "");
  EXPECT_EQ(groups(after), "");
  EXPECT_EQ(groups(second), "");
}

TEST_F(ExpandTest, ReturnsAreCopiedOnlyIntoBlocksThatReachThem) {
  RDECL *returns = RDECL_Create("returns"), *may_not_return = RDECL_Create("may_not_return");
  returns->ar = true;
  const auto call = [](RDECL* callee) {
    return OPER_New_Call(OP_LCALL_XA, LTCONST_Rdecl_Address(DTYPE_P64, callee), {}, {});
  };
  BBLOCK* exit = new_bblock();
  append(exit, OPER_New_Return(OP_LRET, {}));
  BBLOCK *plain = new_bblock(), *calls = new_bblock(), *calls_on = new_bblock(), *splits = new_bblock();
  append(plain, OPER_New_Assign(temp(), number(1)));
  append(calls, call(may_not_return));
  append(calls_on, call(returns));
  append(splits, OPER_New_Assign(temp(), number(2)));
  for (BBLOCK* pred : {plain, calls, calls_on, splits}) BBLOCK_Push_Succ(pred, exit);
  BBLOCK_Push_Succ(splits, plain);

  IL2_Expand_Multiple_Return();
  const auto ends_in_return = [](const BBLOCK* b) { return OPER_Is_Return(b->last_stat->oper); };
  EXPECT_TRUE(ends_in_return(plain));
  EXPECT_TRUE(BBLOCK_First_Succ(plain) == nullptr);
  EXPECT_FALSE(ends_in_return(calls));
  EXPECT_TRUE(ends_in_return(calls_on));
  EXPECT_FALSE(ends_in_return(splits));
}

// A routine long enough that the walk asks for the statements ahead of it: the walk still follows the links, and so
// hands each statement to the expansion once, in order, but none that the expansion put beside the one in hand or
// removed before the walk got there.
TEST_F(ExpandTest, ALongRoutineIsWalkedByItsLinks) {
  constexpr int STATS = 12000, PER_BLOCK = 5;
  TDU_Forget_Block_Order();
  TEMP* x = temp();
  static std::vector<STAT*> expected, met;
  expected.clear();
  met.clear();
  for (int n = 0; n < STATS; n++) {
    if (n && n % PER_BLOCK == 0) {
      BBLOCK* next = new_bblock();
      add_flow_edge(block, next);
      block = next;
    }
    expected.push_back(append(block, OPER_New_Binary({OP_ADD, TC_SI64}, x, x, number(n))));
  }
  ASSERT_TRUE(TDU_Walks_Outgrow_Caches());

  expand_statements([](STAT* stat) {
    met.push_back(stat);
    switch (met.size() % 4) {
      case 0: STAT_Insert_After(stat, STAT_New_Copy(stat)); break;
      case 1: STAT_Replace(stat, STAT_New_Copy(stat)); break;
      case 2:
        if (STAT* gone = stat->next ? stat->next->next : nullptr) {
          expected.erase(std::find(expected.begin(), expected.end(), gone));
          STAT_Remove(gone);
        }
        break;
      default: break;
    }
  });
  EXPECT_EQ(met, expected);
  TDU_Forget_Block_Order();
}

}  // namespace
