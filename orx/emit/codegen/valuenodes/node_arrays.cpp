// The arrays that the construction of a trace's DAG fills as it goes: every node in the order made, and the gathers,
// scatters and vector stores that the ordering rules pair up once the trace is complete. Each lives in a pool of its
// own, taken up when the construction of a trace starts and given back when it ends, so that nothing of one trace's
// arrays is left for the next.

#include "codegen/valuenodes/builder.h"
#include "util/pool_array.h"

namespace {

// Enough for most traces without a reallocation; a fuller array doubles.
constexpr int INITIAL_ENTRIES = 1023;

struct node_array {
  void set_up() { pool_init(pool); }
  void reset() {
    pool_rewind(pool);
    nodes = {};
    nodes.reserve(INITIAL_ENTRIES, pool);
  }
  void release() {
    nodes = {};
    pool_release(pool);
  }

  pool_record pool;
  pool_array<VN*> nodes;
};

node_array dag_nodes, dag_gather_scatter_nodes, dag_vector_store_nodes;

// The gathers and scatters are kept only for the rule that orders them, and the vector stores only for the rule that
// orders them after the gathers.
bool keeps_gathers() { return P3OPT_constraints_by_gather_scatter; }
bool keeps_vector_stores() { return P3OPT_constraints_by_gather_scatter && P3OPT_constraints_by_gather_scatter_2; }

Span<VN*> span_of(const node_array& array) { return {array.nodes.begin(), size_t(array.nodes.size())}; }

}  // namespace

void DAG_Node_Arrays_Begin() {
  dag_nodes.set_up();
  dag_nodes.reset();
  if (keeps_gathers()) {
    dag_gather_scatter_nodes.set_up();
    dag_gather_scatter_nodes.reset();
  }
  if (keeps_vector_stores()) {
    dag_vector_store_nodes.set_up();
    dag_vector_store_nodes.reset();
  }
}

void DAG_Node_Arrays_End() {
  for (node_array* array : {&dag_nodes, &dag_gather_scatter_nodes, &dag_vector_store_nodes}) array->release();
}

void DAG_Node_Array_Append(VN* vn) { dag_nodes.nodes.push_back(vn, dag_nodes.pool); }

void DAG_Node_Array_Reserve(int entries) { dag_nodes.nodes.reserve(entries, dag_nodes.pool); }

void DAG_Gather_Scatter_Append(VN* vn) {
  if (keeps_gathers()) dag_gather_scatter_nodes.nodes.push_back(vn, dag_gather_scatter_nodes.pool);
}

void DAG_Vector_Store_Append(VN* vn) {
  if (keeps_vector_stores()) dag_vector_store_nodes.nodes.push_back(vn, dag_vector_store_nodes.pool);
}

Span<VN*> DAG_Node_Array() { return span_of(dag_nodes); }
int DAG_Node_Array_Capacity() { return dag_nodes.nodes.capacity; }
Span<VN*> DAG_Gather_Scatter_Nodes() { return span_of(dag_gather_scatter_nodes); }
Span<VN*> DAG_Vector_Store_Nodes() { return span_of(dag_vector_store_nodes); }
