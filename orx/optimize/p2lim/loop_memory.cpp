#include "p2lim/loop_memory.h"

#include <algorithm>
#include <unordered_set>

#include "analysis/loop_nest.h"
#include "disamb/disamb.h"
#include "option/settings.h"
#include "p2mem/levels.h"
#include "symtab/var.h"
#include "util/fatal.h"

namespace {

bool is_indirect(const PACK* pack) { return pack->alloc == ALLOC_TEMPLATE && !pack->parg_block; }

// A narrow access touches the whole word, which may hold a neighbour whose address is taken.
bool pointers_may_reach(const OPER* access) {
  const VAR* var = access->var();
  const PACK* pack = var->pack;
  if (pack->alloc == ALLOC_KSTATIC) return false;
  const bool is_private = !PACK_Is_Static(pack) || (pack->linfo == LINFO_INTERN && pack->level == current_pool_level);
  return !is_private || !P2OPT_compute_address_taken || var->address_taken ||
         (pack->address_taken && DIS_Access_Size(access) < DIS_WORD_BYTES);
}

// The quick answer, which needs no look at each store.
bool summary_shows_no_store(const LoopMemory& memory, const OPER* load) {
  const PACK* pack = load->var()->pack;
  if (is_indirect(pack)) return !memory.unknown_store && !memory.any_store;
  if (memory.unknown_store && pointers_may_reach(load)) return false;

  const auto stores = memory.stores_to.find(pack);
  if (stores == memory.stores_to.end()) return true;
  return std::all_of(stores->second.begin(), stores->second.end(), [&](const OPER* store) {
    return !OPER_Is_Vector(store) &&
           DIS_Fields_Disjoint(pack, pack, load->var(), store->var(), DIS_Access_Size(load), DIS_Access_Size(store));
  });
}

}  // namespace

LoopMemory LIM_Summarize_Loop_Memory(const QLOOP* loop) {
  LoopMemory memory;
  std::unordered_set<const VAR*> stored;
  for (const STAT* stat : QLOOP_Stats(loop)) {
    const OPER* op = stat->oper;
    memory.barrier |= op->is(OP_ASM, OP_EASM) || op->volatility() == SUPER_VOL;
    if (OPER_Is_Call(op)) memory.calls.push_back(op);
    if (!OPER_Is_Store(op)) continue;

    const PACK* pack = op->var()->pack;
    require(pack->alloc != ALLOC_KSTATIC, "Store to a kstatic var.");
    memory.stores.push_back(op);
    if (is_indirect(pack)) {
      memory.unknown_store = true;
      continue;
    }
    memory.any_store |= pointers_may_reach(op);
    if (stored.insert(op->var()).second) memory.stores_to[pack].push_back(op);
  }
  return memory;
}

bool LIM_Load_Is_Invariant(const LoopMemory& memory, const OPER* load) {
  auto call_may_write = [&](const OPER* call) { return DIS_Oper_Call_Ref(call, load).answer != DIS_NO_CONFLICT; };
  if (memory.barrier || std::any_of(memory.calls.begin(), memory.calls.end(), call_may_write)) return false;

  // What holds at the load need not hold in front of the loop, so only the store's facts count.
  auto may_overwrite = [&](const OPER* store) { return DIS_Oper_Ref_Ref(load, false, store, true) != DIS_NO_CONFLICT; };
  return summary_shows_no_store(memory, load) ||
         std::none_of(memory.stores.begin(), memory.stores.end(), may_overwrite);
}
