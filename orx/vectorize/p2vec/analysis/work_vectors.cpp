// Finds the values that a loop has to keep for each iteration, and estimates how many iterations there are.
//
// Each piece of a divided loop makes all its iterations before the next one starts, so what passes from one to another
// goes through a work vector. So do the values stored to a fixed place, of which only the last reaches memory.
#include <algorithm>
#include <optional>

#include "const/const.h"
#include "disamb/disamb.h"
#include "option/settings.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/analysis/data_uses.h"
#include "p2vec/generate/work_area.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/queries.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"

namespace {

constexpr int64_t MAX_VWORK_SIZE = 0x7ffffff8;

// ---- The iteration count

// The unconditional index that a subscript is, perhaps converted; or null.
const INDEX_INFO* subscript_index(const QLOOP* loop, const STAT* access, const VALUE* subscript) {
  const INDEX_INFO* index = VEC_Index_Info_Of(loop, subscript);
  if (!index) index = VEC_Index_Info_Of(loop, VEC_Conv_Source_Of(access, subscript));
  return index && !index->conditional ? index : nullptr;
}

// The element size that a bound is measured in: of the accessed type's width.
int64_t element_size_for_bounds(operand_type_code type) {
  switch (type) {
    case TC_P64:
    case TC_I64:
    case TC_SI64:
    case TC_F64: return 8;
    case TC_I32:
    case TC_SI32:
    case TC_F32: return 4;
    default: return 1;
  }
}

// Programs do run past two kinds of bound: the declared end of an array that they only have a pointer to, and the end
// of the first row, when they walk a whole array through it. Neither tells how often the loop runs.
bool bound_is_kept(const OPER* op, int dimension, int subscript) {
  if (dimension == 0) return op->var()->pack->alloc != ALLOC_TEMPLATE;
  return !CONST_Is_Int(op->subscript_indexes()[subscript - 1], 0);
}

// The most iterations that keep the subscript of one dimension within its bounds, or none. An increment of 32 bits
// above INT32_MAX is a step downwards of an unsigned index, whose count the bound does not give.
// A bound measured in elements of the accessed type that the dimension's stride already passes tells nothing.
std::optional<int64_t> iterations_within(const OPER* op, const dimension& bounds, VALUE* stride,
                                         const INDEX_INFO* index) {
  if (!CONST_Is_Int(index->Init) || !CONST_Is_Int(index->Incr)) return std::nullopt;
  const int64_t u = CONST_Int_Value(index->Init), v = CONST_Int_Value(index->Incr);
  if (v == 0 || v == INT64_MIN || (DTYPE_Width(index->Incr->dtype) == 32 && v > INT32_MAX)) return std::nullopt;
  const bool low_known = CONST_Is_Int(bounds.lbound), high_known = CONST_Is_Int(bounds.ubound);
  const int64_t w = low_known ? CONST_Int_Value(bounds.lbound) : 0;
  const int64_t a = high_known ? CONST_Int_Value(bounds.ubound) : 0;
  // A dimension of one element is the trailing array of a record that is allocated larger.
  if (low_known && high_known && a <= w) return std::nullopt;

  const bool downwards = (index->Incr_Flag && v > 0) || (!index->Incr_Flag && v < 0);
  int64_t b;
  if (downwards) {
    // A declared array gives no count to an index that runs down through it.
    if (!low_known || (op->var()->info && op->var()->info->kind == SYM_ARRAY)) return std::nullopt;
    b = u - w;
  } else {
    if (!high_known || (a == 1 && w == 1)) return std::nullopt;
    b = a - u;
  }
  if (OPER_Is_Memref(op) && CONST_Is_Int(stride) &&
      CONST_Int_Value(stride) >= (b + 1) * element_size_for_bounds(op->type()))
    return std::nullopt;
  const int64_t quotient = b / std::abs(v);
  if (quotient < 0) return std::nullopt;
  return quotient + 1;
}

// The subscripts of a statement, from the last dimension to the first, that are indexes of the loop. Only an access
// that every iteration makes says anything: one that only some make may stop short of the bound.
std::optional<int64_t> count_by_array_bounds(const QLOOP* loop) {
  std::optional<int64_t> least;
  for (VSTAT* vstat : loop->info->vstats()) {
    const OPER* op = vstat->oper();
    if (!op->is(OP_ALD, OP_AST) || !VEC_Block_Runs_Always(loop, vstat->block())) continue;
    const VAR* array = op->var();
    // The subscripts of enclosing arrays, and that of a pointer, come first.
    const int outer = op->subscript_indexes().size() - array->dinfo_count;
    for (int k = array->dinfo_count - 1; k >= 0 && outer >= 0; --k) {
      const INDEX_INFO* index = subscript_index(loop, vstat->stat, op->subscript_indexes()[outer + k]);
      if (!index || !bound_is_kept(op, k, outer + k)) continue;
      const std::optional<int64_t> count =
          iterations_within(op, array->dinfo[k], op->subscript_strides()[outer + k], index);
      if (count && (!least || *count < *least)) least = count;
    }
  }
  return least;
}

// ---- Work vectors

// The record is in the loop's list, by its element size, once it knows what it holds: the temp of a value that one
// piece passes to another, or the store to a fixed place.
WORK_VECTOR* VEC_New_Work_Vector(QLOOP* loop, work_vector_kind kind, TEMP* temp, STAT* store) {
  WORK_VECTOR* work_vector = VEC_New_List_Record();
  work_vector->kind = kind;
  work_vector->temp = temp;
  work_vector->stat = store;
  work_vector->size = DTYPE_Width(work_vector->dtype()) <= 32 ? 4 : 8;
  VEC_List_Add(loop->info->work_vectors, work_vector);
  return work_vector;
}

bool fits_a_work_vector(const VALUE* value) {
  return DTYPE_Width(value->dtype) <= 64 && !VALUE_Is_Vector_Temp(value) && !VALUE_Is_Mask_Temp(value);
}

work_vector_fill fill_of(const QLOOP* loop, const OPER* op) {
  if (op->is(OP_ASSIGN)) return VEC_Is_Invariant(op->src1()) ? FILL_COPY : FILL_NONE;
  if (!op->is(OP_GADD) || (op->type() != TC_SI32 && op->type() != TC_SI64)) return FILL_NONE;
  for (VALUE* operand : op->uses())
    if (!VEC_Is_Invariant(operand) && !VEC_Index_Is_Plain(loop, operand)) return FILL_NONE;
  return FILL_SUM;
}

// A fence at the head of an inner loop also gets the value that goes round that loop; what counts is that only one
// value comes in from outside it.
bool fence_gets_one_value(const TUSE* use) {
  const QLOOP* innermost = use->stat->bblock->qloop;
  int from_outside = 0;
  for (const TDEF* def : use->reaching_defs) from_outside += !innermost->contains(def->stat->bblock);
  return from_outside <= 1;
}

// Whether every read inside the loop that gets the value of this definition gets no other, so that a piece can make
// the value again where it needs it.
bool reaches_every_use_alone(const QLOOP* loop, const STAT* definition) {
  const TDEF* own = definition->tdefs[0];
  for (const TUSE* use : own->reached_uses) {
    const STAT* user = use->stat;
    if (!loop->contains(user->bblock) || (user->vstat && user->vstat->is(VS_NOP))) continue;
    if (VEC_Is_Fence(user) ? !fence_gets_one_value(use) : use->reaching_defs.size() != 1) return false;
  }
  return true;
}

// The generator makes the value again wherever a piece reads the work vector, and stores nothing into it. So no other
// definition may send its value to another piece: it would be lost. Another definition may still go on changing the
// temp in an inner loop whose piece keeps the value to itself.
bool only_definition_that_crosses(const PLOOP* home, const STAT* definition) {
  const QLOOP* loop = home->loop;
  const TEMP* temp = VALUE_As_Temp(definition->oper->dest());
  for (const TDEF* def : temp->defining_tdefs) {
    const STAT* other = def->stat;
    if (other == definition || !loop->contains(other->bblock) || VEC_Is_Fence(other)) continue;
    if (other->bblock->qloop == loop || home->contains(other->vstat)) return false;
    for (const PLOOP* ploop : loop->info->ploops)
      if (ploop->contains(other->vstat) && TEMP_Set_Member(ploop->temp_out, temp)) return false;
  }
  return true;
}

// The vector piece does not make the value, so the one that stays in the temp after the loop would be missing: a temp
// that is read there is always stored.
void fill_by_generator(const PLOOP* ploop, VSTAT* vstat, WORK_VECTOR* work_vector) {
  const QLOOP* loop = ploop->loop;
  const STAT* stat = vstat->stat;
  if (work_vector->fill != FILL_NONE || stat->tdefs.size() != 1 || work_vector->temp->vtemp_info->live_out) return;
  const work_vector_fill fill = fill_of(loop, vstat->oper());
  if (fill == FILL_NONE || !reaches_every_use_alone(loop, stat) || !only_definition_that_crosses(ploop, stat)) return;
  work_vector->fill = fill;
  work_vector->definition = vstat->stat;
  if (ploop->vector) vstat->vs_type = VS_NOP;
}

void note_definition(const bit_set* defined_earlier, PLOOP* ploop, VSTAT* vstat, WORK_VECTOR* work_vector) {
  fill_by_generator(ploop, vstat, work_vector);
  const TEMP* temp = work_vector->temp;
  if (!TEMP_Set_Member(ploop->temp_out, temp) || LIST_Member(ploop->out_vectors, work_vector)) return;
  VEC_List_Add(ploop->out_vectors, work_vector);
  work_vector->used = true;
  // A piece that does not define it in every iteration passes on what it got.
  if (TEMP_Set_Member(defined_earlier, temp)) VEC_List_Add(ploop->in_vectors, work_vector);
}

bool runs_once_in_each_iteration(const QLOOP* loop, const STAT* stat) {
  return stat->bblock->qloop == loop && VEC_Block_Runs_Always(loop, stat->bblock);
}

// A work vector does not tell which of its elements was assigned last.
bool last_element_is_last_value(const QLOOP* loop, const TEMP* temp) {
  if (temp->vtemp_info->cond_def) return false;
  const PLOOP* conditional = nullptr;
  int pieces = 0;
  for (const PLOOP* ploop : loop->info->ploops) {
    bool defines = false;
    for (const TDEF* def : temp->defining_tdefs) {
      if (!loop->contains(def->stat->bblock) || VEC_Is_Fence(def->stat) || !ploop->contains(def->stat->vstat)) continue;
      defines = true;
      if (!VEC_Block_Runs_Always(loop, def->stat->bblock)) conditional = ploop;
    }
    pieces += defines;
  }
  return !conditional || pieces == 1;
}

// Whether the first piece reads a value that a later one makes: only an index can be made again there.
bool first_piece_reads_later_value(const QLOOP* loop, const bit_set* crossing) {
  const PLOOP* first = loop->info->ploops.first;
  for (TEMP* temp : TEMP_Set_Members(first->temp_in))
    if (TEMP_Set_Member(crossing, temp) && !VEC_Index_Is_Plain(loop, temp)) return true;
  return false;
}

// False when some value cannot be passed on.
bool VEC_Collect_Temp_Work_Vectors(QLOOP* loop) {
  scoped_pool pool;
  QLOOP_INFO* info = loop->info;
  info->vwork_size = 0;
  // What an earlier piece makes and a later one reads or makes again.
  bit_set* defined_earlier = TEMP_Set_New_Sparse(pool);
  bit_set* crossing = TEMP_Set_New_Sparse(pool);
  bool reads_later_value = false;
  for (const PLOOP* ploop : info->ploops) {
    BITSET_Unite(crossing, BITSET_New_Intersection(defined_earlier, ploop->temp_in, pool));
    BITSET_Unite(crossing, BITSET_New_Intersection(defined_earlier, ploop->temp_out, pool));
    // A piece that reads what only a later piece makes would get the value of the last iteration.
    reads_later_value |= !BITSET_Contains(defined_earlier, ploop->temp_in);
    BITSET_Unite(defined_earlier, ploop->temp_out);
  }

  for (TEMP* temp : TEMP_Set_Members(crossing)) {
    VTEMP_INFO* temp_info = temp->vtemp_info;
    if (temp_info->vtemp_class != VTEMP_NONE) continue;
    if (!fits_a_work_vector(temp) || (temp_info->live_out && !last_element_is_last_value(loop, temp))) return false;
    temp_info->vtemp_class = VTEMP_WORK_VECTOR;
    temp_info->work_vector = VEC_New_Work_Vector(loop, WORK_VECTOR_TEMP, temp, nullptr);
  }
  if (first_piece_reads_later_value(loop, crossing) || reads_later_value) return false;

  BITSET_Clear(defined_earlier);
  for (PLOOP* ploop : info->ploops) {
    if (ploop != info->ploops.first)
      for (TEMP* temp : TEMP_Set_Members(ploop->temp_in))
        if (TEMP_Set_Member(crossing, temp) && VTEMP_Class_Of(temp) == VTEMP_WORK_VECTOR)
          VEC_List_Add(ploop->in_vectors, temp->vtemp_info->work_vector);
    for (VSTAT* vstat : ploop->vstats())
      for (VALUE* defined : vstat->oper()->defs())
        if (!vstat->is(VS_NOP) && VTEMP_Class_Of(defined) == VTEMP_WORK_VECTOR)
          note_definition(defined_earlier, ploop, vstat, VTEMP_Info_Of(defined)->work_vector);
    BITSET_Unite(defined_earlier, ploop->temp_out);
  }
  return true;
}

// Whether no index and no carried value goes into the address.
bool address_is_made_of_loads(const QLOOP* loop, const STAT* access) {
  std::vector<const STAT*> stats{access};
  for (size_t i = 0; i < stats.size(); ++i)
    for (VALUE* operand : stats[i]->oper->uses()) {
      const OPER* op = stats[i]->oper;
      const VEC_Address_Parts parts(op);
      if (VEC_Is_Invariant(operand) || (OPER_Is_Memref(op) && !std::count(parts.begin(), parts.end(), operand)))
        continue;
      const STAT* definition = VEC_Only_Reaching_Stat(stats[i], operand);
      if (!definition || !loop->contains(definition->bblock) || VEC_Is_Fence(definition)) return false;
      if (!std::count(stats.begin(), stats.end(), definition)) stats.push_back(definition);
    }
  return true;
}

bool accesses_fixed_place(const QLOOP* loop, const VSTAT* vstat) {
  return VDIS_Vstat_Invariant(loop, vstat) || (vstat->safe_load && address_is_made_of_loads(loop, vstat->stat));
}

// Then the place is an element of an array that the loop reads under another name.
bool base_is_copied_for_a_load(const PLOOP* ploop, VSTAT* store) {
  for (VSTAT* vstat : vstats_between(ploop->first, store)) {
    if (!vstat->oper()->is(OP_ASSIGN) || vstat->oper()->src1() != store->oper()->base()) continue;
    for (const TUSE* use : vstat->stat->tdefs[0]->reached_uses)
      if (ploop->loop->contains(use->stat->bblock) && OPER_Is_Load(use->stat->oper) &&
          !VEC_Stat_Address_Invariant(use->stat->vstat))
        return true;
  }
  return false;
}

// Whether the final store can be made after the loop, and each access be served from the vector.
bool can_stand_for_place(const PLOOP* home, const WORK_VECTOR* place) {
  const VSTAT* store = place->stat->vstat;
  if (!home->vector && !place->used) return true;
  for (VALUE* part : VEC_Address_Parts(store->oper())) {
    const bool lasts = VTEMP_Class_Of(part) == VTEMP_NONE && VEC_Single_Def_Temp(home->loop, part) && !place->used;
    if (!VEC_Is_Invariant(part) && !lasts) return false;
  }
  for (const VSTAT* access : place->accesses)
    if (!access->is(VS_NORMAL) || TC_Is_Float(access->oper()->type()) != TC_Is_Float(store->oper()->type()) ||
        (place->used && OPER_Is_Store(access->oper()) && !runs_once_in_each_iteration(home->loop, access->stat)))
      return false;
  return true;
}

// The statements that a definite conflict links to the store, in either direction: also the stores on other paths that
// meet it at a load.
std::vector<VSTAT*> accesses_of_place(const QLOOP_INFO* info, VSTAT* store, WORK_VECTOR* place) {
  std::vector<VSTAT*> accesses{store};
  store->work_vector = place;
  for (size_t known = 0; known != accesses.size();) {
    known = accesses.size();
    for (VSTAT* vstat : vstats_between(store, info->last_vstat))
      for (DEP_INFO* dep : vstat->deps) {
        if (!dep->has(DI_DEFINITE_CONFLICT) || (vstat->work_vector == place) == (dep->target->work_vector == place))
          continue;
        accesses.push_back(vstat->work_vector == place ? dep->target : vstat);
        accesses.back()->work_vector = place;
      }
  }
  return accesses;
}

bool add_stored_place(QLOOP* loop, PLOOP* ploop, VSTAT* store) {
  const VALUE* value = store->oper()->src1();
  if (!fits_a_work_vector(value) || base_is_copied_for_a_load(ploop, store)) return false;
  WORK_VECTOR* place = VEC_New_Work_Vector(loop, WORK_VECTOR_MEMORY, nullptr, store->stat);
  for (VSTAT* access : accesses_of_place(loop->info, store, place)) {
    LIST_Push(place->accesses, access, VEC_Pools().per_loop);
    place->used |= !ploop->contains(access);
  }
  VEC_List_Add(ploop->out_vectors, place);
  return can_stand_for_place(ploop, place);
}

bool is_overwritten_later(const VSTAT* load) {
  for (DEP_INFO* dep : load->deps)
    if (dep->has(DI_DEFINITE_CONFLICT) && OPER_Is_Store(dep->target->oper())) return true;
  return false;
}

// False when the accesses to some fixed place cannot be vectorised.
bool VEC_Collect_Memory_Work_Vectors(QLOOP* loop) {
  for (PLOOP* ploop : loop->info->ploops)
    for (VSTAT* vstat : ploop->vstats()) {
      if (!vstat->is(VS_NORMAL) || !OPER_Is_Memref(vstat->oper())) continue;
      const bool load = OPER_Is_Load(vstat->oper());
      if (WORK_VECTOR* place = vstat->work_vector) {
        if (!place->used) continue;
        if (!ploop->contains(place->stat->vstat)) VEC_List_Add(ploop->in_vectors, place);
        if (!load) VEC_List_Add(ploop->out_vectors, place);
      } else if (accesses_fixed_place(loop, vstat)) {
        if (load ? is_overwritten_later(vstat) : !add_stored_place(loop, ploop, vstat)) return false;
      }
    }
  return true;
}

// False when the area is too large.
bool size_work_area(QLOOP_INFO* info) {
  const bool on_stack = GLOB_parallel || P2OPT_vec_vwork_stack || !P2OPT_vec_vwork_static;
  const bool sized = !GLOB_parallel && (P2OPT_vec_vwork_static || !P2OPT_vec_vwork_stack);
  const bool constant = VALUE_Is_Const(info->loop_length);
  info->vwork_dynamic = on_stack && !constant;
  if (constant || sized)
    info->vwork_size = std::min(int64_t(info->estimated_count) * VWORK_Bytes_Per_Iteration(info), MAX_VWORK_SIZE);
  const uint64_t limit = info->directives->vwork_max_size ? info->directives->vwork_max_size : P2OPT_vec_vwork_max_size;
  return uint64_t(info->vwork_size) <= limit;
}

}  // namespace

int64_t VEC_Estimate_Count(QLOOP* loop) {
  QLOOP_INFO* info = loop->info;
  uint64_t count = P2OPT_vec_loop_count;
  if (VALUE_Is_Const(info->loop_length))
    count = CONST_Int_Value(info->loop_length);
  else if (info->directives->loop_count)
    count = info->directives->loop_count;
  else if (info->directives->assume.on())
    count = count_by_array_bounds(loop).value_or(count);
  return info->estimated_count = std::min<uint64_t>(count, INT32_MAX);
}

void VEC_Work_Area_Demand(QLOOP* loop) {
  if (!VEC_Is_Attempted(loop)) return;
  VEC_Estimate_Count(loop);
  if (VEC_Collect_Temp_Work_Vectors(loop)) {
    if (!VEC_Collect_Memory_Work_Vectors(loop))
      report_loop_vector_diag(loop, MSG_UNVECTORIZABLE_LOOP_STRUCTURE, VEC_Loop_Position(loop));
    else if (size_work_area(loop->info))
      return;
  }
  loop->info->unvectorizable = loop->info->cannot_be_forced = true;
}
