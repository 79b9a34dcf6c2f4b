// Divides a loop into pieces that are vectorised and pieces that stay scalar.
//
// The statements that must stay scalar are widened until a cut can be made wherever they end. A vector piece then goes
// back to its neighbours if passing values to and from it costs more than it saves.
#include <algorithm>
#include <cstring>

#include "disamb/alias.h"
#include "oper/group_forms.h"
#include "option/settings.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/analysis/data_uses.h"
#include "p2vec/analysis/ploop_dump.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/queries.h"

namespace {

// ---- Which statements stay scalar

// The widening, step by step. Each step marks more statements `rejected` where the statements that it already finds
// rejected cannot be cut apart from the others, and notes that something was made scalar.
struct Widening {
  QLOOP* loop;
  bool made_scalar = false;
  bit_set* visited;  // blocks, by the conditional regions

  void reject_between(VSTAT* a, VSTAT* b) {
    if (a->isn > b->isn) std::swap(a, b);
    for (VSTAT* vstat : vstats_between(a, b)) vstat->rejected = true;
    made_scalar = true;
  }
};

// An address part that every element shares: a constant, a loop constant or a broadcast value.
bool is_shared_address_part(const VALUE* part) {
  return VEC_Is_Invariant(part) || VTEMP_Class_Of(part) == VTEMP_BROADCAST;
}

bool is_vectorizable_fixed_store(const VSTAT* vstat) {
  if (!vstat->vectorizable() || !vstat->oper()->is(OP_AST)) return false;
  const auto parts = VEC_Address_Parts(vstat->oper());
  return std::all_of(parts.begin(), parts.end(), is_shared_address_part);
}

// An inner loop runs scalar. A store to a fixed place just before one of its loads, of what the load reads, is not
// worth a work vector either.
void reject_inner_loops(Widening& w) {
  for (QLOOP* inner : w.loop->children())
    for (VSTAT* vstat : inner->info->vstats()) {
      vstat->rejected = true;
      if (!vstat->oper()->is(OP_ALD, OP_LD)) continue;
      const OPER* load = vstat->oper();
      for (VSTAT* before = vstat->prev; before && is_vectorizable_fixed_store(before); before = before->prev) {
        const OPER* store = before->oper();
        if (store->var() == load->var() || DIS_Alias_Conflict(store, load) == DIS_DEFINITE_CONFLICT)
          before->rejected = true;
        if (before == w.loop->info->first_vstat) break;
      }
    }
  if (w.loop->first_child) w.made_scalar = true;
}

// Both ends of a dependence that cannot be vectorised, and all between, run in one scalar piece.
void reject_unvectorizable_dependences(Widening& w) {
  for (VSTAT* vstat : w.loop->info->vstats())
    for (DEP_INFO* dep : vstat->deps)
      if (dep->has(DI_UNVEC_DEP)) w.reject_between(vstat, dep->target);
}

// A scalar reader of a recurrence's value needs the recurrence scalar too.
void reject_iteration_partners(Widening& w) {
  for (VSTAT* vstat : w.loop->info->vstats())
    if (vstat->rejected && vstat->it_used && !vstat->it_partner->rejected) {
      vstat->it_partner->rejected = true;
      w.made_scalar = true;
    }
}

void reject_statements_of(Widening& w, const BBLOCK* block) {
  for (STAT* stat : block->stats())
    if (stat->vstat) stat->vstat->rejected = true;
  BBLOCK_Set_Add(w.visited, block);
  w.made_scalar = true;
}

// From the branch at the end of `block` (a block that runs in every iteration), the conditional code up to the join.
void reject_region_after(Widening& w, const BBLOCK* block, STAT* branch) {
  if (branch && branch->vstat) branch->vstat->rejected = true;
  BBLOCK_Set_Add(w.visited, block);
  w.made_scalar = true;
  for (const BBLOCK* next = block->dfo_next;
       next && w.loop->contains(next) && !VEC_Control_Equivalent(next, w.loop->header); next = next->dfo_next)
    reject_statements_of(w, next);
}

bool holds_rejected(const BBLOCK* block) {
  for (const STAT* stat : block->stats())
    if (stat->vstat && stat->vstat->rejected) return true;
  return false;
}

// A masked piece needs its branch in the same piece, and the code that the branch leads to cannot be cut.
void reject_conditional_regions(Widening& w) {
  const BBLOCK* equivalent = nullptr;  // the one of the blocks that run in every iteration visited last
  for (const BBLOCK* block = w.loop->header; block && w.loop->contains(block); block = block->dfo_next) {
    if (BITSET_Member(w.visited, block->number)) continue;
    if (VEC_Control_Equivalent(block, w.loop->header)) {
      equivalent = block;
      STAT* branch = block->last_stat;
      if (branch && OPER_Is_Branch(branch->oper) && branch->vstat && branch->vstat->rejected)
        reject_region_after(w, block, branch);
    } else if (holds_rejected(block)) {
      // Without a branch before it, the region starts at the conditional block itself.
      if (equivalent && equivalent->last_stat)
        reject_region_after(w, equivalent, equivalent->last_stat);
      else
        reject_statements_of(w, block), reject_region_after(w, block, nullptr);
    }
  }
}

constexpr dep_flags idiom_link = DI_UNVEC_MAC | DI_UNVEC_ITER;

bool is_idiom_link(const DEP_INFO* dep) { return !dep->has(DI_UNVEC_DEP) && dep->has(idiom_link); }

// An idiom statement that is tied to an earlier one of its idiom.
bool reaches_back(const VSTAT* vstat) {
  if (!VS_TYPE_Is_Idiom(vstat->vs_type)) return false;
  for (const DEP_INFO* dep : vstat->deps)
    if (is_idiom_link(dep) && VS_TYPE_Is_Idiom(dep->target->vs_type) && dep->target->isn < vstat->isn) return true;
  return false;
}

bool any_rejected_between(VSTAT* a, VSTAT* b) {
  if (a->isn > b->isn) std::swap(a, b);
  for (VSTAT* vstat : vstats_between(a, b))
    if (vstat->rejected) return true;
  return false;
}

// The statements of an idiom stand or fall together: what lies between a statement and an earlier one that it is tied
// to goes scalar with them, and so do the earlier statements that those in between are tied to in turn.
void reject_idiom_span(Widening& w, VSTAT* from, VSTAT* to) {
  std::vector<std::pair<VSTAT*, VSTAT*>> spans{{from, to}};
  while (!spans.empty()) {
    auto [e, r] = spans.back();
    spans.pop_back();
    VSTAT *low = e->isn <= r->isn ? e : r, *high = e->isn <= r->isn ? r : e;
    for (VSTAT* x : vstats_between(low, high)) {
      if (!x->rejected && reaches_back(x))
        for (DEP_INFO* dep : x->deps)
          if (is_idiom_link(dep) && dep->target->isn < e->isn) spans.push_back({dep->target, e});
      x->rejected = true;
    }
    if (VEC_Dep_Mask_Relation(w.loop, e->block(), r->block()) == DI_DOMINATED_MASK)
      for (STAT* stat : r->block()->stats())
        if (VSTAT* x = stat->vstat; x && !x->rejected) {
          if (reaches_back(x))
            for (DEP_INFO* dep : x->deps)
              if (is_idiom_link(dep) && dep->target->isn < e->isn) spans.push_back({dep->target, e});
          x->rejected = true;
        }
    w.made_scalar = true;
  }
}

void reject_idiom_groups(Widening& w) {
  for (VSTAT* r : w.loop->info->vstats()) {
    if (!reaches_back(r)) continue;
    for (DEP_INFO* dep : r->deps)
      if (is_idiom_link(dep) && dep->target != r->next && any_rejected_between(dep->target, r))
        reject_idiom_span(w, dep->target, r);
  }
}

// Runs of statements, both ends included, that go scalar together as soon as one of them does.
class Runs {
 public:
  void add(VSTAT* a, VSTAT* b) { a->isn <= b->isn ? runs_.push_back({a, b}) : runs_.push_back({b, a}); }

