// Spares the moves of a reduction's result from its vector register to a scalar one, which are slow. The running value
// stays in element 0 of a vector, where operations of length 1 update it: for a whole loop nest if it lives in a temp,
// and from its load to its store if it lives in memory.

#include <map>
#include <optional>
#include <vector>

#include "analysis/loop_nest.h"
#include "const/const.h"
#include "const/ltconst.h"
#include "directive/loop_directives.h"
#include "oper/construct.h"
#include "oper/group_forms.h"
#include "option/settings.h"
#include "p2peephole/peephole.h"
#include "p2vec/generate/generator.h"
#include "p2vec/generate/ilg_emit.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/temp_vec_set.h"
#include "p2vec/records/vstat.h"
#include "symtab/level.h"
#include "symtab/names.h"
#include "symtab/var.h"
#include "vectorize_phases.h"

namespace {

VALUE* si64(int64_t n) { return CONST_Int(DTYPE_SI64, n); }

//   load:     x = memory          (or none)
//   extract:  s = reduced[0]
//   update:   y = x op s
//   result:   x = y               (or the update itself)
//   store:    memory = x          (or none)
struct Accumulation {
  STAT* extract;
  STAT* update;
  STAT* result;
  STAT* load = nullptr;
  STAT* store = nullptr;

  VALUE* total() const { return result->oper->dest(); }
  VALUE*& operand_before() const {
    const Span<VALUE*> operands = update->oper->operands();
    return operands[operands[0] == extract->oper->dest() ? 1 : 0];
  }
  // The update's operands in its order, the extracted value read from the reduced vector and the other replaced.
  std::pair<VALUE*, VALUE*> vector_operands(VALUE* other) const {
    const Span<VALUE*> operands = update->oper->operands();
    VALUE* reduced = extract->oper->src1();
    return operands[0] == extract->oper->dest() ? std::pair{reduced, other} : std::pair{other, reduced};
  }
};

// The phase emits the plain vector forms only: its cursor belongs to no loop and packs nothing.
generation_context plain_vector_code;

TEMP* new_vector(DTYPE dtype) {
  ILG_cursor at;
  at.context = &plain_vector_code;
  return ILG_New_Vector_Reg_Temp(at, dtype);
}

bool is_plain_access(const OPER* op, DTYPE dtype) {
  return op->is(OP_ALD, OP_LD, OP_AST, OP_ST) && !OPER_Is_Volatile(op) && op->type() == dtype_value_kind(dtype) &&
         !(OPER_Is_Load(op) && op->dismissable());
}

// The one use of the statement's result, if that follows in its block and sees no other definition.
const TUSE* ILG_Single_Use(const STAT* stat) {
  const TUSE* use = TDEF_Only_Use(stat->tdefs.front());
  return use && TUSE_Only_Def(use) && STAT_Is_After(stat, use->stat) ? use : nullptr;
}

// A reduction and the scalar group that carries its result on, tried in this order.
struct ReductionPair {
  operation_group reduction;
  operation_group update;
};
constexpr ReductionPair REDUCTION_PAIRS[] = {
    {OP_VSUM, OP_GADD}, {OP_VRAND, OP_GBANDOR}, {OP_VROR, OP_GBANDOR}, {OP_VRXOR, OP_GBXOROP}};

// The statement of `group` in `block` that uses the value of `definition`, when every use that is not a no-op is
// such a statement, follows the definition and sees no other. With two such uses there is none: the rewrite of one
// would remove the extraction that the other still reads.
STAT* ILG_Single_Use_Of_Group(const BBLOCK* block, const STAT* definition, operation_group group) {
  STAT* found = nullptr;
  for (const TUSE* use : definition->tdefs.front()->reached_uses) {
    const OPER* op = use->stat->oper;
    if (op->is(OP_NOP)) continue;
    const bool is_one =
        use->stat->bblock == block && op->is(group) && TUSE_Only_Def(use) && STAT_Is_After(definition, use->stat);
    if (!is_one || found) return nullptr;
    found = use->stat;
  }
  return found;
}

// The reduction in the extraction's block that all definitions of the extracted vector are; the last of them.
const STAT* reduction_of(const STAT* extract, operation_group group) {
  const TUSE* use = STAT_Tuse_At(extract, &extract->oper->src1());
  const STAT* found = nullptr;
  for (const TDEF* def : use ? use->reaching_defs : CompactSpan<TDEF*>{}) {
    if (def->stat->oper->is(OP_NOP)) continue;
    if (def->stat->bblock != extract->bblock || !def->stat->oper->is(group)) return nullptr;
    found = def->stat;
  }
  return found;
}

// The last load in the extraction's block among the definitions that reach the update's operands, which must
// otherwise see only the extraction; null without one. `other` tells whether any other definition came last.
STAT* load_of(const Accumulation& found, bool& other_is_extract) {
  STAT* load = nullptr;
  const STAT* other = nullptr;
  for (VALUE*& operand : found.update->oper->operands()) {
    const TUSE* use = STAT_Tuse_At(found.update, &operand);
    for (const TDEF* def : use ? use->reaching_defs : CompactSpan<TDEF*>{}) {
      if (def->stat->bblock == found.extract->bblock && def->stat->oper->is(OP_ALD, OP_LD))
        load = def->stat;
      else
        other = def->stat;
    }
  }
  other_is_extract = other == found.extract;
  return load;
}

// The first store of the total in the extraction's block.
STAT* store_of(const Accumulation& found) {
  for (const TUSE* use : found.result->tdefs.front()->reached_uses)
    if (use->stat->bblock == found.extract->bblock && use->stat->oper->is(OP_AST, OP_ST)) return use->stat;
  return nullptr;
}

const STAT* only_def_of_operand(const Accumulation& found) {
  const TUSE* use = STAT_Tuse_At(found.update, &found.operand_before());
  const TDEF* def = use ? TUSE_Only_Def(use) : nullptr;
  return def ? def->stat : nullptr;
}

// Whether the extraction of `extract` from a reduction of group `reduction` feeds an update of group `update` that
// can work on the vector instead; `found` is cleared first and holds the statements on success.
bool ILG_Match_Load_Update_Store(STAT* extract, operation_group reduction, operation_group update_group,
                                 Accumulation& found) {
  found = {};
  OPER* lvs = extract->oper;
  const DTYPE dtype = lvs->dest()->dtype;
  if (!reduction_of(extract, reduction)) return false;
  STAT* update = ILG_Single_Use_Of_Group(extract->bblock, extract, update_group);
  if (!update || update->oper->operands().size() != 2) return false;
  // The reduced vector must still hold the same value where the update takes its place.
  if (PEEPHOLE_Defined_Between(extract, update, lvs->src1())) return false;

  Accumulation match = {extract, update, update};
  if (reduction == OP_VSUM) {
    match.result = ILG_Single_Use_Of_Group(update->bblock, update, OP_ASSIGN);
    if (!match.result) return false;
  }
  // Operations of length 1 neither convert nor widen.
  if (match.total()->dtype != dtype || update->oper->dest()->dtype != dtype) return false;

  bool other_is_extract = false;
  STAT* load = load_of(match, other_is_extract);
  if (load && !other_is_extract) return false;
  STAT* store = store_of(match);
  // The stored value is the total, not its address, and both accesses move one plain element.
  if (store && (store->oper->src1() != match.total() || !is_plain_access(store->oper, dtype))) return false;

  const bool in_loop = extract->bblock->qloop;
  if (load) {
    // The load must be all that defines the update's other operand, so that the vector load can stand for it.
    if (!store || !is_plain_access(load->oper, dtype) || !ILG_Single_Use(load) ||
        only_def_of_operand(match) != load)
      return false;
    if (ILG_Single_Use_Of_Group(extract->bblock, match.result, store->oper->group()) != store) return false;
    match.load = load;
  } else if (!store) {
    if (!in_loop) return false;
  } else {
    if (in_loop || ILG_Single_Use_Of_Group(extract->bblock, match.result, store->oper->group()) != store)
      return false;
  }
  match.store = store;
  found = match;
  return true;
}

// Only element 0 holds a reduction's result, and only that element is updated in place of the scalar.
std::optional<Accumulation> match_reduction(STAT* extract) {
  if (!CONST_Is_Int(extract->oper->element(), 0)) return std::nullopt;
  Accumulation found;
  for (const ReductionPair& pair : REDUCTION_PAIRS)
    if (ILG_Match_Load_Update_Store(extract, pair.reduction, pair.update, found)) return found;
  return std::nullopt;
}

// A load or a store of the total can be made from the vector just as well.
bool moves_total(const OPER* op, const VALUE* total) {
  if (!is_plain_access(op, total->dtype) || (OPER_Is_Load(op) ? op->dest() : op->src1()) != total) return false;
  int mentions = 0;
  for (const VALUE* value : op->values()) mentions += value == total;
  return mentions == 1;
}

// The first statement of the header of the outermost loop around the accumulation in which nothing else needs or
// changes the scalar; null when even its own loop has such a statement.
STAT* insertion_point(const Accumulation& found) {
  const VALUE* total = found.total();
  if (found.operand_before() != total || VALUE_Changes_Unseen(total)) return nullptr;
  const QLOOP* kept_in = nullptr;
  for (const QLOOP* loop = found.extract->bblock->qloop; loop; kept_in = loop, loop = loop->parent) {
    for (const BBLOCK* block : loop->blocks()) {
      if (kept_in && kept_in->contains(block)) continue;
      for (const STAT* stat : block->stats()) {
        if (stat == found.update || stat == found.result || !stat->oper->values().contains(total)) continue;
        // A statement that only writes the scalar counts as well: the vector would not see the new value.
        const bool before_copy = STAT_Is_After(found.update, stat) && STAT_Is_After(stat, found.result);
        if (before_copy || !moves_total(stat->oper, total)) return kept_in ? kept_in->header->first_stat : nullptr;
      }
    }
  }
  return kept_in ? kept_in->header->first_stat : nullptr;
}

TEMP* one_element_before(STAT* stat, DTYPE dtype = DTYPE_SI32) {
  TEMP* length = ILG_New_Vector_Temp(dtype);
  STAT_Insert_Before(stat, IL_New_Assign_Stat(length, CONST_Int(dtype, 1), stat));
  return length;
}

bool is_retained(const VAR* var, const QLOOP* loop) {
  const STAT* begin = loop ? QLOOP_Begin_Stat(loop) : nullptr;
  const loop_directive_set* directives = begin ? begin->oper->directives() : nullptr;
  for (sym_info** symbol = directives ? directives->retain.symbols : nullptr; symbol && *symbol; ++symbol)
    if (*symbol == var->info) return true;
  return false;
}

// Makes the scalar load or store `stat` a VLOAD into or a VSTORE of element 0 of `vector` (kind OP_VLOAD or
// OP_VSTORE), keeping its place.
POSITION* ILG_Make_Vector_Memory_Op(operation_group kind, STAT* stat, VALUE* vector, const QLOOP* loop) {
  const OPER* op = stat->oper;
  memory_address address = OPER_Address(op).strided(si64(0));
  if (!address.displacement) address.displacement = si64(0);
  TEMP* length = one_element_before(stat);
  const operation_word word =
      op->with_group(kind).with_uncached(!P2OPT_vec_retain_store && !is_retained(op->var(), loop));
  OPER* access = kind == OP_VLOAD ? OPER_New_Load(word, vector, address, {nullptr, length})
                                  : OPER_New_Store(word.with_non_overtaking(true), vector, address, {nullptr, length});
  STAT_Replace_Oper(stat, OPER_Inherit(OPER_Set_Subscripts(access, {si64(0)}, {si64(0)}), op));
  return stat->oper->position;
}

// The update becomes its vector form on element 0: dest = p op q.
void ILG_Vectorize_Reduction_Stat(STAT* update, VALUE* dest, VALUE* p, VALUE* q) {
  TEMP* length = one_element_before(update);
  const operation_group group = OP_Vector_Of_Scalar(update->oper->group());
  OPER* op = STAT_Change_Word(update, update->oper->with_group(group));
  op->operands()[0] = p;
  op->operands()[1] = q;
  op->dest() = dest;
  OPER_Set_Lanes(op, {nullptr, length});
}

void remove_scalar_statements(const Accumulation& found) {
  STAT_Remove(found.extract);
  if (found.result != found.update) STAT_Remove(found.result);
}

void accumulate_in_memory(const Accumulation& found) {
  TEMP* after = new_vector(found.update->oper->dest()->dtype);
  VALUE* before = found.operand_before();
  if (found.load) {
    before = new_vector(found.load->oper->dest()->dtype);
    ILG_Make_Vector_Memory_Op(OP_VLOAD, found.load, before, found.load->bblock->qloop);
  }
  const auto [p, q] = found.vector_operands(before);
  ILG_Vectorize_Reduction_Stat(found.update, after, p, q);
  ILG_Make_Vector_Memory_Op(OP_VSTORE, found.store, after, found.store->bblock->qloop);
  remove_scalar_statements(found);
}

// The edges are split only at the end, since the loops know nothing of new blocks.
class EdgeTransfers {
 public:
  // One loop's exit may be the entrance of the next, which must find the scalar ready.
  void on_entrance(const BBLOCK* from, const BBLOCK* to, OPER* op) { pending(from, to).push_back(op); }
  void on_exit(const BBLOCK* from, const BBLOCK* to, OPER* op) {
    std::vector<OPER*>& ops = pending(from, to);
    ops.insert(ops.begin(), op);
  }

