// What crosses the point where two traces meet: values in their locations, cycles that have yet to run, and the
// registers and resources that those keep busy. All of it lives as long as the routine.
#pragma once

#include <string>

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

// These start empty.
def_use_list* DEFUSE_New_Def(int trace_number, int cycle_index, int extra_index);
def_use_list* DEFUSE_New_Use(int trace_number, int cycle_index);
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

// Of that many empty cycles.
cycle_sequence* CYCLESEQ_New(int count);
inline int CYCLESEQ_Count(const cycle_sequence* sequence) { return sequence ? sequence->cycles.size() : 0; }
void CYCLE_Append(cycle* to, MOP* mop, mi* origin);
// Room for that many operations before the cycle's arrays have to grow.
void CYCLE_Reserve(cycle* each, int operations);
// Empties the cycle and gives back its arrays.
void CYCLE_Release(cycle* each);

std::string CYCLE_Format(const cycle* each);
std::string CYCLE_Format_Compact(const cycle* each);
std::string CYCLESEQ_Format(const cycle_sequence* sequence);

// ---- The state of the machine

// The location stays busy until that cycle of the trace that reads the list.
struct loc_list_entry {
  int cycle = 0;
  LOC location;
};

using loc_list = LIST<loc_list_entry>;

void LOCLIST_Push(loc_list& list, int cycle, LOC location);
void LOCLIST_Free(loc_list& list);
std::string LOCLIST_Dump(loc_list list);

struct wind_list_state {
  MEMBANK_TABLE* bank_disamb = nullptr;
  loc_list registers;
  loc_list free_registers;
  resource_request* resources = nullptr;
  int count = 0;
};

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
std::string REACH_Format(const location_reach* reach);