  void reject_those_with_a_rejected_statement(Widening& w) {
    for (const Run& run : united())
      if (any_rejected_between(run.first, run.last)) w.reject_between(run.first, run.last);
  }

 private:
  struct Run {
    VSTAT* first;
    VSTAT* last;
  };

  std::vector<Run> united() {
    std::sort(runs_.begin(), runs_.end(), [](const Run& a, const Run& b) { return a.first->isn < b.first->isn; });
    std::vector<Run> result;
    for (const Run& run : runs_) {
      if (result.empty() || run.first->isn > result.back().last->isn)
        result.push_back(run);
      else if (run.last->isn > result.back().last->isn)
        result.back().last = run.last;
    }
    return result;
  }

  std::vector<Run> runs_;
};

// An index that only some iterations step: no other piece could work out its values.
void reject_conditional_index_users(Widening& w) {
  Runs runs;
  for (VSTAT* vstat : w.loop->info->vstats())
    for (VALUE* used : vstat->oper()->uses())
      if (VEC_Is_Induction(used) && VTEMP_Info_Of(used)->index_info->conditional && !vstat->is(VS_NOP))
        runs.add(vstat, VTEMP_Info_Of(used)->index_info->Def_Stat->vstat);
  runs.reject_those_with_a_rejected_statement(w);
}

// A recurrence's reader and the recurrence hand values on inside one piece.
void reject_recurrence_readers(Widening& w) {
  Runs runs;
  for (VSTAT* vstat : w.loop->info->vstats())
    if (vstat->it_used && !vstat->it_partner->rejected) runs.add(vstat, vstat->it_partner);
  runs.reject_those_with_a_rejected_statement(w);
}

// A loop that leaves early runs whole strips, which a scalar piece cannot stop in.
void reject_loop_with_exit(Widening& w) {
  QLOOP_INFO* info = w.loop->info;
  if (!info->loop_exit && !info->needs_whole_strips) return;
  const bool any_rejected = any_rejected_between(info->first_vstat, info->last_vstat);
  if (w.made_scalar || w.loop->first_child || any_rejected) w.reject_between(info->first_vstat, info->last_vstat);
}

int count_rejected(const QLOOP* loop) {
  int count = 0;
  for (const VSTAT* vstat : loop->info->vstats()) count += vstat->rejected;
  return count;
}

void widen_scalar_parts(QLOOP* loop) {
  scoped_pool pool;
  Widening w{loop, false, BBLOCK_Set_New_Empty(pool)};
  reject_inner_loops(w);
  reject_unvectorizable_dependences(w);
  reject_iteration_partners(w);
  // The later widenings may make a branch or a conditional statement scalar after the conditional regions were
  // settled, which would leave a masked statement in a vector piece without its branch; they go round until nothing
  // more goes scalar.
  for (int rejected = -1; rejected != count_rejected(loop);) {
    rejected = count_rejected(loop);
    reject_conditional_regions(w);
    reject_idiom_groups(w);
    reject_conditional_index_users(w);
    reject_recurrence_readers(w);
  }
  reject_loop_with_exit(w);
}

// ---- What crosses a cut

// A value that is live after the loop may be left by any piece that defines it, so each passes it on to the next.
void add_shared_result(PLOOP* ploop, TEMP* temp) {
  for (const TDEF* def : temp->defining_tdefs) {
    if (!ploop->loop->contains(def->stat->bblock)) continue;
    const VSTAT* other = def->stat->vstat;
    if (other->is(VS_NOP) || ploop->contains(other)) continue;
    TEMP_Set_Add(other->isn < ploop->first->isn ? ploop->temp_in : ploop->temp_out, temp);
    TEMP_Set_Add(ploop->temp_out, temp);
  }
}

// A loop inside `loop` whose iteration count is a temp that the vectoriser made; the piece that computes it hands it to
// the piece that runs the inner loop.
const QLOOP* inner_loop_counted_by(const QLOOP* loop, const VALUE* temp) {
  std::vector<const QLOOP*> nested;
  for (const QLOOP* child : loop->children()) nested.push_back(child);
  for (size_t i = 0; i < nested.size(); ++i) {
    const QLOOP_INFO* info = nested[i]->info;
    if (info && info->new_loop_length_p && info->loop_length == temp) return nested[i];
    for (const QLOOP* child : nested[i]->children()) nested.push_back(child);
  }
  return nullptr;
}

// The iteration count of the inner loop that the statement opens, when the vectoriser made it.
TEMP* inner_loop_length(const QLOOP* loop, const VSTAT* vstat) {
  const QLOOP* inner = vstat->block()->qloop;
  if (!vstat->oper()->is(OP_LOOP_BEGIN) || inner == loop || !inner->info || !inner->info->new_loop_length_p)
    return nullptr;
  VALUE* length = inner->info->loop_length;
  return length && VALUE_Is_Temp(length) ? VALUE_As_Temp(length) : nullptr;
}

// A definition in another piece that does real work hands its value across the cut.
bool crosses_from(const PLOOP* ploop, const STAT* definition) {
  return !ploop->contains(definition->vstat) && !VSTAT_Is_Index_Like(definition->vstat, nullptr);
}

// And so does a use in another piece that needs the value.
bool crosses_to(const QLOOP* loop, const PLOOP* ploop, const STAT* user, const TEMP* temp) {
  if (!loop->contains(user->bblock) || ploop->contains(user->vstat)) return false;
  return !VSTAT_Is_Passive(user->vstat) && !STAT_Uses_As_Data(user, temp);
}

}  // namespace

