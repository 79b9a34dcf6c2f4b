// Turns what is known about each pair of memory statements and calls into edges of the dependence graph.
#include <optional>

#include "il/dominators.h"
#include "option/settings.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/analysis/dep_edges.h"
#include "p2vec/analysis/dep_walks.h"
#include "p2vec/analysis/vec_disamb.h"
#include "p2vec/generate/generator.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/queries.h"
#include "symtab/var.h"

namespace {

dep_flag memory_kind(bool source_writes, bool target_writes) {
  return !source_writes ? REF_DEF_MEM : target_writes ? DEF_DEF_MEM : DEF_REF_MEM;
}

// The answer for the same two references, taken the other way round.
dep_mem_flags mirrored(dep_mem_flags answer) {
  dep_mem_flags mirror = answer;
  mirror.set(DI_PRED_CARRIED, answer.has(DI_SUCC_CARRIED));
  mirror.set(DI_SUCC_CARRIED, answer.has(DI_PRED_CARRIED));
  mirror.set(DI_PRED_USED, answer.has(DI_SUCC_USED));
  mirror.set(DI_SUCC_USED, answer.has(DI_PRED_USED));
  return mirror;
}

DEP_INFO* add_edge(const QLOOP* loop, VSTAT* source, VSTAT* target, dep_flags flags, dep_mem_flags answer) {
  DEP_INFO* dep = LIST_Find_Or_Add_Node(source, target);
  dep->Dep_Flags.add(flags | VEC_Dep_Mask_Relation(loop, source->block(), target->block()));
  dep->Dep_Mem_Flags_Item = answer;
  return dep;
}

// Only the accesses of an innermost loop are ever moved out of the loop around it.
bool decides_on_motion(const QLOOP* loop) { return !loop->first_child || !loop->first_child->first_child; }

// What the loop's own LOOP_BEGIN says, as opposed to the defaults that a loop without one gets; null when neither it
// nor a directive set exists.
const loop_directive_set* begin_directives(const QLOOP* loop) {
  const STAT* begin = loop->info->loop_begin_stat;
  return begin ? begin->oper->directives() : nullptr;
}

// An `ivdep` that the high-level optimiser has put on the loop, not the user.
bool has_implicit_ivdep(const QLOOP* loop) {
  const loop_directive_set* directives = begin_directives(loop);
  if (!directives) return false;
  const directive_switch ivdep = directives->ivdep;
  return (ivdep.has(ON_BY_OPP) || ivdep.has(OFF_BY_OPP)) && !directive_is_written(ivdep);
}

bool reorders_gathers(const QLOOP* loop) {
  const loop_directive_set* directives = begin_directives(loop);
  return directives && directives->gather_reorder.on();
}

bool moves_invariants(const QLOOP* loop) {
  const directive_move move = loop->info->directives->move;
  if (move & (MOVE_BY_OPTION | MOVE_BY_DIRECTIVE)) return true;
  return !(move & (NOMOVE_BY_OPTION | NOMOVE_BY_DIRECTIVE)) && P2OPT_lim_move_loop_invariants;
}

// ---- Two memory statements, of which at least one is a store

class MemoryPair {
 public:
  MemoryPair(QLOOP* loop, VSTAT* earlier, VSTAT* later)
      : loop_(loop),
        earlier_(earlier),
        later_(later),
        answer_(VDIS_Reference_Pair_Test(earlier->stat, later->stat, loop)) {}

  void add_edges() {
    forbid_overtaking();
    if (!answer_.has(DI_POSSIBLE_OVERLAP)) return;
    forbid_motion();
    if (answer_.has(DI_UNKNOWN_ADRS) && reorders_gathers(loop_)) return;
    const bool exempt = has_implicit_ivdep(loop_) && is_exempt_from_implicit_ivdep();
    if (!exempt && answer_.has(DI_NODEP_SPECIFIED)) {
      if (P2OPT_vec_advance_vgt && answer_.has(DI_UNKNOWN_ADRS) && answer_.has(DI_UNKNOWN_CARRIED | DI_NO_CARRIED))
        add_order_edge();
      return;
    }

    const bool conflict = !answer_.has(DI_NO_CONFLICT);
    const bool ordered = conflict && DOM_Stat_Strictly_Reaches(earlier_->stat, later_->stat);
    const bool move = answer_.has(DI_PRED_CARRIED | DI_SUCC_CARRIED) && !conflict;
    if (is_open() && answer_.has(DI_COND_CARRIED | DI_UNKNOWN_CARRIED) && VEC_Ivdep_Specified(loop_) &&
        !answer_.has(DI_SAME_ELEMENT_PAIR | DI_TEMP_NAME_PAIR)) {
      // The promise is about different iterations; within one, a gather that is advanced must not pass a store.
      if (P2OPT_vec_advance_vgt && answer_.has(DI_UNKNOWN_ADRS) &&
          answer_.has(DI_DEFINITE_CONFLICT | DI_POSSIBLE_CONFLICT) && answer_.has(DI_UNKNOWN_CARRIED))
        add_order_edge();
      return;
    }
    if (answer_.has(DI_SUCC_CARRIED) && !ordered)
      add_backward_edge(move);
    else
      add_forward_edge(ordered, move);
  }

