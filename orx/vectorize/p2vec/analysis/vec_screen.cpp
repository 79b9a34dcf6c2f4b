// Rules out the loops whose shape, size or statements the vectoriser cannot handle, before any is analysed.
#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "analysis/loop_nest.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/records/queries.h"
#include "symtab/names.h"
#include "symtab/rdecl.h"
#include "tdu/tdu.h"
#include "util/small_vector.h"

namespace {

constexpr int MAX_STATEMENTS = 50000;
constexpr int MAX_CALLS = 5000;
constexpr int MAX_MEMORY_REFERENCES = 5000;
constexpr int MAX_BRANCHES = 500;
constexpr int MAX_NEST_DEPTH = 5;

constexpr std::string_view RUNTIME_SUPPORT_PREFIX = "__ORXf2003_";

// Of a loop and those in it.
struct LoopSize {
  int statements = 0;
  int memory_references = 0;
  int branches = 0;
  int calls = 0;

  void add(const LoopSize& inner) {
    statements += inner.statements;
    memory_references += inner.memory_references;
    branches += inner.branches;
    calls += inner.calls;
  }
};

int sll_copy_count;

// What the copies did to the records of definitions and uses that the screening found.
enum class CopyRecords { EXACT, OUT_OF_ORDER, SPOILED };
CopyRecords copy_records;
std::vector<TUSE*> copy_uses;

bool records_are_kept() {
  return phase_info_valid(INFO_TDU_Create_Tdefs_And_Tuses) && phase_info_valid(INFO_TDEF_Compute_Reaching_Tdefs);
}

// How many blocks back the definitions that reach a copy are looked for. Past them, the records are built again.
constexpr int SEARCH_BLOCKS = 64;

// The definitions of the temp that reach the end of the block, in the order of a build; or none when they are not
// found near. The last definition in a block is the only one that leaves it, and a use after every definition in a
// block is reached by those that reach its end; a block with neither passes on what reaches its start.
std::optional<SmallVector<TDEF*, 4>> defs_reaching_end(const BBLOCK* block, const TEMP* temp) {
  SmallVector<TDEF*, 4> defs;
  std::vector<const BBLOCK*> seen{block}, pending{block};
  auto last_mention = [&](const BBLOCK* block) {
    for (const STAT* stat : block->reversed_stats()) {
      for (TDEF* def : stat->tdefs)
        if (def->value() == temp) return defs.push_back(def), true;
      for (const TUSE* use : stat->tuses)
        if (use->value() == temp) return defs.append(use->reaching_defs.begin(), use->reaching_defs.end()), true;
    }
    return false;
  };
  while (!pending.empty()) {
    const BBLOCK* at = pending.back();
    pending.pop_back();
    if (last_mention(at)) continue;
    for (const BBLOCK* pred : at->preds) {
      if (std::find(seen.begin(), seen.end(), pred) != seen.end()) continue;
      if (seen.size() == SEARCH_BLOCKS) return std::nullopt;
      seen.push_back(pred);
      pending.push_back(pred);
    }
  }
  std::sort(defs.begin(), defs.end(), [](const TDEF* a, const TDEF* b) { return a->number > b->number; });
  defs.resize(std::unique(defs.begin(), defs.end()) - defs.begin());
  return defs;
}

// The copies that were given records.
std::vector<STAT*> copy_statements() {
  std::vector<STAT*> stats;
  stats.reserve(copy_uses.size());
  for (const TUSE* use : copy_uses) stats.push_back(use->stat);
  return stats;
}

// A build lists the uses that a definition reaches by number, and renumbering keeps the order of the others.
void list_copies_as_reached() {
  auto by_number = [](const TUSE* a, const TUSE* b) { return a->number < b->number; };
  for (TUSE* use : copy_uses)
    for (TDEF* def : use->reaching_defs) {
      TDU_Append(def->reached_uses, use);
      std::inplace_merge(def->reached_uses.begin(), def->reached_uses.end() - 1, def->reached_uses.end(), by_number);
    }
}

// A copy at the end of the pre-header defines a new temp, which nothing reads, so what every other use is reached by
// stays as it was.
void give_copy_records(STAT* copy, const STAT* accumulation) {
  const TEMP* accumulated = VALUE_As_Temp(accumulation->oper->dest());
  const std::optional<SmallVector<TDEF*, 4>> entering =
      VALUE_Changes_Unseen(accumulated) ? std::nullopt : defs_reaching_end(copy->bblock, accumulated);
  if (!entering) {
    copy_records = CopyRecords::SPOILED;
    return;
  }

  // A build numbers the records in the order of the statements, and a new statement may take a number that a removed
  // one left free.
  const bool numbered_last = copy->number == STAT_table.size() - 1 && TDEF_table.count == TDEF_Set_Size() &&
                             TUSE_table.count == TUSE_Set_Size();
  if (!numbered_last) copy_records = CopyRecords::OUT_OF_ORDER;
  STAT_Create_Tdefs_And_Tuses(copy);
  TUSE* use = copy->tuses[0];
  use->reaching_defs = TDU_New_Array<TDEF>(entering->size());
  std::copy(entering->begin(), entering->end(), use->reaching_defs.begin());
  copy_uses.push_back(use);
  if (phase_info_valid(INFO_TDU_Collect_Defining_Tdefs))
    LIST_Push(VALUE_As_Temp(copy->oper->dest())->defining_tdefs, copy->tdefs[0], TDEF_defining_list_pool);
}

void report(const QLOOP* loop, int number, const char* text = nullptr) {
  if (!loop->info->no_message) report_loop_vector_diag(loop, number, VEC_Loop_Position(loop), text);
}

bool VEC_Call_Has_Vector_Form(QLOOP* loop, const STAT* call) {
  if (VEC_Call_Is_Vectorisable(call)) return true;
  const RDECL* callee = STAT_Callee(call);
  const char* name = !callee ? " " : callee->user_defined_name ? callee->user_defined_name : callee->name;
  if (!name) {
    for (QLOOP* outer = loop; outer; outer = outer->parent) outer->info->has_no_func_name_proc_call = true;
  } else if (std::string_view(name).substr(0, RUNTIME_SUPPORT_PREFIX.size()) == RUNTIME_SUPPORT_PREFIX) {
    report(loop, MSG_OBSTRUCTIVE_STATEMENT);
  } else {
    report(loop, MSG_OBSTRUCTIVE_FUNCTION, name);
  }
  return false;
}

bool is_accumulation(const OPER* op) {
  return op->is(OP_GADD) && TC_Is_Word_Integer(op->type()) && op->operands().size() == 2 &&
         op->uses().contains(op->dest());
}

// The temp may turn out to be an index, whose initial value then needs a name.
void VEC_Add_Sll_Copy(const QLOOP* loop, const STAT* accumulation) {
  if (!loop->pre_header) return;
  TEMP* temp = VALUE_As_Temp(accumulation->oper->dest());
  temp->vec_index = true;
  const char* name = SYMTAB_Make_Qualified_Name(temp->name ? temp->name : "", "VEC_SLL", ++sll_copy_count);
  TEMP* initial = TEMP_Create(temp->dtype, name);
  initial->vec_index = true;
  STAT* copy = IL_New_Assign_Stat(initial, temp, accumulation);
  BBLOCK_Append_Stat(loop->pre_header, copy);
  if (copy_records != CopyRecords::SPOILED) give_copy_records(copy, accumulation);
}

// Tells whether the statement leaves the loop a chance.
bool scan_statement(QLOOP* loop, const STAT* stat, LoopSize& size) {
  const OPER* op = stat->oper;
  size.statements += !OPER_Is_Pseudo(op);
  size.branches += OPER_Is_Branch(op);
  size.memory_references += OPER_Is_Memref(op);
  if (is_accumulation(op)) VEC_Add_Sll_Copy(loop, stat);

  // A volatile access obstructs as well: its elements may not be read or written together.
  const bool volatile_like = op->volatility() == SUPER_VOL || (OPER_Is_Memref(op) && OPER_Is_Volatile(op));
  const bool assembly = op->is(OP_ASM, OP_EASM);
  for (bool obstructs : {volatile_like, assembly})
    if (obstructs) report(loop, MSG_OBSTRUCTIVE_STATEMENT);
  if (volatile_like || assembly) return false;
  if (!OPER_Is_Call(op)) return true;
  if (!VEC_Call_Has_Vector_Form(loop, stat)) return false;
  ++size.calls;
  return true;
}

bool VEC_Scan_Loop_Statements(QLOOP* loop, LoopSize& size) {
  bool ok = true;
  // The copies that the scan adds go to the pre-header, outside the loop.
  for (const STAT* stat : QLOOP_Own_Stats(loop)) ok &= scan_statement(loop, stat, size);

  auto limit = [&](int count, int most, int message) {
    if (count <= most) return;
    report(loop, message);
    ok = false;
  };
  limit(size.statements, MAX_STATEMENTS, MSG_TOO_MANY_STATEMENTS);
  limit(size.calls, MAX_CALLS, MSG_TOO_MANY_CALLS);
  limit(size.memory_references, MAX_MEMORY_REFERENCES, MSG_TOO_MANY_MEMORY_REFERENCES);
  limit(size.branches, MAX_BRANCHES, MSG_TOO_MANY_BRANCHES);
  return ok;
}

bool is_regular(const QLOOP* loop, const LoopSize& size) {
  return size.statements >= 2 && BITSET_Count(loop->entrances) == 1 && BITSET_Count(loop->back_edges) == 1;
}

// A test at the bottom, and at most one more way out.
bool VEC_Check_Loop_Shape(const QLOOP* loop) {
  const STAT* test = loop->info->closing_test();
  if (!loop->pre_header || !test || !test->oper->is(OP_IF_EQT, OP_IF_REL)) return false;
  if (!BITSET_Intersects(loop->exits, loop->back_edges)) return false;
  const int exits = BITSET_Count(loop->exits);
  return exits == 1 || (exits == 2 && (!loop->first_child || BBLOCK_Set_Contains(loop->exits, loop->header)));
}

// Tells whether the loop's contents allow those around it to be vectorised, whatever its own shape.
bool VEC_Check_Loop(QLOOP* loop, LoopSize& size) {
  QLOOP_INFO* info = loop->info;
  bool contents_ok = true;
  info->nest_depth = 1;
  for (QLOOP* inner : loop->children()) {
    LoopSize inner_size;
    const bool inner_ok = VEC_Check_Loop(inner, inner_size);
    if (contents_ok) {
      size.add(inner_size);
      info->nest_depth = std::max(info->nest_depth, inner->info->nest_depth + 1);
    }
    contents_ok &= inner_ok;
  }

  bool structure_ok = VEC_Check_Loop_Shape(loop);
  contents_ok &= info->nest_depth <= MAX_NEST_DEPTH;
  if (contents_ok) {
    contents_ok = VEC_Scan_Loop_Statements(loop, size);
    if (!is_regular(loop, size)) contents_ok = structure_ok = false;
  }
  if (!structure_ok) report(loop, MSG_UNVECTORIZABLE_LOOP_STRUCTURE);

  const directive_switch vector = info->directives->vector;
  if (vector.off() && directive_is_written(vector)) report(loop, MSG_NOVECTOR_SPECIFIED);
  info->cannot_be_forced = !contents_ok || !structure_ok;
  info->unvectorizable = info->cannot_be_forced || vector.off();
  return contents_ok;
}

// Marks left by an earlier run over the routine would pass for this one's.
void forget_temp_marks() {
  for (TEMP* temp : temp_table)
    if (temp && (temp->vec_index || temp->vtemp_info)) {
      temp->vec_index = false;
      temp->vtemp_info = nullptr;
    }
}

}  // namespace

bool VEC_Check_Loop_Structures() {
  forget_temp_marks();
  sll_copy_count = 0;
  copy_records = records_are_kept() ? CopyRecords::EXACT : CopyRecords::SPOILED;
  for (QLOOP* loop : outermost_qloops()) {
    LoopSize size;
    VEC_Check_Loop(loop, size);
  }
  if (sll_copy_count > 0) {
    // Sets by temp and the lists of the temps that each definition reads do not know the new ones.
    for (const phase_info* info : {&INFO_LT_Compute, &INFO_RTC_Compute, &INFO_TDU_Collect_Using_Tdefs})
      invalidate_phase_info(*info);
    if (copy_records == CopyRecords::SPOILED) {
      invalidate_data_infos();
    } else {
      if (copy_records == CopyRecords::OUT_OF_ORDER) TDU_Restore_Build_Order_After_Added(copy_statements(), {});
      if (phase_info_valid(INFO_TUSE_Compute_Reaching_Tuses)) list_copies_as_reached();
    }
  }
  copy_uses.clear();
  for (QLOOP* loop : routine_qloops())
    if (!loop->info->unvectorizable) return true;
  return false;
}
