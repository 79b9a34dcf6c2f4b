// Moves computations whose operands do not change in a loop to its pre-header, and combines there the unchanging
// operands of sums and products.

#include <algorithm>
#include <unordered_set>

#include "analysis/loop_nest.h"
#include "analysis/loop_temps.h"
#include "const/const.h"
#include "const/temp_set.h"
#include "directive/loop_directives.h"
#include "disamb/disamb.h"
#include "il/dominators.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "p2lim/loop_memory.h"
#include "report/report.h"
#include "source_info/position.h"
#include "symtab/names.h"
#include "symtab/rdecl.h"
#include "tdu/tdu.h"

namespace {

struct Mode {
  bool move;
  bool unsafe;
};

// A loop whose directives say nothing about moving follows the loop before it.
Mode mode;
int temp_count = 0;

Mode mode_of_settings() { return {P2OPT_lim_move_loop_invariants, P2OPT_lim_move_loop_invariants_unsafe}; }

Mode mode_of(const loop_directive_set* directives) {
  if (!directives) return mode_of_settings();
  constexpr int move = MOVE_BY_OPTION | MOVE_BY_DIRECTIVE, no_move = NOMOVE_BY_OPTION | NOMOVE_BY_DIRECTIVE;
  constexpr int unsafe = (MOVE_UNSAFE_BY_OPTION | MOVE_UNSAFE_BY_DIRECTIVE) & ~move;
  return {(directives->move & move) || (mode.move && !(directives->move & no_move)), (directives->move & unsafe) != 0};
}

bool loads_may_leave(const QLOOP* loop, const STAT* begin) {
  if (!begin) return false;
  const loop_directive_set* directives = begin->oper->directives();
  return !loop->first_child ||
         (directives ? directives->move_invariants_outer.on() : P2OPT_lim_move_load_in_outer_loop);
}

bool is_pure_computation(const OPER* op) {
  require(!op->is(OP_SLOAD, OP_STLOAD, OP_ALOAD, OP_ATLOAD, OP_SADDR, OP_STADDR, OP_AADDR, OP_ATADDR, OP_FIELD_EXT,
                  OP_FIELD_MRG, OP_CALL, OP_PCALL),
          "Unexpected IL-1 group.");
  return op->is(OP_LEA, OP_ASSIGN, OP_CONV, OP_FIX, OP_ILFLOAT, OP_COMB, OP_GETHI, OP_GETLO, OP_NEG, OP_GADD, OP_ADD,
                OP_SUB, OP_GIMUL, OP_GFMUL, OP_MUL, OP_FMUL, OP_DIV, OP_FDIV, OP_RECIP, OP_EQT, OP_REL, OP_SHIFT,
                OP_LSHIFT, OP_GANDOR, OP_GBANDOR, OP_GBXOROP, OP_BANDOR, OP_BEQVOP, OP_SLCT_EQT, OP_SLCT_REL, OP_FABS,
                OP_FMAX, OP_FMIN, OP_FSQRT);
}

// A routine whose calls must all be made keeps each one where the program makes it.
bool is_pure_call(const OPER* op) {
  const RDECL* callee = op->is(OP_TCALL) ? OPER_Get_Callee(op) : nullptr;
  return callee && callee->dr && callee->nse && callee->ar && !callee->attr_bit_2;
}

// The machine has no dismissable form of the narrow loads.
bool can_be_dismissed(const OPER* load) { return P2OPT_use_dismis_ops && DIS_Access_Size(load) >= DIS_WORD_BYTES; }

bool may_be_zero(const VALUE* divisor) { return !VALUE_Is_Const(divisor) || CONST_Sign(divisor) == 0; }

// Whether running it where the program would not could fault or raise an exception.
bool may_trap(const OPER* op) {
  if (OPER_Is_Load(op)) return !can_be_dismissed(op);
  if (op->is(OP_DIV)) return may_be_zero(op->src2());
  if (op->is(OP_GFMUL))
    for (int i = 0; i < op->operands().size(); ++i)
      if (op->inverted()[i] && may_be_zero(op->operands()[i])) return true;
  return op->is(OP_RECIP) || OPER_Is_Call(op);
}

bool defines_plain_temps(const OPER* op) {
  for (const VALUE* value : op->defs())
    if (TEMP_Has_Flags(VALUE_As_Temp(value))) return false;
  return true;
}

// Whether the operand is in the word that holds a call's routine address or a return's frame pointer: the word of
// the result, in the groups that have one.
bool is_in_routine_word(const OPER* op, VALUE* const* slot) {
  for (const slot_id id : {SLOT_callee, SLOT_ret_frame_pointer, SLOT_modulus, SLOT_dest})
    if (op->has(id) && &op->slot<VALUE*>(id) == slot) return true;
  return false;
}

// The logical groups carry no type of their own, and work in that of their destination.
operand_type_code part_type(const OPER* op) { return op->has(MOD_type) ? op->type() : VALUE_Type_Code(op->dest()); }

// The combined operands take the type of the operation: sums of any scalar type but the narrow integers, products and
// logical operations of word integers, floating products of floating types.
bool combines_in_type(const OPER* op) {
  switch (part_type(op)) {
    case TC_P64: return op->is(OP_GADD);
    case TC_I32:
    case TC_SI32:
    case TC_I64:
    case TC_SI64: return !op->is(OP_GFMUL);
    case TC_F32:
    case TC_F64:
    case TC_F128: return op->is(OP_GADD, OP_GFMUL);
    default: return false;
  }
}

DTYPE dtype_of_partial_result(const OPER* op) {
  require(combines_in_type(op), "Illegal arith op part.");
  return TC_Dtype(part_type(op));
}

// The operands of an n-ary operation that are to go one way.
struct Operands : nary_operands {
  OPER* combined(operation_word word, VALUE* dest) const {
    const bool has_flags = OPER_property_table[word.group()].has(SLOT_inverted);
    return OPER_New_Nary(word, dest, values, has_flags ? inverted : Span<const int32_t>());
  }
};

// A sum or product split in two leaves its old uses in the lists of the definitions that reached them. One
// definition, such as of a pointer that every loop reads, reaches thousands of uses, and taking one of them out at each
// loop scanned that whole list every time. So the lists lose their dropped uses at once, when a definition's list is
// next read or when the motion ends, in the order that taking them out one by one would have left.
class DroppedUses {
 public:
  void drop(TUSE* use) {
    for (TDEF* def : use->reaching_defs) stale_.insert(def);
    TDU_Resize_Array(use->reaching_defs, 0);
    dropped_.insert(use);
    TUSE_Free(use);
  }

