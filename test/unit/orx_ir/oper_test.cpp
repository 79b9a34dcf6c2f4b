/*
 * Checks operation words and operation records against expected bits, texts, operand lists and
 * stop messages. Words are built from a group, a type code and with_ calls; OPER_New_ and
 * OPER_Create functions turn them into records, whose operands are then read through ranges and
 * slot accessors. Two of the tests walk whole tables of type codes and groups instead of picked
 * samples. Calls that must stop the program run inside EXPECT_DEATH or EXPECT_EXIT, which use a
 * child process, so nothing they change reaches the statements after them.
 */
#include "../routine_fixture.h"
#include "il/directive_text.h"
#include "il/verify.h"
#include "oper/op_field.h"

using Oper = RoutineTest;

// Takes the values in the order the range yields them, so one comparison covers the members, their
// order and their number.
static std::vector<VALUE*> listed(OperandRange operands) {
  std::vector<VALUE*> values;
  for (VALUE* value : operands) values.push_back(value);
  return values;
}

TEST_F(Oper, WordsHaveTheirBitsAndTexts) {
  // The expected bits are put together from shifted parts, with the group in the low bits. A plain
  // SLOAD adds nothing there, so 0x60000 is just its type, 6 << 16. Fields left at zero still show
  // in the text, as NV and ND do.
  const struct {
    operation_word word;
    uint32_t bits;
    const char* text;
  } cases[] = {
      {{OP_SLOAD, TC_SI32}, 0x60000, "SLOAD.NV.ND.SI32"},
      {operation_word(OP_ASM).with_volatility(MEM_VOL), 605, "ASM.MEM_VOL"},
      {operation_word(OP_SHIFT, TC_I64).with_shift(SHIFT_ASHR), 76 | 3 << 11 | 7 << 21, "SHIFT.NV.ASHR.I64"},
      {operation_word(OP_ALOAD, TC_F64).with_scale(3), 4 | 3 << 12 | 11 << 16, "ALOAD.NV.ND.3.F64"},
      {operation_word(OP_PVSC, TC_F32).with_half(HALF_PN).with_non_overtaking(true).with_no_reorder(true),
       217 | 10 << 16 | 1 << 21 | 2 << 26 | 1 << 28, "PVSC.NV.PN.C.NT.NRD.F32"},
      // The scale has no place in the other group, and does not turn into one of its fields.
      {operation_word(OP_ALOAD, TC_F64).with_scale(3).with_dismissable(true).with_group(OP_LD), 19 | 1 << 11 | 11 << 16,
       "LD.NV.DISM.F64"},
  };
  for (const auto& c : cases) {
    std::string text;
    OP_Format(text, c.word);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(c.word.bits(), c.bits) << c.text;
  }

  // Into a bounded buffer the text stops at its end.
  char buffer[8];
  EXPECT_EQ(OP_Format(buffer, std::end(buffer), {OP_SLOAD, TC_SI32}), std::end(buffer));
  // The whole text would be "SLOAD.NV.ND.SI32"; its first 8 characters fill the buffer and leave
  // no room for a terminator, so the string is built from a length.
  EXPECT_EQ(std::string(buffer, std::size(buffer)), "SLOAD.NV");
  char* end = OPER_Append_Opcode_Name(buffer, std::end(buffer), OP_ADD);
  EXPECT_EQ(OPER_Append_Bool(end, std::end(buffer), false), end + 1);
  // The buffer still held "SLOAD.NV", so this equality also needs a terminator written behind the
  // F.
  EXPECT_STREQ(buffer, "ADDF");

  uint32_t word = 0xffff;
  // The third argument is the mask of bits to keep and the last one the shift. Starting from all
  // ones shows that the old field is cleared first: 0xffff becomes 0xc7ff, and 5 << 11 (0x2800)
  // makes it 0xefff.
  OPER_Set_Field(&word, 5, ~0x3800u, 11);
  EXPECT_EQ(word, 0xc7ffu | 5u << 11);
}

