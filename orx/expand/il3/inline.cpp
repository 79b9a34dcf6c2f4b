#include "il3/inline.h"

#include <vector>

#include "il1/symbol.h"
#include "il1/temps.h"
#include "il2/call.h"
#include "il2/state.h"
#include "il3/call.h"
#include "il3/expand.h"
#include "symtab/frame.h"
#include "symtab/routine_state.h"
#include "symtab/var.h"
#include "util/numeric.h"

using namespace formula;

namespace {

VALUE* argument(const STAT* call, int number) { return call->oper->arguments()[number]; }

Formula leading_zeros(VALUE* x) { return compute(OP_LDZ, DTYPE_SI32, x); }
Formula trailing_zeros(Rewriter& r, VALUE* x) { return leading_zeros(r.let(compute(OP_BRV, DTYPE_I64, x))); }

// Mode 1 reverses the lower half. An I32 operand has an upper half of zeros, and the result keeps it whether the
// instruction zero-extends or reverses the upper half in place as well; nothing else about that half is relied on.
void IL3_Inline_Bswap32(STAT* stat) {
  IL3_Rewriter r(stat);
  const Formula swapped = compute(OP_BSWP, DTYPE_I32, argument(stat, 0));
  r.become(r.dest && r.dest->dtype == DTYPE_SI32 ? convert(DTYPE_SI32, r.let(swapped)) : swapped);
}

void IL3_Inline_Bswap64(STAT* stat) { IL3_Rewriter(stat).become(compute(OP_BSWP, DTYPE_I64, argument(stat, 0))); }

// With the other half of the register all ones, the count for zero is 32.
void IL3_Inline_Clz(STAT* stat) {
  IL3_Rewriter r(stat);
  VALUE* at_top = r.let(shift(SHIFT_LSL, argument(stat, 0), 32));
  r.become(leading_zeros(r.let(bit_or(at_top, u64(LOW_HALF)))));
}

void IL3_Inline_Ctz(STAT* stat) {
  IL3_Rewriter r(stat);
  r.become(trailing_zeros(r, r.let(bit_or(argument(stat, 0), u64(~LOW_HALF)).giving(DTYPE_I64))));
}

void IL3_Inline_Clzl(STAT* stat) { IL3_Rewriter(stat).become(leading_zeros(argument(stat, 0))); }

void IL3_Inline_Ctzl(STAT* stat) {
  IL3_Rewriter r(stat);
  r.become(trailing_zeros(r, argument(stat, 0)));
}

void IL3_Inline_Copysign(STAT* stat) {
  IL3_Rewriter r(stat);
  VALUE* magnitude = r.let(bit_and(argument(stat, 0), u64(~SIGN_BIT)).giving(DTYPE_I64));
  r.become(bit_or(magnitude, r.let(bit_and(argument(stat, 1), u64(SIGN_BIT)).giving(DTYPE_I64))));
}

// What is allocated on the stack begins this far above the stack pointer, and is as aligned as that is.
int64_t dynamic_area_offset() {
  const int64_t size = round_up(routine_frame.argument_area->size, DEFAULT_STACK_ALIGN);
  IL3_Reserve_Argument_Area(size / ARGUMENT_SLOT_BYTES);
  return PHASE2_register_save_area_size + size;
}

// The call changes the stack pointer without the IL saying so. It ends its block, and so nothing moves across it.
BBLOCK* become_stack_growth(STAT* stat) {
  stat->oper->callee() = IL2_Runtime_Address(BFK_grow_stack);
  OPER_Resize(stat->oper, SLOT_results, 0);
  return STAT_Always_Split_Bblock_After(stat);
}

// The address is taken where the code after the call begins, which only the call leads to.
void IL3_Inline_Alloca(STAT* stat) {
  IL3_Rewriter r(stat);
  BBLOCK* rest = become_stack_growth(stat);
  if (!r.dest) return;
  const Formula start = add(il2_stack_pointer_temp, si64(dynamic_area_offset())).in(r.dest->dtype);
  if (rest->first_stat)
    IL3_Rewriter(rest->first_stat).set(r.dest, start);
  else
    r.at_end_of(rest).set(r.dest, start);
}

// Growing by a negative amount gives back what has been allocated since the pointer was saved.
void IL3_Inline_Stack_Restore(STAT* stat) {
  IL3_Rewriter r(stat);
  VALUE* growth = r.let(sub(il2_stack_pointer_temp, argument(stat, 0)).in(DTYPE_SI64));
  r.become(IL2_New_Call(BFK_grow_stack, nullptr, {growth}));
  become_stack_growth(stat);
}

// Copies the incoming argument slots to the outgoing ones; `words` is counted down.
void copy_incoming_arguments(Rewriter& r, VALUE* words) {
  VAR* any_word = Internal_Variable_Template(DTYPE_I64);
  VALUE* offset = r.in_temp(u64(PHASE2_register_save_area_size));
  Rewriter head = r.cut(), test = r.new_block(), body = r.new_block();
  head.jump(test);
  test.branch({OP_IF_EQT, TC_I64, CMP_EQ}, words, u64(0), 0, r, body);

  TEMP* word = IL_New_Temp(DTYPE_I64);
  body.emit(OPER_New_Load({OP_LD, TC_I64}, word, memory_address(any_word, il2_incoming_base(), offset)));
  body.emit(OPER_New_Store({OP_ST, TC_I64}, word, memory_address(any_word, il2_stack_pointer_temp, offset)));
  body.set(offset, add(offset, u64(ARGUMENT_SLOT_BYTES)));
  body.set(words, sub(words, u64(1)));
  body.jump(test);
}

// Calls a routine with the arguments that this one was called with.
void IL3_Inline_Apply(STAT* stat) {
  constexpr int LOG_SLOT_BYTES = __builtin_ctz(ARGUMENT_SLOT_BYTES);
  IL3_Rewriter r(stat);
  VALUE *routine = argument(stat, 0), *size = argument(stat, 2);
  const int slots = IL3_Applied_Slots(stat->oper);
  IL3_Reserve_Argument_Area(slots);

  VALUE* words = r.let(shift(SHIFT_LSR, r.let(add(size, u64(ARGUMENT_SLOT_BYTES - 1)).in(DTYPE_I64)), LOG_SLOT_BYTES));
  VALUE* bytes = r.let(shift(SHIFT_LSL, words, LOG_SLOT_BYTES));
  IL3_Reserve_Argument_Area(1);
  IL3_Inline_Alloca(r.emit(IL2_New_Call(BFK_alloca, IL_New_Temp(DTYPE_P64), {bytes})));
  r.set(words, add(words, u64(slots)));
  copy_incoming_arguments(r, words);

  std::vector<VALUE*> passed;
  for (int i = 0; i < slots; ++i) {
    VAR* slot = IL3_Argument_Slot_Var(DTYPE_I64, i);
    const memory_address address(slot, il2_stack_pointer_temp, si64(PHASE2_register_save_area_size + slot->offset));
    passed.push_back(IL_New_Temp(DTYPE_I64));
    r.emit(OPER_New_Load({OP_LD, TC_I64}, passed.back(), address));
  }
  OPER* call = IL2_New_Call(routine, r.dest, passed);
  call->set_args(ARGS_BOTH);
  r.become(call);
}

// The routine grows the stack itself, and is told where the new space begins.
void IL3_Inline_Allocate_On_Stack(STAT* stat) {
  OPER* call = stat->oper;
  const call_argument size(argument(stat, 0), call->argument_vars()[0], call->argument_types()[0]);
  VALUE* offset = IL3_Rewriter(stat).in_temp(u64(dynamic_area_offset()));
  call->callee() = IL2_Runtime_Address(BFK_allocate_on_stack);
  OPER_Set_Arguments(call, {size, {offset, size.var}});
}

}  // namespace

