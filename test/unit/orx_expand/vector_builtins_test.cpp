// Expands calls of the vector builtins, which no program in LLVM IR contains.

#include "../routine_fixture.h"
#include "expand_phases.h"
#include "il1/temps.h"
#include "il2/call.h"
#include "il2/inline.h"
#include "il3/expand.h"
#include "il3/inline.h"
#include "intrin/intrin.h"
#include "p3p4oc/opcode.h"
#include "symtab/internal_variables.h"

namespace {

class VectorBuiltinTest : public RoutineTest {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    const auto any_value = [](DTYPE dtype) { return variable(dtype, ALLOC_TEMPLATE); };
    IL1_Set_Internal_Variable_Hooks({nullptr, nullptr, any_value, any_value});
    builtin_table_init();
    GLOB_routine_name = "f";
    block = new_bblock();
    IL2_Reset();
  }

  static VALUE* vector(DTYPE dtype = DTYPE_F64) { return IL_New_Vector_Temp(dtype); }
  static VALUE* option(int code) { return number(code, DTYPE_SI32); }

  // The last operation of the expansion.
  OPER* expand(const std::string& name, VALUE* result, Span<VALUE* const> arguments, VALUE* length = nullptr) {
    for (STAT* stat : block->stats()) STAT_Remove(stat);
    const vector_lanes lanes = {nullptr, length ? length : temp(DTYPE_SI32)};
    IL2_Inline_Intrinsic_Call(
        append(block, IL2_New_Call(builtin_lookup("__builtin_qx_" + name), result, arguments, lanes)));
    return block->last_stat->oper;
  }

  std::string instruction(const std::string& name, VALUE* result, Span<VALUE* const> arguments) {
    expand(name, result, arguments);
    IL3_Expand_Stat(block->last_stat);
    return opcode_mnemonic(OC_Number(*block->last_stat->oper));
  }

  BBLOCK* block;
};

