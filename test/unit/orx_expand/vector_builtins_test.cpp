// Expands calls of the vector builtins, which no program in LLVM IR contains.

#include <cfloat>
#include <cmath>
#include <map>

#include "../opcode_bases.h"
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
#include "util/scoped_value.h"

namespace {

// Each helper here empties the one shared block, puts a single call in it, expands the call and
// hands back what ended up last. Tests that need the steps before it walk from
// `block->first_stat`, so they must do so before the next `expand`, which removes those
// statements.
class VectorBuiltinTest : public RoutineTest {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    const auto any_value = [](DTYPE dtype) { return variable(dtype, ALLOC_TEMPLATE); };
    // Two of the four hooks get the same lambda, which answers a request for an internal variable
    // with a new template variable of the wanted type. An expansion that asks for one can then go
    // on without real run-time variables.
    IL1_Set_Internal_Variable_Hooks({nullptr, nullptr, any_value, any_value});
    builtin_table_init();
    GLOB_routine_name = "f";
    block = new_bblock();
    IL2_Reset();
  }

  // Most rows work on doubles, hence the default; the other element types are spelled out where
  // they matter.
  static VALUE* vector(DTYPE dtype = DTYPE_F64) { return IL_New_Vector_Temp(dtype); }
  // Option codes are 32-bit constants, and the tests use negative ones. A stride goes through
  // `number` without this type, so the two kinds of trailing argument stay apart.
  static VALUE* option(int code) { return number(code, DTYPE_SI32); }

  // The last operation of the expansion.
  OPER* expand(const std::string& name, VALUE* result, Span<VALUE* const> arguments, VALUE* length = nullptr) {
    // The checks address statements as the first or the last of the block, so anything left over
    // from an earlier call would be taken for part of this expansion.
    for (STAT* stat : block->stats()) STAT_Remove(stat);
    // The call carries no mask. Without a given length it gets a new temp, so a test that cares
    // about the length passes its own, as the constant-length test does.
    const vector_lanes lanes = {nullptr, length ? length : temp(DTYPE_SI32)};
    // The lookup needs the full builtin name; callers pass just the part after the prefix, such as
    // `vadddf`.
    IL2_Inline_Intrinsic_Call(
        append(block, IL2_New_Call(builtin_lookup("__builtin_qx_" + name), result, arguments, lanes)));
    // An expansion can take several steps. What is returned is the final one, which for `vminul`
    // is a merge rather than a minimum.
    return block->last_stat->oper;
  }

  // Goes one phase further than `expand`: the final statement is also lowered by IL-3 before its
  // opcode is chosen. The last statement is fetched anew afterwards, since the lowering may change
  // what stands there. Earlier steps of the expansion stay unlowered and do not show in the
  // answer.
  std::string instruction(const std::string& name, VALUE* result, Span<VALUE* const> arguments) {
    expand(name, result, arguments);
    IL3_Expand_Stat(block->last_stat);
    return opcode_mnemonic(OC_Number(*block->last_stat->oper));
  }

  // Created anew in `SetUp` for each test, so no statements carry over from one test to the next.
  BBLOCK* block;
};

// Checks the whole way from a builtin's name and options to the mnemonic. A suffix of the mnemonic
// can come from the element type, from an option or from a default: `vrsqrtdf` without options
// gives `.nex`, and option -5 takes that away.
TEST_F(VectorBuiltinTest, NamesAndOptionsChooseTheInstruction) {
  // The rows share these operands. That works because only the statements are removed between
  // rows, not the values.
  VALUE *d = vector(), *f = vector(DTYPE_F32), *i = vector(DTYPE_SI32), *u = vector(DTYPE_I32), *l = vector(DTYPE_SI64);
  VALUE *wide = vector(DTYPE_I64), *pointers = vector(DTYPE_P64), *p = temp(DTYPE_P64), *m = IL_New_Mask_Temp();
  // A null result marks a builtin that yields nothing, such as a store or a prefetch. Some rows
  // show a change of element type on the way: `vmaxui` has unsigned 32-bit elements but expects
  // the signed 64-bit `vmaxs.l`, and `vcvtslsf` converts from F32 but ends in `vcvt.l.d`, because
  // the elements are widened to F64 first.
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
  // The name is added to the message because all the rows fail at this same line.
  for (const auto& row : cases) EXPECT_EQ(instruction(row.name, row.result, row.arguments), row.expected) << row.name;
  // The counts, which have no instruction of their own for 32-bit elements, are no calls either.
  EXPECT_EQ(instruction("vldzul", wide, {wide}), "vldz");
  // Here the elements are 32 bits wide, so the plain `vpcnt` is the last of the steps rather than
  // a counterpart of its own.
  EXPECT_EQ(instruction("vpcntsi", i, {i}), "vpcnt");
}

// The order of a builtin's arguments is not the order of the machine's operands. This test pins
// where each argument lands, including those that leave the source positions for a mask, an
// element number or an address.
TEST_F(VectorBuiltinTest, ArgumentsGoToTheirPlaces) {
  VALUE *a = vector(), *b = vector(), *n = temp(DTYPE_SI32), *p = temp(DTYPE_P64), *m = IL_New_Mask_Temp();
  // The third position is read through `value_in`, which yields null where an operation has no
  // such operand; the shift below relies on that.
  const auto sources = [](const OPER* op) { return std::tuple(op->src1(), op->src2(), op->value_in(SLOT_src3)); };
  // The selector comes first in the call and third in the operation.
  EXPECT_EQ(sources(expand("vshfdf", vector(), {n, a, b})), std::tuple(a, b, n));
  // The shift count comes first in the call but second in the operation, behind the vector to be
  // shifted.
  EXPECT_EQ(sources(expand("vssrlul", vector(DTYPE_I64), {n, a})), std::tuple(a, n, nullptr));

  // The leading mask argument becomes the mask of the operation, so the two vectors move up to the
  // first and second positions.
  const OPER* merge = expand("vmrgdf", vector(), {m, a, b});
  EXPECT_EQ(sources(merge), std::tuple(a, b, nullptr));
  EXPECT_EQ(merge->mask(), m);

  // Setting one element takes two steps: the first reads the old vector `b`, and the last writes
  // lane `n`. The other lanes of `a` thus come from `b`, and swapping the steps would lose the new
  // element.
  const OPER* set = expand("lsvdf", a, {b, n, temp(DTYPE_F64)});
  EXPECT_EQ(set->element(), n);
  EXPECT_EQ(block->first_stat->oper->src1(), b);

  // A mask is stored as four 64-bit words. The first statement reads the mask, the fourth produces
  // the word with index 3, and the final store writes that word.
  const OPER* last_word = expand("mask_store", nullptr, {p, m});
  EXPECT_EQ(block->first_stat->oper->src1(), m);
  EXPECT_EQ(last_word->src1(), block->first_stat->next->next->next->oper->mask_words()[3]);
  EXPECT_EQ(last_word->base(), p);
  // The last word has index 3, and 3 * 8 bytes gives offset 24.
  EXPECT_TRUE(CONST_Is_Int(last_word->offset(), 24));
  // Loading goes the other way. The final operation starts from what the first statement wrote, so
  // the pieces are chained and not written to `m` independently.
  const OPER* mask_load = expand("mask_load", m, {p});
  EXPECT_EQ(mask_load->operands()[0], block->first_stat->oper->dest());

  // Without a stride argument the elements lie next to each other, so the stride is the element
  // size: 4 bytes for F32.
  EXPECT_TRUE(CONST_Is_Int(expand("vldsf", vector(DTYPE_F32), {p})->stride(), 4));
  // A stride is recognised even when an option stands before it. The -2 must not be taken for the
  // stride, and the 16 must not be taken for an option.
  EXPECT_TRUE(CONST_Is_Int(expand("vlddf", a, {p, option(-2), number(16)})->stride(), 16));
}

