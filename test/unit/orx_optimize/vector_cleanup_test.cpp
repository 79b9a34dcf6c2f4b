// The phases that clean up vector code, on shapes that the vectoriser seldom makes or that need a directive.

#include "graph_fixture.h"
#include "il1/temps.h"
#include "optimize_phases.h"
#include "p2peephole/peephole.h"
#include "p2vac/gather_address.h"
#include "source_info/position.h"
#include "symtab/level.h"
#include "symtab/routine_state.h"
#include "symtab/stat_marks.h"
#include "util/scoped_value.h"

namespace {

class VectorCleanupTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    PHASE2_Reset_Routine_State();
    make_graph({{}});
    length = temp(DTYPE_SI32);
    pointer = temp(DTYPE_P64);
    memory = variable(DTYPE_F64, ALLOC_TEMPLATE);
  }

  static VALUE* vector(DTYPE dtype = DTYPE_F64) { return IL_New_Vector_Temp(dtype); }
  memory_address address(VAR* var) const { return memory_address(var, pointer).strided(number(8)); }

  VALUE* binary(operation_group group, VALUE* dest, VALUE* x, VALUE* y, VALUE* mask = nullptr) {
    return append(b[0], OPER_New_Binary({group, VALUE_Type_Code(dest)}, dest, x, y, {mask, length}))->oper->dest();
  }
  VALUE* sum(VALUE* x, VALUE* y, bool subtract = false) {
    return append(b[0],
                  OPER_New_Nary({OP_VGADD, TC_SI64}, vector(DTYPE_SI64), {x, y}, {0, subtract}, {nullptr, length}))
        ->oper->dest();
  }
  VALUE* assign(VALUE* dest, VALUE* source) {
    return append(b[0], OPER_New_Unary({OP_VASSIGN, TC_F64}, dest, source, {nullptr, length}))->oper->dest();
  }
  VALUE* load(VAR* var) {
    return append(b[0], OPER_New_Load({OP_VLD, TC_F64}, vector(), address(var), {nullptr, length}))->oper->dest();
  }
  OPER* store(VALUE* value, VAR* var = nullptr, VALUE* mask = nullptr) {
    return append(b[0], OPER_New_Store({OP_VST, TC_F64}, value, address(var ? var : memory), {mask, length}))->oper;
  }

  // pointer + displacement + offsets
  VALUE* marked_gather(DTYPE dtype, VALUE* offsets, int displacement) {
    VALUE* displaced = binary(OP_VADD, vector(DTYPE_P64), number(displacement), offsets);
    const memory_address addresses(memory, binary(OP_VADD, vector(DTYPE_P64), pointer, displaced));
    STAT* stat =
        append(b[0], OPER_New_Load({OP_VGT, dtype_value_kind(dtype)}, vector(dtype), addresses, {nullptr, length}));
    stat->oper->position = POSITION_Create(1, 1, "t.c");
    STAT_Set_Vgt_Flag(stat);
    return stat->oper->dest();
  }

  // Runs the phase and names the statements that are then needed. The next case starts from an empty block.
  std::string after(const phase_record& phase) {
    invalidate_all_infos();
    run_phase(phase);
    run_phase(PHASE_DCR_Remove_Dead_Code);
    std::string text;
    for (STAT* stat : b[0]->stats()) {
      const OPER* op = stat->oper;
      if (OPER_Is_Entry(op) || OPER_Is_Return(op)) continue;
      text += (text.empty() ? "" : " ") + std::string(op->group_name());
      if (op->has(MOD_shift)) text += "." + std::string(nth_listed_name("LSL.LSR.ASHL.ASHR.", op->shift()));
      if (op->has(SLOT_operands)) text += "/" + std::to_string(op->operands().size());
      STAT_Remove(stat);
    }
    length = temp(DTYPE_SI32);
    pointer = temp(DTYPE_P64);
    return text;
  }

  VALUE *length, *pointer;
  VAR* memory;
};

// Once a routine of the module has made vector temps, the phases for vector code run for every later one too.
TEST_F(VectorCleanupTest, TheVectorMarkOutlivesItsRoutine) {
  const scoped_value restore(routine_uses_vector_regs);
  routine_uses_vector_regs = false;
  vector();
  PHASE2_Reset_Routine_State();
  EXPECT_TRUE(routine_uses_vector_regs);
}