  const CompactSpan<TUSE*>& reached_uses(TDEF* def) {
    if (stale_.erase(def)) settle(def);
    return def->reached_uses;
  }

  // Each list is settled on its own, so the order of the walk does not matter.
  void settle_all() {
    for (TDEF* def : stale_) settle(def);
    stale_.clear();
    dropped_.clear();
  }

 private:
  void settle(TDEF* def) {
    CompactSpan<TUSE*>& uses = def->reached_uses;
    auto dropped = [&](const TUSE* use) { return dropped_.count(use) != 0; };
    TDU_Resize_Array(uses, std::remove_if(uses.begin(), uses.end(), dropped) - uses.begin());
  }

  std::unordered_set<TDEF*> stale_;  // whose lists may still hold dropped uses
  std::unordered_set<const TUSE*> dropped_;
};

// The records of definitions and uses are kept current, since the loops inside this one are still to come; the
// definitions' lists of uses are read through `dropped_`. The temps' lists of definitions are mended once the motion
// ends.
class LoopMotion {
 public:
  LoopMotion(const QLOOP* loop, const STAT* begin, DroppedUses& dropped, TDU_Mended_Defining_Lists& defining_lists)
      : loop_(loop),
        dropped_(dropped),
        defining_lists_(defining_lists),
        loads_allowed_(loads_may_leave(loop, begin)),
        definitions_(loop),
        memory_(LIM_Summarize_Loop_Memory(loop)) {
    for (BBLOCK* block : loop->blocks())
      if (BBLOCK_Is_Closed(block) && OPER_Is_Call(block->last_stat->oper)) may_not_return_.push_back(block);
  }

