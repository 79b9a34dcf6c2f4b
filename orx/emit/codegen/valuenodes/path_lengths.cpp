// How long the paths through each node of the DAG are, and from that the order in which nodes are given their units.
// A region is the part of the trace between two branches.

#include <algorithm>
#include <tuple>

#include "codegen/valuenodes/classify.h"
#include "codegen/valuenodes/dag.h"
#include "codegen/valuenodes/search.h"

namespace {

int latency(const VN* vn) { return vn->opcode == OC_NULL ? 0 : OC_Latency(vn->opcode) + 1; }

bool same_region(const VN* vn, const VN* successor) {
  return vn->following_branch == successor->following_branch || vn->following_branch == successor;
}

// Where other code joins the trace, a follower may not complete before what it follows.
int join_delay(const VN* vn, const VN* follower) {
  return TSCG_Trace().dag_trace_joined ? std::max(latency(vn) - latency(follower), 0) : 0;
}

// The in-region depth is kept in successors_left, whose countdown the DAG's construction no longer needs.
void compute_depth(trace_dag& dag, VN* vn) {
  vn->depth = vn->successors_left = 0;
  dag.dag_max_latency = std::max(dag.dag_max_latency, latency(vn));
  auto lies_below = [&](const VN* above, int distance) {
    vn->depth = std::max(vn->depth, above->depth + distance);
    if (same_region(above, vn)) vn->successors_left = std::max(vn->successors_left, above->successors_left + distance);
  };
  for (const VN* operand : vn->operands) lies_below(operand, latency(operand));
  for (VN_EDGE edge : vn->constraining) lies_below(edge.vn(), latency(edge.vn()) + join_delay(edge.vn(), vn));
  dag.dag_max_depth = std::max(dag.dag_max_depth, vn->depth);
  dag.dag_max_region_depth = std::max(dag.dag_max_region_depth, vn->successors_left);
}

void compute_height(trace_dag& dag, VN* vn) {
  vn->height = 0;
  auto lies_above = [&](const VN* below, int distance) {
    if (same_region(vn, below)) vn->height = std::max(vn->height, below->height + distance);
  };
  for (const VN* reader : vn->reading) lies_above(reader, latency(vn));
  for (VN_EDGE edge : vn->constrained)
    lies_above(edge.vn(), join_delay(vn, edge.vn()) - VN_Constraint_Kind(vn, edge.vn()));
  dag.dag_max_height = std::max(dag.dag_max_height, vn->height);
}

bool is_used_only_beyond_region(const VN* vn) {
  if (!vn->following_branch) return !vn->reading.empty();
  return std::all_of(vn->reading.begin(), vn->reading.end(),
                     [&](const VN* reader) { return reader->number > vn->following_branch->number; });
}

bool is_anchor(const VN* vn) {
  if (vn->is(VN_OPERATION))
    return VN_Is_Store(vn) || VN_Is_Conditional_Branch(vn) || (vn->value && is_used_only_beyond_region(vn));
  if (vn->is(VN_COPY)) return vn->value && is_used_only_beyond_region(vn);
  return vn->is(VN_CALL, VN_ASM, VN_IGOTO);
}

// Region by region, the deepest first; then the leaves that are no anchors. A node is stamped as it is taken.
void order_anchors(trace_dag& dag) {
  auto& table = VN_Store().VN_table;
  dag.dag_anchor_nodes = static_cast<VN**>(VN_Pool().allocate(table.size() * sizeof(VN*)));
  dag.dag_anchor_count = 0;
  const int generation = ++VN_Store().VN_search_generation;
  auto take = [&](VN* vn) {
    vn->search_mark = generation;
    dag.dag_anchor_nodes[dag.dag_anchor_count++] = vn;
  };
  // The region of its branch, the deepest in it, the oldest.
  auto sort_from = [&](int first, auto&& earlier) {
    std::sort(dag.dag_anchor_nodes + first, dag.dag_anchor_nodes + dag.dag_anchor_count, earlier);
  };
  if (dag.dag_entry_vn) take(dag.dag_entry_vn);

  const int first_anchor = dag.dag_anchor_count;
  for (VN* vn : table)
    if (is_anchor(vn)) take(vn);
  sort_from(first_anchor, [](const VN* a, const VN* b) {
    auto key = [](const VN* vn) {
      return std::make_tuple(vn->following_branch ? vn->following_branch->number : INT32_MAX, -vn->successors_left,
                             vn->number);
    };
    return key(a) < key(b);
  });

  const int first_leaf = dag.dag_anchor_count;
  for (VN* vn : dag.dag_leaves)
    if (vn->search_mark != generation) take(vn);
  sort_from(first_leaf, [](const VN* a, const VN* b) {
    return std::make_tuple(-a->successors_left, a->number) < std::make_tuple(-b->successors_left, b->number);
  });
}

// A node with more predecessors than an insertion sorts quickly has them sorted by buckets, one for each key. The
// buckets are sized for the longest path of the trace and grow for a key beyond it; a bucket belongs to the sort whose
// generation it is stamped with.
constexpr int INSERTION_SORT_LIMIT = 1024;
constexpr int BUCKET_SLACK = 8;
struct predecessor_buckets {
  std::vector<std::vector<VN*>> nodes;
  std::vector<int> stamps;
  int generation = 0;
} buckets;

}  // namespace