TEST_F(VectorCleanupTest, AProductIsFusedOnlyIfItGoesAndItsFactorsStay) {
  const auto product = [&](VALUE* x, VALUE* y) { return binary(OP_VMUL, vector(), x, y); };
  store(binary(OP_VSUB, vector(), vector(), product(vector(), vector())));
  store(binary(OP_VSUB, vector(), product(vector(), vector()), vector()));
  store(binary(OP_VADD, vector(), temp(DTYPE_F64), product(temp(DTYPE_F64), vector())));
  EXPECT_EQ(after(PHASE_COMP_Compound_Code), "VFNMSUB VST VFMSUB VST VBRD VFMADD VST");

  VALUE* shared = product(vector(), vector());
  store(binary(OP_VADD, vector(), shared, vector()));
  store(shared);
  EXPECT_EQ(after(PHASE_COMP_Compound_Code), "VMUL VADD VST VST");

  VALUE *factor = vector(), *stale = product(factor, vector());
  store(binary(OP_VADD, vector(), stale, assign(factor, vector())));
  EXPECT_EQ(after(PHASE_COMP_Compound_Code), "VMUL VASSIGN VADD VST");

  P2OPT_opt_level = 3;
  P2OPT_aggressive_associative_transformation = true;
  VALUE *first = product(vector(), vector()), *second = product(vector(), vector());
  store(binary(OP_VADD, vector(), vector(), binary(OP_VADD, vector(), first, second)));
  EXPECT_EQ(after(PHASE_COMP_Compound_Code), "VFMADD VFMADD VST");
}

// Each addition or subtraction of the table becomes its fused operation, the packed ones by their own half; the
// fusions of a block are made from its last to its first, so the last broadcast comes first.
TEST_F(VectorCleanupTest, EachKindOfSumOfAProductHasItsFusedOperation) {
  const struct {
    operation_group add, multiply;
    bool product_first;
    const char* expected;
  } cases[] = {
      {OP_VADD, OP_VMUL, true, "VFMADD"},      {OP_VADD, OP_VMUL, false, "VFMADD"},
      {OP_VSUB, OP_VMUL, true, "VFMSUB"},      {OP_VSUB, OP_VMUL, false, "VFNMSUB"},
      {OP_PVADD, OP_PVFMUL, true, "PVFMADD"},  {OP_PVADD, OP_PVFMUL, false, "PVFMADD"},
      {OP_PVSUB, OP_PVFMUL, true, "PVFMSUB"},  {OP_PVSUB, OP_PVFMUL, false, "PVFNMSUB"},
      {OP_PVADD, OP_VMUL, true, "VMUL PVADD"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.expected);
    const bool packed = row.add == OP_PVADD || row.add == OP_PVSUB;
    const DTYPE dtype = packed ? DTYPE_F32 : DTYPE_F64;
    auto word = [&](operation_group group) {
      const operation_word plain(group, dtype_value_kind(dtype));
      return group == OP_PVADD || group == OP_PVSUB || group == OP_PVFMUL ? plain.with_half(HALF_PN) : plain;
    };
    VALUE* product = append(b[0], OPER_New_Binary(word(row.multiply), vector(dtype), vector(dtype), vector(dtype),
                                                  {nullptr, length}))
                         ->oper->dest();
    VALUE* other = vector(dtype);
    append(b[0], OPER_New_Binary(word(row.add), vector(dtype), row.product_first ? product : other,
                                 row.product_first ? other : product, {nullptr, length}));
    store(b[0]->last_stat->oper->dest());
    EXPECT_EQ(after(PHASE_COMP_Compound_Code), std::string(row.expected) + " VST");
  }

  // Of two broadcast addends, the later one's fusion is made first and gets the first new temp.
  for (int i = 0; i < 2; ++i)
    store(binary(OP_VADD, vector(), temp(DTYPE_F64), binary(OP_VMUL, vector(), temp(DTYPE_F64), vector())));
  run_phase(PHASE_COMP_Compound_Code);
  std::vector<int> broadcasts;
  for (const STAT* stat : b[0]->stats())
    if (stat->oper->is(OP_VBRD)) broadcasts.push_back(VALUE_As_Temp(stat->oper->dest())->number);
  ASSERT_EQ(broadcasts.size(), 2u);
  EXPECT_GT(broadcasts[0], broadcasts[1]);
}

