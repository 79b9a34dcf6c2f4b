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
#include "p2vec/analysis/flow_through_fences.h"
#include "p2vec/analysis/ploop_dump.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/queries.h"

namespace {

// ---- Which statements stay scalar

// Runs of statements, both ends included.
class Runs {
 public:
  void add(VSTAT* a, VSTAT* b) { a->isn <= b->isn ? runs_.push_back({a, b}) : runs_.push_back({b, a}); }

  void reject_all() {
    for (const Run& run : united()) reject(run);
  }

  // Runs that overlap stand or fall together.
  void reject_those_with_a_rejected_statement() {
    for (const Run& run : united())
      for (VSTAT* vstat : vstats_between(run.first, run.last))
        if (vstat->rejected) {
          reject(run);
          break;
        }
  }

 private:
  struct Run {
    VSTAT* first;
    VSTAT* last;
  };

  static void reject(const Run& run) {
    for (VSTAT* vstat : vstats_between(run.first, run.last)) vstat->rejected = true;
  }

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

// Its address is the same for all elements.
bool has_uniform_address(const VSTAT* vstat) {
  for (const VALUE* part : VEC_Address_Parts(vstat->oper()))
    if (!VEC_Is_Uniform(part)) return false;
  return true;
}

// A store to a fixed place just before an inner loop that reads it is not worth a work vector.
void reject_stores_feeding(const QLOOP* inner, const OPER* load) {
  for (VSTAT* vstat = inner->info->first_vstat->prev; vstat; vstat = vstat->prev) {
    const OPER* store = vstat->oper();
    if (vstat->block()->qloop != inner->parent || !store->is(OP_AST) || !has_uniform_address(vstat)) return;
    if (store->var() == load->var() || DIS_Alias_Conflict(store, load) == DIS_DEFINITE_CONFLICT) vstat->rejected = true;
  }
}

void reject_inner_loops(const QLOOP* loop) {
  for (QLOOP* inner : loop->children())
    for (VSTAT* vstat : inner->info->vstats()) {
      vstat->rejected = true;
      if (vstat->oper()->is(OP_ALD, OP_LD)) reject_stores_feeding(inner, vstat->oper());
    }
}

void reject_unvectorizable_dependences(const QLOOP_INFO* info) {
  Runs cycles;
  for (VSTAT* vstat : info->vstats())
    for (DEP_INFO* dep : vstat->deps)
      if (dep->has(DI_UNVEC_DEP)) cycles.add(vstat, dep->target);
  cycles.reject_all();
}

// Each from the branch that opens it to the last statement before the paths have all joined.
void add_conditional_regions(const QLOOP* loop, Runs& runs) {
  for (VSTAT* vstat : loop->info->vstats())
    if (!VEC_Control_Equivalent(vstat->block(), loop->header)) runs.add(vstat->prev, vstat);
}

void add_idioms(const QLOOP* loop, Runs& runs) {
  for (VSTAT* vstat : loop->info->vstats()) {
    if (!VS_TYPE_Is_Idiom(vstat->vs_type) || vstat->block()->qloop != loop) continue;
    if (vstat->macro_next) runs.add(vstat, vstat->macro_next);
    for (DEP_INFO* dep : vstat->deps)
      if (dep->has(DI_UNVEC_MAC | DI_UNVEC_ITER)) runs.add(vstat, dep->target);
  }
}

// No other piece could work out its values.
void add_conditional_indexes(const QLOOP_INFO* info, Runs& runs) {
  for (VSTAT* vstat : info->vstats())
    for (VALUE* used : vstat->oper()->uses())
      if (VEC_Is_Induction(used) && VTEMP_Info_Of(used)->index_info->conditional && !vstat->is(VS_NOP))
        runs.add(vstat, VTEMP_Info_Of(used)->index_info->Def_Stat->vstat);
}

void add_recurrence_readers(const QLOOP_INFO* info, Runs& runs) {
  for (VSTAT* vstat : info->vstats())
    if (vstat->it_used && !vstat->it_partner->rejected) runs.add(vstat, vstat->it_partner);
}

void widen_scalar_parts(const QLOOP* loop) {
  const QLOOP_INFO* info = loop->info;
  reject_inner_loops(loop);
  reject_unvectorizable_dependences(info);

  Runs indivisible;
  if (info->loop_exit || info->needs_whole_strips) indivisible.add(info->first_vstat, info->last_vstat);
  add_conditional_regions(loop, indivisible);
  add_idioms(loop, indivisible);
  add_conditional_indexes(info, indivisible);
  indivisible.reject_those_with_a_rejected_statement();
  add_recurrence_readers(info, indivisible);
  indivisible.reject_those_with_a_rejected_statement();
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

}  // namespace

VSTAT* PLOOP_Compute_Temp_Sets(QLOOP* loop, PLOOP* ploop, int* inner_len_in, int* inner_len_out) {
  BITSET_Clear(ploop->temp_in);
  BITSET_Clear(ploop->temp_out);
  *inner_len_in = *inner_len_out = 0;
  for (VSTAT* vstat : ploop->vstats()) {
    if (TEMP* length = inner_loop_length(loop, vstat)) {
      TEMP_Set_Add(ploop->temp_in, length);
      ++*inner_len_in;
    }
    if (vstat->is(VS_NOP, VS_INDEX)) continue;
    for (const TUSE* use : vstat->stat->tuses) {
      if (VEC_Is_Induction(use->value()) || !VEC_Use_Needs_Value(loop, use)) continue;
      for (const STAT* definition : VEC_Real_Definitions(loop, use))
        if (!ploop->contains(definition->vstat)) TEMP_Set_Add(ploop->temp_in, VALUE_As_Temp(use->value()));
    }
    for (const TDEF* def : vstat->stat->tdefs) {
      TEMP* temp = VALUE_As_Temp(def->value());
      if (inner_loop_counted_by(loop, temp)) {
        TEMP_Set_Add(ploop->temp_out, temp);
        ++*inner_len_out;
      }
      if (temp->vtemp_info->live_out) add_shared_result(ploop, temp);
      for (const TUSE* use : VEC_Real_Uses(loop, def))
        if (loop->contains(use->stat->bblock) && !ploop->contains(use->stat->vstat) && VEC_Use_Needs_Value(loop, use))
          TEMP_Set_Add(ploop->temp_out, temp);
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

bool is_tracing() { return std::strcmp(P2OPT_vec_debug, "SPL_msg") == 0; }

bool should_merge(PLOOP* ploop) {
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
  if (cost.operations - cost.address_operations > 0) loop->info->large_loop_division_overhead = true;
  if (is_tracing()) fputs("  ** Merge PLOOP **\n", stderr);
  return true;
}

void absorb_next(PLOOP* ploop) {
  ploop->last = ploop->next->last;
  ploop->next = ploop->next->next;
}

void merge_unprofitable_pieces(QLOOP_INFO* info) {
  for (PLOOP *before = nullptr, *ploop = info->ploops.first; ploop; before = ploop, ploop = ploop->next) {
    if (!ploop->vector || !should_merge(ploop)) continue;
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
