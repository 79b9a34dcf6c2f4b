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

const MEMBANK_TABLE* table_of(const wind_list_state* wind) { return wind ? wind->bank_disamb : nullptr; }

void add_issued_accesses(MEMBANK_TABLE* table, const SCHEDULE_RECORD* record, int cycle, int first) {
  const VN* previous = nullptr;
  for (const VN* vn : record->slots[cycle].nodes())
    if (std::exchange(previous, vn) != vn && vn->me != ME_NOP && vn->scheduled_cycle == cycle &&
        VN_Is_Memory_Reference(vn))
      MEMBANK_Add_Scheduled_Access(table, vn, first);
}

}  // namespace

MEMBANK_TABLE* MEMBANK_Table_Of_Schedule(const SCHEDULE_RECORD* record, int first, int last) {
  MEMBANK_TABLE* table = MEMBANK_New_Table(last - first + 1);
  for (int cycle = first; cycle <= last; cycle++) {
    if (cycle < 0)
      MEMBANK_Copy_Row(table, cycle - first, table_of(record->entry_wind), cycle + membank_window);
    else if (cycle <= record->clock.SCH_trace_end_cycle)
      add_issued_accesses(table, record, cycle, first);
    if (record->complete)
      MEMBANK_Copy_Row(table, cycle - first, table_of(record->join_wind), cycle - record->join_cycle);
  }
  return table;
}

MEMBANK_TABLE* MEMBANK_New_Table(int rows) {
  auto* table = pool_new<MEMBANK_TABLE>(pool);
  if (rows > 0) table->rows = {pool_new_array<MEMBANK_ROW>(pool, rows), size_t(rows)};
  return table;
}

// A copy is a spill or a restore, whose entry names its slot; any other access names its statement.
void MEMBANK_Add_Scheduled_Access(MEMBANK_TABLE* table, const VN* vn, int first_cycle) {
  MEMBANK_ACCESS access = MEMBANK_Access_Of(vn, vn->scheduled_cycle);
  access.node = nullptr;
  table->rows[vn->scheduled_cycle - first_cycle].push_back(access, pool);
}

void MEMBANK_Copy_Row(MEMBANK_TABLE* table, int row, const MEMBANK_TABLE* source, int source_row) {
  for (MEMBANK_ACCESS access : row_of(source, source_row)) {
    access.node = nullptr;
    table->rows[row].push_back(access, pool);
  }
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

// Row j of the later table lies at row offset + j of the earlier one; two rows are compared when they are less than
// the window apart.
bool MEMBANK_Join_Conflict(const MEMBANK_TABLE* earlier, const MEMBANK_TABLE* later, int offset) {
  if (P3OPT_bank_stall_heuristic == CG_FILL_GAPS || P3OPT_bank_stall_heuristic == CG_ALLOW_STALLS) return false;
  const int w = membank_window, earlier_rows = earlier->rows.size(), later_rows = later ? later->rows.size() : 0;
  for (int i = std::max(0, offset - w + 1); i <= std::min(earlier_rows - 1, w + later_rows + offset - 2); i++)
    for (const MEMBANK_ACCESS& x : earlier->rows[i])
      for (int j = std::max(0, i - w - offset + 1); j <= std::min(later_rows - 1, w + i - offset - 1); j++)
        for (const MEMBANK_ACCESS& y : later->rows[j])
          if (MEMBANK_Entry_Conflict(x, y) != DIS_NO_CONFLICT) return true;
  return false;
}

std::string MEMBANK_Dump(const MEMBANK_TABLE* table) {
  std::string text;
  for (int i = 0; table && i < table->rows.size(); i++) text += format_text("%d:\n", i) + MEMBANK_Dump_Row(table->rows[i]);
  return text;
}

std::string MEMBANK_Dump_Row(const MEMBANK_ROW& row) {
  std::string text;
  for (const MEMBANK_ACCESS& access : row) text += "\t" + MEMBANK_Dump_Entry(access) + "\n";
  return text;
}

std::string MEMBANK_Dump_Entry(const MEMBANK_ACCESS& access) {
  if (access.stat) return (access.speculative ? "D" : "") + OPER_Text(access.stat->oper);
  std::string text = format_text("%s.%d ", access.is_store ? "st" : "ld", DTYPE_Width(access.slot->dtype));
  VAR_Append_Name(text, access.slot);
  return text;
}
