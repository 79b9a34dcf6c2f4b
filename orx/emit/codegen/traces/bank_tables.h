// The memory accesses near a cut or a join, so that the code on the other side can keep clear of their banks.
#pragma once

#include <string>

#include "codegen/scheduler/membank.h"

struct SCHEDULE_RECORD;

// One row for each of the cycles from `first` to `last`, which may reach into the code above and below the trace.
MEMBANK_TABLE* MEMBANK_Table_Of_Schedule(const SCHEDULE_RECORD* record, int first, int last);
// A table of empty rows.
MEMBANK_TABLE* MEMBANK_New_Table(int rows);
void MEMBANK_Free_Table(MEMBANK_TABLE* table);
// Enters a scheduled node in the row of its cycle, row 0 standing for cycle `first_cycle`.
void MEMBANK_Add_Scheduled_Access(MEMBANK_TABLE* table, const VN* vn, int first_cycle);
// Appends the entries of a row of another table, if it has that row.
void MEMBANK_Copy_Row(MEMBANK_TABLE* table, int row, const MEMBANK_TABLE* source, int source_row);

// Each takes a null `later` for an empty table, and places its row 0 at a row of `earlier`.
// The least row from `start` on at which no access of `later` overtakes one of `earlier`.
int MEMBANK_Join_Distance(const MEMBANK_TABLE* earlier, const MEMBANK_TABLE* later, int start);
// Whether two accesses would then stall, if stalls are to be avoided.
bool MEMBANK_Join_Conflict(const MEMBANK_TABLE* earlier, const MEMBANK_TABLE* later, int offset);

std::string MEMBANK_Dump(const MEMBANK_TABLE* table);
std::string MEMBANK_Dump_Row(const MEMBANK_ROW& row);
std::string MEMBANK_Dump_Entry(const MEMBANK_ACCESS& access);
