/*
 * Turns routine entries, returns and calls into operations that name the stack pointer and the
 * other values they depend on. Entry and return share one list of preserved temps, which
 * IL3_Make_Preserved_Temps has to fill before either is expanded. A call is cut into words of one
 * slot each; then the routine's argument area is made large enough, and only then can a variable
 * be found for each slot. Words that travel in memory are stored right before the call.
 */
#include "il3/call.h"

#include <algorithm>
#include <string>
#include <vector>

#include "const/value_text.h"
#include "il1/temps.h"
#include "il2/call.h"
#include "il2/state.h"
#include "il3/expand.h"
#include "il3/inline.h"
#include "il3/mem.h"
#include "symtab/frame.h"
#include "symtab/names.h"
#include "symtab/routine_state.h"
#include "symtab/var.h"
#include "util/fatal.h"

using namespace formula;

namespace {

// Entry and return list the very same temps, which ties what the registers held at the entry to
// what they hold at the return.
std::vector<VALUE*> preserved_temps;

OPER* become_frame_operation(STAT* stat, operation_group group) {
  OPER* op = STAT_Change_Word(stat, stat->oper->with_group(group));
  op->stack_pointer() = il2_stack_pointer_temp;
  op->frame_pointer() = il2_frame_pointer_temp;
  op->frame_size() = il2_frame_ltconst;
  // The operand list needs its new length before the copy, which writes in place.
  OPER_Resize(op, SLOT_preserved, preserved_temps.size());
  std::copy(preserved_temps.begin(), preserved_temps.end(), op->preserved().begin());
  return op;
}

struct outgoing_word {
  VALUE* value;
  operand_type_code type;
  int memory_slot;  // differs from its place among the arguments for the words of an F128, as memory is little-endian
};

// One temp for each slot. An F128 begins at an even one.
std::vector<outgoing_word> outgoing_words(Rewriter& r, STAT* stat) {
  const OPER* call = stat->oper;
  std::vector<outgoing_word> words;
  for (int i = 0; i < call->arguments().size(); ++i) {
    VALUE* argument = call->arguments()[i];
    // The slot is the count of words so far, so padding and both halves of earlier F128 values are
    // included.
    int slot = words.size();
    if (argument->dtype != DTYPE_F128) {
      words.push_back({r.in_temp(argument), call->argument_types()[i], slot});
      continue;
    }
    // After a single integer the slot is 1, so a zero fills it and the F128 takes slots 2 and 3.
    // Its high word comes first in the list but has memory slot 3, and the low word has 2.
    if (slot % 2) words.push_back({r.in_temp(u64(0)), TC_I64, slot++});
    words.push_back({IL3_New_Gethi(stat, argument)->oper->dest(), TC_I64, slot + 1});
    words.push_back({IL3_New_Getlo(stat, argument)->oper->dest(), TC_I64, slot});
  }
  return words;
}

// A store of the value into its slot, with the call's place in the source.
STAT* new_argument_store(const STAT* call, VALUE* value, VAR* slot) {
  // The slots begin above the register save area, so its size is added to the offset within the
  // argument area.
  const memory_address address(slot, il2_stack_pointer_temp, si64(PHASE2_register_save_area_size + slot->offset));
  OPER* store = OPER_New_Store({OP_ST, VALUE_Type_Code(value)}, value, address);
  store->position = call->oper->position;
  store->set_volatility(call->oper->volatility());
  return new_stat(store);
}

}  // namespace

// The word lands in a new unsigned 64-bit temp; a constant's word is loaded as a constant.
STAT* IL3_New_Gethi(STAT* stat, VALUE* value) {
  // The new statement lands directly before `stat`, which is why stat->prev is the one to return.
  // Nothing may be inserted between the two steps.
  IL3_Rewriter(stat).let(high_word(value));
  return stat->prev;
}

STAT* IL3_New_Getlo(STAT* stat, VALUE* value) {
  IL3_Rewriter(stat).let(low_word(value));
  return stat->prev;
}

void IL3_Make_Preserved_Temps() {
  // Every call makes new temps, so the entry and the returns of one routine must be expanded after
  // the same call.
  preserved_temps.resize(GLOB_preserved_scalar_regs);
  for (VALUE*& temp : preserved_temps) temp = IL_New_Temp(DTYPE_I64);
}

void IL3_Expand_LENTRY_XA(STAT* stat) { become_frame_operation(stat, OP_LENTRY_AU); }