  // A statement that moves is followed at once by those that read what it defines, each with its own followers
  // before the next, as a recursive walk would take them; tried once, a statement is no longer a candidate of the walk
  // over the loop, yet may be tried again from a definition that has moved.
  void move_invariants() {
    for (STAT* stat : QLOOP_Stats(loop_)) stat->marked = false;
    for (STAT* stat : QLOOP_Stats(loop_)) {
      if (stat->marked) continue;
      work_.push_back(stat);
      while (!work_.empty()) {
        STAT* next = work_.back();
        work_.pop_back();
        const size_t followers = work_.size();
        LIM_Try_Move(next);
        std::reverse(work_.begin() + followers, work_.end());
      }
    }
    for (STAT* stat : QLOOP_Stats(loop_)) split_off_invariant_operands(stat);
  }

  bool speculated() const { return speculated_; }
  bool changed() const { return changed_; }

 private:
  bool in_loop(const STAT* stat) const { return loop_->contains(stat->bblock); }

  // Whether no definition of the list lies in the loop.
  bool LIM_Operands_Invariant(int count, TDEF* const* defs) const {
    for (int i = 0; i < count; ++i)
      if (in_loop(defs[i]->stat)) return false;
    return true;
  }

  // A temp that a call may change unseen is never the same throughout the loop.
  bool use_is_invariant(const TUSE* use) const {
    return !VALUE_Changes_Unseen(use->value()) &&
           LIM_Operands_Invariant(int(use->reaching_defs.size()), use->reaching_defs.data());
  }

  bool operand_is_invariant(const STAT* stat, VALUE* const* slot) const {
    if (!VALUE_Is_Temp(*slot)) return true;
    const TUSE* use = STAT_Tuse_At(stat, slot);
    return use && use_is_invariant(use);
  }

  bool uses_are_invariant(const STAT* stat) const {
    return std::all_of(stat->tuses.begin(), stat->tuses.end(), [&](const TUSE* use) { return use_is_invariant(use); });
  }

  // Whether the temp is live into a block outside the loop that follows one of its exits.
  bool live_after_exit(const BBLOCK* exit, const TEMP* temp) const {
    for (const BBLOCK* succ : exit->succs)
      if (!loop_->contains(succ) && TEMP_Set_Member(succ->live_temps_in, temp)) return true;
    return false;
  }

  bool live_at_some_exit(const TEMP* temp) const {
    for (const BBLOCK* exit : BBLOCK_table.members(loop_->exits))
      if (live_after_exit(exit, temp)) return true;
    return false;
  }

  // A loop is also left by a call that does not return, and one without exits only so.
  bool always_runs(const BBLOCK* block) const {
    auto comes_later = [&](const BBLOCK* call) { return DOM_Dominates(block, call); };
    return QLOOP_Dominates_Exits(loop_, block) &&
           std::all_of(may_not_return_.begin(), may_not_return_.end(), comes_later) &&
           (!BITSET_Is_Empty(loop_->exits) || QLOOP_Dominates_Back_Edges(loop_, block));
  }

  bool LIM_Is_Safe_To_Move(const STAT* stat) {
    if (!mode.unsafe && may_trap(stat->oper) && !always_runs(stat->bblock)) return false;
    speculated_ |= OPER_Is_Load(stat->oper) && !QLOOP_Dominates_Exits(stat->bblock->qloop, stat->bblock);
    return true;
  }

