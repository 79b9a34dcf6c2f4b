#include "codegen/valuenodes/vn.h"

#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/dump.h"
#include "codegen/valuenodes/search.h"

namespace {

constexpr size_t NODE_CHUNK_BYTES = 64 * 1024;
// A trace has about a hundred nodes; the table grows for the few that have more.
constexpr int INITIAL_TABLE_SLOTS = 128;

// Numbers the location trace records of each kind, so that each has its own id.
struct {
  int location = 0, open = 0;
} trace_records;

}  // namespace

void VN_Routine_Init() { pool_init(VN_Pool(), NODE_CHUNK_BYTES); }

void VN_Routine_Fini() {
  DAG_Routine_Fini();
  VN_Store().VN_table = {};
  pool_release(VN_Pool());
  pool_release(P3MEM_Vn_Table_Pool);
}

void VN_Trace_Init() {
  pool_rewind(VN_Pool());
  // The table is kept through the routine, so a trace empties only the slots that the one before has used.
  if (VN_Store().VN_table.entries)
    slot_table_reset(VN_Store().VN_table);
  else
    slot_table_init(VN_Store().VN_table, INITIAL_TABLE_SLOTS, P3MEM_Vn_Table_Pool);
  VN_Store().VN_search_generation = VN_Store().VN_memo_generation = VN_Store().VN_reach_generation = 0;
}

VN* VN_Allocate(VN_TYPE type, int operand_capacity) {
  // The operands that the creator expects lie right after the node, in the same block.
  void* block = VN_Pool().allocate(sizeof(VN) + operand_capacity * sizeof(VN*));
  VN* vn = new (block) VN{};
  vn->type = type;
  vn->trace = TSCG_Trace().TSCG_trace_number;
  if (operand_capacity) {
    vn->operands.items = reinterpret_cast<VN**>(vn + 1);
    vn->operands.capacity = operand_capacity;
  }
  vn->number = slot_table_add(VN_Store().VN_table, vn);
  return vn;
}

VN* DC_CreateVn(VN_TYPE type, int operand_capacity) {
  VN* vn = VN_Allocate(type, operand_capacity);
  vn->where_to_born = BORN_DC_CreateVn;
  return vn;
}

void VN_Set_Location(VN* vn, LOC location, const char* file, int line, const char* function) {
  if ((P3OPT_output_list || P1OPT_report_cg) && LOC_Is_Register(location))
    CG_Routine().CG_assigned_registers[LOC_Bank(location)->bank_number] |= LOC_Register_Bits(location);
  vn->location = location;
  if (P3OPT_set_location) VN_Trace_Set_Location(vn, ++trace_records.location, file, line, function);
}

void VN_Set_Open(VN* vn, bool open, const char* file, int line, const char* function) {
  vn->open = open;
  if (P3OPT_set_open) VN_Trace_Set_Open(vn, ++trace_records.open, file, line, function);
}