int IL3_Applied_Slots(const OPER* call) {
  return call->args() == ARGS_REGS ? il2_current_entry_stat->oper->arguments().size() : GLOB_argument_regs;
}

void IL3_Expand_Inline_Calls(STAT* stat) {
  const builtin_kind builtin = IL2_Called_Builtin(stat);
  switch (builtin) {
    case BFK_bswap32: return IL3_Inline_Bswap32(stat);
    case BFK_bswap64: return IL3_Inline_Bswap64(stat);
    case BFK_clz: return IL3_Inline_Clz(stat);
    case BFK_clzl:
    case BFK_clzll: return IL3_Inline_Clzl(stat);
    case BFK_ctz: return IL3_Inline_Ctz(stat);
    case BFK_ctzl:
    case BFK_ctzll: return IL3_Inline_Ctzl(stat);
    case BFK_copysign:
    case BFK_copysignf: return IL3_Inline_Copysign(stat);
    case BFK_alloca: return IL3_Inline_Alloca(stat);
    // The entry of a routine that passes its variable arguments on makes room for them.
    case BFK_grow_stack: become_stack_growth(stat); return;
    case BFK_stack_restore: return IL3_Inline_Stack_Restore(stat);
    case BFK_apply: return IL3_Inline_Apply(stat);
    case BFK_allocate_on_stack: return IL3_Inline_Allocate_On_Stack(stat);
    default: IL3_Inline_Classification(stat, builtin); IL3_Inline_Refinement(stat, builtin);
  }
}
