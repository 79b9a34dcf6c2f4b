// Makes the vectoriser's small records, and keeps the pools that they live in.
#include "p2vec/records/ploop_info.h"

#include <algorithm>

#include "const/const.h"
#include "const/value_text.h"
#include "diophantine/diophantine.h"
#include "dump_graph/print.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/queries.h"
#include "p2vec/records/temp_vec_set.h"
#include "p2vec/records/vblock_info.h"
#include "util/fatal.h"
#include "util/text.h"

namespace {

// Creates the records for temps, indexes, dependences and pieces, and owns the pools that hold
// them. VEC_Begin_Pools must run before the first record is made, and nothing from these pools may
// be used after VEC_End_Pools. A temp's record is reached in two ways, through the loop's list and
// through the temp's own pointer; the attach and detach calls set and clear the pointers while the
// list stays. For an index, INDEX_INFO_New takes the addition apart and INDEX_Find_Init searches
// the pre-header for the starting value.
vectoriser_pools pools;
pool_record* const all_pools[] = {&pools.loop_record, &pools.per_loop, &pools.dependence, &pools.scratch,
                                  &TEMP_vec_set_pool};

// Blocks outlive the pool that holds their VBLOCK_INFO, so a pointer left here would lead vblock()
// to return released memory.
void forget_block_infos() {
  for (BBLOCK* block : BBLOCK_table) block->vblock_info = nullptr;
}

// The constant that an assignment before the loop has put into what `copy` reads, or null.
VALUE* constant_copied_by(const STAT* copy) {
  const STAT* definition = VEC_Only_Reaching_Stat(copy, copy->oper->src1());
  if (!definition || !definition->oper->is(OP_ASSIGN)) return nullptr;
  return CONST_Is_Int(definition->oper->src1()) ? definition->oper->src1() : nullptr;
}

// Room for any sum that the limits of limited arithmetic let through, many times over.
constexpr size_t kLongestSumText = 1 << 16;

// The most that one dump of an index prints.
constexpr size_t kLongestDump = 2047;

std::string sum_text(const SUM* sum) {
  if (!sum) return {};
  std::string text(kLongestSumText, '\0');
  // The formatter returns the end of what it wrote, so the difference is the length, and the
  // unused rest of the buffer is cut off.
  text.resize(DE_Format_Sum(text.data(), text.data() + text.size(), sum) - text.data());
  return text;
}

}  // namespace

vectoriser_pools& VEC_Pools() { return pools; }

void VEC_Begin_Pools() {
  for (pool_record* pool : all_pools) pool_init(*pool);
  forget_block_infos();
}

void VEC_End_Pools() {
  forget_block_infos();
  for (pool_record* pool : all_pools) pool_release(*pool);
}

VBLOCK_INFO& vblock(BBLOCK* block) {
  // The record is made on first request, so callers need not create one beforehand.
  if (!block->vblock_info) block->vblock_info = pool_new<VBLOCK_INFO>(VEC_Pools().loop_record);
  return *block->vblock_info;
}

PLOOP* PLOOP_New() { return pool_new<PLOOP>(VEC_Pools().per_loop); }

DEP_INFO* DEP_INFO_New(VSTAT* target) {
  DEP_INFO* dep = pool_new<DEP_INFO>(VEC_Pools().per_loop);
  dep->target = target;
  return dep;
}

DEP_INFO* LIST_Find_Or_Add_Node(VSTAT* source, VSTAT* target) {
  // The search keeps one edge for each ordered pair, so callers can add flags to the result
  // without asking whether the edge is new. A new edge goes to the front, which is why `first` is
  // the one to return.
  for (DEP_INFO* dep : source->deps)
    if (dep->target == target) return dep;
  source->deps.push_front(DEP_INFO_New(target));
  return source->deps.first;
}

// ---- Temps

VTEMP_INFO* VTEMP_Info_New(TEMP* temp) {
  VTEMP_INFO* info = pool_new<VTEMP_INFO>(VEC_Pools().per_loop);
  info->temp = temp;
  return info;
}

// A record made here is neither attached to the temp nor put on a loop's list, so two calls for a
// temp without one give two separate records. VTEMP_Info_For does both.
VTEMP_INFO* VTEMP_Info_Get(TEMP* temp) { return temp->vtemp_info ? temp->vtemp_info : VTEMP_Info_New(temp); }

VTEMP_INFO* VTEMP_Info_For(QLOOP* loop, TEMP* temp) {
  if (temp->vtemp_info) return temp->vtemp_info;
  VTEMP_INFO* info = temp->vtemp_info = VTEMP_Info_New(temp);
  VTEMP_Info_Push(loop, info);
  // Invariance is tested first, so an index record is looked up only for a temp that the loop
  // changes. A temp that is neither keeps the default class.
  if (VEC_Invariant_Temp(loop, temp))
    info->vtemp_class = VTEMP_INVARIANT;
  else if ((info->index_info = VEC_Index_Info_Of(loop, temp)))
    info->vtemp_class = VTEMP_INDUCTION;
  return info;
}

void VTEMP_Info_Push(QLOOP* loop, VTEMP_INFO* info) { loop->info->temp_infos.push_front(info); }

bool VTEMP_Info_Remove(QLOOP* loop, VTEMP_INFO* info) {
  // `link` points at the pointer that leads to the record, so the first record is unlinked in the
  // same way as a later one. The record must be off the list before it is freed.
  VTEMP_INFO** link = &loop->info->temp_infos.first;
  while (*link && *link != info) link = &(*link)->next;
  if (!*link) return false;
  *link = info->next;
  VTEMP_Info_Free(info);
  return true;
}