// The table's data type of a code has the code's width, and an integer, floating or complex one gives the code back.
TEST_F(Oper, TypeCodesAgreeWithTheirDataTypes) {
  for (int number = 0; number <= TC_REC; ++number) {
    const auto code = operand_type_code(number);
    const DTYPE dtype = TC_Dtype(code);
    std::string name;
    OPER_Append_Type_Name(name, code);
    // The name is appended before this test, so codes without a data type have their names formed
    // too; only the width and the way back are left out for them.
    if (dtype == DTYPE_NONE) continue;
    EXPECT_EQ(DTYPE_Width(dtype), TC_Width(code)) << name;
    if (TC_Is_Integer(code) || TC_Is_Float(code) || DTYPE_Is_Complex(dtype))
      EXPECT_EQ(dtype_value_kind(dtype), code) << name;
  }
  // One string collects all the names, which shows that the function appends and puts no separator
  // of its own.
  std::string names;
  for (operand_type_code code : {TC_P64, TC_SI16, TC_F128, TC_J32, TC_N64, TC_REC}) OPER_Append_Type_Name(names, code);
  EXPECT_EQ(names, "P64SI16F128J32N64REC");
}

TEST_F(Oper, NoGroupHasOverlappingFieldsOrSlots) {
  for (int number = 0; number < operation_group_count; ++number) {
    const OPER* op = OPER_Create(operation_group(number));
    // Both are sets of what the group has used so far: `bits` of the word's bits, `words` of the
    // record's slot places. The latter has room for place numbers below 32.
    uint32_t bits = 0, words = 0;
    for (size_t id = 0; id < std::size(modifier_fields); ++id) {
      if (!op->has(modifier_id(id))) continue;
      EXPECT_EQ(bits & modifier_fields[id].mask(), 0u) << op->group_name();
      bits |= modifier_fields[id].mask();
    }
    for (slot_id slot : op->properties().printed) {
      EXPECT_EQ(words >> slot_places[slot].word & 1, 0u) << op->group_name();
      words |= 1u << slot_places[slot].word;
    }
    // A count may not lie on a printed slot. Counts are not added to `words`, so two arrays of one
    // group may share a count.
    for (slot_id array : op->properties().arrays)
      EXPECT_EQ(words >> slot_places[array].count_word & 1, 0u) << op->group_name();
  }
}

TEST_F(Oper, ComparisonMapsKeepOrInvertTheAnswer) {
  // A model of the comparison codes to test the maps against. Codes from CMP_EQNAN on repeat the
  // plain relations in the same order and also hold for unordered operands, so the remainder picks
  // the relation. NE is written as less or greater because C's != would hold for a NaN.
  auto holds = [](comparison_code code, double a, double b) {
    const bool ordered[] = {a == b, a < b || a > b, a > b, a >= b, a < b, a <= b};
    return ordered[code % CMP_EQNAN] || (code >= CMP_EQNAN && __builtin_isunordered(a, b));
  };
  for (int i = CMP_EQ; i <= CMP_LENAN; ++i) {
    const auto code = comparison_code(i);
    // Against 1 these four values give less, equal, greater and unordered, which are all the
    // outcomes a comparison can have.
    for (double a : {0.0, 1.0, 2.0, __builtin_nan("")}) {
      EXPECT_EQ(holds(OPER_Comp_Swap(code), 1, a), holds(code, a, 1)) << i;
      // For floating operands the negation has to flip the unordered answer as well: GT is false
      // for a NaN, so its negation must be a code that holds there, such as LENAN.
      EXPECT_NE(holds(OPER_Comp_Negate_Float(code), a, 1), holds(code, a, 1)) << i;
      // False only for the NaN. The integer negation may turn GT into LE, and neither holds for
      // unordered operands.
      if (a == a) {
        EXPECT_NE(holds(OPER_Comp_Negate_Int(code), a, 1), holds(code, a, 1)) << i;
      }
    }
  }
  EXPECT_DEATH(OPER_Comp_Swap(CMP_CNAN), "Unknown COMP value");
}

// In the IL a floating NE holds for a NaN, as C's != does; the machine's NE does not.
TEST_F(Oper, ComparisonsInTheIlAreNegatedWithNanUnequal) {
  // Unlike the model in the test above, NE is C's != here and so holds for a NaN. EQ and NE are
  // therefore exact opposites without a NaN form, while the negation of GT still needs one.
  auto holds = [](comparison_code code, double a, double b) {
    const bool plain[] = {a == b, a != b, a > b, a >= b, a < b, a <= b};
    return plain[code % CMP_EQNAN] || (code >= CMP_EQNAN && __builtin_isunordered(a, b));
  };
  // Only the plain codes go in, but the result may be one of the NaN codes, which is why the model
  // knows both halves.
  for (int i = CMP_EQ; i <= CMP_LE; ++i) {
    const auto code = comparison_code(i);
    for (double a : {0.0, 1.0, 2.0, __builtin_nan("")})
      EXPECT_NE(holds(OPER_Comp_Negate_In_IL(code, TC_F64), a, 1), holds(code, a, 1)) << i << ' ' << a;
    EXPECT_EQ(OPER_Comp_Negate_In_IL(code, TC_SI32), OPER_Comp_Negate_Int(code));
  }
}