// The operation cannot carry the constant itself as its length. A first statement loads it into a
// temp, which the operation then names, and a length of 0 is replaced by the full 256 lanes: 100
// stays 100, 0 becomes 256.
TEST_F(VectorBuiltinTest, ConstantLengthGoesIntoATempAndZeroMeansAll) {
  for (auto [given, expected] : {std::pair(100, 100), std::pair(0, 256)}) {
    // Passing the length here keeps `expand` from making a temp of its own, which would hide the
    // load under test.
    const OPER* add = expand("vadddf", vector(), {vector(), vector()}, number(given));
    EXPECT_EQ(add->vector_length(), block->first_stat->oper->dest());
    EXPECT_TRUE(CONST_Is_Int(block->first_stat->oper->src1(), expected));
  }
}

// Each call here must stop the compiler instead of yielding some operation. `EXPECT_DEATH` runs
// the statement in a child process, so the block of this test is left as it was.
TEST_F(VectorBuiltinTest, BadOptionsAreRefused) {
  VALUE* p = temp(DTYPE_P64);
  EXPECT_DEATH(expand("vlddf", vector(), {p, number(8), number(8)}), "Two or more stride values are specified.");
  // A floating value is neither an option nor a stride, so it fits none of the trailing arguments
  // that a load takes.
  EXPECT_DEATH(expand("vlddf", vector(), {p, temp(DTYPE_F64)}), "Unknown argument is specified.");
  // A gather finds its elements through a vector of pointers and takes no stride, so the number
  // that a plain load would accept is refused.
  EXPECT_DEATH(expand("vgtdf", vector(), {vector(DTYPE_P64), number(8)}), "Unknown argument is specified.");
  // The first test accepts -24 for this same builtin; -25 must not be mapped to a condition.
  EXPECT_DEATH(expand("vmcmpdf", IL_New_Mask_Temp(), {vector(), option(-25)}), "");
  // An option must be known when the program is compiled.
  EXPECT_DEATH(expand("vstdf", nullptr, {vector(), p, temp(DTYPE_SI32)}), "Internal Error\\.");
  // The condition is part of the instruction, so a value known only at run time cannot select it.
  EXPECT_DEATH(expand("vmcmpdf", IL_New_Mask_Temp(), {vector(), temp(DTYPE_SI32)}), "Internal Error\\.");
}

