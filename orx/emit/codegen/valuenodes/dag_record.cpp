#include "codegen/valuenodes/dag_record.h"

#include <deque>

#include "il/flow_graph.h"

namespace {

std::deque<dag_record> records;

dag_record* record_of(VALUE* value) {
  if (!value->dag) {
    value->dag = &records.emplace_back();
    value->dag->value = value;
  }
  return value->dag;
}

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

}  // namespace

void DAG_Routine_Values_Init() {
  for (const STAT* stat : STAT_table) {
    const OPER* op = stat->oper;
    for (VALUE* value : op->values()) record_of(value);
    if (op->has(SLOT_vector_length)) note_vector_length(op);
    if (op->has(SLOT_preserved))
      for (VALUE* value : op->preserved()) record_of(value)->saved_by_prologue = true;
  }
}

void DAG_Routine_Fini() {
  for (const dag_record& record : records) record.value->dag = nullptr;
  records.clear();
}

dag_record* DAG_Record_Of_Value(VALUE* value) {
  dag_record* record = record_of(value);
  if (record->set_trace_number != TSCG_Trace().TSCG_trace_number) {
    static_cast<dag_record_trace_part&>(*record) = {};
    record->set_trace_number = TSCG_Trace().TSCG_trace_number;
  }
  return record;
}
