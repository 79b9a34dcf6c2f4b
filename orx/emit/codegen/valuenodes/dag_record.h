// Where an IL value meets the nodes that stand for it. Nodes are made afresh for each trace, so most of a record is
// cleared when a new trace first asks for it.
#pragma once

#include <vector>

#include "codegen/valuenodes/vn.h"

struct dag_record_trace_part {
  LIST<LOC> entry_locations;     // where it is when the trace begins
  LIST<int> entry_ready_cycles;  // parallel: until when each is busy
  VN* entry_def = nullptr;       // the VN_DEF in which it arrives
  VN* exit_use = nullptr;        // the VN_USE in which it leaves
  VN* current_def = nullptr;     // the latest node that defines it
  VN* owner_vn = nullptr;        // the latest node that was given a location for it
  LIST<VN*> current_readers;     // since current_def
  LIST<VN*> off_live_readers;    // likewise
  int def_count = 0;
  int entry_reader_count = 0;  // operand slots that read it before any definition
  int exit_location_count = 0;
};

struct dag_record : dag_record_trace_part {
  VALUE* value = nullptr;
  int set_trace_number = -1;  // the trace that the first part belongs to

  LOC location;              // the first register that it had in the routine
  LOC memory_location;       // its spill slot
  int memory_use_count = 0;  // nodes that took the slot
  int memory_op_count = 0;   // vector and mask spills and restores that were printed

  // It stands for what the caller left in a preserved register. The prologue saves that, so no branch keeps it live.
  bool saved_by_prologue = false;

  // Of a vector temp: the length under which it is first read, and whether all its readers use that one.
  VALUE* vl_value = nullptr;
  bool vl_value_unique = false;
};

// Forgets the linkage value that the last routine's entry and returns read.
void DAG_Routine_Reset_Linkage();
// Gives a record to every operand of the routine's statements.
void DAG_Routine_Values_Init();
// Takes them away again, since constants outlive the routine. VN_Routine_Fini calls it.
void DAG_Routine_Fini();

// A value that no statement mentions gets its record here.
dag_record* DAG_Record_Of_Value(VALUE* value);
inline dag_record* VN_Record(const VN* vn) { return DAG_Record_Of_Value(vn->value); }
inline int DAG_Record_Get_Memory_Op_Count(const dag_record* record) { return record->memory_op_count; }
inline void DAG_Record_Set_Memory_Op_Count(dag_record* record, int count) { record->memory_op_count = count; }
inline LOC DAG_Record_Get_Location(const dag_record* record) { return record->location; }
inline void DAG_Record_Set_Location(dag_record* record, LOC location) { record->location = location; }
inline void DAG_Record_Set_Memory_Location(dag_record* record, LOC location) { record->memory_location = location; }
inline VN* DAG_Record_Get_Owner_Vn(const dag_record* record) { return record->owner_vn; }
inline void DAG_Record_Set_Owner_Vn(dag_record* record, VN* owner) { record->owner_vn = owner; }
inline bool DAG_Record_Has_No_Memory_Location(const dag_record* record) { return !record->memory_location; }

// The statements of the table, by number, without the numbers that are free.
std::vector<STAT*> DAG_Collect_Statements(const slot_table<STAT>& table);