  bool can_run_in_pre_header(const STAT* stat) {
    const OPER* op = stat->oper;
    if (OPER_Is_Volatile(op) || !uses_are_invariant(stat) || !defines_plain_temps(op)) return false;
    if (op->is(OP_ALD, OP_LD))
      return loads_allowed_ && (LIM_Load_Is_Invariant(memory_, stat) || LIM_Load_Conflicts_With_None(memory_, stat)) &&
             LIM_Is_Safe_To_Move(stat);
    return (is_pure_computation(op) || is_pure_call(op)) && LIM_Is_Safe_To_Move(stat);
  }

  // Defined in front of the loop, the temp would hold this value also where the loop leaves it without passing the
  // definition, and at the uses that an earlier value reaches.
  bool LIM_Tdef_Can_Move(TDEF* def) {
    const TEMP* temp = VALUE_As_Temp(def->value());
    if (definitions_.of(temp).size() != 1) return false;
    for (const BBLOCK* exit : BBLOCK_table.members(loop_->exits))
      if (!DOM_Dominates(def->stat->bblock, exit) && live_after_exit(exit, temp)) return false;
    const bool not_live_at_exit = !live_at_some_exit(temp);
    for (const TUSE* use : dropped_.reached_uses(def))
      if (in_loop(use->stat) && !LIM_Use_Reached_Only_By(def, use, not_live_at_exit)) return false;
    return true;
  }

  // Without a definition on some path, a use may seem to be reached by this one alone and yet come before it; that
  // matters only where the loop's value is still read after it.
  bool LIM_Use_Reached_Only_By(const TDEF* def, const TUSE* use, bool not_live_at_exit) const {
    return TUSE_Only_Def(use) == def && (not_live_at_exit || DOM_Stat_Strictly_Dominates(def->stat, use->stat));
  }

  void LIM_Try_Move(STAT* stat) {
    stat->marked = true;
    if (!in_loop(stat) || !can_run_in_pre_header(stat)) return;
    if (stat->oper->is(OP_ASSIGN) && !LIM_Tdef_Can_Move(stat->tdefs.front())) return bypass_copy(stat);

    std::vector<TDEF*> staying;
    std::copy_if(stat->tdefs.begin(), stat->tdefs.end(), std::back_inserter(staying),
                 [&](TDEF* def) { return !LIM_Tdef_Can_Move(def); });
    definitions_.remove(stat);
    for (TDEF* def : staying) define_through_copy(def);

    STAT_Unlink(stat);
    BBLOCK_Append_Stat(loop_->pre_header, stat);
    changed_ = true;
    for (const TDEF* def : stat->tdefs) defining_lists_.note(VALUE_As_Temp(def->value()));
    if (OPER_Is_Load(stat->oper) && can_be_dismissed(stat->oper)) stat->oper->set_dismissable(true);
    for (TDEF* def : stat->tdefs)
      for (const TUSE* use : dropped_.reached_uses(def))
        if (in_loop(use->stat)) work_.push_back(use->stat);
  }

  // t = f(x) becomes lim_f = f(x); t = lim_f, of which the copy stays in the loop.
  void define_through_copy(TDEF* def) {
    STAT* stat = def->stat;
    TEMP* old_temp = VALUE_As_Temp(def->value());
    TEMP* temp = TEMP_Create(old_temp->dtype,
                             SYMTAB_Make_Qualified_Name(old_temp->name ? old_temp->name : "", "lim_f", ++temp_count));
    *def->slot = temp;
    STAT* copy = STAT_Insert_After(stat, IL_New_Assign_Stat(old_temp, temp, stat));
    STAT_Create_Tdefs_And_Tuses(copy);
    defining_lists_.note(old_temp);
    defining_lists_.note_new(copy->tdefs.front());
    dropped_.reached_uses(def);
    while (!def->reached_uses.empty()) {
      TUSE* use = def->reached_uses.back();
      TDU_Unlink(def, use);
      TDU_Link(copy->tdefs.front(), use);
    }
    TDU_Link(def, copy->tuses.front());
    definitions_.add(copy);
  }