TEST_F(VectorBuiltinTest, NamesAndOptionsChooseTheInstruction) {
  VALUE *d = vector(), *f = vector(DTYPE_F32), *i = vector(DTYPE_SI32), *u = vector(DTYPE_I32), *l = vector(DTYPE_SI64);
  VALUE *wide = vector(DTYPE_I64), *pointers = vector(DTYPE_P64), *p = temp(DTYPE_P64), *m = IL_New_Mask_Temp();
  const struct {
    const char* name;
    VALUE* result;
    std::vector<VALUE*> arguments;
    const char* expected;
  } cases[] = {
      {"vldsl", l, {p}, "vld"},
      {"vld2dsi", i, {p, option(-2)}, "vldl2d.sx.nc"},
      {"vstdf", nullptr, {d, p}, "vst"},
      {"vstsf", nullptr, {f, p, option(-3)}, "vstu.ot"},
      {"vstdf", nullptr, {d, p, option(-3), option(-4)}, "vst"},
      {"vgtui", u, {pointers}, "vgtl"},
      {"vscdf", nullptr, {d, pointers, option(-2)}, "vsc.nc"},
      {"vpfchsi", nullptr, {p}, "pfchv"},
      {"set_vlength", nullptr, {option(256)}, "lvl"},
      {"get_vlength", temp(DTYPE_SI32), {}, "svl"},
      {"vsaddsf", f, {temp(DTYPE_F32), f}, "vfadd.s"},
      {"vdivsui", u, {u, temp(DTYPE_I32)}, "vdivu.w"},
      {"vmaxui", u, {u, u}, "vmaxs.l"},
      {"vminul", wide, {wide, wide}, "vmrg"},
      {"vssllsi", i, {option(3), i}, "vsla.w.sx"},
      {"vsnmsubdf", d, {temp(DTYPE_F64), d, d}, "vfnmsb.d"},
      {"vrsqrtdf", d, {d}, "vrsqrt.d.nex"},
      {"vrsqrtdf", d, {d, option(-5)}, "vrsqrt.d"},
      {"vcvtsisf", i, {f}, "vcvt.w.s.sx.rn"},
      {"vcvtsisf", i, {f, option(-32)}, "vcvt.w.s.sx.rz"},
      {"vcvtslsf", l, {f, option(-36)}, "vcvt.l.d.ra"},
      {"vcvtdfsl", d, {l}, "vcvt.d.l"},
      {"vrmaxsfsl", l, {l}, "vrmaxs.l.fst"},
      {"vrminslsf", f, {f}, "vfrmin.s.lst"},
      {"vfimadf", d, {temp(DTYPE_F64), d, d}, "vfima.d"},
      {"vmcmpsi", m, {i, option(-15)}, "vfmk.w.lt"},
      {"vmcmpp", m, {pointers, option(-11)}, "vfmk.l.eq"},
      {"vmcmpdf", m, {d, option(-24)}, "vfmk.d.num"},
      {"mask_toz", temp(DTYPE_SI32), {m}, "tovm"},
      {"pvldupsf", f, {p}, "vldu"},
      {"pvaddlosi", i, {i, i}, "pvadds.lo"},
      {"pvaddupui", u, {u, u}, "pvaddu.up"},
      {"pvssubsf", f, {temp(DTYPE_F32), f}, "pvfsub"},
      {"pvsequi", u, {}, "pvseq"},
      {"pvsequpsi", i, {}, "pvseq.up"},
      {"pvmaxloui", u, {u, u}, "vmrg.w"},
      {"pvsllloui", u, {u, u}, "pvsll.lo"},
      {"pvcvtupuisf", u, {f, option(-33)}, "pvcvt.w.s.up.rp"},
      {"pvcvtlosfsi", f, {i}, "pvcvt.s.w.lo"},
  };
  for (const auto& row : cases) EXPECT_EQ(instruction(row.name, row.result, row.arguments), row.expected) << row.name;
  // The counts, which have no instruction of their own for 32-bit elements, are no calls either.
  EXPECT_EQ(instruction("vldzul", wide, {wide}), "vldz");
  EXPECT_EQ(instruction("vpcntsi", i, {i}), "vpcnt");
}

TEST_F(VectorBuiltinTest, ArgumentsGoToTheirPlaces) {
  VALUE *a = vector(), *b = vector(), *n = temp(DTYPE_SI32), *p = temp(DTYPE_P64), *m = IL_New_Mask_Temp();
  const auto sources = [](const OPER* op) { return std::tuple(op->src1(), op->src2(), op->value_in(SLOT_src3)); };
  EXPECT_EQ(sources(expand("vshfdf", vector(), {n, a, b})), std::tuple(a, b, n));
  EXPECT_EQ(sources(expand("vssrlul", vector(DTYPE_I64), {n, a})), std::tuple(a, n, nullptr));

  const OPER* merge = expand("vmrgdf", vector(), {m, a, b});
  EXPECT_EQ(sources(merge), std::tuple(a, b, nullptr));
  EXPECT_EQ(merge->mask(), m);

  const OPER* set = expand("lsvdf", a, {b, n, temp(DTYPE_F64)});
  EXPECT_EQ(set->element(), n);
  EXPECT_EQ(block->first_stat->oper->src1(), b);

  const OPER* last_word = expand("mask_store", nullptr, {p, m});
  EXPECT_EQ(block->first_stat->oper->src1(), m);
  EXPECT_EQ(last_word->src1(), block->first_stat->next->next->next->oper->mask_words()[3]);
  EXPECT_EQ(last_word->base(), p);
  EXPECT_TRUE(CONST_Is_Int(last_word->offset(), 24));
  const OPER* mask_load = expand("mask_load", m, {p});
  EXPECT_EQ(mask_load->operands()[0], block->first_stat->oper->dest());

  EXPECT_TRUE(CONST_Is_Int(expand("vldsf", vector(DTYPE_F32), {p})->stride(), 4));
  EXPECT_TRUE(CONST_Is_Int(expand("vlddf", a, {p, option(-2), number(16)})->stride(), 16));
}

