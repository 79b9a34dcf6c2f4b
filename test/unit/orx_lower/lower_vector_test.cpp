/*
 * Checks how vector operations are lowered to calls of the target's vector builtins by spelling
 * the lowered block as text. A test builds operations, lowered puts them in a fresh block, runs
 * IL_Lower_Vector_Ops and writes out what the block then holds. A call is written with the
 * builtin's short name, its results and its arguments, and another operation with its group alone,
 * so one string shows the builtin chosen, the order of its operands and the helper statements
 * added. Operations without a builtin must stop the process, which the death tests check in a
 * child process.
 */
#include "il1/passes.h"

#include "../routine_fixture.h"
#include "il1/temps.h"
#include "intrin/intrin.h"
#include "symtab/internal_variables.h"

namespace {

class LowerVector : public RoutineTest {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    builtin_table_init();
    // The braces leave the other hooks null, so type_template is the one hook that the lowering
    // can use here.
    internal_variable_hooks hooks{};
    hooks.type_template = [](DTYPE dtype) { return variable(dtype, ALLOC_TEMPLATE); };
    IL1_Set_Internal_Variable_Hooks(hooks);
  }

  static TEMP* vector(const char* name, DTYPE dtype = DTYPE_SI64) {
    TEMP* value = temp(dtype, name);
    // This flag, not the element type, separates a vector from a scalar: s in the tests below has
    // the same type as d but is a plain temp.
    value->vector_reg = true;
    return value;
  }

  // The temps that the lowering makes are all called T.
  static std::string spell(const VALUE* value) {
    if (VALUE_Is_Const(value)) return std::to_string(CONST_Int_Value(value));
    // A made temp has a name beginning with a question mark. Writing T for all of them keeps the
    // expected text free of numbering, but two different made temps then read alike.
    return VALUE_As_Temp(value)->name[0] == '?' ? "T" : VALUE_As_Temp(value)->name;
  }

  // As in "SADDR; T=vldsl(T); d=vsorsl(0,T)".
  static std::string lowered(std::initializer_list<OPER*> operations) {
    // The lowering takes no argument, so each case gets a block of its own, deleted at the end,
    // and the operations of one case cannot appear in another's text.
    BBLOCK* block = new_bblock();
    for (OPER* op : operations) append(block, op);
    IL_Lower_Vector_Ops();

    std::string text;
    for (STAT* stat : block->stats()) {
      const OPER* op = stat->oper;
      if (stat->prev) text += "; ";
      if (!OPER_Is_Call(op)) {
        text += op->group_name();
        continue;
      }
      for (VALUE* result : op->results()) text += spell(result) + "=";
      const std::string name = INTRIN_Name_Of_Row(INTRIN_Kind(op->routine()));
      // Cuts the 13 characters of the prefix: __builtin_qx_vsaddsl becomes vsaddsl.
      text += name.substr(sizeof "__builtin_qx_" - 1) + "(";
      // The first argument is recognised by its address, not its value, because one value may be
      // passed twice, as in vxorul(x,x), and the comma must still appear.
      for (VALUE*& argument : op->arguments())
        text += (&argument == op->arguments().begin() ? "" : ",") + spell(argument);
      text += ")";
    }
    delete_bblock(block);
    return text;
  }
};

