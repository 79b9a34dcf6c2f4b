// Removes copies of vectors, and keeps the arrays that a directive names in vector registers.

#include <unordered_set>
#include <vector>

#include "const/const.h"
#include "il1/temps.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "p2peephole/peephole.h"
#include "report/messages.h"
#include "report/report.h"
#include "symtab/level.h"
#include "symtab/routine_state.h"
#include "symtab/var.h"
#include "tdu/local_defs.h"

namespace {

using copy_filter = bool (*)(const OPER* copy);

// The vector that the operation copies; null if it is no such copy. An assignment leaves the lanes past its length
// undefined, while an OR with zero keeps all that it does not write: d = a | 0, and in packed form d = 0 | a.
VALUE* copied_vector(const OPER* op) {
  VALUE* source = nullptr;
  if (op->is(OP_VASSIGN, OP_PVASSIGN))
    source = op->src1();
  else if (op->is(OP_VBOR) && CONST_Is_Int(op->src2(), 0))
    source = op->src1();
  else if (op->is(OP_PVBOR) && CONST_Is_Int(op->src1(), 0))
    source = op->src2();
  const bool is_whole = source && (!op->has(MOD_half) || op->half() == HALF_PN);
  return is_whole && VALUE_Is_Vector_Temp(source) && source->dtype == op->dest()->dtype ? source : nullptr;
}

bool is_copy(const STAT* stat, copy_filter wanted) { return stat && copied_vector(stat->oper) && wanted(stat->oper); }
bool fits_length(const OPER* op, const OPER* copy) {
  return !op->has(SLOT_vector_length) || OPER_Same_Length(op, copy);
}

// Whether `op` writes the lanes that the copy does, and treats the others no worse. One without a length, such as an
// element insert, keeps the rest of its destination, which would then be the copy's old value.
bool can_stand_in_for(const OPER* op, const OPER* copy) {
  const bool merges = op->has(OPER_PROP_UPDATES_DEST);
  if (!op->has(SLOT_vector_length) || !OPER_Same_Lanes(op, copy)) return false;
  if (merges && op->has(OPER_PROP_VECTOR_REDUCTION)) return false;
  if (!copy->has(OPER_PROP_UPDATES_DEST)) return true;
  return merges && !op->is(OP_VMRG, OP_PVMRG) && (!op->has(MOD_half) || op->half() == HALF_PN) &&
         (!OPER_Is_Masked(op) || op->has(MOD_half) == copy->has(MOD_half));
}

// Whether the use finds the value in the destination of `copy`, once `producer` computes it there: nothing on the way
// writes the copy's operands, its length among them. A reader without a length, such as an element extract, reads
// lanes that the producer wrote, whichever temp holds them.
bool can_read_copy(const TUSE* use, const STAT* producer, const STAT* copy) {
  const STAT* reader = use->stat;
  if (!TUSE_Only_Def(use) || TUSE_Is_Merge(use) || reader->bblock != copy->bblock) return false;
  if (!fits_length(reader->oper, copy->oper)) return false;
  for (const STAT* stat = producer->next; stat != reader; stat = stat->next) {
    if (!stat) return false;
    if (stat == copy) continue;
    for (const VALUE* written : stat->oper->defs())
      if (copy->oper->values().contains(written)) return false;
  }
  return true;
}

void remove_self_copies(copy_filter wanted) {
  for (STAT* stat : routine_stats())
    if (is_copy(stat, wanted) && copied_vector(stat->oper) == stat->oper->dest()) STAT_Remove(stat);
}

}  // namespace