TEST_F(VectorCleanupTest, NeighbouringGathersAreCombined) {
  const struct {
    DTYPE dtype;
    int first, second;
    bool store_between;
    const char* expected;
  } cases[] = {
      {DTYPE_SI32, 0, 4, false, "ADD VADD VGT VLSHIFT.LSL VLSHIFT.ASHR VLSHIFT.ASHR VST VST"},
      {DTYPE_F32, 8, 12, false, "ADD VADD VGT VLSHIFT.LSL VBAND VST VST"},
      {DTYPE_I32, 4, 0, false, "ADD VADD VGT VLSHIFT.LSR VBAND VST VST"},
      {DTYPE_I32, 4, 8, false, "ADD VADD VGT ADD VADD VGT VST VST"},
      {DTYPE_I32, 8, 12, true, "ADD VADD VGT VST ADD VADD VGT VST VST"},
  };
  for (const auto& row : cases) {
    VALUE *offsets = vector(DTYPE_SI64), *first = marked_gather(row.dtype, offsets, row.first);
    if (row.store_between) store(vector());
    VALUE* second = marked_gather(row.dtype, offsets, row.second);
    store(first);
    store(second);
    EXPECT_EQ(after(PHASE_VAC_Commonalize_Vgt_Addresses), row.expected);
  }
}

// The pair is gathered as one only where the base pointer is seen to lie on a boundary of 8 bytes: pointer = base + 8,
// or base + k * (i + c) where k is a multiple of 8, or of 4 with an even c; a k of no such kind says nothing.
TEST_F(VectorCleanupTest, NeighbouringGathersAreCombinedOnlyFromABoundary) {
  const struct {
    int64_t offset, scale, step;  // scale 0: pointer = base + offset
    bool combined;
  } cases[] = {
      {8, 0, 0, true}, {4, 0, 0, false}, {0, 16, 1, true}, {0, 12, 1, false}, {0, 12, 2, true}, {0, 2, 1, true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(testing::Message() << row.offset << " " << row.scale << " " << row.step);
    VALUE* base = temp(DTYPE_P64);
    if (row.scale == 0) {
      append(b[0], OPER_New_Binary({OP_ADD, TC_P64}, pointer, base, number(row.offset)));
    } else {
      VALUE *index = temp(DTYPE_SI64), *scaled = temp(DTYPE_SI64);
      append(b[0], OPER_New_Binary({OP_ADD, TC_SI64}, index, temp(DTYPE_SI64), number(row.step)));
      append(b[0], OPER_New_Binary({OP_MUL, TC_SI64}, scaled, index, number(row.scale)));
      append(b[0], OPER_New_Binary({OP_ADD, TC_P64}, pointer, base, scaled));
    }
    VALUE* offsets = vector(DTYPE_SI64);
    VALUE *first = marked_gather(DTYPE_SI32, offsets, 0), *second = marked_gather(DTYPE_SI32, offsets, 4);
    store(first);
    store(second);
    const std::string text = after(PHASE_VAC_Commonalize_Vgt_Addresses);
    EXPECT_EQ(text.find("VLSHIFT") != std::string::npos, row.combined) << text;
  }
}

// Twenty distinct terms are gathered into a new sum; a twenty-first, or a term that occurs twice, leaves the address.
TEST_F(VectorCleanupTest, AnAddressOfTooManyOrRepeatedTermsIsLeftAlone) {
  const struct {
    int terms;
    bool repeated;
    bool rebuilt;
  } cases[] = {{20, false, true}, {21, false, false}, {3, true, false}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.terms);
    VALUE* addresses = vector(DTYPE_P64);
    for (int i = 1; i < row.terms; ++i) {
      const bool repeats = row.repeated && i == row.terms - 1;
      addresses = binary(OP_VADD, vector(DTYPE_P64), addresses,
                         repeats ? number(1)
                         : i % 2 ? number(i)
                                 : vector(DTYPE_SI64));
    }
    VALUE* last = addresses;
    store(append(b[0], OPER_New_Load({OP_VGT, TC_F64}, vector(), memory_address(memory, last), {nullptr, length}))
              ->oper->dest());
    const STAT* gather = b[0]->last_stat->prev;
    invalidate_all_infos();
    run_phase(PHASE_VAC_Commonalize_Vgt_Addresses);
    EXPECT_EQ(gather->oper->base() != last, row.rebuilt);
    after(PHASE_DCR_Remove_Dead_Code);
  }
}