TEST_F(VectorBuiltinTest, ConstantLengthGoesIntoATempAndZeroMeansAll) {
  for (auto [given, expected] : {std::pair(100, 100), std::pair(0, 256)}) {
    const OPER* add = expand("vadddf", vector(), {vector(), vector()}, number(given));
    EXPECT_EQ(add->vector_length(), block->first_stat->oper->dest());
    EXPECT_TRUE(CONST_Is_Int(block->first_stat->oper->src1(), expected));
  }
}

TEST_F(VectorBuiltinTest, BadOptionsAreRefused) {
  VALUE* p = temp(DTYPE_P64);
  EXPECT_DEATH(expand("vlddf", vector(), {p, number(8), number(8)}), "Two or more stride values are specified.");
  EXPECT_DEATH(expand("vlddf", vector(), {p, temp(DTYPE_F64)}), "Unknown argument is specified.");
  EXPECT_DEATH(expand("vgtdf", vector(), {vector(DTYPE_P64), number(8)}), "Unknown argument is specified.");
  EXPECT_DEATH(expand("vmcmpdf", IL_New_Mask_Temp(), {vector(), option(-25)}), "");
}

// Each routine's sequence, operation by operation: the steps decide the quotients and roots bit for bit.
TEST_F(VectorBuiltinTest, DivisionAndRootRoutinesExpandToTheirSequences) {
  const bool fast_math = std::exchange(GLOB_fast_math, true);
  const auto sequence = [&](builtin_kind routine, DTYPE dtype, bool scalar_dividend, bool scalar_divisor) {
    for (STAT* stat : block->stats()) STAT_Remove(stat);
    VALUE* a = scalar_dividend ? temp(dtype) : vector(dtype);
    VALUE* b = scalar_divisor ? temp(dtype) : vector(dtype);
    IL3_Inline_Refinement(append(block, IL2_New_Call(routine, vector(dtype), {a, b}, {nullptr, temp(DTYPE_SI32)})),
                          routine);
    std::string text;
    for (const STAT* stat : block->stats())  // without the loads of constants
      if (!stat->oper->is(OP_ASSIGN, OP_LI)) text += std::string(text.empty() ? "" : " ") + stat->oper->group_name();
    return text;
  };
  const std::string fdiv = "VFRECIP VFNMSUB VFMADD VFNMSUB VFMADD VADD VFNMSUB VFMADD VFMUL VFNMSUB VFMADD";
  const std::string fdivf = "VFRECIP VFNMSUB VFMADD VFMUL VFNMSUB VFMADD VFNMSUB VFMADD";
  const std::string fdiv_lp = "VFRECIP VFNMSUB VFMADD VFMUL VFNMSUB VFMADD";
  const std::string fdivf_lp = "VFRECIP VFMUL VFNMSUB VFMADD";
  const std::string fdivs = "FDIV VFMUL VFNMSUB VFMADD";
  // A spread constant is loaded whole; a spread scalar is shifted and or-ed.
  const std::string pfdivf = "PVFRECIP PVFNMSUB PVFMADD PVFMUL PVFNMSUB PVFMADD PVFNMSUB PVFMADD";
  const std::string rsqrt = "VFRSQRT VFMUL VFNMSUB VFMUL VFMADD VFMUL VFNMSUB VFMUL VFMADD";
  const std::string sqrt = "VFRSQRT VFMUL VFNMSUB VFMUL VFMADD VFMUL VFNMSUB VFMUL VFMADD";
  const struct {
    builtin_kind routine;
    int number;
    DTYPE dtype;
    bool scalar_dividend, scalar_divisor;
    std::string expected;
  } rows[] = {
      {BFK_vec_fdiv, 2032, DTYPE_F64, false, false, fdiv},
      {BFK_vec_fdivf, 2033, DTYPE_F32, false, false, fdivf},
      {BFK_vec_fsdiv, 2034, DTYPE_F64, true, false, fdiv},
      {BFK_vec_fsdivf, 2035, DTYPE_F32, true, false, fdivf},
      {BFK_vec_fdivs, 2036, DTYPE_F64, false, true, fdivs},
      {BFK_vec_fdivsf, 2037, DTYPE_F32, false, true, fdivs},
      {BFK_vec_fdiv_lp, 2038, DTYPE_F64, false, false, fdiv_lp},
      {BFK_vec_fdivf_lp, 2039, DTYPE_F32, false, false, fdivf_lp},
      {BFK_vec_fsdiv_lp, 2040, DTYPE_F64, true, false, fdiv_lp},
      {BFK_vec_fsdivf_lp, 2041, DTYPE_F32, true, false, fdivf_lp},
      {BFK_vec_fdivs_lp, 2042, DTYPE_F64, false, true, "FDIV VFMUL"},
      {BFK_vec_fdivsf_lp, 2043, DTYPE_F32, false, true, "FDIV VFMUL"},
      {BFK_vec_pfdivf, 2048, DTYPE_F32, false, false, pfdivf},
      {BFK_vec_pfsdivf, 2049, DTYPE_F32, true, false, pfdivf},
      {BFK_vec_pfdivsf, 2050, DTYPE_F32, false, true, "FDIV LSHIFT BANDOR PVFMUL PVFNMSUB PVFMADD"},
      {BFK_vec_pfdivf_m, 2051, DTYPE_F32, false, false, pfdivf},
      {BFK_vec_pfsdivf_m, 2052, DTYPE_F32, true, false, pfdivf},
      {BFK_vec_pfdivsf_m, 2053, DTYPE_F32, false, true, "FDIV LSHIFT BANDOR PVFMUL PVFNMSUB PVFMADD"},
      {BFK_vec_rsqrt, 1604, DTYPE_F64, false, false, rsqrt},
      {BFK_vec_rsqrtf, 1605, DTYPE_F32, false, false, "VFRSQRT VFMUL VFNMSUB VFMUL VFMADD"},
      {BFK_vec_rsqrt_m, 1606, DTYPE_F64, false, false, rsqrt},
      {BFK_vec_rsqrtf_m, 1607, DTYPE_F32, false, false, "VFRSQRT VFMUL VFNMSUB VFMUL VFMADD"},
      {BFK_vec_sqrt, 1616, DTYPE_F64, false, false, sqrt},
      {BFK_vec_sqrtf, 1617, DTYPE_F32, false, false, "VFCNV " + sqrt + " VFCNV"},
      {BFK_vec_sqrt_m, 1618, DTYPE_F64, false, false, sqrt},
      {BFK_vec_sqrtf_m, 1619, DTYPE_F32, false, false, "VFCNV " + sqrt + " VFCNV"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(int(row.routine), row.number);
    EXPECT_EQ(sequence(row.routine, row.dtype, row.scalar_dividend, row.scalar_divisor), row.expected) << row.number;
  }
  // Between the two families, the sine routines stay calls; so does each family when its setting is off.
  for (int number = 1608; number <= 1615; number++)
    EXPECT_EQ(sequence(builtin_kind(number), DTYPE_F64, false, false), "LCALL_XA_V") << number;
  const bool division = std::exchange(P2OPT_inline_intrin_vec_fdiv, false);
  EXPECT_EQ(sequence(BFK_vec_fdiv, DTYPE_F64, false, false), "LCALL_XA_V");
  EXPECT_EQ(sequence(BFK_vec_sqrt, DTYPE_F64, false, false), sqrt);
  P2OPT_inline_intrin_vec_fdiv = division;
  GLOB_fast_math = fast_math;
}

}  // namespace