// Each routine's sequence, operation by operation: the steps decide the quotients and roots bit for bit.
TEST_F(VectorBuiltinTest, DivisionAndRootRoutinesExpandToTheirSequences) {
  // Stays set for the whole test and is put back on the last line. The checks in between are
  // `EXPECT` macros, which do not leave the test on failure, so the restoring line is still
  // reached.
  const bool fast_math = std::exchange(GLOB_fast_math, true);
  // Expands one routine call and joins the group names of the resulting operations with blanks. A
  // routine that is not expanded leaves its call behind and shows up as `LCALL_XA_V`, which the
  // checks after the table use.
  const auto sequence = [&](builtin_kind routine, DTYPE dtype, bool scalar_dividend, bool scalar_divisor) {
    for (STAT* stat : block->stats()) STAT_Remove(stat);
    VALUE* a = scalar_dividend ? temp(dtype) : vector(dtype);
    VALUE* b = scalar_divisor ? temp(dtype) : vector(dtype);
    // This calls the refinement step directly, without the choice of a routine from operand
    // shapes, which the test of the callee names covers.
    IL3_Inline_Refinement(append(block, IL2_New_Call(routine, vector(dtype), {a, b}, {nullptr, temp(DTYPE_SI32)})),
                          routine);
    std::string text;
    // `is` accepts either of the two groups. Leaving them out keeps the expected texts independent
    // of how many constants a sequence needs.
    for (const STAT* stat : block->stats())  // without the loads of constants
      if (!stat->oper->is(OP_ASSIGN, OP_LI)) text += std::string(text.empty() ? "" : " ") + stat->oper->group_name();
    return text;
  };
  // The estimate from `VFRECIP` is improved in the Newton manner: a `VFNMSUB` forms what is left
  // over and the `VFMADD` after it folds that back in. Pairs before `VFMUL` sharpen the
  // reciprocal; pairs after it correct the quotient. Double precision takes three pairs before and
  // one after.
  const std::string fdiv = "VFRECIP VFNMSUB VFMADD VFNMSUB VFMADD VADD VFNMSUB VFMADD VFMUL VFNMSUB VFMADD";
  // Single precision refines the reciprocal once and then corrects the quotient twice.
  const std::string fdivf = "VFRECIP VFNMSUB VFMADD VFMUL VFNMSUB VFMADD VFNMSUB VFMADD";
  // The low-precision form for doubles keeps one pair on each side of the multiplication.
  const std::string fdiv_lp = "VFRECIP VFNMSUB VFMADD VFMUL VFNMSUB VFMADD";
  const std::string fdivf_lp = "VFRECIP VFMUL VFNMSUB VFMADD";
  // With a scalar divisor one scalar division gives the reciprocal for all lanes, so no estimate
  // has to be refined. A multiplication and one correction remain, and the low-precision forms
  // drop that correction too.
  const std::string fdivs = "FDIV VFMUL VFNMSUB VFMADD";
  // A spread constant is loaded whole; a spread scalar is shifted and or-ed.
  const std::string pfdivf = "PVFRECIP PVFNMSUB PVFMADD PVFMUL PVFNMSUB PVFMADD PVFNMSUB PVFMADD";
  // Each round of refinement is four operations, `VFMUL VFNMSUB VFMUL VFMADD`, and doubles take
  // two rounds. The text for the square root is the same because it lists groups and not operands,
  // so it does not tell the two routines apart.
  const std::string rsqrt = "VFRSQRT VFMUL VFNMSUB VFMUL VFMADD VFMUL VFNMSUB VFMUL VFMADD";
  const std::string sqrt = "VFRSQRT VFMUL VFNMSUB VFMUL VFMADD VFMUL VFNMSUB VFMUL VFMADD";
  const struct {
    builtin_kind routine;
    const char* name;
    // The numeric value of the enumerator is part of what is tested: the loops here and in later
    // tests turn plain numbers into `builtin_kind`.
    int number;
    DTYPE dtype;
    // A scalar dividend leaves the sequence unchanged, since the reciprocal is taken of the
    // divisor, which is still a vector. A scalar divisor is what changes it.
    bool scalar_dividend, scalar_divisor;
    std::string expected;
  } rows[] = {
      {BFK_vec_fdiv, "__vec_fdiv", 2032, DTYPE_F64, false, false, fdiv},
      {BFK_vec_fdivf, "__vec_fdivf", 2033, DTYPE_F32, false, false, fdivf},
      {BFK_vec_fsdiv, "__vec_fsdiv", 2034, DTYPE_F64, true, false, fdiv},
      {BFK_vec_fsdivf, "__vec_fsdivf", 2035, DTYPE_F32, true, false, fdivf},
      {BFK_vec_fdivs, "__vec_fdivs", 2036, DTYPE_F64, false, true, fdivs},
      {BFK_vec_fdivsf, "__vec_fdivsf", 2037, DTYPE_F32, false, true, fdivs},
      {BFK_vec_fdiv_lp, "__vec_fdiv_lp", 2038, DTYPE_F64, false, false, fdiv_lp},
      {BFK_vec_fdivf_lp, "__vec_fdivf_lp", 2039, DTYPE_F32, false, false, fdivf_lp},
      {BFK_vec_fsdiv_lp, "__vec_fsdiv_lp", 2040, DTYPE_F64, true, false, fdiv_lp},
      {BFK_vec_fsdivf_lp, "__vec_fsdivf_lp", 2041, DTYPE_F32, true, false, fdivf_lp},
      {BFK_vec_fdivs_lp, "__vec_fdivs_lp", 2042, DTYPE_F64, false, true, "FDIV VFMUL"},
      {BFK_vec_fdivsf_lp, "__vec_fdivsf_lp", 2043, DTYPE_F32, false, true, "FDIV VFMUL"},
      {BFK_vec_pfdivf, "__vec_pfdivf", 2048, DTYPE_F32, false, false, pfdivf},
      {BFK_vec_pfsdivf, "__vec_pfsdivf", 2049, DTYPE_F32, true, false, pfdivf},
      {BFK_vec_pfdivsf, "__vec_pfdivsf", 2050, DTYPE_F32, false, true, "FDIV LSHIFT BANDOR PVFMUL PVFNMSUB PVFMADD"},
      {BFK_vec_pfdivf_m, "__vec_pfdivf_m", 2051, DTYPE_F32, false, false, pfdivf},
      {BFK_vec_pfsdivf_m, "__vec_pfsdivf_m", 2052, DTYPE_F32, true, false, pfdivf},
      {BFK_vec_pfdivsf_m, "__vec_pfdivsf_m", 2053, DTYPE_F32, false, true,
       "FDIV LSHIFT BANDOR PVFMUL PVFNMSUB PVFMADD"},
      {BFK_vec_rsqrt, "__vec_rsqrt", 1604, DTYPE_F64, false, false, rsqrt},
      {BFK_vec_rsqrtf, "__vec_rsqrtf", 1605, DTYPE_F32, false, false, "VFRSQRT VFMUL VFNMSUB VFMUL VFMADD"},
      {BFK_vec_rsqrt_m, "__vec_rsqrt_m", 1606, DTYPE_F64, false, false, rsqrt},
      {BFK_vec_rsqrtf_m, "__vec_rsqrtf_m", 1607, DTYPE_F32, false, false, "VFRSQRT VFMUL VFNMSUB VFMUL VFMADD"},
      {BFK_vec_sqrt, "__vec_sqrt", 1616, DTYPE_F64, false, false, sqrt},
      {BFK_vec_sqrtf, "__vec_sqrtf", 1617, DTYPE_F32, false, false, "VFCNV " + sqrt + " VFCNV"},
      {BFK_vec_sqrt_m, "__vec_sqrt_m", 1618, DTYPE_F64, false, false, sqrt},
      {BFK_vec_sqrtf_m, "__vec_sqrtf_m", 1619, DTYPE_F32, false, false, "VFCNV " + sqrt + " VFCNV"},
  };
  // The single-precision square roots expect the double sequence between two `VFCNV`, that is, a
  // conversion before and one after, while the reciprocal roots of F32 work without conversion and
  // take one round.
  for (const auto& row : rows) {
    EXPECT_EQ(int(row.routine), row.number);
    EXPECT_STREQ(INTRIN_Routine(row.routine)->name, row.name);
    EXPECT_EQ(sequence(row.routine, row.dtype, row.scalar_dividend, row.scalar_divisor), row.expected) << row.number;
  }
  // Between the two families, the sine routines stay calls; so does each family when its setting is off.
  for (int number = 1608; number <= 1615; number++)
    EXPECT_EQ(sequence(builtin_kind(number), DTYPE_F64, false, false), "LCALL_XA_V") << number;
  // Turning off the division setting must not touch the roots, so a square root is checked while
  // it is off.
  const bool division = std::exchange(P2OPT_inline_intrin_vec_fdiv, false);
  EXPECT_EQ(sequence(BFK_vec_fdiv, DTYPE_F64, false, false), "LCALL_XA_V");
  EXPECT_EQ(sequence(BFK_vec_sqrt, DTYPE_F64, false, false), sqrt);
  // Put back before the test ends because the setting is global and later tests depend on the
  // expansion.
  P2OPT_inline_intrin_vec_fdiv = division;
  GLOB_fast_math = fast_math;
}