// A sum in the address is taken apart only where the rebuilt one gives the same lanes: it adds 64-bit values, over the
// gather's lanes, from operands that still hold at the gather.
TEST_F(VectorCleanupTest, ASumIsTakenApartOnlyWhereItsOperandsHoldAtTheGather) {
  enum class Sum { plain, narrow, other_mask, operand_redefined };
  for (const Sum row : {Sum::plain, Sum::narrow, Sum::other_mask, Sum::operand_redefined}) {
    SCOPED_TRACE(int(row));
    const DTYPE type = row == Sum::narrow ? DTYPE_SI32 : DTYPE_P64;
    VALUE* offsets = vector(row == Sum::narrow ? DTYPE_SI32 : DTYPE_SI64);
    VALUE* mask = row == Sum::other_mask ? IL_New_Mask_Temp() : nullptr;
    VALUE* addresses = binary(OP_VADD, vector(type), pointer, offsets, mask);
    if (row == Sum::operand_redefined) append(b[0], OPER_New_Assign(pointer, number(8)));
    store(append(b[0], OPER_New_Load({OP_VGT, TC_F64}, vector(), memory_address(memory, addresses), {nullptr, length}))
              ->oper->dest());
    const STAT* gather = b[0]->last_stat->prev;
    invalidate_all_infos();
    run_phase(PHASE_VAC_Commonalize_Vgt_Addresses);
    EXPECT_EQ(gather->oper->base() != addresses, row == Sum::plain);
    after(PHASE_DCR_Remove_Dead_Code);
  }
}

// A term that only one of two marked gathers has may be a copy of a constant; with a third marked gather it may not.
TEST_F(VectorCleanupTest, AGatherTermMayBeACopyOfAConstantBesideOneOtherMarkedGather) {
  for (bool third : {false, true}) {
    VALUE *offsets = vector(DTYPE_SI64), *k = temp(DTYPE_SI64);
    copy(0, k, number(8));
    VALUE* displaced = binary(OP_VADD, vector(DTYPE_P64), k, offsets);
    const memory_address addresses(memory, binary(OP_VADD, vector(DTYPE_P64), pointer, displaced));
    STAT* first = append(b[0], OPER_New_Load({OP_VGT, TC_SI32}, vector(DTYPE_SI32), addresses, {nullptr, length}));
    first->oper->position = POSITION_Create(1, 1, "t.c");
    STAT_Set_Vgt_Flag(first);
    VALUE* second = marked_gather(DTYPE_SI32, offsets, 12);
    store(first->oper->dest());
    store(second);
    if (third) store(marked_gather(DTYPE_SI32, vector(DTYPE_SI64), 40));
    EXPECT_EQ(after(PHASE_VAC_Commonalize_Vgt_Addresses),
              third ? "ASSIGN ADD VADD VGT ADD VADD VGT VST VST ADD VADD VGT VST"
                    : "ASSIGN ADD VADD VGT VLSHIFT.LSL VLSHIFT.ASHR VLSHIFT.ASHR VST VST");
  }
}

class GatherTermTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    PHASE2_Reset_Routine_State();
  }
  STAT* add(int block, VALUE* x, VALUE* y) {
    return put(block, OPER_New_Binary({OP_ADD, TC_SI64}, temp(DTYPE_SI64), x, y));
  }
};