TEST_F(Oper, FieldsDecodeInTheirOwnOrder) {
  // One word is read through several fields. CMP_CNAN is number 3 in the equality field's order
  // and 7 in the comparison field's; the relation field has no case for it, and decoding stops
  // instead of giving a number.
  const operation_word unordered(OP_IF_EQT, TC_N64, CMP_CNAN);
  EXPECT_EQ(OPF_equality.decode(unordered), 3);
  EXPECT_EQ(OPF_comparison.decode(unordered), 7);
  EXPECT_EQ(OPF_type_integer.decode(unordered), 9);
  EXPECT_DEATH(OPF_relation.decode(unordered), "Case out of range 12");
}

TEST_F(Oper, OperandsAreVisitedInLayoutOrder) {
  VALUE *d = temp(), *a = temp(), *b = temp(), *m = temp();
  OPER* sum = OPER_New_Nary({OP_VGADD, TC_SI64}, d, {a, b}, {0, 1}, {m, nullptr});
  // The destination is listed among the uses as well as the defs, and the null entry behind the
  // mask `m` is passed over.
  EXPECT_EQ(listed(sum->uses()), (std::vector{d, a, b, m}));
  EXPECT_EQ(listed(sum->defs()), std::vector{d});

  // The range yields references into the record, so assigning during the walk replaces the operand
  // itself. Both sources are `a` afterwards.
  for (VALUE*& value : sum->uses())
    if (value == b) value = a;
  EXPECT_EQ(sum->operands()[1], a);

  EXPECT_TRUE(OPER_New_Return(OP_RET, {})->values().empty());
  // This group keeps its sources in an array, so the accessor of a single source slot stops,
  // naming the group and the slot.
  EXPECT_DEATH(sum->src1(), "VGADD has no operand \"src1\"");
}

TEST_F(Oper, CopiesOwnTheirArrays) {
  VALUE *r = temp(DTYPE_F64, "r"), *a = temp(DTYPE_SI32, "a");
  OPER* call = OPER_New_Call(operation_word(OP_CALL).with_saves(HYBRID_SAVES), RDECL_Create("f"), {r},
                             {{a, variable(DTYPE_SI32)}});
  P2OPT_short_temp_names = false;
  const std::string text = "CALL.NV.ARGS_REGS.HYBRID_SAVES  1 [F64] [r(F64)] 1 [SI32] [a(SI32)] [v] f";

  OPER* copy = OPER_Copy(call);
  EXPECT_EQ(OPER_Text(copy), text);
  // If the copy shared its argument array with `call`, this write or the deletion after it would
  // damage the original, which the last check of the test would show.
  copy->arguments()[0] = r;
  OPER_Delete(copy);

  OPER* lowered = OPER_Copy_As(call, call->with_group(OP_TCALL_V));
  // Under the new group the results and arguments are kept, the mask slot is filled with the
  // constant for no mask, and the callee is left null.
  EXPECT_EQ(listed(lowered->values()), (std::vector{r, a, CONST_No_Mask()}));
  EXPECT_EQ(lowered->callee(), nullptr);
  // Growing from one entry to two keeps the first argument and sets the new entry to null.
  OPER_Resize(lowered, SLOT_argument_vars, 2);
  EXPECT_EQ(lowered->arguments()[0], a);
  EXPECT_EQ(lowered->arguments()[1], nullptr);
  OPER_Delete(lowered);

  EXPECT_EQ(OPER_Text(call), text);
}

// A record whose word names no group has no layout to copy, free or print by: each operation stops with its own text.
TEST_F(Oper, RecordsOfNoGroupAreRefused) {
  OPER* damaged = OPER_Create(OP_NOP);
  // Group numbers run from 0 to operation_group_count - 1, so this is the first number that names
  // no group.
  const auto unknown = operation_word::from_bits(operation_group_count);
  // The record starts as a valid NOP; assigning through the base reference replaces its word alone
  // and leaves the rest as it was.
  static_cast<operation_word&>(*damaged) = unknown;
  std::string text;
  EXPECT_DEATH(OPER_Copy(damaged), "Internal Error: OPER_Copy error\\.");
  EXPECT_DEATH(OPER_Delete(damaged), "Internal Error: OPER_Delete error\\.");
  EXPECT_DEATH(OPER_Format(text, damaged), "Internal Error: OPER_Format error\\.");
  EXPECT_DEATH(OP_Format(text, unknown), "Internal Error: OP_Format error\\.");
}