VSTAT* PLOOP_Compute_Temp_Sets(QLOOP* loop, PLOOP* ploop, int* inner_len_in, int* inner_len_out) {
  BITSET_Clear(ploop->temp_in);
  BITSET_Clear(ploop->temp_out);
  *inner_len_in = *inner_len_out = 0;
  for (VSTAT* vstat : ploop->vstats()) {
    STAT* stat = vstat->stat;
    if (TEMP* length = inner_loop_length(loop, vstat)) {
      TEMP_Set_Add(ploop->temp_in, length);
      ++*inner_len_in;
    }
    // A fence is a definition and a use like any other: the value that it passes round the back edge crosses a cut
    // between the fence and the statements on the other side of it.
    if (!VSTAT_Is_Passive(vstat))
      for (const TUSE* use : stat->tuses) {
        if (VEC_Is_Induction(use->value()) || STAT_Uses_As_Data(stat, use->value())) continue;
        for (const TDEF* def : use->reaching_defs)
          if (loop->contains(def->stat->bblock) && crosses_from(ploop, def->stat))
            TEMP_Set_Add(ploop->temp_in, VALUE_As_Temp(use->value()));
      }
    if (VSTAT_Is_Index_Like(vstat, ploop)) continue;
    for (const TDEF* def : stat->tdefs) {
      TEMP* temp = VALUE_As_Temp(def->value());
      if (VEC_Is_Induction(temp)) continue;
      if (inner_loop_counted_by(loop, temp)) {
        TEMP_Set_Add(ploop->temp_out, temp);
        ++*inner_len_out;
      }
      if (temp->vtemp_info->live_out) add_shared_result(ploop, temp);
      for (const TUSE* use : def->reached_uses)
        if (crosses_to(loop, ploop, use->stat, temp)) TEMP_Set_Add(ploop->temp_out, temp);
    }
  }
  return ploop->last;
}