// The uses of d = a below it in its block read a instead, up to the first statement that writes a; the copy goes
// when no use of it is left.
void PEEPHOLE_Forward_Vector_Assign(BBLOCK* block, STAT* copy) {
  if (copy->tdefs.empty()) return STAT_Remove(copy);
  const OPER* op = copy->oper;
  VALUE *dest = op->dest(), *source = copied_vector(op);
  if (!source) return;
  size_t uses_left = 0;
  for (const TDEF* def : copy->tdefs) {
    if (def->value() != dest) continue;
    uses_left += def->reached_uses.size();
    for (const TUSE* use : def->reached_uses) {
      OPER* reader = use->stat->oper;
      // A use above the copy reads it round a loop.
      if (use->stat->bblock != block || !TUSE_Only_Def(use) || !STAT_Is_After(copy, use->stat)) continue;
      if (!fits_length(reader, op)) continue;
      if (copy->oper->defs().contains(source) || PEEPHOLE_Defined_Between(copy, use->stat, source)) break;
      for (VALUE*& operand : reader->uses()) {
        if (operand != dest || OPER_Merges_Into(reader, &operand)) continue;
        operand = source;
        --uses_left;
        PEEPHOLE_changed = true;
      }
    }
  }
  if (uses_left == 0) STAT_Remove(copy);
}

// The operation that computes a writes d itself, and its other readers read d: d = a is left as d = d.
void PEEPHOLE_Backward_Vector_Assign(BBLOCK* block, STAT* copy) {
  OPER* op = copy->oper;
  const TDEF* def = TUSE_Only_Def(STAT_Tuse_At(copy, op->is(OP_PVBOR) ? &op->src2() : &op->src1()));
  if (!def || def->value() == op->dest() || def->stat->bblock != block) return;
  const std::vector<TUSE*> uses = TDEF_Other_Uses(def);
  if (!can_stand_in_for(def->stat->oper, op) || (op->has(OPER_PROP_UPDATES_DEST) && uses.size() > 1)) return;
  for (const TUSE* use : uses)
    if (!can_read_copy(use, def->stat, copy)) return;
  if (PEEPHOLE_Used_Between(def->stat, copy, op->dest())) return;

  for (const TUSE* use : uses) *use->slot = op->dest();
  *def->slot = op->dest();
  PEEPHOLE_changed = true;
}

