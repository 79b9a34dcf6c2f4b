// IL-1 of expressions of the builtin vector types, built by hand in the front end's IL.

#include <string>
#include <vector>

#include "cfei/sys_predef.h"
#include "il1/temps.h"
#include "il1/vector.h"
#include "il1_fixture.h"
#include "kit/builtin_types.h"

namespace {

using namespace kit;

// Fixture for vector expressions. A test builds an expression tree, has it generated into the
// current block, and then inspects the block, either as printed text through words and words_of or
// operation by operation through opers.
class Vectors : public FrontEndTest {
 protected:
  // The builtin vector types must be entered before vector_type can look them up by name. The mask
  // and the length are global state that generated operations pick up, and some tests leave their
  // own in place, so both are reset here.
  void SetUp() override {
    FrontEndTest::SetUp();
    CFEI_Enter_Builtin_Vector_Types();
    IL1_New_Current_Bblock();
    set_current_vector_mask(CONST_No_Mask());
    set_current_vector_length(nullptr);
    si = vector_type("vr256si");
    ui = vector_type("vr256ui");
    sl = vector_type("vr256sl");
    ul = vector_type("vr256ul");
    sf = vector_type("vr256sf");
    df = vector_type("vr256df");
    mask = vector_type("vm256");
  }

  static a_type* vector_type(const char* name) { return builtin_vector_typedef(name); }

  static an_expr_node* broadcast(an_expr_node* scalar, a_type* type) { return op(eok_vector_broadcast, type, scalar); }

  // The operations of the current block, each as its word prints ("VFM.NV.NENAN.F64"), those named in `groups`
  // only when it is not empty.
  static std::string words(std::initializer_list<operation_group> groups = {}) {
    std::string text;
    for (const STAT* stat : IL1_Current_Bblock()->stats()) {
      const OPER* op = stat->oper;
      // An empty list lets every operation through. Tests pass groups to keep out the loads and
      // address computations that they do not check.
      if (groups.size() && std::find(groups.begin(), groups.end(), op->group()) == groups.end()) continue;
      if (!text.empty()) text += " ";
      OP_Format(text, *op);
    }
    return text;
  }

  // The groups alone.
  static std::string words_of(std::initializer_list<operation_group> groups) {
    // Unlike words, an empty list gives an empty text here, because nothing can be found in it.
    std::string text;
    for (const STAT* stat : IL1_Current_Bblock()->stats())
      if (std::find(groups.begin(), groups.end(), stat->oper->group()) != groups.end())
        text += (text.empty() ? "" : " ") + std::string(stat->oper->group_name());
    return text;
  }

  // The result follows the order of the block, so index 1 is the second operation generated from
  // the group. Callers that take front() or an index rely on the operation being there.
  static std::vector<const OPER*> opers(operation_group group) {
    std::vector<const OPER*> found;
    for (const STAT* stat : IL1_Current_Bblock()->stats())
      if (stat->oper->is(group)) found.push_back(stat->oper);
    return found;
  }