  void split_edges() const {
    for (const auto& [edge, ops] : edges_) {
      BBLOCK* block = BBLOCK_Split_Edge(BBLOCK_Get(edge.first), BBLOCK_Get(edge.second));
      for (OPER* op : ops) {
        // The scalar enters element 0 alone: W = 1, then the broadcast with W as its length.
        if (op->is(OP_VBRD)) {
          TEMP* length = ILG_New_Vector_Temp(DTYPE_SI32);
          const operation_word assign = operation_word(OP_ASSIGN, TC_SI32).with_volatility(op->volatility());
          ILG_Emit_Three_Field_Op(block, assign, length, CONST_Int(DTYPE_SI32, 1), op->position);
          OPER_Set_Lanes(op, {nullptr, length});
        }
        BBLOCK_Append_Stat(block, new_stat(op));
      }
    }
  }

 private:
  std::vector<OPER*>& pending(const BBLOCK* from, const BBLOCK* to) { return edges_[{from->number, to->number}]; }

  std::map<std::pair<int, int>, std::vector<OPER*>> edges_;
};

// On each edge into the loop (kind OP_VBRD) the scalar is broadcast into the vector; on each edge out of it (kind
// OP_LVS) element 0 goes back to the scalar.
void ILG_Insert_Edge_Transfers(operation_group kind, VALUE* total, TEMP* vector, POSITION* position,
                               const QLOOP* loop, EdgeTransfers& transfers) {
  for (const BBLOCK* block : loop->blocks()) {
    if (kind == OP_VBRD) {
      for (const BBLOCK* pred : block->preds)
        if (!loop->contains(pred)) {
          OPER* op = OPER_New_Unary({OP_VBRD, VALUE_Type_Code(total)}, vector, total);
          op->position = position;
          transfers.on_entrance(pred, block, op);
        }
      continue;
    }
    for (const BBLOCK* succ : block->succs)
      if (!loop->contains(succ)) {
        OPER* op = OPER_New_Element_Move(OP_LVS, total, vector, CONST_Int(DTYPE_SI32, 0));
        op->position = position;
        transfers.on_exit(block, succ, op);
      }
  }
}

// Keeps `total` in element 0 of `vector` throughout the loop whose header `point` begins.
void ILG_Emit_Broadcast_And_Extract(const OPER* lvs, const STAT* point, VALUE* total, TEMP* vector,
                                    EdgeTransfers& transfers) {
  const QLOOP* loop = point->bblock->qloop;
  ILG_Insert_Edge_Transfers(OP_VBRD, total, vector, lvs->position, loop, transfers);
  ILG_Insert_Edge_Transfers(OP_LVS, total, vector, lvs->position, loop, transfers);
  for (const BBLOCK* block : loop->blocks())
    for (STAT* stat : block->stats())
      if (moves_total(stat->oper, total))
        ILG_Make_Vector_Memory_Op(OPER_Is_Load(stat->oper) ? OP_VLOAD : OP_VSTORE, stat, vector, block->qloop);
}

void keep_reductions_in_vectors(const std::vector<STAT*>& extractions, std::vector<bool>& removed) {
  require_phase_info(INFO_QLOOP_Compute);
  require_def_use_chains();
  std::vector<Accumulation> in_registers, in_memory;
  std::vector<bool> is_extraction(TEMP_Count());
  for (const STAT* extract : extractions)
    if (const TEMP* temp = VALUE_As_Temp(extract->oper->dest())) is_extraction[temp->number] = true;
  for (STAT* extract : extractions) {
    std::optional<Accumulation> found = match_reduction(extract);
    if (!found) continue;
    // The sum of two reductions would be rewritten for each.
    const TEMP* before = VALUE_As_Temp(found->operand_before());
    if (before && is_extraction[before->number]) continue;
    if (!found->load && extract->bblock->qloop)
      in_registers.push_back(*found);
    else
      in_memory.push_back(*found);
  }
  if (!P2OPT_vec_opt_reduction_lvs) return;

  // Every place is found before any statement changes; it is kept in the extraction's vector statement.
  for (const Accumulation& found : in_registers) {
    STAT* point = insertion_point(found);
    found.extract->vstat = point ? VSTAT_New(point) : nullptr;
  }
  EdgeTransfers transfers;
  for (const Accumulation& found : in_registers) {
    const VSTAT* point = std::exchange(found.extract->vstat, nullptr);
    if (!point) continue;
    TEMP* vector = new_vector(found.total()->dtype);
    ILG_Emit_Broadcast_And_Extract(found.extract->oper, point->stat, found.total(), vector, transfers);
    removed[found.extract->number] = true;
    const auto [p, q] = found.vector_operands(vector);
    ILG_Vectorize_Reduction_Stat(found.update, vector, p, q);
    remove_scalar_statements(found);
  }
  for (const Accumulation& found : in_memory) {
    removed[found.extract->number] = true;
    accumulate_in_memory(found);
  }
  transfers.split_edges();
}

// ---- The way through memory

PACK* LVS_PACK = nullptr;
int work_variable_count = 0;

// A 32-bit element takes 4 bytes, any other 8.
int element_bytes(DTYPE dtype) { return DTYPE_Width(dtype) == 32 ? 4 : 8; }

// The variables share their bytes, as each holds a value only from one statement to the next. Threads cannot share
// them, so they are then in the frame of each routine, which the vectoriser's entry forgets.
VAR* work_variable(DTYPE dtype) {
  for (VAR* var : Chain<VAR>{LVS_PACK ? LVS_PACK->vars : nullptr})
    if (var->dtype == dtype) return var;

  std::optional<module_level_scope> module_level;
  if (!GLOB_parallel) module_level.emplace();
  const int bytes = element_bytes(dtype);
  if (!LVS_PACK) {
    LVS_PACK = GLOB_parallel ? PACK_Create("LVS_PACK", bytes, bytes, ALLOC_AUTO, LINFO_INTERN)
                             : PACK_Create("LVS_PACK", bytes, bytes, ALLOC_STATIC, LINFO_COMMON);
    // A later routine may need a wider variable, so the module's packet is laid out only at the module's end.
    LVS_PACK->grows = !GLOB_parallel;
  }
  if (LVS_PACK->align.modulus < bytes) PACK_Set_Align(LVS_PACK, bytes);
  if (LVS_PACK->size < static_cast<uint64_t>(bytes)) PACK_Set_Size(LVS_PACK, bytes);
  VAR* var = VAR_Create_Scalar(SYMTAB_Make_Unique_Name("lvs_wk", ++work_variable_count), bytes, 0, bytes, 0, dtype);
  VAR_Set_Pack(LVS_PACK, var);
  return var;
}

memory_address address_of(VAR* var, STAT* before) {
  if (GLOB_parallel)
    for (TEMP* temp : temp_table)
      if (temp->frame_ptr) return memory_address(var, temp, si64(0)).displaced(LTCONST_Var_Address(DTYPE_SI64, var));

  TEMP* base = ILG_New_Vector_Temp(DTYPE_P64);
  OPER* address = OPER_New_Address(OP_LEA, base, memory_address(var, LTCONST_Var_Address(DTYPE_P64, var)));
  STAT_Insert_Before(before, new_stat(OPER_Inherit(address, before->oper)));
  return memory_address(var, base, si64(0)).displaced(si64(var->offset));
}

void extract_through_memory(STAT* stat) {
  const OPER* op = stat->oper;
  VALUE* size = si64(element_bytes(op->dest()->dtype));
  const operand_type_code type = VALUE_Type_Code(op->dest());
  const memory_address address = address_of(work_variable(op->dest()->dtype), stat);
  OPER* store = OPER_New_Store(operation_word(OP_VSTORE, type).with_non_overtaking(true), op->src1(),
                               address.strided(size), {nullptr, one_element_before(stat, DTYPE_SI64)});
  OPER* load = OPER_New_Load({OP_ALD, type}, op->dest(), address);
  for (OPER* access : {store, load}) OPER_Inherit(OPER_Set_Subscripts(access, {size}, {si64(0)}), op);
  STAT_Insert_After(stat, new_stat(load));
  STAT_Replace_Oper(stat, store);
}

// Latest first, by number.
std::vector<STAT*> element_extractions() {
  std::vector<STAT*> found;
  for (int number = STAT_Count() - 1; number >= 0; --number) {
    STAT* stat = STAT_Get(number);
    if (stat && stat->bblock && stat->oper->is(OP_LVS)) found.push_back(stat);
  }
  return found;
}

}  // namespace

void VEC_Reset() {
  LVS_PACK = nullptr;
  work_variable_count = 0;
}

void ILG_Optimize_LVS() {
  plain_vector_code = {};
  VEC_Begin_Pools();
  vectoriser_pools& pools = VEC_Pools();
  pool_reset(pools.loop_record);
  pool_reset(pools.per_loop);
  for (pool_record* pool : {&pools.dependence, &pools.scratch, &TEMP_vec_set_pool}) pool_rewind(*pool);
  invalidate_all_infos();
  BBLOCK_Remove_Unreachable();

  const std::vector<STAT*> extractions = element_extractions();
  if (!extractions.empty()) {
    std::vector<bool> removed(STAT_Count());
    keep_reductions_in_vectors(extractions, removed);
    if (P2OPT_vec_replace_lvs)
      for (STAT* stat : extractions)
        if (!removed[stat->number] && CONST_Is_Int(stat->oper->element(), 0)) extract_through_memory(stat);
  }
  VEC_End_Pools();
  invalidate_all_infos();
}