TEST_F(LowerVector, Arithmetic) {
  VALUE *d = vector("d"), *a = vector("a"), *b = vector("b"), *s = temp(DTYPE_SI64, "s"), *five = number(5);
  VALUE *x = vector("x", DTYPE_F64), *y = temp(DTYPE_F64, "y");
  const operation_word add(OP_VGADD, TC_SI64), compare(OP_VCMP, TC_SI64), shift(OP_VLSHIFT, TC_SI64);
  // The list {0, 1} inverts the second operand, making a sum a difference and a product a
  // quotient. A scalar goes first in these builtins, so a - 5 on integers takes two steps: for a =
  // 7, T = 5 - 7 = -2 and d = 0 - T = 2. The floating difference and the comparison spread the
  // scalar over a vector instead.
  const std::pair<OPER*, const char*> cases[] = {
      {OPER_New_Nary(add, d, {a, five}), "d=vsaddsl(5,a)"},
      {OPER_New_Nary(add, d, {a, b}, {0, 1}), "d=vsubsl(a,b)"},
      {OPER_New_Nary(add, d, {five, a}, {0, 1}), "d=vssubsl(5,a)"},
      {OPER_New_Nary(add, d, {a, five}, {0, 1}), "T=vssubsl(5,a); d=vssubsl(0,T)"},
      {OPER_New_Nary(add, d, {s, five}, {0, 1}), "d=vssubsl(s,5)"},
      {OPER_New_Nary({OP_VGADD, TC_F64}, x, {x, y}, {0, 1}), "T=vbrddf(y); x=vsubdf(x,T)"},
      {OPER_New_Nary({OP_VGFMUL, TC_F64}, x, {x, y}, {0, 1}), "x=vdivdf(x,y)"},
      {OPER_New_Nary({OP_VGFMUL, TC_F64}, x, {x, y}), "x=vsmuldf(y,x)"},
      {OPER_New_Nary({OP_VGIMUL, TC_SI64}, d, {a, b}), "d=vmulsl(a,b)"},
      {OPER_New_Binary(compare, d, five, a), "d=vscmpsl(5,a)"},
      {OPER_New_Binary(compare, d, a, five), "T=vbrdsl(5); d=vcmpsl(a,T)"},
      {OPER_New_Binary({OP_VDIV, TC_SI64}, d, a, s), "d=vdivsl(a,s)"},
      {OPER_New_Binary({OP_VDIV, TC_SI64}, d, a, five), "d=vdivssl(a,5)"},
      {OPER_New_Binary(OP_VBXOR, x, x, x), "x=vxorul(x,x)"},
      {OPER_New_Binary(shift.with_shift(SHIFT_ASHR), d, a, five), "d=vssrasl(5,a)"},
      {OPER_New_Conversion(OP_VFIX, d, x), "d=vcvtsldf(x)"},
      {OPER_New_Unary({OP_VFM, TC_F64, CMP_CNUM}, d, x), "d=vmcmpdf(x,-24)"},
      {OPER_New_Element_Move(OP_LSV, d, s, five), "d=lsvsl(d,5,s)"},
      {OPER_New_Lvl(s), "set_vlength(s)"},
      {OPER_New_Assign(s, five), "ASSIGN"},
  };
  for (const auto& [op, text] : cases) EXPECT_EQ(lowered({op}), text);

  EXPECT_DEATH(lowered({OPER_New_Binary(shift.with_shift(SHIFT_ASHL), d, a, five)}), "Unexpected shift kind");
  // Each family has only its own element types, although the catalogue has the name for another family.
  OPER* const wrong_types[] = {
      OPER_New_Unary({OP_VFM, TC_I64}, d, a),        OPER_New_Nary({OP_VGIMUL, TC_F64}, x, {x, x}),
      OPER_New_Binary({OP_VDIV, TC_F64}, x, x, x),   OPER_New_Nary({OP_VGFMUL, TC_SI64}, d, {a, b}),
      OPER_New_Binary({OP_VFCMP, TC_SI64}, d, a, b),
  };
  // Each attempt dies in the child process, so the loop can go on to the next operation.
  for (OPER* op : wrong_types) EXPECT_DEATH(lowered({op}), "Incorrect vector type kind");
}