void DAG_Trace_Step_1(trace_dag& dag) {
  dag.dag_max_depth = dag.dag_max_region_depth = dag.dag_max_height = dag.dag_max_latency = 0;
  for (VN* vn : VN_Store().VN_table) vn->successors_left = -1;
  const std::vector<VN*>& order = VN_Topological_Order();
  for (VN* vn : order) compute_depth(dag, vn);
  for (auto at = order.rbegin(); at != order.rend(); ++at) compute_height(dag, *at);
}

void DAG_Trace_Step_2(trace_dag& dag) { order_anchors(dag); }

void DAG_Trace_Step_3(trace_dag& dag) {
  const size_t size = size_t(dag.dag_max_region_depth + dag.dag_max_latency + BUCKET_SLACK);
  buckets.nodes.assign(size, {});
  buckets.stamps.assign(size, 0);
  buckets.generation = 0;
}

void DAG_Trace_Begin(trace_dag& dag) {
  DAG_Trace_Step_1(dag);
  DAG_Trace_Step_2(dag);
  DAG_Trace_Step_3(dag);
}

// A sort that comes later, for a listing, finds no buckets and makes those it needs.
void DAG_Trace_End() { buckets = {}; }

namespace {

template <class Add>
void for_each_keyed_predecessor(VN* vn, Add add) {
  for (VN* operand : vn->operands) add(operand, VN_Predecessor_Key(operand));
  for (auto [by, kind] : vn->constraining) add(by, std::max(by->successors_left, 0) + kind + join_delay(by, vn));
}

// The largest key first; within a key, the order in which the predecessors came.
size_t sort_by_buckets(VN* vn, VN** sorted) {
  const int generation = ++buckets.generation;
  int highest = -1, lowest = INT32_MAX;
  for_each_keyed_predecessor(vn, [&](VN* above, int key) {
    if (size_t(key) >= buckets.nodes.size()) {
      buckets.nodes.resize(size_t(key) + BUCKET_SLACK);
      buckets.stamps.resize(size_t(key) + BUCKET_SLACK, 0);
    }
    if (buckets.stamps[key] != generation) {
      buckets.stamps[key] = generation;
      buckets.nodes[key].clear();
    }
    buckets.nodes[key].push_back(above);
    highest = std::max(highest, key);
    lowest = std::min(lowest, key);
  });
  size_t filled = 0;
  for (int key = highest; key >= lowest; key--)
    if (buckets.stamps[key] == generation)
      for (VN* above : buckets.nodes[key]) sorted[filled++] = above;
  return filled;
}

Span<VN*> kept(VN* vn, VN** sorted, int count) {
  vn->predecessors = sorted;
  vn->predecessor_count = count;
  return VN_Get_Predecessors(vn);
}

}  // namespace

Span<VN*> VN_Build_Predecessors(VN* vn) {
  vn->predecessors_built = true;
  const int count = vn->operands.size() + vn->constraining.size();
  // Most leaves have none: they need no array.
  if (count == 0) return kept(vn, nullptr, 0);
  VN** sorted = static_cast<VN**>(VN_Pool().allocate(count * sizeof(VN*)));
  // The definitions, uses and copies have one, which is its own order.
  if (count == 1) {
    sorted[0] = vn->operands.empty() ? vn->constraining[0].vn() : vn->operands[0];
    return kept(vn, sorted, 1);
  }

  if (count > INSERTION_SORT_LIMIT) return kept(vn, sorted, sort_by_buckets(vn, sorted));

  // A node has few predecessors and this runs for every node of every trace, so the longest paths come first by a
  // stable insertion sort straight into the node's array, with the keys beside it in a buffer kept between calls.
  static std::vector<int> keys;
  if (int(keys.size()) < count) keys.resize(count);
  int filled = 0;
  auto add = [&](VN* above, int key) {
    int at = filled++;
    for (; at > 0 && keys[at - 1] < key; at--) {
      keys[at] = keys[at - 1];
      sorted[at] = sorted[at - 1];
    }
    keys[at] = key;
    sorted[at] = above;
  };
  for_each_keyed_predecessor(vn, add);
  return kept(vn, sorted, count);
}

// A node that the scheduler has added has no depth.
int VN_Predecessor_Key(const VN* operand) { return std::max(operand->successors_left, 0) + latency(operand); }

void VN_Rename_Predecessor(VN* vn, const VN* from, VN* to, bool was_built) {
  if (!was_built || VN_Predecessor_Key(from) != VN_Predecessor_Key(to)) return;
  // Listed twice, it would be unclear which entry the moved operand was.
  const Span<VN*> list = VN_Get_Predecessors(vn);
  VN** const at = std::find(list.begin(), list.end(), from);
  if (at == list.end() || std::find(at + 1, list.end(), from) != list.end()) return;
  *at = to;
  vn->predecessors_built = true;
}