// No entries make no array; a new one is zero throughout, and a call without results has none.
TEST_F(Oper, ArraysOfNoEntriesAreNull) {
  EXPECT_EQ(OPER_Alloc_Array8(0), nullptr);
  EXPECT_EQ(OPER_Alloc_Array4(0), nullptr);
  // Freeing must accept what allocating no entries returned: a null pointer with a count of 0.
  OPER_Free_Array8(nullptr, 0);
  OPER_Free_Array4(nullptr, 0);
  uint64_t* wide = OPER_Alloc_Array8(3);
  uint32_t* narrow = OPER_Alloc_Array4(5);
  EXPECT_EQ(std::vector<uint64_t>(wide, wide + 3), std::vector<uint64_t>(3));
  EXPECT_EQ(std::vector<uint32_t>(narrow, narrow + 5), std::vector<uint32_t>(5));
  OPER_Free_Array8(wide, 3);
  OPER_Free_Array4(narrow, 5);

  OPER* call = OPER_Create_Call(OP_CALL, 0, 2);
  EXPECT_TRUE(call->results().empty());
  EXPECT_EQ(call->results().begin(), nullptr);
  // Copying must keep the null too, and not make an empty array in its place.
  EXPECT_EQ(OPER_Copy(call)->results().begin(), nullptr);
  EXPECT_EQ(call->arguments().size(), 2u);
}

TEST_F(Oper, OnlyCallsKnownToReturnFallThrough) {
  RDECL* routine = RDECL_Create("f");
  OPER* by_address = OPER_New_Call(OP_TCALL, LTCONST_Rdecl_Address(DTYPE_P64, routine), {}, {});
  EXPECT_TRUE(OPER_Ends_Block(by_address));
  // The flag is read from the routine at each query, through the address constant, so the same
  // record gives a different answer once it is set.
  routine->ar = true;
  EXPECT_FALSE(OPER_Ends_Block(by_address));

  RDECL* found = nullptr;
  EXPECT_TRUE(OPER_Get_Callee(by_address, &found));
  EXPECT_EQ(found, routine);

  OPER* by_pointer = OPER_New_Call(OP_PCALL, temp(DTYPE_P64), {}, {});
  EXPECT_TRUE(OPER_Ends_Block(by_pointer));
  // Ending a block and never returning are separate questions: a call through a pointer may fail
  // to return, so it ends its block, but it is not known to stay away.
  EXPECT_FALSE(OPER_Never_Returns(by_pointer));
  EXPECT_FALSE(OPER_Get_Callee(by_pointer, &found));
  // A failed lookup clears the result; `found` still held `routine` from the lookup before.
  EXPECT_EQ(found, nullptr);
}

TEST_F(Oper, DirectivesShowOnlyWhenAskedFor) {
  loop_directive_set set{};
  set.ivdep = set.vector = ON_BY_DIRECTIVE;
  set.assoc = OFF_BY_DIRECTIVE;
  // The list of symbols ends at a null pointer, so this one is empty and prints as "retain()".
  sym_info* none[] = {nullptr};
  set.retain.symbols = none;
  // The record's own text shows nothing of the set. The dump below does, and there a directive
  // left at zero, as in "noassume", reads like one switched off, as in "noassoc".
  EXPECT_EQ(OPER_Text(OPER_New_Loop_Begin(&set)), "LOOP_BEGIN.NV  100 0 -1 -1 -1 -1 F F ");
  EXPECT_EQ(printed_by([&] { dump_loop_directives(&set); }),
            " noadvance_gather noassoc noassume ivdep retain() nolist_vector loopcnt(0) nomove_invariants_outer"
            " nopacked_vector vector vector_threshold(0) noverror_check novob novovertake novwork vwork_max_size(0)\n");
}

