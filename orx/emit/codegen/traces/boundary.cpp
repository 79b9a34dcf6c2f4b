#include "codegen/traces/boundary.h"

#include <algorithm>

#include "codegen/machine/mop.h"
#include "codegen/text_forms.h"
#include "codegen/machine/resources.h"
#include "codegen/traces/bank_tables.h"
#include "codegen/traces/mi.h"
#include "const/value_text.h"
#include "p3mem/p3mem.h"
#include "util/text.h"

namespace {

pool_record& pool = P3MEM_Work_Pool;

template <class T>
void free_array(const pool_array<T>& array) {
  if (array.items) pool_delete(pool, array.items, array.capacity);
}

// The scheduler's shared array of nops stands for the operations of a cycle that holds nothing else. It belongs to no
// cycle, so no cycle writes, grows or gives it back: each of those would change every cycle that shares it.
bool has_shared_mops(const cycle* each) { return each->mops.items == MOP_NOP_ARRAY; }

void free_mops(const cycle* each) {
  if (!has_shared_mops(each)) free_array(each->mops);
}

std::string mi_text(const mi* origin) { return origin ? format_text("mi(%d) ", origin->number) : "mi(NIL)"; }
std::string mop_text(const MOP* mop) { return mop ? MOP_Format(mop) : "mop(NIL)"; }

std::string value_in_force(const std::string& name, const VALUE* value) {
  return name + (value ? ":\n" + VALUE_Text(value) : "(nil)\n");
}

def_use_list* new_def_use(DEF_USE_KIND kind, int length, int trace_number, int cycle_index, int extra_index) {
  auto* list = pool_new<def_use_list>(pool, def_use_list{kind, trace_number, cycle_index, extra_index, {}});
  if (length <= 0) return list;
  list->entries.reserve(length, pool);
  list->entries.count = length;
  std::fill(list->entries.begin(), list->entries.end(), def_use_entry{});
  return list;
}

}  // namespace

void DEFUSE_Free(def_use_list* list) {
  free_array(list->entries);
  pool_delete(pool, list);
}

std::vector<def_use_entry*>& DEFUSE_Entries_Vector(std::vector<def_use_entry*>& vector, const def_use_list* list) {
  for (def_use_entry& entry : list->entries) vector.push_back(&entry);
  return vector;
}

def_use_list* DEFUSE_New_Def(int length, int trace_number, int cycle_index, int extra_index) {
  return new_def_use(DEF_LIST, length, trace_number, cycle_index, extra_index);
}

def_use_list* DEFUSE_New_Use(int length, int trace_number, int cycle_index) {
  return new_def_use(USE_LIST, length, trace_number, cycle_index, 0);
}

void DEFUSE_Add(def_use_list* list, VALUE* value, LOC loc) {
  constexpr int FIRST_ROOM = 8;
  pool_array<def_use_entry>& entries = list->entries;
  if (entries.size() == entries.capacity) entries.reserve(entries.capacity ? 2 * entries.capacity : FIRST_ROOM, pool);
  entries.push_back({value, loc}, pool);
}

std::string DUENTRY_Format(const def_use_entry& entry) {
  return entry.value ? Format_IL_Value(entry.value) : "UD(NIL)";
}

std::string DEFUSE_Format(const def_use_list* list) {
  constexpr int PER_LINE = 5;
  std::string text;
  switch (list->kind) {
    case DEF_LIST:
      text = format_text("DEF(%d:%d:%d)", list->trace_number, list->cycle_index, list->extra_index);
      break;
    case USE_LIST: text = format_text("USE(%d:%d)", list->trace_number, list->cycle_index); break;
    default: text = "USE_DEF(Error: neither use or def)";
  }
  append_format(text, "  length:%d\n", list->entries.size());
  for (int i = 0; i < list->entries.size(); i++)
    append_format(text, "%-15s%s", DUENTRY_Format(list->entries[i]).c_str(), (i + 1) % PER_LINE ? "" : "\n");
  return text;
}

void CYCLESEQ_Free(cycle_sequence* sequence) {
  for (cycle* each : sequence->cycles) {
    free_mops(each);
    free_array(each->mis);
    pool_delete(pool, each);
  }
  if (!sequence->cycles.empty()) pool_delete(pool, sequence->cycles.data(), sequence->cycles.size());
  pool_delete(pool, sequence);
}

void WIND_Free(wind_list_state* wind) {
  MEMBANK_Free_Table(wind->bank_disamb);
  LOCLIST_Free(wind->registers);
  LOCLIST_Free(wind->free_registers);
  RES_Request_Free(wind->resources);
  pool_delete(pool, wind);
}

wind_list_state* WIND_New(MEMBANK_TABLE* bank_disamb, loc_list registers, loc_list free_registers,
                          resource_request* resources) {
  return pool_new<wind_list_state>(pool, wind_list_state{bank_disamb, registers, free_registers, resources, 0});
}

wind_list_state* WIND_New_Counted(MEMBANK_TABLE* bank_disamb, loc_list registers, resource_request* resources,
                                  int count) {
  return pool_new<wind_list_state>(pool, wind_list_state{bank_disamb, registers, {}, resources, count});
}