namespace {

// ---- Whether a vector piece pays

struct PieceCost {
  int operations = 0;          // that it saves
  int address_operations = 0;  // among these
  std::vector<const STAT*> fixed_accesses;
};

// Loop constants cost nothing to pass, and neither do the indexes, unless an outer loop is to be vectorised boldly.
bool has_varying_operand(const QLOOP* loop, const OPER* op) {
  const bool indexes_are_free = !loop->first_child || !P2OPT_vec_aggressive_outerloop;
  for (VALUE* operand : op->uses())
    if (!VEC_Is_Invariant(operand) && !(indexes_are_free && VEC_Is_Induction(operand))) return true;
  return false;
}

operation_group scalar_group(const OPER* op) {
  if (op->is(OP_VLSHIFT, OP_PVLSHIFT)) return OP_LSHIFT;
  const operation_group scalar = OP_Scalar_Of_Vector(op->group());
  return scalar == OP_NONE ? op->group() : scalar;
}

bool is_shift_or_logical(operation_group group) {
  switch (group) {
    case OP_SHIFT:
    case OP_LSHIFT:
    case OP_GANDOR:
    case OP_GBANDOR:
    case OP_BANDOR:
    case OP_BEQVOP:
    case OP_GBXOROP: return true;
    default: return false;
  }
}

// Each operand after the first is one operation.
bool is_nary(operation_group group) {
  switch (group) {
    case OP_GADD:
    case OP_GIMUL:
    case OP_GFMUL:
    case OP_GANDOR:
    case OP_GBANDOR:
    case OP_GBXOROP: return true;
    default: return false;
  }
}

void add_operations(const QLOOP* loop, const VSTAT* vstat, PieceCost& cost) {
  constexpr int call_weight = 10;
  const OPER* op = vstat->oper();
  if (vstat->is(VS_NOP, VS_ARG_ST, VS_ARG_LD, VS_MACRO_LD, VS_IT_LD, VS_MAXMIN_INIT, VS_INDEX)) return;
  if (vstat->is(VS_CALL, VS_TCALL)) {
    if (!std::all_of(op->arguments().begin(), op->arguments().end(), VEC_Is_Invariant)) cost.operations += call_weight;
    return;
  }
  const bool arithmetic = op->has(OPER_PROP_TYPED);
  const operation_group group = scalar_group(op);
  if ((!arithmetic && !is_shift_or_logical(group)) || !has_varying_operand(loop, op)) return;
  const int count = is_nary(group) ? op->operands().size() - 1 : 1;
  cost.operations += count;
  if (arithmetic && op->type() == TC_P64) cost.address_operations += count;
}

// A place that stays put is passed to the neighbours like a value.
void add_memory_access(const QLOOP* loop, const VSTAT* vstat, PieceCost& cost) {
  const OPER* op = vstat->oper();
  if (vstat->is(VS_MACRO_LD) || !OPER_Is_Memref(op)) return;
  if (VEC_Address_Invariant(loop, vstat)) {
    if (std::find(cost.fixed_accesses.begin(), cost.fixed_accesses.end(), vstat->stat) == cost.fixed_accesses.end())
      cost.fixed_accesses.push_back(vstat->stat);
  } else {
    cost.operations += OPER_Is_Load(op) || P2OPT_vec_divloop_more;
  }
}

// An empty setting leaves no text at all.
bool is_tracing() { return P2OPT_vec_debug && std::strcmp(P2OPT_vec_debug, "SPL_msg") == 0; }

// Only the first merge of a loop says whether the division cost too much.
bool should_merge(PLOOP* ploop, bool first_merge) {
  QLOOP* loop = ploop->loop;
  PieceCost cost;
  for (VSTAT* vstat : ploop->vstats()) {
    add_operations(loop, vstat, cost);
    add_memory_access(loop, vstat, cost);
  }
  int inner_len_in = 0, inner_len_out = 0;
  PLOOP_Compute_Temp_Sets(loop, ploop, &inner_len_in, &inner_len_out);
  scoped_pool pool;
  const int fixed_accesses = cost.fixed_accesses.size();
  const int crossing = BITSET_Count(BITSET_New_Union(ploop->temp_in, ploop->temp_out, pool)) + fixed_accesses -
                       inner_len_in - inner_len_out;
  if (is_tracing()) PLOOP_Print_Cost(ploop, crossing, fixed_accesses, cost.operations);

  const double saved = cost.operations + (loop->first_child != nullptr);
  const bool too_dear = double(crossing) * P2OPT_vec_vwork_ratio >= saved || (crossing == 0 && cost.operations == 0);
  if (P2OPT_vec_divloop_always || !(too_dear || P2OPT_vec_divloop_never)) return false;
  if (first_merge && cost.operations - cost.address_operations > 0) loop->info->large_loop_division_overhead = true;
  if (is_tracing()) fputs("  ** Merge PLOOP **\n", stderr);
  return true;
}

void absorb_next(PLOOP* ploop) {
  ploop->last = ploop->next->last;
  ploop->next = ploop->next->next;
}

void merge_unprofitable_pieces(QLOOP_INFO* info) {
  bool merged = false;
  for (PLOOP *before = nullptr, *ploop = info->ploops.first; ploop; before = ploop, ploop = ploop->next) {
    if (!ploop->vector || !should_merge(ploop, !merged)) continue;
    merged = true;
    for (VSTAT* vstat : ploop->vstats()) vstat->rejected = true;
    ploop->vector = false;
    if (ploop->next) absorb_next(ploop);
    if (before) absorb_next(ploop = before);
  }
}

void cut_into_pieces(QLOOP* loop) {
  PLOOP* ploop = nullptr;
  for (VSTAT* vstat : loop->info->vstats()) {
    if (!ploop || ploop->vector == vstat->rejected) {
      PLOOP*& link = ploop ? ploop->next : loop->info->ploops.first;
      ploop = link = PLOOP_New();
      ploop->loop = loop;
      ploop->first = vstat;
      ploop->vector = !vstat->rejected;
      ploop->temp_in = TEMP_Set_New_Sparse(TEMP_vec_set_pool);  // few of the routine's temps cross a piece
      ploop->temp_out = TEMP_Set_New_Sparse(TEMP_vec_set_pool);
    }
    ploop->last = vstat;
  }
}

void PLOOP_Split_And_Merge(QLOOP* loop) {
  QLOOP_INFO* info = loop->info;
  cut_into_pieces(loop);
  if (info->is_divided()) merge_unprofitable_pieces(info);
  for (PLOOP* ploop : info->ploops) {
    BITSET_Clear(ploop->temp_in);
    BITSET_Clear(ploop->temp_out);
    if (!info->is_divided()) continue;
    int inner_len_in = 0, inner_len_out = 0;
    PLOOP_Compute_Temp_Sets(loop, ploop, &inner_len_in, &inner_len_out);
    if (is_tracing()) PLOOP_Print_Lines(ploop);
  }
  info->unvectorizable = !info->is_divided() && !info->ploops.first->vector;
}

}  // namespace

void VEC_Partial_Vectorize(QLOOP* loop) {
  widen_scalar_parts(loop);
  PLOOP_Split_And_Merge(loop);
}
