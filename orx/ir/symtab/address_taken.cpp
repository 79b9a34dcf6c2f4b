// Works out which variables a pointer may reach.

#include "il/flow_graph.h"
#include "il/stat_walk.h"
#include "option/settings.h"
#include "symtab/level.h"
#include "symtab/var.h"

namespace {

void mark_whole_packet(PACK* pack) {
  pack->address_taken = true;
  for (VAR* var : PACK_All_Vars(pack)) var->address_taken = true;
}

// A pointer into an array may move to any of its elements.
const VAR* reach_of_pointer_to(const VAR* var) {
  const VAR* reach = var;
  for (; var; var = var->parent)
    if (VAR_Is_Array(var)) reach = var;
  return reach;
}

bool ends_before(const VAR* a, const VAR* b) {
  return a->size != SIZE_UNKNOWN && a->offset + int64_t(a->size) <= b->offset;
}

void mark_overlapping(PACK* pack, const VAR* reach) {
  for (VAR* var : PACK_All_Vars(pack)) {
    if (ends_before(var, reach) || ends_before(reach, var)) continue;
    var->address_taken = true;
    // The members of an array stand for those of every element, whatever their own offsets say.
    if (VAR_Is_Array(var))
      for (VAR* member : VAR_Tree(var)) member->address_taken = true;
  }
}

}  // namespace

void PACK_Propagate_Address_Taken(PACK* pack) {
  if (pack->linfo != LINFO_INTERN) return mark_whole_packet(pack);

  const bool unscoped =
      pack->entry_args_mem ? P2OPT_unscoped_entry_args_mem_pack_ptr_refs : P2OPT_unscoped_pack_ptr_refs;
  for (const VAR* var : PACK_All_Vars(pack)) {
    if (!var->address_directly_taken) continue;
    if (unscoped) return mark_whole_packet(pack);
    pack->address_taken = true;
    mark_overlapping(pack, reach_of_pointer_to(var));
  }
}

void SYMTAB_Mark_Address_Taken() {
  STAT_Table_Walk_Ahead(stat_reads::operation, [](const STAT* stat) {
    if (!stat->oper->is(OP_SADDR, OP_STADDR, OP_AADDR, OP_ATADDR)) return;
    VAR* var = stat->oper->var();
    if (var->address_directly_taken) return;
    var->address_directly_taken = true;
    if (var->pack && var->pack->alloc == ALLOC_ESTATIC) PACK_Propagate_Address_Taken(var->pack);
  });
  for (PACK* pack : current_symbol_level().packs) PACK_Propagate_Address_Taken(pack);
}
