// What crosses the point where two traces meet: values in their locations, cycles that have yet to run, and the
// registers and resources that those keep busy. All of it lives as long as the routine.
#pragma once

#include <string>
#include <vector>

#include "codegen/machine/loc.h"
#include "util/list.h"
#include "util/pool_array.h"

struct MEMBANK_TABLE;
struct MOP;
struct mi;

// ---- Values

enum DEF_USE_KIND { DEF_LIST, USE_LIST };

struct def_use_entry {
  VALUE* value = nullptr;
  LOC loc;
};

// Where a scheduled trace leaves values (DEF), or expects them (USE). A value may be listed in several places.
struct def_use_list {
  DEF_USE_KIND kind = DEF_LIST;
  int trace_number = 0;
  int cycle_index = 0;
  int extra_index = 0;
  pool_array<def_use_entry> entries;
};

// With `length` entries, for the maker to fill by position, and none for a length of 0 or less.
def_use_list* DEFUSE_New_Def(int length, int trace_number, int cycle_index, int extra_index);
def_use_list* DEFUSE_New_Use(int length, int trace_number, int cycle_index);
// The entries and the record go back to the pool.
void DEFUSE_Free(def_use_list* list);
// Appends the addresses of the list's entries, in order.
std::vector<def_use_entry*>& DEFUSE_Entries_Vector(std::vector<def_use_entry*>& vector, const def_use_list* list);
// A full list grows to twice its room, or to 8 entries from none.
void DEFUSE_Add(def_use_list* list, VALUE* value, LOC loc);
std::string DUENTRY_Format(const def_use_entry& entry);
std::string DEFUSE_Format(const def_use_list* list);

// ---- Cycles

// The operations that issue together, in the order in which they are written, and the mi of each (or null).
struct cycle {
  pool_array<MOP*> mops;
  pool_array<mi*> mis;
};

struct cycle_sequence {
  Span<cycle*> cycles;
};

// That many slots, for the caller to fill; none for a count of 0 or less.
cycle* CYCLE_New(int count);
cycle* CYCLE_New_Empty();
// Takes the given operations, and a new mi for each.
void CYCLE_Init(cycle* each, int count, MOP** mops);
// Gives the cycle n slots; those past its old count are for the caller to fill.
void CYCLE_Reset_Slots(cycle* each, int n);
void CYCLE_Alloc_Mops(cycle* each, int n);
void CYCLE_Grow_Mops(cycle* each, int n);
inline int CYCLE_Get_Count(const cycle* each) { return each->mops.size(); }
inline MOP** CYCLE_Get_Mops(const cycle* each) { return each->mops.items; }
inline mi** CYCLE_Get_Mis(const cycle* each) { return each->mis.items; }
// Of slots the arrays already hold.
inline void CYCLE_Set_Count(cycle* each, int count) {
  require(count <= each->mops.capacity && count <= each->mis.capacity, "A cycle is given more slots than it holds.");
  each->mops.count = each->mis.count = count;
}
inline void CYCLE_Set_Mops(cycle* each, MOP** mops) { each->mops.items = mops; }
inline void CYCLE_Set_Mis(cycle* each, mi** mis) { each->mis.items = mis; }
inline void CYCLE_Set_Mop(cycle* each, MOP* mop, int slot) { each->mops[slot] = mop; }
inline void CYCLE_Set_Mi(cycle* each, mi* origin, int slot) { each->mis[slot] = origin; }

// Of that many empty cycles.
cycle_sequence* CYCLESEQ_New(int count);
// Of a null sequence, 0.
inline int CYCLESEQ_Get_Count(const cycle_sequence* sequence) { return sequence ? sequence->cycles.size() : 0; }
inline cycle** CYCLESEQ_Get_Cycles(const cycle_sequence* sequence) { return sequence->cycles.data(); }
inline void CYCLESEQ_Set_Count(cycle_sequence* sequence, int count) {
  sequence->cycles = {sequence->cycles.data(), size_t(count)};
}
inline void CYCLESEQ_Set_Cycles(cycle_sequence* sequence, cycle** cycles) {
  sequence->cycles = {cycles, size_t(sequence->cycles.size())};
}
// With its cycles and their arrays.
void CYCLESEQ_Free(cycle_sequence* sequence);
void CYCLE_Append(cycle* to, MOP* mop, mi* origin);
// Room for that many operations before the cycle's arrays have to grow.
void CYCLE_Reserve(cycle* each, int operations);
// Empties the cycle and gives back its arrays.
void CYCLE_Release(cycle* each);

std::string CYCLE_Format(const cycle* each);
std::string CYCLE_Format_Compact(const cycle* each);
std::string CYCLESEQ_Format(const cycle_sequence* sequence);

// ---- The state of the machine

// The location stays busy until that cycle of the trace that reads the list. A written location gets a new value
// then: whatever the trace still reads there must have been read by that cycle.
struct loc_list_entry {
  int cycle = 0;
  LOC location;
  bool written = false;
};