 private:
  static bool stores(const VSTAT* vstat) { return OPER_Is_Store(vstat->oper()); }
  dep_flag kind() const { return memory_kind(stores(earlier_), stores(later_)); }
  dep_flag mask() const { return VEC_Dep_Mask_Relation(loop_, earlier_->block(), later_->block()); }

  // Vector stores may overtake one another, unless the two accesses meet.
  void forbid_overtaking() const {
    if (!answer_.has(DI_DEFINITE_CONFLICT | DI_PRED_CARRIED | DI_SUCC_CARRIED | DI_COND_CARRIED | DI_DEFINITE_CARRIED))
      return;
    for (VSTAT* vstat : {earlier_, later_}) {
      if (!vstat->oper()->is(OP_AST, OP_ST)) continue;
      vstat->no_vovertake = true;
      VEC_Note_Decision(loop_, MSG_DISABLE_VOVERTAKE,
                        vstat == earlier_ ? DECISION_FIRST_STORE_ORDERED : DECISION_SECOND_STORE_ORDERED, vstat);
    }
  }

  // Accesses to the very same elements can leave the outer loop together.
  void forbid_motion() const {
    const bool same_elements = earlier_->block()->qloop == loop_ && later_->block()->qloop == loop_ &&
                               earlier_->oper()->type() == later_->oper()->type() &&
                               answer_.has_all(DI_INDEXED_ADRS | DI_DEFINITE_CONFLICT | DI_NO_CARRIED);
    if (same_elements || !decides_on_motion(loop_)) return;
    for (auto [vstat, other] : {std::pair(earlier_, later_), std::pair(later_, earlier_)})
      if (const QLOOP* outer = vstat->block()->qloop->parent; !outer || outer->contains(other->block()))
        vstat->not_movable = true;
  }

  // Whether it is a[j] = ... a[j], with j computed in the block.
  bool updates_one_element() const {
    const OPER *load = earlier_->oper(), *store = later_->oper();
    if (!answer_.has_all(DI_UNKNOWN_ADRS | DI_DEFINITE_CONFLICT | DI_UNKNOWN_CARRIED | DI_SAME_INVARIANT_ADRS) ||
        earlier_->block() != later_->block() || moves_invariants(loop_) || !load->is(OP_ALD) || !store->is(OP_AST) ||
        std::string_view(load->var()->name) != store->var()->name)
      return false;
    for (slot_id part : {SLOT_base, SLOT_offset, SLOT_array_displacement})
      if (!VEC_Values_Equal(load->value_in(part), store->value_in(part)) ||
          !VEC_Address_Defined_Before(loop_, earlier_->block(), earlier_, load->value_in(part)))
        return false;
    return true;
  }

  bool trails_through_temporary() const {
    return answer_.has_all(DI_INDEXED_ADRS | DI_POSSIBLE_CONFLICT | DI_UNKNOWN_CARRIED | DI_NODEP_SPECIFIED |
                           DI_TRAILING_ADRS) &&
           VDIS_Temporary_Names_Match(earlier_->oper()->var(), later_->oper()->var());
  }

  // The pairs that an `ivdep` put on the loop by the compiler does not cover; the answer records why.
  bool is_exempt_from_implicit_ivdep() {
    if (updates_one_element())
      answer_.add(DI_SAME_ELEMENT_PAIR);
    else if (trails_through_temporary())
      answer_.add(DI_TEMP_NAME_PAIR);
    else
      return false;
    return true;
  }

  // All that is left of a dependence that the programmer has ruled out.
  void add_order_edge() const {
    add_edge(loop_, earlier_, later_, kind() | DI_ORDER | DI_ORDER_ONLY, answer_)
        ->Dep_Flags.remove(DI_UNVEC_DEP | DI_UNVEC_MAC | DI_UNVEC_ITER | DI_UNVEC_DEP_MEM);
  }