  a_type *si = nullptr, *ui = nullptr, *sl = nullptr, *ul = nullptr, *sf = nullptr, *df = nullptr, *mask = nullptr;
};

TEST_F(Vectors, ARemainderIsTheDividendLessTheProductOfTheQuotient) {
  a_variable *a = variable(si, "a"), *b = variable(si, "b");
  // There is no remainder operation, so a % b is formed as a - (a / b) * b. For 7 and 3 the
  // quotient is 2, the product 6 and the result 1.
  VALUE* result = IL1_Vector_Value_Of(op(eok_remainder, si, ref(a), ref(b)));
  EXPECT_EQ(words({OP_VDIV, OP_VGIMUL, OP_VGADD}), "VDIV.NV.SI32 VGIMUL.NV.SI32 VGADD.NV.SI32");
  // Subtraction is an addition whose second operand is marked inverted. The dividend must stay
  // uninverted, or the sign of the result would flip.
  const OPER* difference = opers(OP_VGADD).front();
  EXPECT_EQ(difference->dest(), result);
  EXPECT_EQ(difference->operands()[1], opers(OP_VGIMUL).front()->dest());
  EXPECT_FALSE(difference->inverted()[0]);
  EXPECT_TRUE(difference->inverted()[1]);
  // A missing expression is passed through as a null value.
  EXPECT_EQ(IL1_Vector_Value_Of(nullptr), nullptr);
}

TEST_F(Vectors, AScalarOperandIsBroadcast) {
  // The broadcast's operand is scalar, so the broadcast is not marked as an operation on vectors.
  a_variable* a = variable(si, "a");
  VALUE* product = IL1_Vector_Value_Of(op(eok_multiply, si, ref(a), broadcast(number(3), si)));
  // The scalar is spread over the lanes before the product, which then takes the broadcast's
  // destination as its second factor.
  EXPECT_EQ(words({OP_VBRD, OP_VGIMUL}), "VBRD.NV.SI32 VGIMUL.NV.SI32");
  EXPECT_TRUE(CONST_Is_Int(opers(OP_VBRD).front()->src1(), 3));
  EXPECT_EQ(opers(OP_VGIMUL).front()->operands()[1], opers(OP_VBRD).front()->dest());
  EXPECT_EQ(opers(OP_VGIMUL).front()->dest(), product);
}

TEST_F(Vectors, AShiftCountStaysScalarAndAn32BitLogicalShiftMasksIt) {
  a_variable* n = variable(int_type(), "n");
  // A count that the tree wraps in a broadcast is taken from beneath it, so no VBRD is needed. Of
  // these cases, the 32-bit logical right shift alone gets an AND on its count first; the
  // arithmetic and the 64-bit shifts take theirs unchanged.
  struct Case {
    an_expr_operator_kind kind;
    a_type* type;
    bool broadcast_count;
    const char* expected;
  } cases[] = {
      {eok_shiftl, si, true, "VLSHIFT.NV.LSL.SI32"},
      {eok_shiftr, ui, false, "GBANDOR.NV.AND VLSHIFT.NV.LSR.I32"},
      {eok_shiftr, si, false, "VLSHIFT.NV.ASHR.SI32"},
      {eok_shiftr, ul, false, "VLSHIFT.NV.LSR.I64"},
  };
  for (const Case& c : cases) {
    // A fresh block for each case, so that words and opers see the operations of this case alone.
    IL1_New_Current_Bblock();
    an_expr_node* count = c.broadcast_count ? broadcast(number(3), c.type) : ref(n);
    IL1_Vector_Value_Of(op(c.kind, c.type, ref(variable(c.type)), count));
    EXPECT_EQ(words({OP_GBANDOR, OP_VLSHIFT}), c.expected);
    const OPER* shift = opers(OP_VLSHIFT).front();
    // Whether it came as a broadcast or as a variable, the count must reach the shift as a scalar.
    EXPECT_FALSE(VALUE_Is_Vector_Temp(shift->src2()));
    if (c.broadcast_count) {
      EXPECT_TRUE(CONST_Is_Int(shift->src2(), 3));
    }
  }
}

TEST_F(Vectors, ComparisonsFormMasksWithThePredicateOfTheOperator) {
  // A comparison takes two steps: a compare that leaves a signed result in each lane, and a VFM
  // that turns the lanes passing its predicate into a mask. Inequality of doubles takes NENAN
  // where integers take NE, because in C a NaN is unequal to everything, itself included.
  struct Case {
    an_expr_operator_kind kind;
    a_type* type;
    const char* expected;
  } cases[] = {
      {eok_vector_ne, df, "VFCMP.NV.F64 VFM.NV.NENAN.F64"},
      {eok_vector_ne, si, "VCMP.NV.SI32 VFM.NV.NE.SI32"},
      {eok_vector_lt, si, "VCMP.NV.SI32 VFM.NV.LT.SI32"},
      {eok_vector_ge, sf, "VFCMP.NV.F32 VFM.NV.GE.F32"},
      // Unsigned elements are compared as such, and the comparison's -1, 0 or 1 is tested as signed.
      {eok_vector_gt, ul, "VCMP.NV.I64 VFM.NV.GT.SI64"},
  };
  for (const Case& c : cases) {
    IL1_New_Current_Bblock();
    VALUE* result = IL1_Vector_Value_Of(op(c.kind, mask, ref(variable(c.type)), ref(variable(c.type))));
    EXPECT_EQ(words({OP_VCMP, OP_VFCMP, OP_VFM}), c.expected);
    EXPECT_TRUE(VALUE_Is_Mask_Temp(result));
  }
}

TEST_F(Vectors, ConversionsGoThroughTheFormsThatTheMachineHas) {
  // Floating values reach unsigned 32 bits by way of signed 64 bits: 3000000000 does not fit in a
  // signed int but fits in a long, and the VBAND then cuts the lane to 32 bits. Where no direct
  // form is listed, as from float to long, the value passes through double.
  struct Case {
    a_type* from;
    a_type* to;
    const char* expected;
  } cases[] = {
      {ui, si, "VBOR.NV"},
      {sl, si, "VBOR.NV"},
      {ul, si, "VBOR.NV"},
      {sf, si, "VFIX.NV.F32>SI32"},
      {df, si, "VFIX.NV.F64>SI32"},
      {si, sl, "VBOR.NV"},
      {ui, sl, "VBOR.NV"},
      {ul, sl, "VBOR.NV"},
      {sf, sl, "VFCNV.NV.F32>F64 VFIX.NV.F64>SI64"},
      {df, sl, "VFIX.NV.F64>SI64"},
      {si, ui, "VBAND.NV"},
      {sl, ui, "VBAND.NV"},
      {ul, ui, "VBAND.NV"},
      {sf, ui, "VFCNV.NV.F32>F64 VFIX.NV.F64>SI64 VBAND.NV"},
      {df, ui, "VFIX.NV.F64>SI64 VBAND.NV"},
      {si, ul, "VBOR.NV"},
      {sl, ul, "VBOR.NV"},
      {ui, ul, "VBOR.NV"},
      {sf, ul, "VFCNV.NV.F32>F64 VFIX.NV.F64>SI64 VBOR.NV"},
      {df, ul, "VFIX.NV.F64>SI64 VBOR.NV"},
      {si, sf, "VILFLOAT.NV.SI32>F32"},
      {sl, sf, "VILFLOAT.NV.SI64>F64 VFCNV.NV.F64>F32"},
      {ui, sf, "VBOR.NV VILFLOAT.NV.SI64>F64 VFCNV.NV.F64>F32"},
      {ul, sf, "VBOR.NV VILFLOAT.NV.SI64>F64 VFCNV.NV.F64>F32"},
      {df, sf, "VFCNV.NV.F64>F32"},
      {si, df, "VILFLOAT.NV.SI32>F64"},
      {sl, df, "VILFLOAT.NV.SI64>F64"},
      {ui, df, "VBOR.NV VILFLOAT.NV.SI64>F64"},
      {ul, df, "VBOR.NV VILFLOAT.NV.SI64>F64"},
  };
  for (const Case& c : cases) {
    IL1_New_Current_Bblock();
    VALUE* result = IL1_Vector_Value_Of(op(eok_cast, c.to, ref(variable(c.from))));
    std::string text;
    for (const STAT* stat : IL1_Current_Bblock()->stats()) {
      const OPER* op = stat->oper;
      // The operands are loaded before the conversion. Those loads and addresses are the same kind
      // of work in each row and would only lengthen the expected texts.
      if (op->is(OP_VSTLOAD, OP_SADDR)) continue;
      if (!text.empty()) text += " ";
      text += std::string(op->group_name()) + ".NV";
      // Only conversions carry a second type. They print as source>result, while the bitwise
      // operations print their group alone.
      if (op->has(MOD_result_type))
        text += std::string(".") + std::string(nth_listed_name(operand_type_names, op->type())) + ">" +
                std::string(nth_listed_name(operand_type_names, op->result_type()));
    }
    EXPECT_EQ(text, c.expected);
    // The last operation generated must define the returned value, so nothing may follow the final
    // step of the conversion.
    EXPECT_EQ(IL1_Current_Bblock()->last_stat->oper->dest(), result);
    // A floating value is truncated, as C converts it.
    for (const OPER* fix : opers(OP_VFIX)) EXPECT_EQ(fix->rounding(), ROUND_RZ);
  }
  // The front end refuses a cast between vectors of different sizes, so floats never meet doubles here.
  EXPECT_DEATH(IL1_Vector_Value_Of(op(eok_cast, df, ref(variable(sf)))), "Unknown vector type kind\\.");
}

TEST_F(Vectors, UnaryOperators) {
  a_variable *u = variable(ui, "u"), *d = variable(df, "d"), *s = variable(si, "s");
  IL1_Vector_Value_Of(op(eok_complement, ui, ref(u)));
  // The complement is an exclusive or with all 32 bits set: 5 becomes 0xFFFFFFFA.
  EXPECT_EQ(CONST_Unsigned_Value(opers(OP_VBXOR).front()->src2()), 0xFFFFFFFFu);

  IL1_New_Current_Bblock();
  VALUE* negated = IL1_Vector_Value_Of(op(eok_negate, df, ref(d)));
  // A negation is a subtraction from a floating constant: the constant comes first and the operand
  // second, marked inverted.
  const OPER* difference = opers(OP_VGADD).front();
  EXPECT_EQ(difference->dest(), negated);
  EXPECT_TRUE(CONST_Is_Float(difference->operands()[0]));
  EXPECT_TRUE(difference->inverted()[1]);

  // Lanes that are 0 become -1, all others 0.
  IL1_New_Current_Bblock();
  IL1_Vector_Value_Of(op(eok_vector_not, si, ref(s)));
  // The order of the two broadcasts matters. The first writes 0 to all lanes without a mask, and
  // the second overwrites the lanes that the mask selects with -1; the other way round, the zeros
  // would wipe those out. Lanes 0 and 4 thus end as -1 and 0.
  EXPECT_EQ(words({OP_VFM, OP_VBRD}), "VFM.NV.EQ.SI32 VBRD.NV.SI32 VBRD.NV.SI32");
  const std::vector<const OPER*> broadcasts = opers(OP_VBRD);
  EXPECT_EQ(broadcasts[0]->mask(), CONST_No_Mask());
  EXPECT_EQ(broadcasts[1]->mask(), opers(OP_VFM).front()->dest());
  EXPECT_EQ(CONST_Int_Value(broadcasts[1]->src1()), -1);

  // A scalar becomes a mask of every lane or of none.
  IL1_New_Current_Bblock();
  VALUE* all = IL1_Vector_Value_Of(op(eok_cast, mask, number(5)));
  EXPECT_EQ(words(), "VBRD.NV.I64 VFM.NV.NE.SI64");
  // The 5 is reduced to its truth value 1 before it is spread, and every lane is then tested
  // against zero.
  EXPECT_TRUE(CONST_Is_Int(opers(OP_VBRD).front()->src1(), 1));
  EXPECT_EQ(opers(OP_VFM).front()->dest(), all);
}

TEST_F(Vectors, AMaskAssignedToAVectorBecomesOnesAndZeros) {
  a_variable *v = variable(si, "v"), *a = variable(si, "a"), *b = variable(si, "b");
  IL1_Vector_Value_Of(op(eok_assign, si, ref(v, true), op(eok_vector_lt, mask, ref(a), ref(b))));
  // A mask has no lanes of its own to store, so zeros are written everywhere and ones over them
  // under the mask. A true lane is 1 here, unlike the -1 that the vector not gives.
  const std::vector<const OPER*> broadcasts = opers(OP_VBRD);
  ASSERT_EQ(broadcasts.size(), 2u);
  EXPECT_TRUE(CONST_Is_Int(broadcasts[0]->src1(), 0));
  EXPECT_EQ(broadcasts[0]->mask(), CONST_No_Mask());
  EXPECT_TRUE(CONST_Is_Int(broadcasts[1]->src1(), 1));
  EXPECT_EQ(broadcasts[1]->mask(), opers(OP_VFM).front()->dest());
  EXPECT_EQ(opers(OP_VSTSTORE).front()->src1(), broadcasts[1]->dest());
}

TEST_F(Vectors, TheRightOperandOfAnOrRunsWhereTheLeftOneDoesNotHold) {
  a_variable *a = variable(si, "a"), *b = variable(si, "b");
  VALUE* result = IL1_Vector_Value_Of(op(eok_vector_lor, si, ref(a), ref(b)));
  // The first mask tests the left operand. Its complement becomes the mask under which the right
  // operand is tested, and the MOR of the two tests is the result.
  const std::vector<const OPER*> masks = opers(OP_VFM);
  ASSERT_EQ(masks.size(), 2u);
  const OPER* rest = opers(OP_MNEG).front();
  EXPECT_EQ(rest->src1(), masks[0]->dest());
  EXPECT_EQ(masks[1]->mask(), rest->dest());
  const OPER* either = opers(OP_MOR).front();
  EXPECT_EQ(either->dest(), result);
  // The narrower mask holds for the right operand alone. If it stayed current, whatever is
  // generated next would skip the lanes where the left operand held.
  EXPECT_EQ(current_vector_mask(), CONST_No_Mask());

  // Under a mask, the lanes of the mask that the left one leaves.
  IL1_New_Current_Bblock();
  TEMP* outer = IL1_New_Mask_Temp();
  set_current_vector_mask(outer);
  IL1_Vector_Value_Of(op(eok_vector_lor, si, ref(a), ref(b)));
  // The exclusive or removes the left operand's lanes from the outer mask, given that they lie
  // within it: 1110 with 0100 leaves 1010. A plain complement would also switch on lanes outside
  // the outer mask.
  const OPER* within = opers(OP_MXOR).front();
  EXPECT_EQ(within->src1(), outer);
  EXPECT_EQ(opers(OP_VFM)[1]->mask(), within->dest());
  EXPECT_EQ(current_vector_mask(), outer);
}

TEST_F(Vectors, ASelectionMergesTheFalseOperandUnderTheComplement) {
  a_variable *a = variable(df, "a"), *b = variable(df, "b"), *c = variable(df, "c");
  an_expr_node* condition = op(eok_vector_gt, mask, ref(a), ref(b));
  VALUE* result = IL1_Vector_Value_Of(op(eok_vector_question, df, condition, ref(b), ref(c)));
  // The condition itself loads a and b, so loads 0 and 1 belong to it; load 2 is the true operand
  // and load 3 the false one.
  const VALUE* m = opers(OP_VFM).front()->dest();
  const std::vector<const OPER*> loads = opers(OP_VSTLOAD);
  EXPECT_EQ(loads[2]->mask(), m);
  EXPECT_EQ(loads[2]->dest(), result);
  const OPER* otherwise = opers(OP_MNEG).front();
  EXPECT_EQ(otherwise->src1(), m);
  EXPECT_EQ(loads[3]->mask(), otherwise->dest());
  // The true operand is loaded straight into the result, and the merge writes the false one into
  // the same temp under the complement, leaving the other lanes alone. With a = {1, 9}, b = {4, 4}
  // and c = {7, 7} the condition holds in the second lane and the result is {7, 4}.
  const OPER* merge = opers(OP_VBOR).front();
  EXPECT_EQ(merge->dest(), result);
  EXPECT_EQ(merge->mask(), otherwise->dest());
}

// An if on a mask branches nowhere: each arm runs under its lanes, the else arm under those the condition leaves
// within the enclosing mask, and both mask operations keep the vector length that a directive has set.
TEST_F(Vectors, AVectorIfRunsEachArmUnderItsMask) {
  a_variable *v = variable(si, "v"), *a = variable(si, "a"), *b = variable(si, "b");
  TEMP* outer = IL1_New_Mask_Temp();
  set_current_vector_mask(outer);
  // A temp of its own serves as the length, so that the checks at the end can recognise it in the
  // mask operations.
  VALUE* length = IL1_New_Temp(DTYPE_SI32);
  set_current_vector_length(length);
  a_statement* choice = statement(stmk_if, op(eok_vector_lt, mask, ref(a), ref(b)));
  choice->if_stmt.then_statement = statement(stmk_expr, op(eok_assign, si, ref(v, true), ref(a)));
  choice->if_stmt.else_statement = statement(stmk_expr, op(eok_assign, si, ref(v, true), ref(b)));
  IL1_Gen_Statement(choice);

  // Without successors or a conditional branch, both arms lie in this one block, and both stores
  // are found there in the order then, else.
  EXPECT_TRUE(IL1_Current_Bblock()->succs.empty());
  EXPECT_TRUE(opers(OP_IF_EQT).empty());
  const VALUE* condition = opers(OP_VFM).front()->dest();
  const std::vector<const OPER*> stores = opers(OP_VSTSTORE);
  ASSERT_EQ(stores.size(), 2u);
  EXPECT_EQ(stores[0]->mask(), condition);
  const OPER* negated = opers(OP_MNEG).front();
  const OPER* rest = opers(OP_MAND).front();
  EXPECT_EQ(negated->src1(), condition);
  // The complement alone would include lanes that the enclosing mask excludes, so it is combined
  // with that mask. With 1110 outside and 0100 for the condition, the else arm runs under 1010.
  EXPECT_EQ(rest->src1(), outer);
  EXPECT_EQ(rest->src2(), negated->dest());
  EXPECT_EQ(stores[1]->mask(), rest->dest());
  EXPECT_EQ(negated->lanes().length, length);
  EXPECT_EQ(rest->lanes().length, length);
  // The enclosing mask must be current again after the statement, for the code that follows it.
  EXPECT_EQ(current_vector_mask(), outer);
}

TEST_F(Vectors, AnElementIsUpdatedThroughTheWholeVector) {
  a_variable *v = variable(sl, "v"), *i = variable(int_type(), "i");
  // Builds a new tree at each call: element i of v as an lvalue of the element type, with i a
  // variable, so the position is not known in advance.
  auto element = [&] {
    an_expr_node* e = op(eok_vector_subscript, integer(ik_long), ref(v, true), ref(i));
    e->is_lvalue = true;
    return e;
  };
  IL1_Vector_Element_Op_Assign(op(eok_add_assign, integer(ik_long), element(), number(5, integer(ik_long))));
  // The vector is loaded whole, the element is taken out with LVS, changed, put back with LSV, and
  // the whole vector is stored again.
  EXPECT_EQ(words({OP_VSTLOAD, OP_LVS, OP_GADD, OP_LSV, OP_VSTSTORE}),
            "VSTLOAD.NV.ND.SI64 LVS.NV GADD.NV.SI64 LSV.NV VSTSTORE.NV.SI64");

  // The same through the vector operations, as when the assignment is marked as one on vectors.
  IL1_New_Current_Bblock();
  IL1_Vector_Value_Of(op(eok_assign, integer(ik_long), element(), number(7, integer(ik_long))));
  // A plain assignment does not need the old element, so there is no LVS, but the vector is still
  // loaded because its other lanes must survive the store.
  EXPECT_EQ(words({OP_VSTLOAD, OP_LVS, OP_LSV, OP_VSTSTORE}), "VSTLOAD.NV.ND.SI64 LSV.NV VSTSTORE.NV.SI64");
  IL1_New_Current_Bblock();
  VALUE* old = IL1_Vector_Value_Of(op(eok_post_incr, integer(ik_long), element()));
  EXPECT_EQ(words({OP_LVS, OP_GADD, OP_LSV}), "LVS.NV GADD.NV.SI64 LSV.NV");
  // The value of a postfix increment is the element as it was read, not the sum that goes back
  // into the vector.
  EXPECT_EQ(old, opers(OP_LVS).front()->dest());
}

TEST_F(Vectors, AnInitialiserClearsTheVectorFirst) {
  a_variable* v = variable(si, "v");
  a_constant* aggregate = il_new<a_constant>();
  aggregate->kind = ck_aggregate;
  // The link points at the place for the next constant, so the elements are chained in source
  // order without a special case for the first.
  a_constant** link = &aggregate->first_constant;
  for (int value : {7, 8}) {
    *link = number(value)->constant;
    link = &(*link)->next;
  }
  IL1_Gen_Vector_Init(v, aggregate);
  // One unmasked broadcast gives the lanes without an initial value a defined content. The two
  // elements are then inserted at 0 and 1, and the vector is stored once, at the end.
  EXPECT_EQ(words({OP_VBRD, OP_LSV, OP_VSTSTORE}), "VBRD.NV.SI32 LSV.NV LSV.NV VSTSTORE.NV.SI32");
  EXPECT_EQ(opers(OP_VBRD).front()->mask(), CONST_No_Mask());
  EXPECT_TRUE(CONST_Is_Int(opers(OP_LSV)[1]->element(), 1));
  EXPECT_TRUE(CONST_Is_Int(opers(OP_LSV)[1]->src1(), 8));

  // A mask's words are stored as they are.
  IL1_New_Current_Bblock();
  a_constant* words = il_new<a_constant>();
  words->kind = ck_aggregate;
  // Only the first word is given. The mask is still written in full, as four 64-bit words for its
  // 256 bits, with the three missing ones as zero and no vector operation involved.
  words->first_constant = number(5, integer(ik_unsigned_long))->constant;
  IL1_Gen_Vector_Init(variable(mask, "m"), words);
  EXPECT_EQ(words_of({OP_VBRD, OP_LSV, OP_STSTORE, OP_VSTSTORE}), "STSTORE STSTORE STSTORE STSTORE");
  const std::vector<const OPER*> stores = opers(OP_STSTORE);
  EXPECT_TRUE(CONST_Is_Int(stores[0]->src1(), 5));
  EXPECT_TRUE(CONST_Is_Int(stores[3]->src1(), 0));
}

TEST_F(Vectors, MisusedMasksAndUnknownOperatorsStopTheCompilation) {
  a_variable *m = variable(mask, "m"), *a = variable(si, "a");
  // Each of these runs in a child process, and the text is a regular expression that needs to
  // match just part of its error output.
  EXPECT_DEATH(IL1_Vector_Value_Of(op(eok_negate, mask, ref(m))), "Negate operation is not permitted for vector mask.");
  EXPECT_DEATH(IL1_Vector_Value_Of(op(eok_shiftl, mask, ref(m), number(1))), "Shift operation to vector mask");
  EXPECT_DEATH(IL1_Vector_Value_Of(op(eok_add_assign, mask, ref(m, true), ref(m))), "Cannot add to vector mask type.");
  EXPECT_DEATH(IL1_Vector_Value_Of(op(eok_vector_land, si, ref(m), ref(a))), "Vector mask cannot appear");
  EXPECT_DEATH(IL1_Vector_Value_Of(op(eok_pdiff, si, ref(a), ref(a))), "Unknown vector operation.");
}

}  // namespace
