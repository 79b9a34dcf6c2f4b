// The loop's stores and calls in a few bits per packet, per variable and per loop, so that most loads are cleared
// without a look at each store.

#include "p2lim/loop_memory.h"

#include <algorithm>

#include "analysis/loop_nest.h"
#include "disamb/disamb.h"
#include "option/settings.h"
#include "p2mem/levels.h"
#include "symtab/rdecl.h"
#include "symtab/var.h"
#include "util/fatal.h"

namespace {

// A reference below a word, or one that may not start on a word, shares its word with neighbours.
constexpr int64_t WORD_ALIGN = DIS_WORD_BYTES;
constexpr int64_t NARROWEST_ACCESS = 1;

bool is_routine_static(const PACK* pack) {
  return pack->alloc == ALLOC_STATIC && pack->linfo == LINFO_INTERN && pack->level == current_pool_level;
}

bool is_narrow(const OPER* ref) { return DIS_Access_Size(ref) < WORD_ALIGN; }

bool is_narrow_store(const OPER* store) {
  const VAR* var = store->var();
  const PACK* pack = var->pack;
  if (is_narrow(store)) return true;
  return GLOB_max_known_ref_align < WORD_ALIGN &&
         (pack->align.modulus < WORD_ALIGN || (var->offset + pack->align.residue) % WORD_ALIGN != 0);
}

// Whether a pointer may lead to what the reference touches: its variable's address is taken, or that of a
// neighbour in the word that a narrow reference shares.
bool is_wide(const OPER* ref, bool narrow) {
  return !P2OPT_compute_address_taken || ref->var()->address_taken || (narrow && ref->var()->pack->address_taken);
}

bool is_side_effect_call(const OPER* call) {
  const RDECL* callee = OPER_Get_Callee(call);
  return !callee || !callee->nse || call->args() == ARGS_MEM;
}

void note_store(LoopMemory& memory, const OPER* store) {
  const VAR* var = store->var();
  const PACK* pack = var->pack;
  const bool narrow = is_narrow_store(store);
  auto loaded = memory.loaded.find(pack);
  if (loaded != memory.loaded.end() && memory.visited.insert(var).second) {
    loaded->second.narrow_store |= narrow;
    // A vector store writes more than its variable's scalar width says. Loads of the other variable are taken at
    // their narrowest, which reaches the whole of the words that it lies in.
    for (const VAR* other : PACK_All_Vars(pack))
      if (OPER_Is_Vector(store) ||
          !DIS_Fields_Disjoint(pack, pack, var, other, DIS_Access_Size(store), NARROWEST_ACCESS))
        memory.store_overlap.insert(other);
  }

  const bool effective = !P2OPT_compute_address_taken || var->address_taken || (narrow && pack->address_taken);
  switch (pack->alloc) {
    case ALLOC_STATIC: memory.any_store |= !is_routine_static(pack) || effective; return;
    case ALLOC_ESTATIC:
    case ALLOC_AUTO: memory.any_store |= !pack->arg_block && effective; return;
    case ALLOC_TEMPLATE:
      if (!pack->parg_block)
        memory.unknown_store = true;
      else
        memory.any_store |= effective;
      return;
    case ALLOC_KSTATIC: internal_error("Store to a kstatic var.");
  }
  internal_error("Unknown allocation.");
}

void note_call(LoopMemory& memory, const OPER* call) {
  require(!call->is(OP_CALL, OP_PCALL, OP_CALL_V), "Unexpected IL-1 call group.");
  require(call->is(OP_TCALL, OP_TCALL_V, OP_LCALL_XA, OP_LCALL_XA_V), "Unknown call group.");
  memory.call_seen = true;
  memory.side_effect_call |= is_side_effect_call(call);
  memory.calls.push_back(call);
}

// Whether a call of the loop may change what the load reads. The routine's own statics are treated as the others
// are: a C routine may recurse, so a call that may write reaches them even when no pointer does.
bool call_may_change(const LoopMemory& memory, const OPER* load, bool wide) {
  const PACK* pack = load->var()->pack;
  switch (pack->alloc) {
    case ALLOC_KSTATIC: return false;
    case ALLOC_STATIC: return memory.side_effect_call || !GLOB_non_recursive;
    case ALLOC_TEMPLATE: return memory.side_effect_call && (!pack->parg_block || wide);
    // A callee may write the argument and result areas that it shares with its caller.
    case ALLOC_ESTATIC:
    case ALLOC_AUTO: return pack->ret_block || pack->arg_block || (memory.side_effect_call && wide);
  }
  internal_error("Unknown allocation.");
}

bool store_overlaps(const LoopMemory& memory, const OPER* load) {
  const auto loaded = memory.loaded.find(load->var()->pack);
  const bool narrow_store = loaded != memory.loaded.end() && loaded->second.narrow_store;
  return memory.store_overlap.count(load->var()) || (is_narrow(load) && narrow_store);
}

}  // namespace

LoopMemory LIM_Summarize_Loop_Memory(const QLOOP* loop) {
  LoopMemory memory;
  const std::vector<STAT*> stats = QLOOP_Stats(loop);
  for (const STAT* stat : stats)
    if (OPER_Is_Load(stat->oper)) memory.loaded.try_emplace(stat->oper->var()->pack);
  for (const STAT* stat : stats) {
    const OPER* op = stat->oper;
    memory.barrier |= op->is(OP_ASM, OP_EASM) || op->volatility() == SUPER_VOL;
    if (OPER_Is_Store(op)) {
      note_store(memory, op);
      memory.stores.push_back(op);
    }
  }
  for (const STAT* stat : stats)
    if (OPER_Is_Call(stat->oper)) note_call(memory, stat->oper);
  return memory;
}

bool LIM_Load_Is_Invariant(const LoopMemory& memory, const STAT* stat) {
  const OPER* load = stat->oper;
  const PACK* pack = load->var()->pack;
  const bool wide = is_wide(load, is_narrow(load));
  if (memory.barrier || (memory.call_seen && call_may_change(memory, load, wide))) return false;

  const bool final_rule = !wide || !memory.unknown_store;
  switch (pack->alloc) {
    case ALLOC_KSTATIC: return true;
    case ALLOC_STATIC:
      if (store_overlaps(memory, load)) return false;
      return (is_routine_static(pack) && !wide) || !memory.unknown_store;
    case ALLOC_TEMPLATE:
      if (!pack->parg_block) return !memory.any_store && !memory.unknown_store;
      return !store_overlaps(memory, load) && final_rule;
    case ALLOC_ESTATIC:
    case ALLOC_AUTO: return !store_overlaps(memory, load) && (pack->ret_block || final_rule);
  }
  internal_error("Unknown allocation.");
}

bool LIM_Load_Conflicts_With_None(const LoopMemory& memory, const STAT* stat) {
  const OPER* load = stat->oper;
  auto call_may_write = [&](const OPER* call) { return DIS_Oper_Call_Ref(call, load).answer != DIS_NO_CONFLICT; };
  // What holds at the load need not hold in front of the loop, so only the store's facts count.
  auto may_overwrite = [&](const OPER* store) { return DIS_Oper_Ref_Ref(load, false, store, true) != DIS_NO_CONFLICT; };
  return !memory.barrier && std::none_of(memory.calls.begin(), memory.calls.end(), call_may_write) &&
         std::none_of(memory.stores.begin(), memory.stores.end(), may_overwrite);
}
