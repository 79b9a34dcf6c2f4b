/*
 * Calls are replaced in two rounds, each switching on IL2_Called_Builtin: a first one on TCALLs,
 * which reports whether it replaced the call, and a second on LCALL_XAs, which passes what it does
 * not know to IL2_Inline_Vector_Builtin. New operations go in front of the call through a
 * Rewriter, and the call statement itself then becomes the last of them or folds to a constant.
 * Quiet comparisons also split the block and join again at the call. Frame, stack and return
 * address queries read the pointers kept in the shared IL-2 state, so that state must be set up
 * first.
 */
#include "il2/inline.h"

#include <algorithm>
#include <iterator>

#include "il1/symbol.h"
#include "il1/temps.h"
#include "il2/call.h"
#include "il2/mem.h"
#include "il2/state.h"
#include "rewrite/rewriter.h"
#include "symtab/frame.h"
#include "symtab/routine_state.h"
#include "util/fatal.h"

using namespace formula;

namespace {

using arguments = Span<VALUE*>;

Formula nary_bitwise(logic_kind logic, VALUE* a, VALUE* b) {
  return compute(operation_word(OP_GBANDOR).with_logic(logic), a->dtype, a, b);
}

// A constant operand is masked at once and costs no instruction; otherwise the AND goes in front
// of the call.
VALUE* masked(Rewriter& r, VALUE* x, uint64_t bits) {
  VALUE* folded = CONST_And(x, u64(bits));
  return folded ? folded : r.let(nary_bitwise(LOGIC_AND, x, u64(bits)));
}

// An F32 lies in the upper half of its register, so the sign is in the same place for both widths.
void inline_copysign(Rewriter& r, VALUE* x, VALUE* y) {
  // For copysign(-2.0, 3.0), 0xC000000000000000 loses its sign and gives 0x4000000000000000; the
  // sign taken from 3.0 is 0, so the OR yields 2.0.
  VALUE* magnitude = masked(r, x, ~SIGN_BIT);
  VALUE* sign = masked(r, y, SIGN_BIT);
  if (!r.fold(CONST_Or(magnitude, sign))) r.become(nary_bitwise(LOGIC_OR, magnitude, sign));
}

// The library's code picks one of the five answers; a code of normal keeps the answer that is set first.
void inline_fpclassify(Rewriter& r, const OPER* call) {
  // These are the codes that the runtime routine returns, while `argument` numbers the call's
  // operands. The two orders differ: zero is code 2 but operand 4, hence the table of pairs below.
  enum library_class { IS_NAN, IS_INFINITE, IS_ZERO, IS_SUBNORMAL };
  enum argument { FOR_NAN, FOR_INFINITE, FOR_NORMAL, FOR_SUBNORMAL, FOR_ZERO, TESTED };
  const arguments given = call->arguments();
  const int width = DTYPE_Width(given[TESTED]->dtype);
  require(width == 32 || width == 64 || width == 128);

  VALUE* found = IL_New_Temp(DTYPE_SI32);
  const builtin_kind routine = width == 32 ? BFK_fpclassifyf : width == 64 ? BFK_lib_fpclassify : BFK_fpclassifyl;
  const call_argument tested(given[TESTED], call->argument_vars()[TESTED], call->argument_types()[TESTED]);
  const operation_word word = operation_word(OP_LCALL_XA).with_args(call->args()).with_saves(call->saves());
  // The new call is built directly as an LCALL_XA, because the phase that expands calls has
  // already run. It takes over the saves and the stack pointer of the call that it replaces.
  OPER* classify = OPER_New_Call(word, IL2_Runtime_Address(routine), {&found, 1}, {&tested, 1});
  classify->stack_pointer() = call->stack_pointer();
  r.emit(classify);

  // The answer is built in the result itself, unless the result is also one of the answers to choose from.
  const bool result_is_read = std::any_of(given.begin(), given.begin() + TESTED,
                                          [&](VALUE* a) { return r.dest && VALUE_Identical(a, r.dest); });
  // Writing the normal answer first would destroy an operand that a later pick still reads, as
  // when the result is also the answer for zero.
  VALUE* answer = r.dest && !result_is_read ? r.dest : IL_New_Temp(DTYPE_SI32);
  r.set(answer, copy(given[FOR_NORMAL]));
  const std::pair<library_class, argument> picks[] = {
      {IS_NAN, FOR_NAN}, {IS_INFINITE, FOR_INFINITE}, {IS_SUBNORMAL, FOR_SUBNORMAL}, {IS_ZERO, FOR_ZERO}};
  // The codes exclude each other, so at most one move takes effect. With code 2 the first three
  // comparisons fail and the last one picks operand 4.
  for (auto [code, choice] : picks) {
    const Formula pick = move_if(r.let(compare(TC_SI32, found, si32(code))), CMP_EQ, given[choice]);
    // The last move can be the call statement itself when the answer is already in the result;
    // otherwise the copy after the loop delivers it.
    if (answer == r.dest && choice == picks[std::size(picks) - 1].second) return r.become(pick);
    r.set(answer, pick);
  }
  r.become(copy(answer));
}

// Does frames_up + 1 loads, each through the word loaded before. With frames_up = 2, two loads
// follow CALLERS_FRAME and the third fetches `wanted`.
VALUE* saved_word(Rewriter& r, int64_t frames_up, linkage_word wanted) {
  VALUE* word = il2_incoming_base();
  for (int64_t up = 0; up <= frames_up; ++up) {
    // The address must be formed before `word` is replaced, since it holds the previous frame's
    // pointer.
    const memory_address place(Internal_Variable_Template(DTYPE_P64), word,
                               si64(up < frames_up ? CALLERS_FRAME : wanted));
    word = IL_New_Temp(DTYPE_P64);
    r.emit(OPER_New_Load({OP_LD, TC_P64}, word, place));
  }
  return word;
}

void inline_frame_address(Rewriter& r, int64_t level) {
  // The last load of saved_word is itself a step up, hence level - 1: level 1 takes one load and
  // level 2 takes two. Level 0 needs none.
  r.become(copy(level == 0 ? il2_frame_pointer_temp : saved_word(r, level - 1, CALLERS_FRAME)));
}

// Leads from `at` to `nan` if the F128 is one, and gives the block that is reached otherwise.
Rewriter branch_on_quad_nan(Rewriter at, VALUE* x, const Rewriter& nan) {
  require(!VALUE_Is_Ltconst(x), "Unexpected long double kind.");
  VALUE* infinity = CONST_Get_High_Qword(CONST_Infinity(DTYPE_F128));
  const bool is_known = VALUE_Is_Const(x);
  VALUE* high = at.let(is_known ? copy(CONST_Get_High_Qword(x)) : high_word(x));
  VALUE* low = at.let(is_known ? copy(CONST_Get_Low_Qword(x)) : low_word(x));
  // Without its sign, an F128 is a NaN if its high word exceeds that of infinity, or equals it
  // while the low word is not 0. A high word of 0x7FFF000000000000 is thus infinity with a low
  // word of 0, and a NaN with a low word of 1.
  VALUE* magnitude = at.let(bit_and(high, u64(~SIGN_BIT)));

  Rewriter not_above = at.new_block(), level = at.new_block(), number = at.new_block();
  at.branch({OP_IF_REL, TC_I64, CMP_GT}, magnitude, infinity, 0, nan, not_above);
  not_above.branch({OP_IF_REL, TC_I64, CMP_LT}, magnitude, infinity, 0, number, level);
  level.branch({OP_IF_EQT, TC_I64, CMP_NE}, low, u64(0), 0, nan, number);
  return number;
}

// `fails` is the comparison that holds when the answer is 0.
void inline_quiet_comparison(STAT* stat, comparison_code fails) {
  Rewriter r(stat);
  const arguments given = stat->oper->arguments();
  const DTYPE dtype = dtype_common(given[0]->dtype, given[1]->dtype);
  VALUE *x = IL2_Convert_Before(dtype, given[0], stat), *y = IL2_Convert_Before(dtype, given[1], stat);
  const operation_group group = fails == CMP_EQNAN || fails == CMP_CNUM ? OP_IF_EQT : OP_IF_REL;

  // The cut leaves `test` to end the block before the call, while `r` stays with the call, where
  // both answer blocks join.
  Rewriter test = r.cut(), no = r.new_block(), yes = r.new_block();
  VALUE* answer = no.let(copy(si32(0)));
  no.jump(r);
  yes.set(answer, copy(si32(1)));
  yes.jump(r);

  // The failing comparison includes the unordered case, so isgreater(NaN, 1) satisfies LENAN and
  // gives 0, while isgreater(2, 1) does not and gives 1.
  if (dtype != DTYPE_F128) {
    test.branch({group, dtype_value_kind(dtype), fails}, x, y, BRANCH_SLIGHTLY_UNLIKELY, no, yes);
  } else {
    // Each round continues in the block reached when the operand is a number, so the second
    // operand is tested only if the first is no NaN.
    for (VALUE* operand : {x, y}) test = branch_on_quad_nan(test, operand, fails == CMP_CNUM ? yes : no);
    // Both operands are numbers here, which settles isunordered as 0. The others need only the
    // plain comparison; the subtraction relies on the NaN codes following CMP_EQNAN in the order
    // of the plain ones.
    if (fails == CMP_CNUM)
      test.jump(no);
    else
      test.branch({group, TC_F128, comparison_code(fails - CMP_EQNAN)}, x, y, BRANCH_SLIGHTLY_UNLIKELY, no, yes);
  }
  r.become(copy(answer));
}

}  // namespace

