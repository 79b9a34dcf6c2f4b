#include "codegen/valuenodes/vn.h"

#include <algorithm>
#include <cstring>

#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/dump.h"
#include "codegen/valuenodes/search.h"

namespace {

constexpr size_t LIST_CHUNK_BYTES = 64 * 1024;

// Numbers the location trace records of each kind, so that each has its own id.
struct {
  int location = 0, open = 0;
} trace_records;

size_t round_up(size_t bytes, size_t multiple) { return (bytes + multiple - 1) / multiple * multiple; }

void forget_node_blocks() {
  vn_store& store = VN_Store();
  store.VN_block_next = nullptr;
  store.VN_block_left = 0;
  store.VN_block_count = 0;
}

}  // namespace

void VN_Routine_Init() {
  pool_init(VN_Pool(), LIST_CHUNK_BYTES);
  pool_init(VN_Store().VN_block_pool);
  forget_node_blocks();
}

void VN_Routine_Fini() {
  DAG_Routine_Fini();
  VN_Store().VN_table = {};
  pool_release(VN_Pool());
  pool_release(VN_Store().VN_block_pool);
  forget_node_blocks();
  pool_release(P3MEM_Vn_Table_Pool);
}

void VN_Trace_Init() {
  vn_store& store = VN_Store();
  // A trace that fitted in one block leaves it to the next; after a larger one the blocks go back.
  if (store.VN_block_count > 1) {
    pool_release(store.VN_block_pool);
    forget_node_blocks();
  }
  pool_rewind(VN_Pool());
  pool_rewind(P3MEM_Vn_Table_Pool);
  slot_table_init(store.VN_table, VN_TABLE_SLOTS, P3MEM_Vn_Table_Pool, VN_TABLE_GROWTH_PERCENT);
  store.VN_lists_linked = false;
  store.VN_search_generation = store.VN_memo_generation = store.VN_reach_generation = 0;
}

void* VN_Block_Alloc(int operand_capacity) {
  vn_store& store = VN_Store();
  const size_t bytes = round_up(sizeof(VN) + operand_capacity * sizeof(VN*), pool_record::GRANULE);
  if (store.VN_block_left < bytes) {
    store.VN_block_count++;
    const size_t block_bytes = round_up(std::max(VN_BLOCK_BYTES, bytes), VN_BLOCK_ROUNDING);
    store.VN_block_next = static_cast<char*>(pool_alloc_nofree(store.VN_block_pool, block_bytes));
    store.VN_block_left = block_bytes;
    std::memset(store.VN_block_next, 0, block_bytes);
  }
  void* node = store.VN_block_next;
  store.VN_block_next += bytes;
  store.VN_block_left -= bytes;
  return node;
}

VN* VN_Allocate(VN_TYPE type, int operand_capacity) {
  VN* vn = new (VN_Block_Alloc(operand_capacity)) VN{};
  vn->type = type;
  vn->trace = TSCG_Trace().TSCG_trace_number;
  if (operand_capacity) {
    vn->operands.items = reinterpret_cast<VN**>(vn + 1);
    vn->operands.capacity = operand_capacity;
  }
  VN_Table_Register(vn);
  return vn;
}

void VN_Grow_Off_Live_Reading(VN* vn, int needed) {
  vn->off_live_reading.grow(needed);
  vn_list<int>& positions = vn->off_live_reading_position;
  const int room = vn->off_live_reading.capacity;
  if (positions.items && positions.capacity == room) return;
  int* array = static_cast<int*>(VN_Pool().allocate(room * sizeof(int)));
  std::copy(positions.begin(), positions.end(), array);
  positions.items = array;
  positions.capacity = room;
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