  // A load and then a store, both made in every iteration, that may open and close a chain.
  bool may_form_idiom() const { return kind() == REF_DEF_MEM && mask() == DI_NO_MASK; }

  // The order of the iterations is open: neither none, nor only backwards, nor every one.
  bool is_open() const { return !answer_.has(DI_NO_CARRIED | DI_PRED_CARRIED | DI_DEFINITE_CARRIED); }

  // What idiom recognition may make of an unvectorisable pair: a recurrence through memory, or a sum over a list.
  void add_candidate_edges() const {
    if (answer_.has(DI_SUCC_USED) && may_form_idiom()) {
      dep_mem_flags back = mirrored(answer_);
      back.remove(DI_SUCC_USED);
      back.add(DI_PRED_USED);
      add_edge(loop_, later_, earlier_, DEF_REF_MEM | DI_UNVEC_DEP_MEM | DI_UNVEC_DEP | DI_UNVEC_ITER | DI_NO_MASK,
               back);
    } else if (is_list_update()) {
      DEP_INFO* dep = add_edge(loop_, later_, earlier_,
                               DEF_REF_MEM | DI_UNVEC_DEP_MEM | DI_UNVEC_DEP | DI_UNVEC_MAC | DI_NO_MASK, answer_);
      dep->Dep_Flags.remove(DI_UNVEC_ITER);
      earlier_->list_pair = later_->list_pair = true;
    }
  }

  bool is_list_update() const {
    return answer_.has_all(DI_UNKNOWN_CARRIED | DI_DEFINITE_CONFLICT) && may_form_idiom() &&
           VEC_List_Vector_Wanted(loop_);
  }

  // An edge that is already unvectorisable, for its temps, stays so for memory too.
  void add_forward_edge(bool ordered, bool move) const {
    DEP_INFO* dep = add_edge(loop_, earlier_, later_, kind(), answer_);
    const bool unvectorisable = is_open() || dep->has(DI_UNVEC_DEP);
    dep->Dep_Flags.set(DI_ORDER, ordered);
    dep->Dep_Flags.set(DI_UNVEC_MOVE, move);
    if (!unvectorisable) return dep->Dep_Flags.remove(DI_UNVEC_DEP | DI_UNVEC_DEP_MEM);

    if (is_list_update()) {
      // The way back blocks the pair instead, until it is recognised as a sum.
      dep->Dep_Flags.add(DI_UNVEC_DEP_MEM);
      dep->Dep_Flags.remove(DI_UNVEC_DEP);
      earlier_->list_pair = later_->list_pair = true;
    } else {
      dep->Dep_Flags.add(DI_UNVEC_DEP | DI_UNVEC_DEP_MEM);
    }
    earlier_->dep_blocked = later_->dep_blocked = true;
    VEC_Note_Decision(loop_, MSG_DECIDE_UNVECTORIZABLE, DECISION_FORWARD_MEMORY, earlier_, later_);
    add_candidate_edges();
  }

  // The later statement reaches the earlier one of a later iteration only.
  void add_backward_edge(bool move) const {
    DEP_INFO* dep = LIST_Find_Or_Add_Node(later_, earlier_);
    const bool unvectorisable = is_open() || dep->has(DI_UNVEC_DEP);
    dep->Dep_Flags.add(memory_kind(stores(later_), stores(earlier_)) |
                       VEC_Dep_Mask_Relation(loop_, later_->block(), earlier_->block()));
    dep->Dep_Mem_Flags_Item = mirrored(answer_);
    dep->Dep_Flags.remove(DI_ORDER);
    dep->Dep_Flags.set(DI_UNVEC_DEP | DI_UNVEC_DEP_MEM, unvectorisable);
    dep->Dep_Flags.set(DI_UNVEC_MOVE, move);
    earlier_->dep_blocked = later_->dep_blocked = true;
    VEC_Note_Decision(loop_, MSG_DECIDE_UNVECTORIZABLE, DECISION_BACKWARD_MEMORY, earlier_, later_);
    if (unvectorisable) add_candidate_edges();
  }