// Runs what a classification becomes, on one lane of each vector, and compares each answer with the host's.
TEST_F(VectorBuiltinTest, ClassificationsAnswerAsTheHostDoes) {
  // The register file of a small interpreter: what each value holds at the moment, as 64 bits. It
  // lives through all the cases, so `classify` writes its arguments and its result slot before
  // each run.
  std::map<const VALUE*, uint64_t> held;
  // An absent operand counts as 0, so operations with one source need no special case. Constants
  // answer for themselves; any other value must have been written first, which catches an
  // expansion that uses a temp too early.
  const auto read = [&](const VALUE* v) -> uint64_t {
    if (!v) return 0;
    if (VALUE_Is_Const(v)) return CONST_Int_Value(v);
    EXPECT_TRUE(held.count(v)) << "read before it is written";
    return held[v];
  };
  // Every code other than `CMP_EQ` is evaluated as "not zero". The interpreter therefore suits
  // expansions that test for equal or unequal, not those that need an ordering.
  const auto holds = [](comparison_code code, int64_t n) { return code == CMP_EQ ? n == 0 : n != 0; };
  // Executes one operation on one lane.
  const auto run = [&](const OPER* op) {
    // The sources are read before the destination is touched, so an operation that overwrites its
    // own operand still sees the old value.
    const uint64_t a = read(op->src1()), b = read(op->value_in(SLOT_src2));
    const VALUE* mask = op->value_in(SLOT_mask);
    // A constant mask counts as all lanes on. With a variable mask of 0 the destination keeps what
    // it had, which expansions can use to merge a second answer over a first.
    if (mask && !VALUE_Is_Const(mask) && !held.at(mask)) return;  // the lane is left as it is
    // A reference into a `std::map` stays valid when other entries are added, so the conditional
    // move below may call `read` while holding it.
    uint64_t& out = held[op->dest()];
    switch (op->group()) {
      case OP_ASSIGN: out = a; return;
      // The upper form places its operand in the high word: 0x7ff00000 becomes 0x7ff0000000000000,
      // the bits of a double infinity.
      case OP_LI: out = a + (b << (op->upper() ? 32 : 0)); return;
      case OP_BANDOR: out = op->logic() == LOGIC_AND ? a & b : a | b; return;
      case OP_BEQVOP:
      case OP_VBXOR: out = a ^ b; return;
      case OP_VBAND: out = a & b; return;
      case OP_VBOR: out = a | b; return;
      case OP_LSHIFT:
      // The count must stay below 64, as a larger shift is undefined in C++. Shifting left by 1
      // drops the sign: 0x7ff0000000000000 and 0xfff0000000000000 both become 0xffe0000000000000.
      case OP_VLSHIFT: out = a << b; return;
      case OP_CMP:
      // The words are compared as unsigned, and "less" is stored as -1, that is, all 64 bits set.
      // `holds` later asks just whether the result is zero.
      case OP_VCMP: out = a == b ? 0 : a < b ? -1 : 1; return;
      case OP_CMOV:
        // When the condition fails, the destination keeps its earlier value, so the expansion must
        // have written a default before.
        if (holds(op->comparison(), a)) out = read(op->if_true());
        return;
      case OP_VFM: out = holds(op->comparison(), a); return;
      case OP_VBRD: out = a; return;  // the scalar as its register holds it, extended
      // An expansion that starts to use another group fails here with the text of the operation;
      // the group then needs a case above.
      default: ADD_FAILURE() << OPER_Text(op);
    }
  };
  // The bits come from the compiler's own constant functions, so the place of a 32-bit float
  // within the 64-bit register is theirs to decide and is not repeated here.
  const auto register_image = [](DTYPE dtype, double x) {
    return uint64_t(CONST_Int_Value(CONST_Float_Bits(CONST_Float(dtype, x))));
  };
  // The whole register or lane of the answer, which an int keeps sign-extended.
  const auto classify = [&](builtin_kind builtin, DTYPE dtype, std::vector<uint64_t> words, bool vectorised) {
    for (STAT* stat : block->stats()) STAT_Remove(stat);
    std::vector<VALUE*> arguments;
    for (uint64_t word : words) {
      // Each word gets a new operand. A long double thus arrives as two scalars, the other types
      // as one.
      arguments.push_back(vectorised ? vector(dtype) : temp(dtype));
      held[arguments.back()] = word;
    }
    VALUE* result = vectorised ? vector(DTYPE_SI32) : temp(DTYPE_SI32);
    // The pattern equals none of the possible answers. It shows through if the expansion never
    // writes the result, or writes just half of it or only under a condition that fails.
    held[result] = 0x5555555555555555;  // what the register held before
    IL3_Inline_Classification(
        append(block, IL2_New_Call(builtin, result, arguments, {CONST_No_Mask(), temp(DTYPE_SI32)})), builtin);
    for (const STAT* stat : block->stats()) run(stat->oper);
    // All 64 bits are compared. An answer of -1 must be 0xffffffffffffffff; 0x00000000ffffffff
    // would read as 4294967295 and fail.
    return int64_t(held.at(result));
  };
  const struct {
    builtin_kind scalar, vector;
    const char* vector_name;
    // Answers in the form the builtin must give. The wrappers return 0 or 1, and the signed
    // variant adds -1 for a negative infinity.
    int (*host)(double);
  } builtins[] = {
      {BFK_isinf, BFK_vec_isinf, "__vec_isinf", [](double x) { return int(std::isinf(x)); }},
      {BFK_isnan, BFK_vec_isnan, "__vec_isnan", [](double x) { return int(std::isnan(x)); }},
      {BFK_isfinite, BFK_vec_isfinite, "__vec_isfinite", [](double x) { return int(std::isfinite(x)); }},
      {BFK_target_isinf_sign, BFK_vec_isinf_sign, "__vec_isinf_sign",
       [](double x) { return std::isinf(x) ? std::signbit(x) ? -1 : 1 : 0; }},
  };
  // Chosen for the borders between classes: both signs of infinity and NaN, negative zero, and the
  // largest and smallest magnitudes of both precisions, where an exponent is just short of all
  // ones or all zeros.
  const double values[] = {1.0, HUGE_VAL, -HUGE_VAL, NAN, -NAN, -0.0, DBL_MAX, DBL_TRUE_MIN, FLT_MAX, -FLT_TRUE_MIN};
  for (const auto& builtin : builtins) {
    EXPECT_STREQ(INTRIN_Routine(builtin.vector)->name, builtin.vector_name);
    for (double x : values)
      for (bool vectorised : {false, true}) {
        const builtin_kind kind = vectorised ? builtin.vector : builtin.scalar;
        // Narrowing can change the class, so the host is asked about the narrowed value. `DBL_MAX`
        // is finite as a double but becomes infinity as a float, and `DBL_TRUE_MIN` becomes 0.
        const float single = float(x);
        EXPECT_EQ(classify(kind, DTYPE_F64, {register_image(DTYPE_F64, x)}, vectorised), builtin.host(x))
            << builtin_name(kind) << " " << x;
        EXPECT_EQ(classify(kind, DTYPE_F32, {register_image(DTYPE_F32, single)}, vectorised), builtin.host(single))
            << builtin_name(kind) << " " << single;
      }
  }
  // A long double by its two words: only a lower word of zero leaves an all-ones exponent an infinity.
  const struct {
    // The upper word holds the sign, 15 exponent bits and the first 48 fraction bits.
    // 0x7fff000000000000 with a lower word of 1 is a NaN although its upper word looks like
    // infinity, and 0x7ffe000000000000 is still finite.
    uint64_t upper, lower;
    int isinf, isnan, isfinite, isinf_sign;
  } quads[] = {
      {0x3fff000000000000, 0, 0, 0, 1, 0}, {0x7fff000000000000, 0, 1, 0, 0, 1}, {0xffff000000000000, 0, 1, 0, 0, -1},
      {0x7fff000000000000, 1, 0, 1, 0, 0}, {0x7fff800000000000, 0, 0, 1, 0, 0}, {0x7ffe000000000000, 5, 0, 0, 1, 0},
  };
  for (const auto& q : quads) {
    // The upper word goes first; the expansion tells the two apart by position alone.
    const std::vector<uint64_t> words = {q.upper, q.lower};
    EXPECT_EQ(classify(BFK_isinfl, DTYPE_I64, words, false), q.isinf) << std::hex << q.upper << " " << q.lower;
    EXPECT_EQ(classify(BFK_isnanl, DTYPE_I64, words, false), q.isnan) << std::hex << q.upper << " " << q.lower;
    // This builtin and the signed infinity test have one number for all floating types. Here they
    // are recognised as long double by their two integer words, whereas the two checks above use
    // builtins of their own.
    EXPECT_EQ(classify(BFK_isfinite, DTYPE_I64, words, false), q.isfinite) << std::hex << q.upper << " " << q.lower;
    EXPECT_EQ(classify(BFK_target_isinf_sign, DTYPE_I64, words, false), q.isinf_sign)
        << std::hex << q.upper << " " << q.lower;
  }
}

