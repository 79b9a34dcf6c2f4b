// Removes repeated computations and loads, block by block. A block with a single predecessor may go on with that
// block's values, so the walk follows chains of such blocks and starts afresh at every join.

#include "optimize_phases.h"
#include "option/settings.h"
#include "p2cse/graph.h"

namespace {

pool_record* const chain_pools[] = {&CSE_node_pool,         &CSE_EXPR_table_pool, &CSE_hash_table_pool_1,
                                    &CSE_hash_table_pool_2, &CSE_PACK_table_pool, &CSE_entry_pool};

void CSE_Full_Reset() {
  CSE_Drop_Kept_Inverses();
  for (pool_record* pool : chain_pools) pool_rewind(*pool);
  pool_rewind(CSE_node_array_pool);
  CSE_Nodes_Init();
  CSE_Names_New_Level();
  CSE_EXPR_Init();
  CSE_PACK_Init();
}

// An empty block still passes the chain's values on to its continuation.
void CSE_Process_Block(BBLOCK* block, cse_scratch& scratch) {
  if (!block->first_stat) return;
  CSE_block.start(block);
  if (CSE_run.dag_substitution || CSE_run.intrinsic_merging) CSE_INTRIN_Clear();

  CSE_Build_Block(block, scratch);
  CSE_Find_Dead_Nodes();
  if (CSE_run.dag_substitution) CSE_DAG_Substitute();
  CSE_Compute_Descendants();
  if (CSE_run.intrinsic_merging && CSE_Merge_Intrinsics()) CSE_Compute_Descendants();
  CSE_Name_Block();
  CSE_Schedule_Block(scratch);
  CSE_PACK_End_Block();
}

// The successor that inherits: one that stays in the loop, and then the likelier.
BBLOCK* continuation_of(const BBLOCK* block, const std::vector<bool>& visited) {
  const OPER* last = block->last_stat ? block->last_stat->oper : nullptr;
  const bool unlikely = last && OPER_Is_Branch(last) && last->probability() < 0.5f;
  BBLOCK* choice = nullptr;
  for (BBLOCK* succ : block->succs) {
    if (visited[succ->number] || !BBLOCK_Only_Pred(succ)) continue;
    const bool stays = succ->qloop == block->qloop, choice_leaves = choice && choice->qloop != block->qloop;
    if (!choice || (unlikely ? choice_leaves || stays : choice_leaves && stays)) choice = succ;
  }
  return choice;
}

template <class Blocks>
void push_reversed(std::vector<BBLOCK*>& stack, const Blocks& blocks) {
  const size_t old_size = stack.size();
  for (BBLOCK* block : blocks) stack.push_back(block);
  std::reverse(stack.begin() + old_size, stack.end());
}

// Depth first from an entry: along the chain of continuations, then each successor left behind, the latest first,
// from empty tables. An entry that an earlier entry's walk has reached is taken again, from empty tables of its own.
void CSE_Walk_From(BBLOCK* entry, std::vector<bool>& visited, cse_scratch& scratch) {
  std::vector<BBLOCK*> heads = {entry};
  for (bool is_entry = true; !heads.empty(); is_entry = false) {
    BBLOCK* block = heads.back();
    heads.pop_back();
    if (!is_entry && visited[block->number]) continue;

    for (int length = 0; block; block = continuation_of(block, visited), ++length) {
      if (length == CSE_run.chain_limit) length = 0;
      if (length == 0) CSE_Full_Reset();
      visited[block->number] = true;
      CSE_Process_Block(block, scratch);
      push_reversed(heads, block->succs);
    }
  }
}

}  // namespace

void CSE_Eliminate_Common_Subexpressions() {
  require_phase_info(INFO_QLOOP_Compute);
  require_phase_info(INFO_LT_Compute);

  std::vector<bool> visited(BBLOCK_Count());
  cse_scratch scratch;
  CSE_work_stacks.init(CSE_work_stack_pool, CSE_work_scratch_pool);
  for (BBLOCK* entry : entry_bblocks) CSE_Walk_From(entry, visited, scratch);

  if (P2OPT_cse_show_dag_nodes) CSE_Dump_Nodes();
  CSE_Full_Reset();
  for (pool_record* pool : chain_pools) pool_release(*pool);
  for (pool_record* pool : {&CSE_node_array_pool, &CSE_work_stack_pool, &CSE_work_scratch_pool, &CSE_pack_scratch_pool,
                            &CSE_order_queue_pool})
    pool_release(*pool);
  invalidate_data_infos();
}