  QLOOP* loop_;
  VSTAT* earlier_;
  VSTAT* later_;
  dep_mem_flags answer_;
};

// ---- Calls

void add_call_dependence(const QLOOP* loop, VSTAT* earlier, VSTAT* later) {
  if (const dep_mem_flags answer = VDIS_Call_Pair_Test(earlier->stat, later->stat, loop);
      answer.has(DI_POSSIBLE_OVERLAP))
    add_edge(loop, earlier, later, DEF_DEF_MEM | DI_ORDER | DI_UNVEC_DEP | DI_UNVEC_DEP_CALL, answer)
        ->Dep_Flags.remove(DI_UNVEC_MOVE | DI_UNVEC_MAC | DI_UNVEC_ITER);
}

// ---- The accesses to one fixed place, which behaves like a temp

class LocationGroup {
 public:
  // What the chain from `first` reaches joins `handled`, so that it starts no group of its own.
  LocationGroup(QLOOP* loop, STAT* first, bit_set* handled) : loop_(loop) {
    STAT_Set_Add(members_, first);
    vectorisable_ = VEC_Collect_Dep_Chain(first, first->vstat->deps, handled, members_, 1);
  }

  void add_edges() {
    if (!vectorisable_) return block_edges_into(members_, std::nullopt, DECISION_BLOCKED_LOCATION);
    VEC_Dep_Walk_Fresh_Visited();
    VEC_Collect_Forward(loop_->header, members_, exposed_loads_);
    block_edges_into(exposed_loads_, DEF_REF_MEM, DECISION_EXPOSED_LOAD);
    int may_go_unstored = 0;
    VEC_Dep_Walk_Fresh_Visited();
    VEC_Collect_Backward(loop_->info->latch_block, members_, last_stores_, &may_go_unstored);
    if (may_go_unstored || loop_->info->loop_exit) mark_conditional_stores();
    add_carried_edges();
  }

 private:
  bit_set* new_stat_set() { return STAT_Set_New_Sparse(pool_); }

  // Every edge when no kinds are given.
  void block_edges_into(const bit_set* targets, std::optional<dep_flags> kinds, dep_decision decision) const {
    for (const STAT* stat : STAT_table.members(members_))
      for (DEP_INFO* dep : stat->vstat->deps) {
        if ((kinds && !dep->has(*kinds)) || !STAT_Set_Contains(targets, dep->target->stat)) continue;
        VEC_Block_Edge(stat->vstat, dep, DI_UNVEC_DEP_MEM);
        VEC_Note_Decision(loop_, MSG_DECIDE_UNVECTORIZABLE, decision, stat->vstat, dep->target);
      }
  }

  TEMP* new_shared_temp(DTYPE dtype) const {
    TEMP* temp = ILG_New_Vector_Temp(dtype);
    VTEMP_INFO* info = temp->vtemp_info = VTEMP_Info_New(temp);
    info->cond_def = info->two_cond_def = true;
    return temp;
  }

  void mark_conditional_stores() const {
    TEMP* shared = nullptr;
    for (const STAT* stat : STAT_table.members(members_)) {
      if (!OPER_Is_Store(stat->oper) || stat->bblock->qloop != loop_) continue;
      VSTAT* store = stat->vstat;
      store->invariant_store = true;
      if (!VEC_Stat_Address_Invariant(store)) {
        store->rejected = store->unsupported = true;
        VEC_Note_Decision(loop_, MSG_UNVECTORIZABLE_STAT, DECISION_VARYING_ADDRESS, store);
      } else if (BITSET_Count(last_stores_) > 1) {
        if (!shared) shared = new_shared_temp(stat->oper->src1()->dtype);
        store->shared_store = true;
        store->store_vtemp = shared;
      }
    }
  }

  void add_carried_edges() const {
    const bool is_one_chain = BITSET_Count(exposed_loads_) == 1 && BITSET_Count(last_stores_) == 1;
    for (const STAT* stored : STAT_table.members(last_stores_))
      for (const STAT* loaded : STAT_table.members(exposed_loads_)) {
        VSTAT *store = stored->vstat, *load = loaded->vstat;
        // What the pair walk found between the two stays, and this is added to it.
        DEP_INFO* dep = LIST_Find_Or_Add_Node(store, load);
        dep->Dep_Flags.add(DEF_REF_MEM | VEC_Dep_Mask_Relation(loop_, store->block(), load->block()));
        dep->Dep_Mem_Flags_Item.add(DI_LOOP_CONST_ADRS | DI_POSSIBLE_OVERLAP | DI_DEFINITE_CONFLICT |
                                    DI_DEFINITE_CARRIED | DI_SUCC_USED);
        dep->Dep_Flags.remove(DI_UNVEC_MOVE | DI_UNVEC_ITER);
        dep->Dep_Flags.set(DI_UNVEC_MAC, is_one_chain && !store->dep_blocked && !load->dep_blocked &&
                                             dep->has(DI_NO_MASK | DI_SAME_MASK | DI_DOMINATED_MASK));
        VEC_Block_Edge(store, dep, DI_UNVEC_DEP_MEM);
        VEC_Note_Decision(loop_, MSG_DECIDE_UNVECTORIZABLE, DECISION_CARRIED_LOCATION, store, load);
      }
  }