// IL-3 tells floating from integer arithmetic by the group; the machine has neither unsigned extremes of 64 bits nor
// floating lanes wider than 64.
TEST_F(VectorBuiltinTest, VectorArithmeticIsRegroupedByItsType) {
  // Lowers one binary operation and reads group and type back from the same statement, whose
  // operation the lowering may have exchanged.
  const auto regrouped = [&](operation_group group, operand_type_code type) {
    for (STAT* stat : block->stats()) STAT_Remove(stat);
    const DTYPE dtype = TC_Dtype(type);
    // Packed groups are known by their first letter, and they need the packed form of the constant
    // "no mask".
    const bool packed = operation_word(group).group_name()[0] == 'P';
    STAT* stat = append(block, OPER_New_Binary({group, type}, vector(dtype), vector(dtype), vector(dtype),
                                               {CONST_No_Mask(packed), temp(DTYPE_SI32)}));
    IL3_Expand_Stat(stat);
    return std::pair(stat->oper->group(), stat->oper->type());
  };
  // The one row whose type changes is `OP_VMAX` on `TC_I32`. A zero-extended element such as
  // 0xffffffff is 4294967295 as a signed 64-bit number but -1 as a signed 32-bit one, so the wider
  // signed maximum gives the unsigned answer.
  const struct {
    operation_group group;
    operand_type_code type;
    operation_group result;
    operand_type_code result_type;
  } rows[] = {
      {OP_VADD, TC_P64, OP_VADD, TC_P64},     {OP_VADD, TC_SI32, OP_VADD, TC_SI32},
      {OP_VADD, TC_F32, OP_VFADD, TC_F32},    {OP_VSUB, TC_I64, OP_VSUB, TC_I64},
      {OP_VSUB, TC_F64, OP_VFSUB, TC_F64},    {OP_VMUL, TC_F64, OP_VFMUL, TC_F64},
      {OP_VCMP, TC_F32, OP_VFCMP, TC_F32},    {OP_VCMP, TC_I32, OP_VCMP, TC_I32},
      {OP_VMAX, TC_I32, OP_VMAX, TC_SI64},    {OP_VMAX, TC_SI32, OP_VMAX, TC_SI32},
      {OP_VMIN, TC_P64, OP_VMIN, TC_P64},     {OP_VMIN, TC_F64, OP_VFMIN, TC_F64},
      {OP_PVADD, TC_I32, OP_PVADD, TC_I32},   {OP_PVADD, TC_F32, OP_PVFADD, TC_F32},
      {OP_PVSUB, TC_F32, OP_PVFSUB, TC_F32},  {OP_PVCMP, TC_SI32, OP_PVCMP, TC_SI32},
      {OP_PVFCMP, TC_F32, OP_PVFCMP, TC_F32}, {OP_PVMAX, TC_SI32, OP_PVMAX, TC_SI32},
      {OP_PVFMIN, TC_F32, OP_PVFMIN, TC_F32}, {OP_VDIV, TC_SI64, OP_VDIV, TC_SI64},
  };
  for (const auto& row : rows)
    EXPECT_EQ(regrouped(row.group, row.type), std::pair(row.result, row.result_type))
        << operation_word(row.group).group_name() << " " << row.type;
  EXPECT_DEATH(regrouped(OP_VADD, TC_F128), "");
  EXPECT_DEATH(regrouped(OP_VMAX, TC_I64), "");
  // Widening is no way out here as it is for the unpacked maximum, because two 32-bit elements
  // already fill the lane.
  EXPECT_DEATH(regrouped(OP_PVMAX, TC_I32), "");
}