using loc_list = LIST<loc_list_entry>;

inline loc_list_entry LOCLIST_New_Entry(int cycle, LOC location, bool written = false) {
  return {cycle, location, written};
}
// On the front of the list.
void LOCLIST_Push(loc_list& list, loc_list_entry entry);
void LOCLIST_Free(loc_list& list);
std::string LOCLIST_Dump(loc_list list);

struct wind_list_state {
  MEMBANK_TABLE* bank_disamb = nullptr;
  loc_list registers;
  loc_list free_registers;
  resource_request* resources = nullptr;
  int count = 0;
};

wind_list_state* WIND_New(MEMBANK_TABLE* bank_disamb, loc_list registers, loc_list free_registers,
                          resource_request* resources);
wind_list_state* WIND_New_Counted(MEMBANK_TABLE* bank_disamb, loc_list registers, resource_request* resources,
                                  int count);
// With all that it holds.
void WIND_Free(wind_list_state* wind);
inline MEMBANK_TABLE* WIND_Get_Bank_Disamb(const wind_list_state* wind) { return wind->bank_disamb; }
inline void WIND_Set_Bank_Disamb(wind_list_state* wind, MEMBANK_TABLE* table) { wind->bank_disamb = table; }
inline const loc_list& WIND_Get_Registers(const wind_list_state* wind) { return wind->registers; }
inline void WIND_Set_Registers(wind_list_state* wind, loc_list list) { wind->registers = list; }
inline const loc_list& WIND_Get_Free_Registers(const wind_list_state* wind) { return wind->free_registers; }
inline void WIND_Set_Free_Registers(wind_list_state* wind, loc_list list) { wind->free_registers = list; }
inline resource_request* WIND_Get_Resources(const wind_list_state* wind) { return wind->resources; }
inline void WIND_Set_Resources(wind_list_state* wind, resource_request* resources) { wind->resources = resources; }
inline int WIND_Get_Count(const wind_list_state* wind) { return wind->count; }
inline void WIND_Set_Count(wind_list_state* wind, int count) { wind->count = count; }

// ---- All of it, as a partial compact mi holds it

enum EDGE_TYPE { EDGE_SPLIT, EDGE_JOIN };
enum LOCATIONS_REACHED { REACHED_NONE = -1, REACHED_ALL, REACHED_BOTTOM, REACHED_TOP };

struct location_reach {
  EDGE_TYPE edge_type = EDGE_SPLIT;
  cycle_sequence* schedule = nullptr;
  wind_list_state* wind_state = nullptr;
  def_use_list* def_use = nullptr;
  LOCATIONS_REACHED locations_reached = REACHED_NONE;  // of a split
  VALUE* vl_value = nullptr;                           // in force at a join
  VALUE* mask_value = nullptr;
};

location_reach* REACH_New_Use(cycle_sequence* schedule, wind_list_state* wind, def_use_list* uses);
location_reach* REACH_New_Def(cycle_sequence* schedule, wind_list_state* wind, def_use_list* defs,
                              LOCATIONS_REACHED reached = REACHED_ALL);
// With all that it holds.
void REACH_Free(location_reach* reach);
inline EDGE_TYPE REACH_Get_Edge_Type(const location_reach* reach) { return reach->edge_type; }
inline void REACH_Set_Edge_Type(location_reach* reach, EDGE_TYPE type) { reach->edge_type = type; }
inline cycle_sequence* REACH_Get_Schedule(const location_reach* reach) { return reach->schedule; }
inline void REACH_Set_Schedule(location_reach* reach, cycle_sequence* schedule) { reach->schedule = schedule; }
inline wind_list_state* REACH_Get_Wind_State(const location_reach* reach) { return reach->wind_state; }
inline void REACH_Set_Wind_State(location_reach* reach, wind_list_state* wind) { reach->wind_state = wind; }
inline def_use_list* REACH_Get_Def_Use(const location_reach* reach) { return reach->def_use; }
inline void REACH_Set_Def_Use(location_reach* reach, def_use_list* list) { reach->def_use = list; }
inline LOCATIONS_REACHED REACH_Get_Locations_Reached(const location_reach* reach) { return reach->locations_reached; }
inline void REACH_Set_Locations_Reached(location_reach* reach, LOCATIONS_REACHED reached) {
  reach->locations_reached = reached;
}
inline VALUE* REACH_Get_Vl_Value(const location_reach* reach) { return reach->vl_value; }
inline void REACH_Set_Vl_Value(location_reach* reach, VALUE* value) { reach->vl_value = value; }
inline VALUE* REACH_Get_Mask_Value(const location_reach* reach) { return reach->mask_value; }
inline void REACH_Set_Mask_Value(location_reach* reach, VALUE* value) { reach->mask_value = value; }
std::string REACH_Format(const location_reach* reach);
