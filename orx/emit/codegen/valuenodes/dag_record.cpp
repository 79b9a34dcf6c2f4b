#include "codegen/valuenodes/dag_record.h"

#include <vector>

#include "il/flow_graph.h"
#include "util/prefetch.h"

namespace {

// The records are taken from a pool of their own, which the routine's end releases as one; a routine has tens of
// thousands of them, and a container that allocated for every few would spend more on that than on the records.
constexpr size_t RECORD_CHUNK_BYTES = 64 * 1024;

// What the walk over the statements reads of each, about: its record, its operation and its operands' records.
constexpr size_t BYTES_PER_STAT = 256;
pool_record record_pool;
static_assert(std::is_trivially_destructible_v<dag_record>, "the pool runs no destructor");
std::vector<dag_record*> records;  // every record of the routine, to detach it from its value at the end

// Apart from the routine's start, a record is nearly always there already, so the lookup stays small enough to be
// inlined and the making of one is kept out of line.
[[gnu::noinline]] dag_record* new_record(VALUE* value) {
  value->dag = new (record_pool.allocate(sizeof(dag_record))) dag_record{};
  value->dag->value = value;
  records.push_back(value->dag);
  return value->dag;
}

dag_record* record_of(VALUE* value) { return value->dag ? value->dag : new_record(value); }

void note_vector_length(const OPER* op) {
  for (VALUE* value : op->uses()) {
    if (!VALUE_Is_Vector_Temp(value)) continue;
    dag_record* record = record_of(value);
    if (!record->vl_value) {
      record->vl_value = op->vector_length();
      record->vl_value_unique = true;
    } else if (record->vl_value != op->vector_length()) {
      record->vl_value_unique = false;
    }
  }
}

void detach_records() {
  for (dag_record* record : records) record->value->dag = nullptr;
  records.clear();
}

}  // namespace

// The statements go by number, and a long routine's, with their operations and the values that they name, lie
// scattered over more memory than the caches hold: each link of that chain is asked for some statements ahead.
void DAG_Routine_Values_Init() {
  // A routine whose end never came leaves its records on its values; the pool that held them is released here.
  detach_records();
  pool_init(record_pool, RECORD_CHUNK_BYTES);
  const std::vector<STAT*> stats = DAG_Collect_Statements(STAT_table);
  for (const STAT* stat : stats)
    for (VALUE* value : stat->oper->values()) value->dag = nullptr;
  const int count = int(stats.size());
  walk_ahead(
      outgrows_caches(count, BYTES_PER_STAT), count,
      [&](int at) {
        const OPER* op = stats[at]->oper;
        for (VALUE* value : op->values()) record_of(value);
        if (op->has(SLOT_vector_length)) note_vector_length(op);
        if (op->has(SLOT_preserved))
          for (VALUE* value : op->preserved()) record_of(value)->saved_by_prologue = true;
      },
      [&](int ahead) { prefetch(stats[ahead]); }, [&](int ahead) { prefetch(stats[ahead]->oper); },
      [&](int ahead) {
        for (const VALUE* value : stats[ahead]->oper->values()) prefetch_for_write(value);
      });
}

std::vector<STAT*> DAG_Collect_Statements(const slot_table<STAT>& table) {
  std::vector<STAT*> stats;
  stats.reserve(table.count);
  for (STAT* stat : table) stats.push_back(stat);
  return stats;
}

void DAG_Routine_Fini() {
  detach_records();
  pool_release(record_pool);
}

dag_record* DAG_Record_Of_Value(VALUE* value) {
  dag_record* record = record_of(value);
  if (record->set_trace_number != TSCG_Trace().TSCG_trace_number) {
    static_cast<dag_record_trace_part&>(*record) = {};
    record->set_trace_number = TSCG_Trace().TSCG_trace_number;
  }
  return record;
}