// A floating division without the instruction calls the routine that its scalar operand and its mask name; the
// routines' own names are what the run-time library defines.
TEST_F(VectorBuiltinTest, FloatingVectorDivisionCallsTheRoutineOfItsOperands) {
  // With this setting on, the earlier division test gets a sequence of operations in place of the
  // call. It is off here so that a call remains whose name can be read.
  const scoped_value inline_none(P2OPT_inline_intrin_vec_fdiv, false);
  // The enumerator names the operand that is a vector when the other is scalar. `DIVIDEND` thus
  // means a scalar divisor and expects names such as `__vec_fdivs`.
  enum shape { BOTH, DIVIDEND, DIVISOR };
  const auto callee = [&](operation_group group, DTYPE dtype, shape operands, bool masked) -> std::string {
    for (STAT* stat : block->stats()) STAT_Remove(stat);
    VALUE* a = operands == DIVISOR ? temp(dtype) : vector(dtype);
    VALUE* b = operands == DIVIDEND ? temp(dtype) : vector(dtype);
    // An unmasked division still carries a constant mask, in the packed form for `OP_PVDIV`.
    VALUE* mask = masked ? IL_New_Mask_Temp() : CONST_No_Mask(group == OP_PVDIV);
    IL3_Expand_Stat(
        append(block, OPER_New_Binary({group, VALUE_Type_Code(a)}, vector(dtype), a, b, {mask, temp(DTYPE_SI32)})));
    // The call need not be the last statement, so the whole block is searched. An empty name means
    // that no routine was called.
    for (const STAT* stat : block->stats())
      if (stat->oper->is(OP_LCALL_AU_V)) return OPER_Get_Callee(stat->oper)->name;
    return "";
  };
  const struct {
    operation_group group;
    DTYPE dtype;
    shape operands;
    bool masked, low_precision;
    const char* routine;
  } rows[] = {
      {OP_VDIV, DTYPE_F32, BOTH, false, false, "__vec_fdivf"},
      {OP_VDIV, DTYPE_F32, BOTH, false, true, "__vec_fdivf_lp"},
      {OP_VDIV, DTYPE_F32, DIVIDEND, false, false, "__vec_fdivsf"},
      {OP_VDIV, DTYPE_F32, DIVIDEND, false, true, "__vec_fdivsf_lp"},
      {OP_VDIV, DTYPE_F32, DIVISOR, false, false, "__vec_fsdivf"},
      {OP_VDIV, DTYPE_F32, DIVISOR, false, true, "__vec_fsdivf_lp"},
      {OP_VDIV, DTYPE_F64, BOTH, false, false, "__vec_fdiv"},
      {OP_VDIV, DTYPE_F64, BOTH, false, true, "__vec_fdiv_lp"},
      {OP_VDIV, DTYPE_F64, DIVIDEND, false, false, "__vec_fdivs"},
      {OP_VDIV, DTYPE_F64, DIVIDEND, false, true, "__vec_fdivs_lp"},
      {OP_VDIV, DTYPE_F64, DIVISOR, false, false, "__vec_fsdiv"},
      {OP_VDIV, DTYPE_F64, DIVISOR, false, true, "__vec_fsdiv_lp"},
      {OP_PVDIV, DTYPE_F32, BOTH, false, false, "__vec_pfdivf"},
      {OP_PVDIV, DTYPE_F32, BOTH, true, false, "__vec_pfdivf_m"},
      {OP_PVDIV, DTYPE_F32, DIVIDEND, false, false, "__vec_pfdivsf"},
      {OP_PVDIV, DTYPE_F32, DIVIDEND, true, false, "__vec_pfdivsf_m"},
      {OP_PVDIV, DTYPE_F32, DIVISOR, false, false, "__vec_pfsdivf"},
      {OP_PVDIV, DTYPE_F32, DIVISOR, true, false, "__vec_pfsdivf_m"},
      // The packed quotients have no routine of low precision.
      {OP_PVDIV, DTYPE_F32, BOTH, false, true, "__vec_pfdivf"},
  };
  for (const auto& row : rows) {
    // Scoped to one pass of the loop, so a row for low precision does not affect the row after it.
    const scoped_value precision(P2OPT_use_low_precise_divide_function, row.low_precision);
    EXPECT_EQ(callee(row.group, row.dtype, row.operands, row.masked), row.routine) << row.routine;
  }
  // With the instruction, or of integers, the division stays one.
  EXPECT_EQ(callee(OP_PVDIV, DTYPE_SI32, BOTH, false), "");
  // In force from here to the end of the test. The same kind of division that called `__vec_fsdiv`
  // above must now become a single `OP_VFDIV`.
  const scoped_value instruction(P2OPT_use_vfdiv_instruction, true);
  EXPECT_EQ(callee(OP_VDIV, DTYPE_F64, DIVISOR, false), "");
  EXPECT_EQ(block->last_stat->oper->group(), OP_VFDIV);
}

// The element type that a name ends in; a conversion names its result's first.
DTYPE element_named(std::string_view name, bool result_of_conversion = false) {
  const std::pair<std::string_view, DTYPE> suffixes[] = {{"si", DTYPE_SI32}, {"sl", DTYPE_SI64}, {"ui", DTYPE_I32},
                                                         {"ul", DTYPE_I64},  {"sf", DTYPE_F32},  {"df", DTYPE_F64}};
  // Dropping the source's two letters leaves the result's at the end: `vcvtdfsl` becomes `vcvtdf`
  // and answers F64, while the full name answers SI64 for the source.
  if (result_of_conversion) name.remove_suffix(2);
  for (auto [suffix, dtype] : suffixes)
    if (name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix) return dtype;
  // Names without one of the suffixes, such as `vmcmpp`, work on pointers.
  return DTYPE_P64;
}