TEST_F(LowerVector, ConversionsHaveABuiltinForEachPairOfTypes) {
  struct row {
    operation_group group;
    DTYPE result, source;
    const char* text;
  };
  // The builtin's name gives the result type before the source: vcvtsisf makes si from sf.
  // DTYPE_I32 is spelled ui, DTYPE_SI32 si.
  const row rows[] = {
      {OP_VFIX, DTYPE_SI32, DTYPE_F32, "d=vcvtsisf(s)"},     {OP_VFIX, DTYPE_SI64, DTYPE_F32, "d=vcvtslsf(s)"},
      {OP_VFIX, DTYPE_I32, DTYPE_F32, "d=vcvtuisf(s)"},      {OP_VFIX, DTYPE_SI32, DTYPE_F64, "d=vcvtsidf(s)"},
      {OP_VFIX, DTYPE_SI64, DTYPE_F64, "d=vcvtsldf(s)"},     {OP_VFIX, DTYPE_I32, DTYPE_F64, "d=vcvtuidf(s)"},
      {OP_VILFLOAT, DTYPE_F32, DTYPE_SI32, "d=vcvtsfsi(s)"}, {OP_VILFLOAT, DTYPE_F64, DTYPE_SI32, "d=vcvtdfsi(s)"},
      {OP_VILFLOAT, DTYPE_F64, DTYPE_SI64, "d=vcvtdfsl(s)"}, {OP_VFCNV, DTYPE_F32, DTYPE_F64, "d=vcvtsfdf(s)"},
      {OP_VFCNV, DTYPE_F64, DTYPE_F32, "d=vcvtdfsf(s)"},
  };
  for (const row& r : rows)
    EXPECT_EQ(lowered({OPER_New_Conversion(r.group, vector("d", r.result), vector("s", r.source))}), r.text);

  EXPECT_DEATH(lowered({OPER_New_Conversion(OP_VFIX, vector("d", DTYPE_I64), vector("s", DTYPE_F64))}),
               "Unexpected floating-integer conversion");
  EXPECT_DEATH(lowered({OPER_New_Conversion(OP_VILFLOAT, vector("d", DTYPE_F32), vector("s", DTYPE_SI64))}),
               "Unexpected integer-floating conversion");
}

TEST_F(LowerVector, VariablesStayInRegistersUnlessTheirAddressIsTaken) {
  VAR* var = variable(DTYPE_SI64);
  var->pack->is_register = true;
  auto load = [&](vector_lanes lanes) {
    return OPER_New_Load({OP_VSLOAD, TC_SI64}, vector("d"), memory_address(var), lanes);
  };
  auto store = [&](vector_lanes lanes) {
    return OPER_New_Store({OP_VSSTORE, TC_SI64}, vector("a"), memory_address(var), lanes);
  };
  // A length of 0 stands for all lanes.
  const vector_lanes all{nullptr, number(0)}, ten{nullptr, number(10)}, masked{IL_New_Mask_Temp(), number(0)};

  // A full store becomes a plain assignment to the variable's temp. An or with 0 copies its
  // operand, and that form is used where a mask or a length limits the copy.
  EXPECT_EQ(lowered({store(all), store(masked), load(ten)}), "T=vassignsl(a); T=vsorsl(0,a); d=vsorsl(0,T)");
  // The address is taken after both accesses and still sends them to memory, so the whole block
  // has to be examined before the first access is lowered.
  EXPECT_EQ(lowered({store(all), load(ten), OPER_New_Address(OP_SADDR, temp(DTYPE_P64), memory_address(var))}),
            "SADDR; vstsl(a,T); SADDR; T=vldsl(T); d=vsorsl(0,T); SADDR");
}

TEST_F(LowerVector, AccessesThroughATemplateUseTheirAddress) {
  VAR* type_template = variable(DTYPE_SI32, ALLOC_TEMPLATE);
  VALUE *p = temp(DTYPE_P64, "p"), *d = vector("d", DTYPE_SI32), *a = vector("a", DTYPE_SI32);
  TEMP* m = IL_New_Mask_Temp();
  // Renamed so that it is not spelled T like the temps that the lowering makes.
  m->name = "m";
  const vector_lanes ten{nullptr, number(10)};
  // A mask is moved by builtins of its own, and the operand order differs: vstsi takes the value
  // before the address, mask_store the address before the mask.
  const std::pair<OPER*, const char*> cases[] = {
      {OPER_New_Load({OP_VSTLOAD, TC_SI32}, d, memory_address(type_template, p)), "d=vldsi(p)"},
      {OPER_New_Load({OP_VSTLOAD, TC_SI32}, d, memory_address(type_template, p), ten), "T=vldsi(p); d=vsorsi(0,T)"},
      {OPER_New_Store({OP_VSTSTORE, TC_SI32}, a, memory_address(type_template, p)), "vstsi(a,p)"},
      {OPER_New_Load({OP_VSTLOAD, TC_I64}, m, memory_address(type_template, p)), "m=mask_load(p)"},
      {OPER_New_Store({OP_VSTSTORE, TC_I64}, m, memory_address(type_template, p)), "mask_store(p,m)"},
  };
  for (const auto& [op, text] : cases) EXPECT_EQ(lowered({op}), text);
}

}  // namespace