  QLOOP* loop_;
  scoped_pool pool_;
  bit_set* members_ = new_stat_set();
  bit_set* exposed_loads_ = new_stat_set();  // that may read what an earlier iteration has stored
  bit_set* last_stores_ = new_stat_set();
  bool vectorisable_;
};

// ---- The table of edges between accesses and calls

enum call_edge_order { ACCESS_FIRST, CALL_FIRST };
enum call_edge_access { LOAD, STORE };
enum call_edge_test { IS, IS_NOT };
constexpr dep_flag NO_EDGE = dep_flag(0);

struct call_edge_row {
  call_edge_order order;
  call_edge_access access;
  call_edge_test test;
  VS_TYPE type;
  dep_flag kind;
};

constexpr call_edge_row call_edges[] = {
#define CALL_EDGE(order, access, test, type, kind) {order, access, test, type, kind},
#include "p2vec/analysis/call_edges.def"
};

}  // namespace

std::optional<dep_flag> VEC_Call_Edge_Kind(bool access_first, bool access_stores, VS_TYPE call_type) {
  for (const call_edge_row& row : call_edges)
    if ((row.order == ACCESS_FIRST) == access_first && (row.access == STORE) == access_stores &&
        (row.type == call_type) == (row.test == IS))
      return row.kind == NO_EDGE ? std::nullopt : std::optional(row.kind);
  return std::nullopt;
}

void VEC_Memory_Call_Dependence(const QLOOP* loop, VSTAT* access, VSTAT* call, dep_flag mask) {
  const bool access_first = access->isn < call->isn;
  const std::optional<dep_flag> kind = VEC_Call_Edge_Kind(access_first, OPER_Is_Store(access->oper()), call->vs_type);
  if (!kind) return;
  const dep_mem_flags answer = VDIS_Call_Memory_Test(access, call, loop);
  if (!answer.has(DI_POSSIBLE_OVERLAP)) return;

  if (decides_on_motion(loop)) access->not_movable = true;
  VSTAT *earlier = access_first ? access : call, *later = access_first ? call : access;
  DEP_INFO* dep = LIST_Find_Or_Add_Node(earlier, later);
  dep->Dep_Flags.add(*kind | mask);
  dep->Dep_Mem_Flags_Item = answer;
  dep->Dep_Flags.set(DI_ORDER, DOM_Stat_Strictly_Reaches(earlier->stat, later->stat));
  VEC_Block_Edge(earlier, dep, DI_UNVEC_DEP_MEM);
  dep->Dep_Flags.remove(DI_UNVEC_MOVE | DI_UNVEC_ITER);
  VEC_Note_Decision(loop, MSG_DECIDE_UNVECTORIZABLE, DECISION_CALL, earlier, later);
}

void VEC_Memory_Dependences(QLOOP* loop, VSTAT* vstat) {
  const bool is_call = OPER_Is_Call(vstat->oper());
  for (VSTAT* later : vstats_between(vstat, loop->info->last_vstat)) {
    const OPER* op = later->oper();
    if (later == vstat || later->is(VS_NOP) || !(OPER_Is_Call(op) || OPER_Is_Memref(op))) continue;
    const dep_flag mask = VEC_Dep_Mask_Relation(loop, vstat->block(), later->block());
    if (is_call)
      OPER_Is_Call(op) ? add_call_dependence(loop, vstat, later) : VEC_Memory_Call_Dependence(loop, later, vstat, mask);
    else if (VEC_Same_Inner_Loop(vstat->block(), later->block()))
      continue;
    else if (OPER_Is_Call(op))
      VEC_Memory_Call_Dependence(loop, vstat, later, mask);
    else if (OPER_Is_Store(vstat->oper()) || OPER_Is_Store(op))
      MemoryPair(loop, vstat, later).add_edges();
  }
}

void VEC_Invariant_Location_Dependences(QLOOP* loop) {
  bit_set* handled = STAT_Set_New_Sparse(VEC_Pools().dependence);
  for (VSTAT* vstat : loop->info->vstats()) {
    if (vstat->is(VS_NOP) || !OPER_Is_Memref(vstat->oper()) || STAT_Set_Contains(handled, vstat->stat)) continue;
    if (!vstat->safe_load && !VDIS_Vstat_Invariant(loop, vstat)) continue;
    LocationGroup(loop, vstat->stat, handled).add_edges();
  }
}