// Each builtin of the tables of single and packed operations, with the places that its operands take and the field
// that holds its result's kind. Sources name the arguments in the order of the source positions; an unmasked form
// has no mask. Where an expansion works on a value first (a logical shift of 32-bit elements clears the upper half), the
// position holds a temp computed from the argument.
TEST_F(VectorBuiltinTest, OperandFormsAndTypeFieldsFollowTheTables) {
  // `T16` expects the kind in `MOD_type` alone and `T21` in `MOD_second_type` alone. `NONE`
  // expects neither field, and `CONVERSION` compares the kinds of both the source and the result.
  enum type_field { T16, T21, NONE, CONVERSION };
  const struct {
    int first, last;
    // For example, "120" puts argument 1 first, argument 2 second and argument 0 third, and "0.1"
    // leaves the second position empty. Positions beyond the end of the text count as empty.
    const char* sources;  // argument numbers, '.' for an empty position
    bool masked;
    type_field type;
  } rows[] = {
      {2056, 2062, "0", false, T21},
      {2112, 2118, "0", true, T21},
      {2119, 2125, "0.1", true, NONE},
      {2126, 2195, "01", true, T16},
      {2196, 2231, "01", true, NONE},
      {2240, 2279, "10", true, T21},
      {2280, 2284, "012", true, T16},
      {2285, 2302, "01", true, T16},
      {2303, 2304, "0", true, T16},
      {2305, 2316, "01", true, T16},
      {2317, 2340, "012", true, T16},
      {2341, 2344, "0", true, T16},
      {2345, 2355, "0", true, CONVERSION},
      {2356, 2392, "0", true, T16},
      {2393, 2398, "01", false, T16},
      {2399, 2406, "012", false, T16},
      // The selector goes last, where the machine reads its immediate.
      {2421, 2427, "120", false, NONE},
      {2428, 2441, "0", true, NONE},
      {2442, 2447, "0", true, T16},
      {2448, 2452, "01", false, NONE},
      {2453, 2456, "0", false, NONE},
      {2459, 2464, "012", true, NONE},
      {2483, 2491, "0", true, T21},
      {2492, 2551, "01", true, T16},
      {2552, 2599, "01", true, NONE},
      {2600, 2611, "0", true, NONE},
      {2612, 2617, "", true, NONE},
      {2618, 2665, "10", true, T21},
      {2666, 2707, "01", true, T16},
      {2708, 2743, "012", true, T16},
      {2744, 2749, "0", true, T16},
      {2750, 2758, "0", true, CONVERSION},
  };
  // The comparisons and the logical operations on masks write a mask; the three numbers after them
  // yield a scalar count. The result operand has to be made to match.
  const auto is_mask_result = [](int number) { return (number >= 2442 && number <= 2452) || number == 2453; };
  const auto is_count_result = [](int number) { return number >= 2454 && number <= 2456; };
  const auto is_mask_argument = [](int number) { return number >= 2448 && number <= 2456; };

  for (const auto& row : rows)
    for (int number = row.first; number <= row.last; ++number) {
      const builtin_kind builtin = builtin_kind(number);
      const std::string_view name = builtin_name(builtin);
      const bool converts = row.type == CONVERSION;
      const DTYPE element = element_named(name, converts);
      VALUE* result = is_mask_result(number)    ? IL_New_Mask_Temp()
                      : is_count_result(number) ? temp(DTYPE_SI32)
                                                : vector(element);
      const DTYPE argument_dtype = converts ? element_named(name) : element;
      std::vector<VALUE*> arguments;
      // Three arguments are passed whatever the builtin takes. Those that the row does not name
      // must not turn up in the operation.
      for (int i = 0; i < 3; ++i)
        arguments.push_back(is_mask_argument(number) ? IL_New_Mask_Temp() : vector(argument_dtype));
      const bool compares = number >= 2442 && number <= 2447;
      // A comparison needs its condition as a constant, so a vector in this place would stop the
      // compiler.
      if (compares) arguments[1] = option(-13);
      const bool is_extreme = name.find("max") != std::string_view::npos || name.find("min") != std::string_view::npos;
      const bool packed = name.substr(std::string_view("__builtin_qx_").size(), 2) == "pv";
      // The machine has no unsigned extremes, which become comparisons and merges.
      const bool is_reduction = number >= 2356 && number <= 2392;
      // For these the last operation is a merge, which does not hold the arguments in the places
      // listed. Unsigned 32-bit elements in unpacked vectors are still checked, since they have an
      // extreme of their own at this stage.
      if (is_extreme && !is_reduction && argument_dtype == (packed ? DTYPE_I32 : DTYPE_I64)) continue;

      for (STAT* stat : block->stats()) STAT_Remove(stat);
      // A mask is passed to every builtin, so an unmasked form has to ignore it rather than merely
      // lack one.
      TEMP *mask = IL_New_Mask_Temp(), *length = temp(DTYPE_SI32);
      // Stops after the IL-2 expansion. IL-3 would regroup the operations and change some of their
      // types.
      IL2_Inline_Intrinsic_Call(append(block, IL2_New_Call(builtin, result, arguments, {mask, length})));
      const OPER* op = block->last_stat->oper;
      const std::string where = std::to_string(number) + " " + std::string(name) + ": " + OPER_Text(op);

      // The value itself, or one computed from it just before.
      const auto comes_from = [&](const VALUE* value, const VALUE* argument) {
        if (value == argument) return true;
        // Looks back one step: some other statement must define the value and read the argument
        // itself. A value derived through two temps would not be recognised.
        for (const STAT* stat : block->stats())
          if (stat != block->last_stat && stat->oper->defs().contains(value) && stat->oper->uses().contains(argument))
            return true;
        return false;
      };
      EXPECT_EQ(op->dest(), result) << where;
      // The third position is the distance of a rotation.
      const slot_id slots[] = {SLOT_src1, SLOT_src2, op->has(SLOT_element) ? SLOT_element : SLOT_src3};
      for (int i = 0; i < 3; ++i) {
        const char wanted = i < int(strlen(row.sources)) ? row.sources[i] : '.';
        // The slot is tested before it is read, because the groups in these rows differ in the
        // slots they have.
        VALUE* held = op->has(slots[i]) ? op->value_in(slots[i]) : nullptr;
        // The condition of a comparison may occupy the second position, although the row does not
        // list it.
        if (wanted == '.')
          EXPECT_TRUE(!held || (compares && i == 1)) << where << " source " << i;
        else
          EXPECT_TRUE(held && comes_from(held, arguments[wanted - '0'])) << where << " source " << i;
      }
      const VALUE* held_mask = op->has(SLOT_mask) ? op->mask() : nullptr;
      if (row.masked)
        EXPECT_TRUE(held_mask && comes_from(held_mask, mask)) << where;
      else
        EXPECT_TRUE(!held_mask || CONST_Is_Int(held_mask, 0)) << where;
      EXPECT_EQ(op->vector_length(), length) << where;

      // A pointer's elements compare as signed 64-bit values.
      const auto kind_of = [&](const VALUE* value) {
        return compares && DTYPE_Is_Pointer(value->dtype) ? TC_SI64 : VALUE_Type_Code(value);
      };
      const operation_word word = op->word();
      // The result of a comparison is a mask, which says nothing about the elements, so the first
      // argument gives the expected kind.
      const VALUE* typed = compares ? arguments[0] : result;
      switch (row.type) {
        case T16:
          EXPECT_TRUE(word.has(MOD_type) && !word.has(MOD_second_type) && word.type() == kind_of(typed)) << where;
          break;
        case T21:
          EXPECT_TRUE(word.has(MOD_second_type) && !word.has(MOD_type) && word.second_type() == kind_of(typed))
              << where;
          break;
        case NONE: EXPECT_FALSE(word.has(MOD_type) || word.has(MOD_second_type)) << where; break;
        case CONVERSION:
          // One packed instruction serves both signednesses of its integers, and none leads from F32 to SI64: the
          // elements are made F64 first.
          const operand_type_code to = word.is(OP_PVFIX) ? TC_SI32 : VALUE_Type_Code(result);
          // For `vcvtslsf` the last operation must therefore read F64 and yield SI64, although the
          // argument is F32.
          const bool widens = to == TC_SI64 && argument_dtype == DTYPE_F32;
          EXPECT_TRUE(word.result_type() == to && word.type() == (widens ? TC_F64 : VALUE_Type_Code(arguments[0])))
              << where;
          break;
      }
    }
}