namespace {

// One pass of each propagation, over the copies that each filter takes.
void propagate_vector_copies(copy_filter forward, copy_filter backward) {
  PEEPHOLE_Require_Data_Flow();
  for (STAT* stat : routine_stats())
    if (is_copy(stat, forward)) PEEPHOLE_Forward_Vector_Assign(stat->bblock, stat);
  invalidate_data_infos();
  PEEPHOLE_Require_Data_Flow();
  for (STAT* stat : routine_stats())
    if (is_copy(stat, backward)) PEEPHOLE_Backward_Vector_Assign(stat->bblock, stat);
  invalidate_data_infos();
}

// ---- Arrays in vector registers

bool wants_register(const VAR* var) {
  return var && (var->is_vreg || var->is_pvreg) && !var->address_taken && !var->pointer;
}

// A register holds an array in one layout: two 32-bit values in each element for packed loops, one in each for the
// others. An array that loops of both kinds reach would be read in the layout that it was not written in.
std::unordered_set<const VAR*> arrays_in_both_layouts() {
  std::unordered_set<const VAR*> packed, unpacked, both;
  for (const STAT* stat : routine_stats()) {
    const VAR* var = OPER_Get_Memory_Variable(stat->oper);
    if (!wants_register(var) || !stat->oper->is(OP_VLD, OP_VST, OP_PVLD, OP_PVST)) continue;
    const bool is_packed = stat->oper->is(OP_PVLD, OP_PVST);
    (is_packed ? packed : unpacked).insert(var);
    if ((is_packed ? unpacked : packed).count(var)) both.insert(var);
  }
  return both;
}

template <class Visit>
void for_each_variable(Visit visit) {
  for (int level = MODULE_LEVEL; level <= current_pool_level; ++level)
    for (PACK* pack : symbol_levels[level].packs)
      for (VAR* var : PACK_All_Vars(pack)) visit(level, var);
}

// In the order of the accesses, an array is given its register at the first one that fits and loses it, with its
// marks, at the first one that does not. Each register given counts, even one that is lost again.
int give_registers() {
  constexpr uint64_t LANE_BYTES = 8;
  const std::unordered_set<const VAR*> in_both_layouts = arrays_in_both_layouts();
  int given = 0;
  for (const STAT* stat : routine_stats()) {
    VAR* var = OPER_Get_Memory_Variable(stat->oper);
    if (!wants_register(var)) continue;
    const uint64_t limit = GLOB_max_vector_length * LANE_BYTES * (var->is_pvreg ? 2 : 1);
    const bool fits = var->size <= limit && stat->oper->is(OP_VLD, OP_VST, OP_PVLD, OP_PVST);
    if (!fits || in_both_layouts.count(var)) {
      var->is_vreg = var->is_pvreg = false;
      var->reg_temp = nullptr;
      REPORT_Vector_Diag(MSG_VREG_CANCELED, stat->oper->position, var->user_defined_name);
    } else if (!var->reg_temp) {
      var->reg_temp = IL_New_Vector_Temp(var->dtype);
      var->reg_temp->vreg = true;
      ++given;
    }
  }
  return given;
}

// The table keeps its length, counted over the routine; the registers fill it from its start, each symbol level from
// the start again, so that those of a later level take the places of an earlier level's.
void list_registers(size_t count) {
  vreg_temps.assign(count, nullptr);
  int filled_level = -1;
  size_t next = 0;
  for_each_variable([&](int level, VAR* var) {
    if (!var->reg_temp) return;
    if (level != filled_level) next = 0, filled_level = level;
    REPORT_Vector_Diag(MSG_VECTOR_REGISTER_ASSIGNED, nullptr, var->user_defined_name);
    if (next < count) vreg_temps[next++] = var->reg_temp;
  });
}

// A store merges even without a mask, since it may be shorter than the array.
void access_register(STAT* stat) {
  const OPER* op = stat->oper;
  require(op->is(OP_VLD, OP_VST, OP_PVLD, OP_PVST));
  const bool packed = op->has(OPER_PROP_PACKED);
  TEMP* reg = op->var()->reg_temp;
  operation_word word(OPER_Is_Load(op) ? (packed ? OP_PVASSIGN : OP_VASSIGN) : (packed ? OP_PVBOR : OP_VBOR),
                      op->type());
  if (packed) word.set_half(HALF_PN);
  OPER* move = nullptr;
  if (OPER_Is_Load(op))
    move = OPER_New_Unary(word, op->dest(), reg, op->lanes());
  else if (packed)
    move = OPER_New_Binary(word, reg, CONST_Int(DTYPE_I32, 0), op->src1(), op->lanes());
  else
    move = OPER_New_Binary(word, reg, op->src1(), CONST_Int(DTYPE_I64, 0), op->lanes());
  if (op->position) REPORT_Vector_Diag(MSG_REPLACED_WITH_VECTOR_REGISTER, op->position, op->var()->user_defined_name);
  STAT_Replace_Oper(stat, OPER_Inherit(move, op));
}

bool is_assignment(const OPER* copy) { return copy->is(OP_VASSIGN); }
bool writes_register(const OPER* copy) { return VALUE_As_Temp(copy->dest())->vreg; }
bool reads_register(const OPER* copy) { return copy->is(OP_VASSIGN, OP_PVASSIGN) && VALUE_As_Temp(copy->src1())->vreg; }

}  // namespace

void PEEPHOLE_Optimization3() {
  for_each_variable([](int, VAR* var) { var->reg_temp = nullptr; });
  const size_t count = vreg_temps.size() + give_registers();
  if (count == 0) return;
  list_registers(count);
  for (STAT* stat : routine_stats()) {
    const VAR* var = OPER_Get_Memory_Variable(stat->oper);
    if (wants_register(var) && var->reg_temp) access_register(stat);
  }

  invalidate_data_infos();
  do {
    PEEPHOLE_changed = false;
    propagate_vector_copies(reads_register, writes_register);
  } while (PEEPHOLE_changed);
  remove_self_copies(writes_register);
}

void PEEPHOLE_Optimization10() {
  if (!routine_uses_vector_regs) return;
  propagate_vector_copies(is_assignment, is_assignment);
  remove_self_copies(is_assignment);
}