  // The copy of an invariant has to stay, but a call through it can call its source instead, and so can a return
  // that restores its frame pointer from it.
  void bypass_copy(STAT* copy) {
    TDEF* def = copy->tdefs.front();
    VALUE* source = copy->oper->src1();
    if (source->dtype != def->value()->dtype) return;
    const bool not_live_at_exit = !live_at_some_exit(VALUE_As_Temp(def->value()));
    const CompactSpan<TUSE*>& uses = dropped_.reached_uses(def);
    for (TUSE* use : std::vector<TUSE*>(uses.begin(), uses.end())) {
      STAT* reader = use->stat;
      const OPER* op = reader->oper;
      if (op->has(OPER_PROP_UPDATES_DEST) || !is_in_routine_word(op, use->slot)) continue;
      if (!in_loop(reader) || !LIM_Use_Reached_Only_By(def, use, not_live_at_exit)) continue;
      TDU_Unlink(def, use);
      *use->slot = source;
      changed_ = true;
      if (VALUE_Is_Temp(source)) {
        for (TDEF* source_def : copy->tuses.front()->reaching_defs) TDU_Link(source_def, use);
      } else {
        TDU_Remove(reader->tuses, use);
        TUSE_Free(use);
      }
      work_.push_back(reader);
    }
  }

  void split_off_invariant_operands(STAT* stat) {
    const OPER* op = stat->oper;
    if (!op->is(OP_GADD, OP_GIMUL, OP_GFMUL, OP_GANDOR, OP_GBANDOR, OP_GBXOROP) || OPER_Is_Volatile(op)) return;
    Operands fixed, varying, in_order;
    int fixed_at = -1;
    for (int i = 0; i < op->operands().size(); ++i) {
      VALUE* operand = op->operands()[i];
      const bool is_fixed = operand_is_invariant(stat, &op->operands()[i]);
      const bool inverted = op->has(SLOT_inverted) && op->inverted()[i];
      (is_fixed ? fixed : varying).add(operand, inverted);
      in_order.add(operand, inverted);
      if (is_fixed) fixed_at = i;
    }
    // An operation with nothing but fixed operands has gone to the pre-header already, unless it may not go there.
    if (varying.values.empty()) require(!can_run_in_pre_header(stat), "Undetected partial-full invariant.");
    if (fixed.values.empty() || varying.values.empty()) return;

    const bool only_divisors = op->is(OP_GFMUL) && std::count(fixed.inverted.begin(), fixed.inverted.end(), 0) == 0;
    const bool reassociates = DTYPE_Is_Float(op->dest()->dtype) && fixed.values.size() > 1;
    if (only_divisors ? !P2OPT_divide_to_multiply : fixed.values.size() == 1) return;
    if ((reassociates && !P2OPT_associative_transformation) || !LIM_Is_Safe_To_Move(stat)) return;

    TEMP* part = TEMP_Create(dtype_of_partial_result(op), SYMTAB_Make_Unique_Name("lim_p", ++temp_count));
    const operation_word word = op->is(OP_GBXOROP) ? op->with_complemented(false) : op->word();
    // A lone divisor becomes a factor where it stands: x / y * z is x * lim_p * z, with lim_p = 1 / y in front.
    if (fixed.values.size() == 1) {
      in_order.values[fixed_at] = part, in_order.inverted[fixed_at] = false;
      OPER* outside = OPER_New_Unary({OP_RECIP, op->type()}, part, fixed.values.front());
      return replace_by_two(stat, OPER_Inherit(outside, op),
                            OPER_Inherit(in_order.combined(op->word(), op->dest()), op));
    }
    varying.add(part, false);
    replace_by_two(stat, OPER_Inherit(fixed.combined(word, part), op),
                   OPER_Inherit(varying.combined(op->word(), op->dest()), op));
  }