// The expanded builtins by number, with the operation that each becomes; the numbers between the rows stay calls.
TEST_F(VectorBuiltinTest, EveryBuiltinNumberHasItsOperation) {
  // Marks numbers that no family covers. It is also what `family_group` returns when its search
  // finds nothing.
  constexpr operation_group CALL = operation_group(-1);
  const struct {
    int first, last;
    operation_group group;
  } expected[] = {
      {2054, 2054, OP_SVL},       {2055, 2055, OP_LVL},         {2056, 2062, OP_VASSIGN},   {2063, 2069, OP_VLD},
      {2070, 2076, OP_VST},       {2077, 2083, OP_VGT},         {2084, 2090, OP_VSC},       {2091, 2097, OP_VPFCH},
      {2098, 2104, OP_LSV},       {2105, 2111, OP_LVS},         {2112, 2118, OP_VBRD},      {2119, 2125, OP_VMV},
      {2126, 2135, OP_VADD},      {2136, 2145, OP_VSUB},        {2146, 2153, OP_VMUL},      {2154, 2165, OP_VDIV},
      {2166, 2175, OP_VCMP},      {2176, 2185, OP_VMAX},        {2186, 2195, OP_VMIN},      {2196, 2205, OP_VBAND},
      {2206, 2215, OP_VBOR},      {2216, 2223, OP_VBXOR},       {2224, 2231, OP_VEQV},      {2232, 2239, CALL},
      {2240, 2279, OP_VLSHIFT},   {2280, 2284, OP_VSFA},        {2285, 2288, OP_VADD},      {2289, 2292, OP_VSUB},
      {2293, 2296, OP_VMUL},      {2297, 2302, OP_VDIV},        {2303, 2304, OP_VFSQRT},    {2305, 2308, OP_VCMP},
      {2309, 2312, OP_VMAX},      {2313, 2316, OP_VMIN},        {2317, 2322, OP_VFMADD},    {2323, 2328, OP_VFMSUB},
      {2329, 2334, OP_VFNMADD},   {2335, 2340, OP_VFNMSUB},     {2341, 2342, OP_VFRECIP},   {2343, 2344, OP_VFRSQRT},
      {2345, 2350, OP_VFIX},      {2351, 2353, OP_VILFLOAT},    {2354, 2355, OP_VFCNV},     {2356, 2360, OP_VSUM},
      {2361, 2370, OP_VMAXIMUM},  {2371, 2380, OP_VMINIMUM},    {2381, 2384, OP_VRAND},     {2385, 2388, OP_VROR},
      {2389, 2392, OP_VRXOR},     {2393, 2394, OP_VFIA},        {2395, 2396, OP_VFIS},      {2397, 2398, OP_VFIM},
      {2399, 2400, OP_VFIAM},     {2401, 2402, OP_VFISM},       {2403, 2404, OP_VFIMA},     {2405, 2406, OP_VFIMS},
      {2407, 2420, OP_VMRG},      {2421, 2427, OP_VSHUFFLE},    {2428, 2434, OP_VCOMPRESS}, {2435, 2441, OP_VEXPAND},
      {2442, 2447, OP_VFM},       {2448, 2448, OP_MAND},        {2449, 2449, OP_MOR},       {2450, 2450, OP_MXOR},
      {2451, 2451, OP_MEQV},      {2452, 2452, OP_MNND},        {2453, 2453, OP_MNEG},      {2454, 2454, OP_MPOPCNT},
      {2455, 2455, OP_MLDZ},      {2456, 2456, OP_MTONE},       {2457, 2457, OP_LVM},       {2458, 2458, OP_SVM},
      {2459, 2461, OP_VSLD},      {2462, 2464, OP_VSRD},        {2465, 2473, OP_PVLD},      {2474, 2482, OP_PVST},
      {2483, 2491, OP_PVBRD},     {2492, 2503, OP_PVADD},       {2504, 2515, OP_PVSUB},     {2516, 2527, OP_PVCMP},
      {2528, 2539, OP_PVMAX},     {2540, 2551, OP_PVMIN},       {2552, 2563, OP_PVBAND},    {2564, 2575, OP_PVBOR},
      {2576, 2587, OP_PVBXOR},    {2588, 2599, OP_PVEQV},       {2600, 2605, OP_PVLDZ},     {2606, 2611, OP_PVPOPCNT},
      {2612, 2617, OP_PVSEQUENCE}, {2618, 2665, OP_PVLSHIFT},   {2666, 2671, OP_PVFADD},    {2672, 2677, OP_PVFSUB},
      {2678, 2683, OP_PVFMUL},    {2684, 2689, OP_PVDIV},       {2690, 2695, OP_PVFCMP},    {2696, 2701, OP_PVFMAX},
      {2702, 2707, OP_PVFMIN},    {2708, 2716, OP_PVFMADD},     {2717, 2725, OP_PVFMSUB},   {2726, 2734, OP_PVFNMADD},
      {2735, 2743, OP_PVFNMSUB},  {2744, 2746, OP_PVFRECIP},    {2747, 2749, OP_PVFRSQRT},  {2750, 2755, OP_PVFIX},
      {2756, 2758, OP_PVILFLOAT}, {2759, 2761, CALL},           {2762, 2764, OP_PSE},       {2765, 2771, OP_VLD2D},
      {2772, 2778, OP_VST2D},
  };
  // Built from the same definition file that names the expanders, so a family added there with a
  // different range or group fails against the table above. The expander itself is left out of the
  // row.
  const struct {
    builtin_kind first, last;
    operation_group group;
  } families[] = {
#define FAMILY(first, last, group, expander) {BFK_qx_##first, BFK_qx_##last, OP_##group},
#include "il2/vector_builtins.def"
  };
  const auto family_group = [&](int number) {
    // The bounds are inclusive, and the first family that contains the number decides.
    for (const auto& family : families)
      if (family.first <= number && number <= family.last) return family.group;
    return CALL;
  };
  // So are the counts, which have no instruction for 32-bit elements, and the packed comparisons of one half into a
  // mask, for which no library has a routine; that of both halves would need two masks and stays a call.
  const std::map<int, operation_group> also_expanded = {
      {2232, OP_VLDZ},    {2233, OP_VLDZ},    {2234, OP_VLDZ},    {2235, OP_VLDZ}, {2236, OP_VPOPCNT},
      {2237, OP_VPOPCNT}, {2238, OP_VPOPCNT}, {2239, OP_VPOPCNT}, {2759, OP_PVFM}, {2760, OP_PVFM}};
  // The rows must join without a gap or overlap, so that every number from 2054 to 2778 is checked
  // once.
  int next = 2054;
  for (const auto& row : expected) {
    // Stops the test at once, because the checks that follow would report on a wrongly numbered
    // table.
    ASSERT_EQ(row.first, next) << "rows leave a gap";
    for (int number = row.first; number <= row.last; ++number) {
      const auto also = also_expanded.find(number);
      // An entry in `also_expanded` overrides its row, so 2759 and 2760 expect `OP_PVFM` while
      // 2761 in the same row stays a call.
      EXPECT_EQ(family_group(number), also != also_expanded.end() ? also->second : row.group)
          << number << " " << builtin_name(builtin_kind(number));
    }
    next = row.last + 1;
  }
  EXPECT_EQ(next, 2779);
  // The number just below is `__vec_pfdivsf_m`, a division routine that is expanded by the
  // refinement step and not by these families.
  EXPECT_EQ(family_group(2053), CALL);
  EXPECT_EQ(family_group(2779), CALL);
}

}  // namespace
