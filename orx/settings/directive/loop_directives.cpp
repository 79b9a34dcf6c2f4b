// The directives that hold for a loop about which the user said nothing.

#include "directive/loop_directives.h"

#include <cstring>
#include <type_traits>

#include "option/options.h"
#include "option/settings.h"

namespace {

// Not owned: whoever installs a record must keep it alive while it is current.
loop_directive_set* current_directive;

directive_switch by_option(bool on) { return on ? ON_BY_OPTION : OFF_BY_OPTION; }

// The unsafe option counts only when moving is on at all; alone it still gives NOMOVE_BY_OPTION.
directive_move move_by_option() {
  if (!P2OPT_lim_move_loop_invariants) return NOMOVE_BY_OPTION;
  return P2OPT_lim_move_loop_invariants_unsafe ? MOVE_UNSAFE_BY_OPTION : MOVE_BY_OPTION;
}

void init_concurrency(loop_directive_set* set, schedule_clause_maker make_schedule_clause) {
  const bool concurrent = OPT_VAR_mparallel && GLOB_opt_level > 0;
  set->concurrent = by_option(concurrent);
  // Widened to 64 bits before the multiplication, so that a large threshold times the multiplier
  // does not overflow an int. Without concurrency the threshold is 0.
  set->concurrent_threshold =
      concurrent ? int64_t{OPT_VAR_mparallel_threshold} * P1OPT_parallel_threshold_multiplier : 0;
  // Cleared first, so that filling in a record again does not keep a clause from earlier options.
  set->concurrent_clauses = nullptr;
  if (concurrent && make_schedule_clause)
    set->concurrent_clauses = make_schedule_clause(OPT_VAR_mschedule_dynamic, OPT_VAR_mschedule_runtime,
                                                   OPT_VAR_mschedule_static, OPT_VAR_mschedule_chunk_size);
}

}  // namespace

bool operator==(const loop_directive_set& a, const loop_directive_set& b) {
  // A byte comparison is right only without padding, and the assertion stops the build if a new
  // field brings some in. Lists and expressions compare by address, so two equal lists stored
  // apart make the records differ.
  static_assert(std::has_unique_object_representations_v<loop_directive_set>);
  return memcmp(&a, &b, sizeof a) == 0;
}

// The record must be initialised before the call: region_flags is changed bit by bit, and fields
// not assigned here keep what they held.
void init_loop_directive_set(loop_directive_set* set, schedule_clause_maker make_schedule_clause) {
  set->advance_gather = by_option(OPT_VAR_mvector_advance_gather);
  set->assoc = by_option(OPT_VAR_fassociative_math);
  set->assume = set->delinearize = by_option(OPT_VAR_mvector && GLOB_opt_level >= 2);
  set->collapse = by_option(OPT_VAR_floop_collapse);
  set->dependency_test = by_option(OPT_VAR_mvector_dependency_test);
  // No option governs these three; only a directive or the compiler can turn them off later.
  set->fuse = set->sync = set->vwork = ON_BY_OPTION;
  set->interchange = by_option(OPT_VAR_floop_interchange);
  set->ivdep = by_option(OPT_VAR_fivdep);
  set->list_vector = by_option(OPT_VAR_mlist_vector);
  set->loop_count_test = by_option(OPT_VAR_mvector_loop_count_test);
  set->lstval = by_option(OPT_VAR_floop_last_value);
  set->move = move_by_option();
  set->move_invariants_outer = by_option(OPT_VAR_fmove_nested_loop_invariants_outer);
  set->nofma = OFF_BY_OPTION;
  set->packed_vector = by_option(OPT_VAR_mvector_packed);
  set->shortloop_reduction = by_option(OPT_VAR_mvector_shortloop_reduction);
  set->sparse = by_option(OPT_VAR_floop_sparse);
  set->split = by_option(OPT_VAR_floop_split);
  set->vector = by_option(OPT_VAR_mvector);
  // The sense is inverted: the check is off by option when vectorising at level 3 or higher, and
  // on otherwise.
  set->verror_check = by_option(!(OPT_VAR_mvector && GLOB_opt_level >= 3));

  set->loop_count = OPT_VAR_floop_count;
  set->outerunroll = OPT_VAR_fouterloop_unroll ? UNROLL_ANY_FACTOR : 0;
  set->unroll = OPT_VAR_floop_unroll ? UNROLL_ANY_FACTOR : 0;
  set->vector_threshold = set->vwork_max_size = 0;

  // Only the inline bit is recomputed; the other region bits stay as they were.
  set->region_flags &= ~REGION_INLINE;
  if (OPT_VAR_finline_functions && GLOB_opt_level > 0) set->region_flags |= REGION_INLINE;
  init_concurrency(set, make_schedule_clause);
}

loop_directive_set* get_current_directive() { return current_directive; }

// Returns the record just installed, not the previous one, so a caller that wants to restore the
// old one must fetch it first.
loop_directive_set* set_current_directive(loop_directive_set* set) { return current_directive = set; }