  // `outside` goes to the pre-header, and gives `inside` its last operand.
  void replace_by_two(STAT* stat, OPER* outside, OPER* inside) {
    STAT* moved = BBLOCK_Append_Stat(loop_->pre_header, new_stat(outside));
    STAT_Create_Tdefs_And_Tuses(moved);
    changed_ = true;
    TDEF* result = stat->tdefs.front();
    const Span<TUSE*> old_uses = stat->tuses;
    OPER* old_op = std::exchange(stat->oper, inside);
    STAT_Create_Tdefs_And_Tuses(stat);
    TDEF_Free(std::exchange(stat->tdefs.front(), result));
    result->slot = &inside->dest();
    for (TDEF* def : moved->tdefs) defining_lists_.note_new(def);
    for (TDEF* def : stat->tdefs) defining_lists_.note_new(def);

    for (const STAT* reader : {moved, stat}) {
      for (TUSE* use : reader->tuses) {
        auto old = std::find_if(old_uses.begin(), old_uses.end(), [&](TUSE* u) { return u->value() == use->value(); });
        for (TDEF* def : old == old_uses.end() ? moved->tdefs : (*old)->reaching_defs) TDU_Link(def, use);
      }
    }
    for (TUSE* use : old_uses) dropped_.drop(use);
    OPER_Delete(old_op);
  }

  const QLOOP* loop_;
  DroppedUses& dropped_;
  TDU_Mended_Defining_Lists& defining_lists_;
  const bool loads_allowed_;
  LoopDefinitions definitions_;
  const LoopMemory memory_;
  std::vector<const BBLOCK*> may_not_return_;  // the blocks that end in such a call
  std::vector<STAT*> work_;                    // statements still to try, the next last
  bool speculated_ = false;  // a load has left a branch
  bool changed_ = false;
};

// Where the loop's note stands: at its LOOP_BEGIN, or else at the loop's first line, among the blocks that follow the
// header in depth-first order while they stay in the loop.
POSITION* note_position(const QLOOP* loop, const STAT* begin) {
  if (begin) return begin->oper->position;
  POSITION* first = UNKNOWN_POSITION;
  for (const BBLOCK* block = loop->header; block && loop->contains(block); block = block->dfo_next)
    for (const STAT* stat : block->stats()) {
      POSITION* position = stat->oper->position;
      if (POSITION_Is_Known(position) && (POSITION_Is_Unknown(first) || position->line_num < first->line_num))
        first = position;
    }
  return first;
}

}  // namespace

void LIM_Reset() {
  temp_count = 0;
  mode = mode_of_settings();
}

void LIM_Move_Loop_Invariants() {
  require_phase_info(INFO_DOM_Compute);
  require_phase_info(INFO_QLOOP_Compute);
  require_phase_info(INFO_LT_Compute);
  require_def_use_chains();

  bool changed = false;
  DroppedUses dropped;
  TDU_Mended_Defining_Lists defining_lists;
  for (const QLOOP* loop : routine_qloops()) {
    if (!QLOOP_Has_Single_Entry(loop)) continue;
    const STAT* begin = QLOOP_Begin_Stat(loop);
    mode = mode_of(begin ? begin->oper->directives() : nullptr);
    if (!mode.move) continue;
    LoopMotion motion(loop, begin, dropped, defining_lists);
    motion.move_invariants();
    changed |= motion.changed();
    if (motion.speculated()) report_statement_diag(MSG_CONDITIONAL_REFERENCE_MOVED, note_position(loop, begin));
  }
  dropped.settle_all();
  // Records that nothing touched are those that building them again would give. Those that the motion edited say
  // what reaches what as a build would, once they are numbered in its order, and so do the temps' lists of definitions
  // once those of the temps whose definitions came, went or moved are made again.
  if (!changed) return;
  TDU_Restore_Build_Order();
  defining_lists.mend();
  TDU_Keep_Edited_Records();
}
