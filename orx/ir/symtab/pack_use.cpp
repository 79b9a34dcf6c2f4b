// Finds the packets that are used, and queues each for the frame layout or for its section of the output.

#include <algorithm>

#include "const/const.h"
#include "const/ltconst.h"
#include "il/flow_graph.h"
#include "il/stat_walk.h"
#include "option/settings.h"
#include "symtab/frame.h"
#include "symtab/level.h"
#include "symtab/rdecl.h"
#include "symtab/var.h"
#include "util/fatal.h"
#include "util/scoped_value.h"

namespace {

Span<init_item> init_items_of(const PACK* pack) { return {pack->init_items, pack->init_count}; }

bool is_zero(const init_item& item) {
  require(item.data && !VALUE_Is_Temp(item.data), "Unexpected temp in initialization list.");
  if (const LTCONST* ltconst = VALUE_As_Ltconst(item.data)) return ltconst->value_resolved && ltconst->value == 0;
  require(VALUE_Is_Const(item.data), "Unknown value type.");
  return CONST_Is_All_Zero_Bits(item.data);
}

// A packet that asks for a section goes there, even if it is all zeros.
bool belongs_in_bss(const PACK* pack) {
  if (pack->section) return false;
  const Span<init_item> items = init_items_of(pack);
  return pack->bss || (GLOB_alloc_zero_init_vars_in_bss && std::all_of(items.begin(), items.end(), is_zero));
}

void enqueue(PACK* pack) {
  SymbolLevel& level = symbol_levels[pack->level];
  if (pack->alloc == ALLOC_AUTO) {
    if (!pack->local_parg_copy && !pack->parg_block) level.auto_queue.push_back(pack);
  } else if (pack->alloc == ALLOC_TEMPLATE) {
    level.template_queue.push_back(pack);
  } else {
    require(PACK_Is_Static(pack), "Unknown allocation.");
    if (pack->linfo == LINFO_EXTERN || pack->linfo == LINFO_COMMON) return;
    require(pack->linfo == LINFO_DEFINED || pack->linfo == LINFO_INTERN, "Unknown loader information.");
    pack->bss = belongs_in_bss(pack);
    (pack->bss ? level.bss_queue : level.data_queue).push_back(pack);
  }
}

// Marking an address marks its packet, which leads back here. A static linked list can be of any length, so only the
// outermost call does the work.
void mark_initial_data(PACK* pack) {
  static std::vector<PACK*> work;
  static bool is_working = false;
  work.push_back(pack);
  if (is_working) return;
  scoped_value working(is_working, true);
  while (!work.empty()) {
    const PACK* next = work.back();
    work.pop_back();
    for (const init_item& item : init_items_of(next))
      if (LTCONST* address = VALUE_As_Ltconst(item.data)) LTCONST_Mark_Seen(address, next->raddr_seen);
  }
}

void release_delayed_packets() {
  for (PACK* pack : std::exchange(symbol_levels[MODULE_LEVEL].delayed_queue, {})) {
    if (pack->grows && current_pool_level != MODULE_LEVEL) {
      symbol_levels[MODULE_LEVEL].delayed_queue.push_back(pack);
      continue;
    }
    const bool raddr = pack->raddr_seen;
    pack->seen = pack->raddr_seen = pack->delayed = false;
    PACK_Mark_Seen(pack, raddr);
  }
}

void mark_variable(const VAR* var) {
  if (var && var->pack) PACK_Mark_Seen(var->pack, true);
}

void mark_operands(OPER* op) {
  mark_variable(OPER_Get_Memory_Variable(op));
  if (op->has(SLOT_argument_vars) && !OPER_Is_Entry(op))
    for (const VAR* var : op->argument_vars()) mark_variable(var);
  if (op->has(SLOT_routine) && op->routine()) RDECL_Mark_Seen(op->routine(), false);

  for (VALUE*& operand : op->uses()) {
    const bool is_callee = op->has(SLOT_callee) && &operand == &op->callee();
    if (LTCONST* address = VALUE_As_Ltconst(operand)) LTCONST_Mark_Seen(address, !is_callee);
  }
}

bool is_kept_unreferenced(bool external) {
  return !(external ? P2OPT_suppress_unreferenced_externs : P2OPT_suppress_unreferenced_locals);
}

void mark_by_linkage(PACK* pack) {
  switch (pack->linfo) {
    case LINFO_DEFINED: return PACK_Mark_Seen(pack, true);
    case LINFO_COMMON: return PACK_Mark_Seen(pack, false);
    case LINFO_EXTERN:
    case LINFO_INTERN:
      // Another module may refer to it by an alias.
      if (pack->aliases) return PACK_Mark_Seen(pack, true);
      if (is_kept_unreferenced(pack->linfo == LINFO_EXTERN)) PACK_Mark_Seen(pack, false);
      return;
    default: internal_error("Unknown loader information.");
  }
}

}  // namespace

void PACK_Mark_Seen(PACK* pack, bool raddr) {
  if (pack->seen && (pack->raddr_seen || !raddr)) return;
  const bool first_use = !pack->seen;
  pack->seen = true;
  pack->raddr_seen |= raddr;
  if (pack->delayed) return;
  if (first_use) enqueue(pack);
  mark_initial_data(pack);
}

void PACK_Delay(PACK* pack) {
  require(pack->level == MODULE_LEVEL && !pack->seen && !pack->delayed);
  pack->delayed = true;
  symbol_levels[MODULE_LEVEL].delayed_queue.push_back(pack);
}

void SYMTAB_Resolve_Delayed_Packs() {
  release_delayed_packets();
  if (current_pool_level == ROUTINE_LEVEL)
    STAT_Table_Walk_Ahead(stat_reads::operands, [](const STAT* stat) { mark_operands(stat->oper); });
  for (PACK* pack : current_symbol_level().packs) mark_by_linkage(pack);
  for (RDECL* rdecl : current_symbol_level().rdecls)
    if (is_kept_unreferenced(rdecl->ex)) RDECL_Mark_Seen(rdecl, false);
}