void IL3_Expand_LRET(STAT* stat) {
  IL3_Rewriter r(stat);
  std::vector<VALUE*> words;
  for (VALUE* value : stat->oper->returned()) {
    if (value->dtype == DTYPE_F128) words.push_back(IL3_New_Gethi(stat, value)->oper->dest());
    words.push_back(value->dtype == DTYPE_F128 ? IL3_New_Getlo(stat, value)->oper->dest() : r.in_temp(value));
  }
  OPER* op = become_frame_operation(stat, OP_LRET_AU);
  // An F128 returns as two words, high before low, so there may be more operands than before.
  OPER_Resize(op, SLOT_returned, words.size());
  std::copy(words.begin(), words.end(), op->returned().begin());
}

void IL3_Expand_LCALL_XA(STAT* stat) {
  const bool is_vector = stat->oper->is(OP_LCALL_XA_V);
  OPER* call = STAT_Change_Word(stat, stat->oper->with_group(is_vector ? OP_LCALL_AU_V : OP_LCALL_AU));
  require(call->args() <= ARGS_BOTH);
  IL3_Rewriter r(stat);
  call->stack_pointer() = il2_stack_pointer_temp;
  // A callee known by name stays as it is; an address computed at run time has to be in a temp.
  if (!OPER_Get_Callee(call)) call->callee() = r.in_temp(call->callee());
  if (is_vector) call->vector_length() = r.in_temp(call->vector_length());

  const std::vector<outgoing_word> words = outgoing_words(r, stat);
  // This comes before the loop below because IL3_Argument_Slot_Var reads the area without asking
  // whether it exists. A call without words may leave it unmade, as the loop then has nothing to
  // do.
  IL3_Reserve_Argument_Area(words.size());
  if (IL2_Called_Builtin(stat) == BFK_apply) IL3_Reserve_Argument_Area(IL3_Applied_Slots(call));

  std::vector<call_argument> arguments;
  for (const outgoing_word& word : words) {
    VAR* slot = IL3_Argument_Slot_Var(word.value->dtype, word.memory_slot);
    // The size of `arguments` is the index of the current word. With 8 argument registers, the
    // word at index 8 would be the first to need memory.
    const bool in_memory = call->args() != ARGS_REGS || int(arguments.size()) >= GLOB_argument_regs;
    if (in_memory && !VALUE_Is_Vector_Temp(word.value))
      IL3_Insert_Argument_Store(stat, new_argument_store(stat, word.value, slot));
    arguments.emplace_back(word.value, slot, word.type);
  }
  // The whole list is replaced, since padding and split F128 values change the number of
  // arguments.
  OPER_Set_Arguments(call, arguments);
}

// The slots are shared, so a store any earlier than just before its call could be overwritten by another call's.
void IL3_Insert_Argument_Store(STAT* call, STAT* store) {
  // The store must stand in its block before it is expanded, so that whatever its expansion emits
  // has a place.
  STAT_Insert_Before(call, store);
  IL3_Expand_ST(store);
}

void IL3_Reserve_Argument_Area(int slots) {
  PACK*& area = routine_frame.argument_area;
  const uint64_t size = uint64_t(slots) * ARGUMENT_SLOT_BYTES;
  // The area never shrinks: a call of 10 slots followed by one of 4 leaves room for 10.
  if (size <= (area ? area->size : 0)) return;
  if (!area) {
    const char* name = GLOB_routine_name;
    area = PACK_Create(SYMTAB_Concat("P.ArgumentArea.", name), ARGUMENT_SLOT_BYTES, size, ALLOC_AUTO, LINFO_INTERN);
    area->arg_block = true;
    VAR_Set_Pack(area,
                 VAR_Create_Record(SYMTAB_Concat("V.ArgumentArea.", name), size, 0, size, 0, ARGUMENT_SLOT_BYTES));
  }
  PACK_Set_Size(area, size);
  // The variable that spans the area has to grow together with its pack.
  area->vars->size = area->vars->esize = size;
}

// An F32 lies in the upper half of its slot, as it does in a register.
VAR* IL3_Argument_Slot_Var(DTYPE dtype, int slot) {
  VAR* area = routine_frame.argument_area->vars;
  const int bytes = DTYPE_Bytes(dtype);
  // With 64-bit argument registers, an F64 in slot 2 lies at 16 and an F32 at 16 + 4 = 20.
  const int64_t offset = int64_t{slot} * (GLOB_argument_reg_width / 8) + (dtype == DTYPE_F32 ? bytes : 0);
  // Calls share one variable for each pair of dtype and offset. Another dtype in the same slot
  // gets a variable of its own, which overlaps the first.
  for (VAR* member : VAR_Members(area))
    if (member->dtype == dtype && member->offset == offset) return member;

  const char* name = SYMTAB_Concat("A.", GLOB_routine_name, ".", DTYPE_Text(dtype), ".", std::to_string(slot + 1));
  VAR* var = VAR_Create_Scalar(name, bytes, offset, bytes, 0, dtype);
  var->parg_block_var = true;
  VAR_Add_Member(area, var);
  return var;
}
