// Removes the code that copies the object behind a pointer parameter, where the producer says that nothing reads the
// copy. Without that promise such loads and calls are live.

#include "il/phase.h"
#include "intrin/intrin.h"
#include "option/settings.h"
#include "p2rvd/rvd.h"
#include "symtab/sym_info.h"
#include "tdu/tdu.h"

namespace {

// True only for a scalar 64-bit pointer whose pointee's pack entry carries the promise; a missing
// symbol, pack or entry counts as no promise.
bool copy_in_is_void(const VAR* parameter) {
  if (!parameter || !VAR_Is_Scalar(parameter) || parameter->dtype != DTYPE_P64) return false;
  const VAR* pointee = SYM_Pointee_Symbol(parameter);
  const pack_entry* entry = pointee && pointee->pack ? PACK_Entry_Of(pointee->pack) : nullptr;
  return entry && entry->copy_in_is_void;
}

// A parameter that arrives in memory is defined by its load.
const TDEF* definition_of(const STAT* entry, int number) {
  // With GLOB_argument_regs at 8, parameter 7 is defined by the entry statement itself, while
  // parameter 8 needs the search below for its load.
  if (number < GLOB_argument_regs) return STAT_Tdef_At(entry, &entry->oper->arguments()[number]);
  for (const STAT* stat : stats_from(entry->next))
    if (stat->oper->is(OP_SLOAD) && stat->oper->var() == entry->oper->argument_vars()[number]) return stat->tdefs[0];
  // Null means that the parameter is never loaded, and the caller then skips it.
  return nullptr;
}

// Follows the pointer through plain assignments with a worklist and only marks; the caller removes
// the statements afterwards, so the chains stay valid during the walk.
void mark_copies_through(const TDEF* pointer) {
  std::vector<const TDEF*> work = {pointer};
  while (!work.empty()) {
    const TDEF* def = work.back();
    work.pop_back();
    for (const TUSE* use : def->reached_uses) {
      // A use that another definition also reaches may hold a different pointer. The whole walk
      // ends here, but earlier marks stand.
      if (!TUSE_Only_Def(use)) return;
      STAT* stat = use->stat;
      if (stat->oper->is(OP_ATLOAD) || (stat->oper->is(OP_STLOAD) && P2OPT_dis_argument_alias)) {
        // Load and store go as a pair: a second reader of the loaded value would lose its
        // definition.
        const TUSE* stored = TDEF_Only_Use(stat->tdefs[0]);
        if (stored && TUSE_Only_Def(stored) && OPER_Is_Store(stored->stat->oper))
          stat->marked = stored->stat->marked = true;
      } else if (INTRIN_Kind(STAT_Callee(stat)) == BFK_memcpy) {
        stat->marked = true;
      } else if (stat->oper->is(OP_ASSIGN)) {
        work.push_back(stat->tdefs[0]);
      } else {
        return;
      }
    }
  }
}

}  // namespace

void RVD_Clean_Up_Parameters() {
  const STAT* entry = entry_bblocks.front()->first_stat;
  const Span<VAR*> parameters = entry->oper->argument_vars();
  if (std::none_of(parameters.begin(), parameters.end(), copy_in_is_void)) return;

  require_def_use_chains();
  // Marks left on statements from earlier would otherwise get them removed below.
  for (STAT* stat : STAT_table) stat->marked = false;
  for (int number = 0; number < parameters.size(); ++number)
    if (const TDEF* def = copy_in_is_void(parameters[number]) ? definition_of(entry, number) : nullptr)
      mark_copies_through(def);
  for (STAT* stat : routine_stats())
    if (stat->marked) STAT_Remove(stat);
  invalidate_all_infos();
}