TEST_F(Oper, VerifierKnowsEachLevel) {
  VALUE *i = temp(DTYPE_SI32), *l = temp(), *p = temp(DTYPE_P64), *d = temp(DTYPE_F64);
  VAR* an_int = variable(DTYPE_SI32);
  const operation_word entry(OP_ENTRY), equivalence(OP_BEQVOP);
  // Each row pairs an accepted record with a rejected one, mostly close variants: loading a 32-bit
  // variable as SI32 passes, as SI64 it fails check 199. Verdicts depend on the level, so the F64
  // GADD that IL-2 rejects is the good record for the vectoriser's input, and the ADD changes
  // sides the other way.
  const struct {
    void (*verify)(Span<STAT* const>);
    OPER *good, *bad;
    int check;  // the number of the check that the bad one fails
  } cases[] = {
      {IL_Verify_IL1, OPER_New_Load({OP_SLOAD, TC_SI32}, i, memory_address(an_int)),
       OPER_New_Load({OP_SLOAD, TC_SI64}, l, memory_address(an_int)), 199},
      {IL_Verify_IL1, OPER_New_Entry(entry, RDECL_Create("f"), {{i, an_int}}, {TC_F64}),
       OPER_New_Entry(entry.with_args(ARGS_MEM), RDECL_Create("g"), {}, {}), 350},
      {IL_Verify_IL1, OPER_New_Nary({OP_GADD, TC_P64}, p, {p, l}), OPER_New_Nary({OP_GADD, TC_P64}, p, {p, i}), 490},
      {IL_Verify_IL1, OPER_New_Conversion(OP_FIX, i, d), OPER_New_Conversion(OP_CONV, i, d), 405},
      // The flags of the first two operands are read only where there are two.
      {IL_Verify_IL1, OPER_New_Nary({OP_GANDOR, TC_SI64}, l, {l, l}, {0, 0}),
       OPER_New_Nary({OP_GANDOR, TC_SI64}, l, {l}, {0}), 618},
      {IL_Verify_IL2, OPER_New_Binary({OP_ADD, TC_F64}, d, d, d), OPER_New_Nary({OP_GADD, TC_F64}, d, {d, d}), 691},
      {IL_Verify_IL2, OPER_New_Store({OP_ST, TC_SI32}, i, memory_address(an_int, p, l)),
       OPER_New_Store({OP_ST, TC_SI32}, i, memory_address(an_int, p, i)), 1931},
      // The vectoriser reads IL-2 loads and stores beside IL-1 arithmetic, and each is checked at its own level.
      {IL_Verify_Vectorizer_Input, OPER_New_Store({OP_ST, TC_SI32}, i, memory_address(an_int, p, l)),
       OPER_New_Store({OP_ST, TC_SI32}, i, memory_address(an_int, p, i)), 1931},
      {IL_Verify_Vectorizer_Input, OPER_New_Nary({OP_GADD, TC_F64}, d, {d, d}),
       OPER_New_Binary({OP_ADD, TC_F64}, d, d, d), 173},
      {IL_Verify_Vectorizer_Input, OPER_New_Conversion(OP_FIX, i, d), OPER_New_Conversion(OP_CONV, i, d), 405},
      // An unsigned 32-bit branch by the sign of a difference compares in 64 bits into a 32-bit order.
      {IL_Verify_IL3, OPER_New_Binary({OP_CMP, TC_I64}, i, i, i), OPER_New_Binary({OP_CMP, TC_SI32}, l, i, i), 1565},
      {IL_Verify_IL3, OPER_New_Binary(equivalence.with_equivalence(LOGIC_NEQV), l, l, l),
       OPER_New_Binary(equivalence.with_equivalence(LOGIC_EQV), l, l, l), 1748},
      {IL_Verify_IL3, OPER_New_Binary({OP_FADD, TC_F64}, d, d, d), OPER_New_Binary({OP_FADD, TC_F64}, d, d, i), 1544},
      {IL_Verify_IL3, OPER_New_Binary({OP_FADD, TC_F64}, d, d, d), OPER_New_Nary({OP_GADD, TC_F64}, d, {d, d}), 1048},
  };
  // One statement serves all rows. `stats` holds its address, so exchanging its record is enough
  // to give the verifier something new.
  STAT* stat = append(new_bblock(), OPER_Create(OP_NOP));
  const std::vector<STAT*> stats{stat};
  for (const auto& c : cases) {
    stat->oper = c.good;
    // Runs in the test's own process, so rejecting a good record would end the whole test program.
    c.verify(stats);
    stat->oper = c.bad;
    // The message carries the number of the check, so a check that is renumbered in the verifier
    // needs its rows changed here.
    EXPECT_EXIT(c.verify(stats), testing::ExitedWithCode(1),
                "Illegal IL detected: il/verify, line " + std::to_string(c.check) + "\n    0 " + c.bad->group_name());
  }
}