// Block 0 branches to 1 and 2, and 1 goes on to 2: a copy in 0 holds in 1, one in 1 does not hold in 2.
TEST_F(GatherTermTest, ATermIsTracedToItsCopyOnlyWhereTheCopyStillHolds) {
  make_graph({{1, 2}, {2}, {}});
  VALUE *k = temp(DTYPE_SI64), *m = temp(DTYPE_SI64), *p = temp(DTYPE_SI64);
  const STAT* first_copy = copy(0, k, number(8));
  const STAT* reads_k = add(1, k, p);
  const STAT* after_read = add(1, p, p);
  copy(1, m, number(4));
  const STAT* redefinition = copy(1, k, number(12));
  const STAT* after_redefinition = add(1, p, p);
  const STAT* reads_both = add(2, k, m);
  const STAT* last = add(2, p, p);
  require_phase_info(INFO_DOM_Compute);
  require_def_use_chains();

  EXPECT_EQ(VAC_Single_Def_Stat(reads_k, k), first_copy);
  EXPECT_EQ(VAC_Single_Def_Stat(reads_both, k), nullptr);  // both copies reach it
  EXPECT_EQ(VAC_Single_Def_Stat(reads_k, p), nullptr);

  EXPECT_EQ(VAC_Not_Redefined_Between(reads_k, redefinition, k), 1);
  EXPECT_EQ(VAC_Not_Redefined_Between(reads_k, after_redefinition, k), 0);
  EXPECT_EQ(VAC_Not_Redefined_Between(reads_k, after_redefinition, m), 0);
  EXPECT_EQ(VAC_Not_Redefined_Between(reads_k, after_redefinition, p), 1);

  EXPECT_TRUE(CONST_Is_Int(VAC_Resolve_Term_Copy(after_read, k), 8));
  EXPECT_EQ(VAC_Resolve_Term_Copy(after_read, p), p);
  // After the second copy the first no longer gives k's value, and a copy in block 1 may be passed by in block 2.
  EXPECT_EQ(VAC_Resolve_Term_Copy(after_redefinition, k), k);
  EXPECT_EQ(VAC_Resolve_Term_Copy(last, m), m);
}

TEST_F(VectorCleanupTest, GathersShareTheirCommonTerms) {
  VALUE* common = vector(DTYPE_SI64);
  for (int i = 0; i < 3; ++i) {
    VALUE* own = binary(OP_VADD, vector(DTYPE_P64), pointer, vector(DTYPE_SI64));
    const memory_address addresses(memory, binary(OP_VADD, vector(DTYPE_P64), own, common));
    store(append(b[0], OPER_New_Load({OP_VGT, TC_F64}, vector(), addresses, {nullptr, length}))->oper->dest());
  }
  EXPECT_EQ(after(PHASE_VAC_Commonalize_Vgt_Addresses), "VADD VADD VGT VST VADD VGT VST VADD VGT VST");
}

// The scalar terms of three addresses are added once, whatever order each address adds them in. A sum built for a
// gather over all lanes serves a masked one too, but one built under a mask serves only gathers under that mask.
TEST_F(VectorCleanupTest, GathersShareScalarTermsInAnyOrder) {
  const struct {
    int masked;  // which gather has a mask
    std::string expected;
  } rows[] = {
      {-1, "ADD VADD VGT VST VADD VGT VST VADD VGT VST"},
      {2, "ADD VADD VGT VST VADD VGT VST VADD VGT VST"},
      {0, "ADD VADD VGT VST ADD VADD VGT VST VADD VGT VST"},
  };
  for (const auto& row : rows) {
    VALUE *index = temp(DTYPE_SI64), *mask = IL_New_Mask_Temp();
    for (int i = 0; i < 3; ++i) {
      VALUE* gather_mask = i == row.masked ? mask : nullptr;
      VALUE* inner = binary(OP_VADD, vector(DTYPE_P64), i == 1 ? index : pointer, vector(DTYPE_SI64), gather_mask);
      VALUE* outer = binary(OP_VADD, vector(DTYPE_P64), inner, i == 1 ? pointer : index, gather_mask);
      const memory_address addresses(memory, outer);
      store(append(b[0], OPER_New_Load({OP_VGT, TC_F64}, vector(), addresses, {gather_mask, length}))->oper->dest());
    }
    EXPECT_EQ(after(PHASE_VAC_Commonalize_Vgt_Addresses), row.expected) << row.masked;
  }
}

// Scalar terms {x, y}, {y, x, z} and {z, y}: the first two gathers lead with x and y and the last two with y and z.
// The second list is then lined up with the first again, so that both begin with x + y: one sum is built before the
// first gather and the second adds z to it, where y + z first would have left x + y unshared.
TEST_F(VectorCleanupTest, SharedTermsAreLinedUpWithTheFirstListThatHasThem) {
  VALUE *x = pointer, *y = temp(DTYPE_SI64), *z = temp(DTYPE_SI64);
  for (const std::vector<VALUE*>& scalars : {std::vector<VALUE*>{x, y}, {y, x, z}, {z, y}}) {
    VALUE* address = binary(OP_VADD, vector(DTYPE_P64), scalars[0], vector(DTYPE_SI64));
    for (size_t at = 1; at < scalars.size(); ++at) address = binary(OP_VADD, vector(DTYPE_P64), address, scalars[at]);
    const memory_address addresses(memory, address);
    store(append(b[0], OPER_New_Load({OP_VGT, TC_F64}, vector(), addresses, {nullptr, length}))->oper->dest());
  }
  EXPECT_EQ(after(PHASE_VAC_Commonalize_Vgt_Addresses), "ADD VADD VGT VST ADD VADD VGT VST ADD VADD VGT VST");
}