bool IL2_Expand_Intrinsic_Call(STAT* stat) {
  Rewriter r(stat);
  const arguments given = stat->oper->arguments();
  switch (IL2_Called_Builtin(stat)) {
    case BFK_constant_p:
      require(VALUE_Is_Const(given[0]) || VALUE_Is_Temp(given[0]) || VALUE_Is_Ltconst(given[0]));
      // A temp answers 0 for good, even if a later phase finds its value, because the call is
      // gone.
      r.fold(si32(VALUE_Is_Const(given[0])));
      return true;
    case BFK_copysign:
    case BFK_copysignf: inline_copysign(r, given[0], given[1]); return true;
    default: return false;
  }
}

void IL2_Inline_Intrinsic_Call(STAT* stat) {
  Rewriter r(stat);
  const arguments given = stat->oper->arguments();
  switch (IL2_Called_Builtin(stat)) {
    case BFK_fpclassify: return inline_fpclassify(r, stat->oper);
    // The level is read as a constant, since it decides how many loads are emitted.
    case BFK_frame_address: return inline_frame_address(r, CONST_Int_Value(given[0]));
    case BFK_return_address: return r.become(copy(saved_word(r, CONST_Int_Value(given[0]), RETURN_ADDRESS)));
    case BFK_stack_save: return r.become(copy(il2_stack_pointer_temp));
    // The flag is set by hand because the arithmetic phase, which calls this, does not pass its
    // statements to IL2_Note_Vector_Use.
    case BFK_maxvl: routine_uses_vector_regs = true; return r.become(compute(OP_SMVL, DTYPE_SI32));

    case BFK_isinf:
    case BFK_isinff:
    case BFK_isinfl:
    case BFK_target_isinf_sign:
      // Only a constant operand is answered here; with any other the call stays. The same holds
      // for the isnan group.
      if (VALUE_Is_Const(given[0])) r.fold(si32(CONST_Infinity_Sign(given[0])));
      return;
    case BFK_isnan:
    case BFK_isnanf:
    case BFK_isnanl:
      if (VALUE_Is_Const(given[0])) r.fold(si32(CONST_Is_NaN(given[0])));
      return;

    case BFK_isgreater: return inline_quiet_comparison(stat, CMP_LENAN);
    case BFK_isgreaterequal: return inline_quiet_comparison(stat, CMP_LTNAN);
    case BFK_isless: return inline_quiet_comparison(stat, CMP_GENAN);
    case BFK_islessequal: return inline_quiet_comparison(stat, CMP_GTNAN);
    case BFK_islessgreater: return inline_quiet_comparison(stat, CMP_EQNAN);
    case BFK_isunordered: return inline_quiet_comparison(stat, CMP_CNUM);
    default: return IL2_Inline_Vector_Builtin(stat);
  }
}