// Every array of a cycle comes from the one pool, which CYCLE_Release and CYCLESEQ_Free give them back to.
cycle* CYCLE_New(int count) {
  cycle* each = pool_new<cycle>(pool);
  if (count > 0) CYCLE_Reset_Slots(each, count);
  return each;
}

cycle* CYCLE_New_Empty() { return pool_new<cycle>(pool); }

void CYCLE_Init(cycle* each, int count, MOP** mops) {
  *each = {};
  if (count <= 0) return;
  each->mops = {mops, count, count};
  each->mis = {pool_new_array<mi*>(pool, count), count, count};
}

// The slots that the cycle had hold nops.
void CYCLE_Alloc_Mops(cycle* each, int n) {
  each->mops = {pool_new_array<MOP*>(pool, n), each->mops.count, n};
  std::fill_n(each->mops.items, std::min(each->mops.count, n), nop_mop);
}

void CYCLE_Grow_Mops(cycle* each, int n) { each->mops.reserve(n, pool); }

void CYCLE_Reset_Slots(cycle* each, int n) {
  if (each->mops.items) {
    has_shared_mops(each) ? CYCLE_Alloc_Mops(each, n) : CYCLE_Grow_Mops(each, n);
    each->mis.reserve(n, pool);
  } else {
    each->mops.count = 0;
    CYCLE_Alloc_Mops(each, n);
    each->mis = {pool_new_array<mi*>(pool, n), 0, n};
  }
  each->mops.count = each->mis.count = n;
}

cycle_sequence* CYCLESEQ_New(int count) {
  auto* sequence = pool_new<cycle_sequence>(pool);
  if (count > 0) sequence->cycles = {pool_new_array<cycle*>(pool, count), size_t(count)};
  for (cycle*& each : sequence->cycles) each = pool_new<cycle>(pool);
  return sequence;
}

void CYCLE_Append(cycle* to, MOP* mop, mi* origin) {
  to->mops.push_back(mop, pool);
  to->mis.push_back(origin, pool);
}

void CYCLE_Reserve(cycle* each, int operations) {
  each->mops.reserve(operations, pool);
  each->mis.reserve(operations, pool);
}

void CYCLE_Release(cycle* each) {
  free_mops(each);
  free_array(each->mis);
  *each = {};
}

std::string CYCLE_Format(const cycle* each) {
  if (!each || each->mops.empty()) return "\tcycle(nil)";
  std::string text;
  for (int i = 0; i < each->mops.size(); i++)
    text += (i ? "\n\t" : "\t") + mi_text(each->mis[i]) + "\t" + mop_text(each->mops[i]);
  return text;
}

std::string CYCLE_Format_Compact(const cycle* each) {
  std::string text;
  for (int i = 0; each && i < each->mops.size(); i++) {
    if (each->mops[i] == nop_mop) continue;
    const std::string line = mop_text(each->mops[i]);
    text += "  " + mi_text(each->mis[i]) + (line.empty() ? "\n" : line);
  }
  return text;
}

std::string CYCLESEQ_Format(const cycle_sequence* sequence) {
  if (CYCLESEQ_Get_Count(sequence) == 0) return "cycle_sequence(nil)\n";
  std::string text;
  for (const cycle* each : sequence->cycles) text += CYCLE_Format(each) + "\n";
  return text;
}

location_reach* REACH_New_Use(cycle_sequence* schedule, wind_list_state* wind, def_use_list* uses) {
  return pool_new<location_reach>(pool, EDGE_JOIN, schedule, wind, uses);
}

location_reach* REACH_New_Def(cycle_sequence* schedule, wind_list_state* wind, def_use_list* defs,
                              LOCATIONS_REACHED reached) {
  return pool_new<location_reach>(pool, EDGE_SPLIT, schedule, wind, defs, reached);
}

void REACH_Free(location_reach* reach) {
  if (reach->schedule) CYCLESEQ_Free(reach->schedule);
  if (reach->wind_state) WIND_Free(reach->wind_state);
  if (reach->def_use) DEFUSE_Free(reach->def_use);
  pool_delete(pool, reach);
}

std::string REACH_Format(const location_reach* reach) {
  constexpr const char* reached_names[] = {"ALL", "BOTTOM", "TOP"};
  std::string text;
  switch (reach->edge_type) {
    case EDGE_SPLIT:
      text = "EDGE_SPLIT";
      if (reach->locations_reached >= REACHED_ALL && reach->locations_reached <= REACHED_TOP)
        append_format(text, " locations_reached(%s)", reached_names[reach->locations_reached]);
      text += " def:\n" + DEFUSE_Format(reach->def_use);
      break;
    case EDGE_JOIN: text = "EDGE_JOIN use:\n" + DEFUSE_Format(reach->def_use); break;
    default: text = "UNKNOWN EDGE_TYPE";
  }
  text += "\n";
  text += reach->schedule ? "Partial schedule:\n" + CYCLESEQ_Format(reach->schedule) : "Partial schedule(nil)\n";
  return text + value_in_force("vl_value", reach->vl_value) + value_in_force("mask_value", reach->mask_value);
}