// A pointer and an index scaled by a 64-bit product by 2 to the power 0 to 7 are added by one shift and add; another
// factor, a 32-bit product, which wraps where the shift would not, or a shift leaves the addition as it is.
TEST_F(VectorCleanupTest, AScaledIndexIsShiftedAndAddedOnlyFromAProductByAPowerOfTwo) {
  const struct {
    operation_group group;
    int64_t amount;
    const char* expected;
    DTYPE type = DTYPE_SI64;
  } rows[] = {
      {OP_VMUL, 1, "VSFA VGT VST"},
      {OP_VMUL, 8, "VMUL VADD VGT VST", DTYPE_SI32},
      {OP_VMUL, 128, "VSFA VGT VST"},
      {OP_VMUL, 256, "VMUL VADD VGT VST"},
      {OP_VMUL, 12, "VMUL VADD VGT VST"},
      {OP_VLSHIFT, 3, "VLSHIFT.LSL VADD VGT VST"},
      {OP_VLSHIFT, 8, "VLSHIFT.LSL VADD VGT VST"},
  };
  for (const auto& row : rows) {
    VALUE* scaled = binary(row.group, vector(row.type), vector(row.type), number(row.amount));
    const memory_address addresses(memory, binary(OP_VADD, vector(DTYPE_P64), pointer, scaled));
    store(append(b[0], OPER_New_Load({OP_VGT, TC_F64}, vector(), addresses, {nullptr, length}))->oper->dest());
    EXPECT_EQ(after(PHASE_VAC_Commonalize_Vgt_Addresses), row.expected) << row.amount;
  }
}

TEST_F(VectorCleanupTest, AnArrayLivesInARegisterIfItFits) {
  VAR* array = variable(DTYPE_F64);
  const auto fill_and_copy = [&](uint64_t size) {
    array->is_vreg = true;
    array->size = size;
    store(binary(OP_VADD, vector(), vector(), vector()), array);
    store(vector(), array, IL_New_Mask_Temp());
    store(load(array));
    return after(PHASE_PEEPHOLE_Optimization3);
  };
  EXPECT_EQ(fill_and_copy(2048), "VADD VBOR VST");
  EXPECT_EQ(fill_and_copy(2049), "VADD VST VST VLD VST");
  EXPECT_FALSE(array->is_vreg);
}

// The registers are listed in the order of the symbol table, whatever order the accesses come in.
// A register given at one access and lost at a later one still counts, as do those that the vectoriser counted: their
// places in the table stay empty, and the registers kept fill it from its start.
TEST_F(VectorCleanupTest, ARegisterLostAgainKeepsItsPlaceInTheTable) {
  VAR *kept = variable(DTYPE_F64, ALLOC_AUTO, "kept"), *lost = variable(DTYPE_F64, ALLOC_AUTO, "lost");
  kept->is_vreg = lost->is_vreg = true;
  vreg_temps = {IL_New_Vector_Temp(DTYPE_F64)};
  store(load(lost));
  store(load(kept));
  const memory_address scattered(lost, vector(DTYPE_P64));
  store(append(b[0], OPER_New_Load({OP_VGT, TC_F64}, vector(), scattered, {nullptr, length}))->oper->dest());
  EXPECT_EQ(after(PHASE_PEEPHOLE_Optimization3), "VLD VST VST VGT VST");
  EXPECT_FALSE(lost->is_vreg || lost->reg_temp);
  ASSERT_TRUE(kept->reg_temp);
  EXPECT_EQ(vreg_temps, (std::vector<TEMP*>{kept->reg_temp, nullptr, nullptr}));
}