void VTEMP_Info_Free(VTEMP_INFO* info) {
  // The temp may be detached or point to another record by now; only a pointer to this very record
  // is cleared.
  if (info->temp && info->temp->vtemp_info == info) info->temp->vtemp_info = nullptr;
  pool_delete(VEC_Pools().per_loop, info);
}

void VEC_Attach_Temp_Infos(QLOOP* loop) {
  for (VTEMP_INFO* info : loop->info->temp_infos) {
    info->temp->vtemp_info = info;
    // A mask kept from an earlier attachment is dropped, so each attachment starts without one.
    info->mask = nullptr;
  }
}

void VEC_Detach_Temp_Infos(QLOOP* loop) {
  for (VTEMP_INFO* info : loop->info->temp_infos) info->temp->vtemp_info = nullptr;
}

// ---- Indexes

bit_set* INDEX_Init_Work_Set() { return TEMP_Vec_Set_New_Empty(); }

// Reads the pre-header backwards. For `i = 5` it returns 5 and that assignment. If the pre-header
// has only `t = i`, it returns t and the copy, or the integer constant when one assignment of it
// is all that reaches the copy. In either case the value must be invariant in the loop and must
// not be redefined later in the pre-header.
VALUE* INDEX_Find_Init(QLOOP* loop, STAT* addition, STAT** init_stat) {
  const VALUE* index = addition->oper->dest();
  bit_set* defined_later = INDEX_Init_Work_Set();
  auto lasts = [&](const VALUE* value) {
    const TEMP* temp = VALUE_As_Temp(value);
    return VEC_Invariant_Temp(loop, value) && !(temp && TEMP_Set_Member(defined_later, temp));
  };

  STAT* copy = nullptr;
  for (STAT* stat : loop->pre_header->reversed_stats()) {
    OPER* op = stat->oper;
    if (op->defs().contains(index)) {
      // The index gets its value here, but not from something that still holds it at the end of
      // the pre-header. A copy found so far comes after this statement, so it has the right value
      // and can still serve.
      if (!op->is(OP_ASSIGN) || !lasts(op->src1())) break;
      *init_stat = stat;
      return op->src1();
    }
    // The destination is tested before this statement's own definitions join `defined_later`;
    // otherwise every copy would rule itself out. The first copy found is the last one in the
    // block.
    if (!copy && op->is(OP_ASSIGN) && op->src1() == index && lasts(op->dest())) copy = stat;
    for (VALUE* defined : op->defs())
      if (const TEMP* temp = VALUE_As_Temp(defined)) TEMP_Vec_Set_Add(defined_later, temp);
  }

  *init_stat = copy;
  if (!copy) return nullptr;
  VALUE* constant = constant_copied_by(copy);
  return constant ? constant : copy->oper->dest();
}

INDEX_INFO* INDEX_INFO_New(QLOOP* loop, STAT* addition) {
  const OPER* op = addition->oper;
  // The operand that is not the index is the increment: `i = i + 4` gives position 1, and `i = 4 +
  // i` gives position 0.
  const int step = op->operands()[0] == op->dest() ? 1 : 0;
  INDEX_INFO* index = pool_new<INDEX_INFO>(VEC_Pools().loop_record);
  index->Def_Stat = addition;
  index->Index_Temp = VALUE_As_Temp(op->dest());
  // VEC_Index_Info_Of turns away a temp without this mark, so the record can be found only once
  // the mark is set and INDEX_INFO_Push has listed it.
  index->Index_Temp->vec_index = true;
  index->Incr = op->operands()[step];
  index->Incr_Flag = op->inverted()[step];
  index->Init = INDEX_Find_Init(loop, addition, &index->Init_Stat);
  return index;
}

void INDEX_INFO_Push(QLOOP* loop, INDEX_INFO* index) { loop->info->index_infos.push_front(index); }

void INDEX_INFO_Dump(const INDEX_INFO* index) {
  std::string text = "\n       >>INDEX_INFO\n";
  text += format_text("           Def_Stat    :%d\n", index->Def_Stat->number);
  text += format_text("           Init_Stat   :%d\n", index->Init_Stat ? index->Init_Stat->number : -1);
  text += format_text("           Index_Temp  :%d\n", index->Index_Temp->number);
  text += format_text("           Index_Temp2 :%d\n", index->Index_Temp2 ? index->Index_Temp2->number : -1);
  text += "           Init_de :\n" + sum_text(index->Init_de) + "\n";
  text += "           Incr_de :\n" + sum_text(index->Incr_de) + "\n";
  text += "           Init        :" + (index->Init ? VALUE_Text(index->Init) : std::string()) + "\n";
  text += "           Incr        :" + VALUE_Text(index->Incr) + "\n";
  text += format_text("           Incr_Flag   :%s\n", index->Incr_Flag ? "T" : "F");
  text += "           Index_Flags :\n";
  const std::pair<bool, const char*> flags[] = {{index->used_in_ploop, "USED_IN_PLOOP"},
                                                {index->conditional, "CONDITIONAL"},
                                                {index->pre_ref, "PRE_REF"},
                                                {index->post_ref, "POST_REF"},
                                                {index->progress, "PROGRESS"}};
  for (auto [on, name] : flags)
    if (on) text += format_text("               %s\n", name);
  if (text.size() > kLongestDump) text.resize(kLongestDump);
  print("%s", text.c_str());
}

void PLOOP_INFO_Delete(const void* /*record*/) { internal_error("XXX_Delete must not be called."); }
