#include "codegen/traces/bank_tables.h"

#include <algorithm>

#include "codegen/traces/schedule_record.h"
#include "codegen/valuenodes/classify.h"
#include "symtab/var.h"
#include "util/text.h"

namespace {

pool_record& pool = P3MEM_Work_Pool;

MEMBANK_ROW row_of(const MEMBANK_TABLE* table, int row) {
  return table && row >= 0 && row < table->rows.size() ? table->rows[row] : MEMBANK_ROW{};
}

void MEMBANK_Copy_Row(MEMBANK_ROW& row, const wind_list_state* wind, int source_row) {
  if (!wind) return;
  for (const MEMBANK_ACCESS& access : row_of(wind->bank_disamb, source_row)) row.push_back(access, pool);
}

void add_issued_accesses(MEMBANK_ROW& row, const SCHEDULE_RECORD* record, int cycle) {
  const VN* previous = nullptr;
  for (const VN* vn : record->slots[cycle].items)
    if (std::exchange(previous, vn) != vn && vn->me != ME_NOP && vn->scheduled_cycle == cycle &&
        VN_Is_Memory_Reference(vn))
      row.push_back(MEMBANK_Access_Of(vn, cycle), pool);
}

std::string MEMBANK_Dump_Entry(const MEMBANK_ACCESS& access) {
  if (access.stat) return (access.speculative ? "D" : "") + OPER_Text(access.stat->oper);
  std::string text = format_text("%s.%d ", access.is_store ? "st" : "ld", DTYPE_Width(access.slot->dtype));
  VAR_Append_Name(text, access.slot);
  return text;
}

}  // namespace

MEMBANK_TABLE* MEMBANK_Table_Of_Schedule(const SCHEDULE_RECORD* record, int first, int last) {
  auto* table = pool_new<MEMBANK_TABLE>(pool);
  if (const int count = last - first + 1; count > 0)
    table->rows = {pool_new_array<MEMBANK_ROW>(pool, count), size_t(count)};
  for (int cycle = first; cycle <= last; cycle++) {
    MEMBANK_ROW& row = table->rows[cycle - first];
    if (cycle < 0)
      MEMBANK_Copy_Row(row, record->entry_wind, cycle + membank_window);
    else if (cycle <= record->clock.SCH_trace_end_cycle)
      add_issued_accesses(row, record, cycle);
    if (record->complete) MEMBANK_Copy_Row(row, record->join_wind, cycle - record->join_cycle);
  }
  return table;
}

void MEMBANK_Free_Table(MEMBANK_TABLE* table) {
  if (!table) return;
  for (const MEMBANK_ROW& row : table->rows)
    if (row.items) pool_delete(pool, row.items, row.capacity);
  if (!table->rows.empty()) pool_delete(pool, table->rows.data(), table->rows.size());
  pool_delete(pool, table);
}

int MEMBANK_Join_Distance(const MEMBANK_TABLE* earlier, const MEMBANK_TABLE* later, int start) {
  const int rows = earlier->rows.size();
  for (int k = rows - 1; k >= std::max(start, 0); k--)
    for (int i = 0; !earlier->rows[k].empty() && i < rows - start; i++)
      if (!row_of(later, i).empty()) start = std::max(start, (k - i + 2) & ~1);
  return start;
}

bool MEMBANK_Join_Conflict(const MEMBANK_TABLE* earlier, const MEMBANK_TABLE* later, int offset) {
  if (P3OPT_bank_stall_heuristic != CG_NO_STALLS) return false;
  for (int i = 0; i < earlier->rows.size(); i++)
    for (const MEMBANK_ACCESS& x : earlier->rows[i])
      for (int apart = 1 - membank_window; apart < membank_window; apart++)
        for (const MEMBANK_ACCESS& y : row_of(later, i - offset + apart))
          if (MEMBANK_Entry_Conflict(x, y) != DIS_NO_CONFLICT) return true;
  return false;
}

std::string MEMBANK_Dump(const MEMBANK_TABLE* table) {
  std::string text;
  for (int i = 0; table && i < table->rows.size(); i++) {
    append_format(text, "%d:\n", i);
    for (const MEMBANK_ACCESS& access : table->rows[i]) text += "\t" + MEMBANK_Dump_Entry(access) + "\n";
  }
  return text;
}