TEST_F(VectorCleanupTest, RegistersAreListedInSymbolOrder) {
  VAR *first = variable(DTYPE_F64, ALLOC_AUTO, "first"), *second = variable(DTYPE_F64, ALLOC_AUTO, "second");
  std::vector<VAR*> listed;
  for (PACK* pack : current_symbol_level().packs)
    for (VAR* var : PACK_All_Vars(pack))
      if (var == first || var == second) listed.push_back(var);
  ASSERT_EQ(listed.size(), 2u);
  first->is_vreg = second->is_vreg = true;
  // Reached in the opposite order to the listing.
  store(load(listed[1]), listed[0]);
  store(load(listed[0]), listed[1]);
  after(PHASE_PEEPHOLE_Optimization3);
  ASSERT_TRUE(first->reg_temp && second->reg_temp);
  EXPECT_EQ(vreg_temps, (std::vector<TEMP*>{listed[0]->reg_temp, listed[1]->reg_temp}));
}

TEST_F(VectorCleanupTest, ACopyStaysWhileBothValuesAreNeeded) {
  VALUE *original = load(memory), *copy = assign(vector(), original);
  store(binary(OP_VADD, vector(), copy, copy));
  EXPECT_EQ(after(PHASE_PEEPHOLE_Optimization10), "VLD VADD VST");

  original = load(memory);
  copy = assign(vector(), original);
  store(binary(OP_VADD, original, vector(), vector(), IL_New_Mask_Temp()));
  store(copy);
  EXPECT_EQ(after(PHASE_PEEPHOLE_Optimization10), "VLD VASSIGN VADD VST VST");
}

// A copy read in another block stays for that reader. There the one that sets an element of the original does not
// take over the copy's register: it keeps the rest of what it writes, which would then be the copy's old value.
TEST_F(VectorCleanupTest, ACopyReadInAnotherBlockStaysAndAnElementInsertKeepsItsRegister) {
  b.push_back(new_bblock());
  add_flow_edge(b[0], b[1]);
  VALUE* original = load(memory);
  append(b[0], OPER_New_Element_Move(OP_LSV, original, temp(DTYPE_F64), number(0)));
  VALUE* copy = assign(vector(), original);
  store(binary(OP_VADD, vector(), copy, copy));
  append(b[1], OPER_New_Store({OP_VST, TC_F64}, copy, address(memory), {nullptr, length}));
  EXPECT_EQ(after(PHASE_PEEPHOLE_Optimization10), "VLD LSV VASSIGN VADD VST VST");
}

// A copy whose source is loaded again before the copy is read cannot go forwards; the load writes the copy instead,
// and a reader of a single element, which has no length of its own, follows it.
TEST_F(VectorCleanupTest, ALoadTakesOverItsCopyEvenWhenAnElementIsReadFromIt) {
  VALUE* original = load(memory);
  STAT* loaded = b[0]->last_stat;
  STAT* element = append(b[0], OPER_New_Element_Move(OP_LVS, temp(DTYPE_F64), original, number(0)));
  VALUE* copy = assign(vector(), original);
  append(b[0], OPER_New_Load({OP_VLD, TC_F64}, original, address(memory), {nullptr, length}));
  store(copy);
  store(original);
  invalidate_all_infos();
  run_phase(PHASE_PEEPHOLE_Optimization10);
  EXPECT_EQ(loaded->oper->dest(), copy);
  EXPECT_EQ(element->oper->src1(), copy);
  for (const STAT* stat : b[0]->stats()) EXPECT_FALSE(stat->oper->is(OP_VASSIGN));
}

// The sizes of the sums that the regrouping hands to the expansion, which lies above the optimiser.
std::vector<size_t> expanded_sums;

TEST_F(VectorCleanupTest, SumsAreJoinedUnlessAPartialSumIsNeeded) {
  const scoped_value expansion(PEEPHOLE_expand_polynomial,
                               [](STAT* sum) { expanded_sums.push_back(sum->oper->operands().size()); });
  VALUE* partial = sum(vector(DTYPE_SI64), temp());
  VALUE* loaded = load(memory);
  store(sum(sum(loaded, partial, /*subtract=*/true), temp()));
  EXPECT_EQ(after(PHASE_PEEPHOLE_Optimization7), "VLD GADD/2 VGADD/3 VST");
  EXPECT_EQ(expanded_sums, std::vector<size_t>{3});

  partial = sum(vector(DTYPE_SI64), temp());
  store(sum(partial, temp()));
  store(partial);
  EXPECT_EQ(after(PHASE_PEEPHOLE_Optimization7), "VGADD/2 VGADD/2 VST VST");
}

}  // namespace
