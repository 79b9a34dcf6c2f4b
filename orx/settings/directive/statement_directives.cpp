/*
 * Stores directive records and answers what holds for a given statement. A loop or block may point
 * to a record of its own; without one the default record speaks for it, so
 * create_default_directive_set must run before any other lookup or copy. Getters read through a
 * filter that yields an all-zero record for statements that are not loops and, for gated ones, at
 * low optimisation levels. Setters go through one helper that changes the record found and returns
 * it, or null if the statement is not a loop.
 */
#include "directive/statement_directives.h"

#include <deque>

#include "option/opp.h"
#include "option/settings.h"
#include "util/fatal.h"

using kit::statement_base;

namespace {

// A deque, because statements keep pointers to the records and adding at its end does not move the
// existing elements. A vector would leave those pointers dangling when it grows.
std::deque<loop_directive_set> all_sets;
loop_directive_set* default_set;

enum gating { UNGATED, GATED };

// The level is read anew at each call, so the answers change as soon as GLOB_opt_level is lowered
// to 0 or 1.
bool gate_is_closed() { return opp_level_gate && GLOB_opt_level <= 1; }

// A record that says nothing stands in where the getter must answer 0.
const loop_directive_set& visible_directives(const statement_base* statement, gating gate) {
  // In this record switches have no bits, numbers are 0 and lists are null, so a getter can read
  // any field without testing for a missing record.
  static constexpr loop_directive_set silent{};
  const loop_directive_set* set = get_loop_directive_of_statement(statement);
  return !set || (gate == GATED && gate_is_closed()) ? silent : *set;
}

// A loop without its own record resolves to the default one, so the effect then reaches all loops
// that share it.
template <typename Effect>
loop_directive_set* change(statement_base* statement, Effect effect) {
  loop_directive_set* set = get_loop_directive_of_statement(statement);
  if (set) effect(*set);
  return set;
}

int switch_with_clauses(const statement_base* statement, directive_switch loop_directive_set::*field,
                        orx_clause* loop_directive_set::*list, orx_clause** clauses) {
  // Returns before clauses is written, so the caller may read it only after a non-zero answer.
  if (gate_is_closed()) return 0;
  // A loop whose own list is null gets the default record's list, whether or not its switch is on.
  const loop_directive_set* set = get_loop_directive_of_statement(statement);
  *clauses = !set ? nullptr : set->*list ? set->*list : default_set->*list;
  return set ? (set->*field).on_bits() : 0;
}

// The result is a bool, so REGION_PARALLEL (0x08) comes out as 1. Statements that are neither
// loops nor blocks answer from the default record.
bool opens_region(const statement_base* statement, region_flag region) {
  return get_directive_of_statement(statement)->region_flags & region;
}

// The walk stops at the first statement, going outwards, that carries any of the three inlining
// marks, and only that one answers. A noinline block inside an inline block thus gives false for
// inline_. With no mark up to the root the result is false.
bool nearest_inlining_directive_is(const statement_base* statement, bool statement_base::*directive) {
  while (statement && !statement->inline_ && !statement->inline_recursive && !statement->noinline)
    statement = statement->parent;
  return statement && statement->*directive;
}

}  // namespace

// The new record starts out zeroed, which init_loop_directive_set needs. A second call makes a new
// default and leaves records copied from the old one unchanged.
loop_directive_set* create_default_directive_set(schedule_clause_maker make_schedule_clause) {
  default_set = &all_sets.emplace_back();
  init_loop_directive_set(default_set, make_schedule_clause);
  return default_set;
}

void copy_default_directive_set(loop_directive_set* destination) { copy_directive_set(default_set, destination); }

const loop_directive_set* get_default_directive_set() { return default_set; }

// Copies the default as it stands now, so later changes to the default do not reach the copy. The
// caller has to attach the result to its statement.
loop_directive_set* new_statement_directive_set() { return &all_sets.emplace_back(*default_set); }

// The kind is tested first; for other kinds the directives field is not read.
loop_directive_set* get_own_directive_of_statement(const statement_base* statement) {
  return is_loop(statement->kind) || statement->kind == kit::stmk_block ? statement->directives : nullptr;
}

loop_directive_set* get_directive_of_statement(const statement_base* statement) {
  loop_directive_set* own = get_own_directive_of_statement(statement);
  return own ? own : default_set;
}

// Null means that the statement is not a loop, not that the loop has no directives.
loop_directive_set* get_loop_directive_of_statement(const statement_base* statement) {
  return is_loop(statement->kind) ? get_directive_of_statement(statement) : nullptr;
}

// Only the on bits are returned: ON_BY_OPTION with ON_BY_DIRECTIVE gives 3, while a switch that is
// merely off gives 0, just like one never mentioned.
#define SWITCH_GETTER(name, field, gate) \
  int name(const statement_base* statement) { return visible_directives(statement, gate).field.on_bits(); }
#define NUMBER_GETTER(name, field, gate) \
  int64_t name(const statement_base* statement) { return visible_directives(statement, gate).field; }
// The effect is written in terms of `set`. The lambda captures nothing, so an effect that needs an
// argument is written out as a function below.
#define SETTER(name, effect)                                           \
  loop_directive_set* name(statement_base* statement) {                \
    return change(statement, [](loop_directive_set& set) { effect; }); \
  }
#include "directive/opp_accessors.def"

int opp_get_fusion_disallowed(const statement_base* statement) {
  const loop_directive_set& set = visible_directives(statement, UNGATED);
  // A closed gate forbids fusion, so it is tested here rather than through the filter, whose zeros
  // would permit it. Of the reasons to be off, only the user's directive counts; OFF_BY_OPTION
  // does not lead to 1.
  return gate_is_closed() || set.force_vector.on() || set.fuse.has(OFF_BY_DIRECTIVE) || set.gather_reorder.on() ||
         set.vob.has(ON_BY_DIRECTIVE) || set.vovertake.has(ON_BY_DIRECTIVE);
}

int opp_get_lstval(const statement_base* statement) {
  // A closed gate answers 1 here, the opposite of the gated getters.
  return gate_is_closed() ? 1 : visible_directives(statement, UNGATED).lstval.on_bits();
}

int opp_get_select_concurrent(const statement_base* statement) {
  return P1OPT_automatic_parallelization ? visible_directives(statement, GATED).select_concurrent.on_bits() : 0;
}

int opp_get_unroll_completely(const statement_base* statement) {
  // Returns the off bits too: ON_BY_COMPILER gives 4 and OFF_BY_DIRECTIVE gives 32, so non-zero
  // does not mean on.
  return visible_directives(statement, UNGATED).unroll_completely.bits;
}

int opp_get_vector(const statement_base* statement) {
  const loop_directive_set& set = visible_directives(statement, GATED);
  // A notransform directive beats every source that turned vectorising on.
  return set.notransform.has(ON_BY_DIRECTIVE) ? 0 : set.vector.on_bits();
}

int opp_get_fused(const statement_base* statement) {
  return (visible_directives(statement, UNGATED).lopt_ & LOPT_FUSED) != 0;
}

int64_t opp_get_concurrent_threshold(const statement_base* statement) {
  orx_clause* clauses;
  // Called only for its answer; the clauses are dropped. It is 0 when the gate is closed, so the
  // ungated read below is reached only with the gate open.
  require(opp_get_concurrent(statement, &clauses), "The loop is not concurrent.");
  return visible_directives(statement, UNGATED).concurrent_threshold;
}

int opp_get_concurrent(const statement_base* statement, orx_clause** clauses) {
  return switch_with_clauses(statement, &loop_directive_set::concurrent, &loop_directive_set::concurrent_clauses,
                             clauses);
}

int opp_get_parallel_for(const statement_base* statement, orx_clause** clauses) {
  return switch_with_clauses(statement, &loop_directive_set::parallel_for, &loop_directive_set::for_clauses, clauses);
}

// Shares for_clauses with opp_get_parallel_for; only the switch differs.
int opp_get_for(const statement_base* statement, orx_clause** clauses) {
  return switch_with_clauses(statement, &loop_directive_set::for_loop, &loop_directive_set::for_clauses, clauses);
}

int opp_get_atomic(const statement_base* statement) {
  // Blocks keep the mark in their record, other statements in a field of their own.
  return statement->kind == kit::stmk_block ? opens_region(statement, REGION_ATOMIC) : statement->atomic;
}

int opp_get_parallel(const statement_base* statement, orx_clause** clauses) {
  if (gate_is_closed()) return 0;
  // Null is allowed for clauses here, unlike in the getters built on switch_with_clauses, which
  // write through it.
  if (clauses) *clauses = get_directive_of_statement(statement)->parallel_clauses;
  return opens_region(statement, REGION_PARALLEL);
}

int opp_get_parallel_sections(const statement_base* statement) {
  return opens_region(statement, REGION_PARALLEL_SECTIONS);
}

int opp_get_section(const statement_base* statement) { return opens_region(statement, REGION_SECTION); }

int opp_get_inline(const statement_base* statement) {
  return nearest_inlining_directive_is(statement, &statement_base::inline_);
}

int opp_get_inline_complete(const statement_base* statement) {
  return nearest_inlining_directive_is(statement, &statement_base::inline_recursive);
}

int opp_get_noinline(const statement_base* statement) {
  return nearest_inlining_directive_is(statement, &statement_base::noinline);
}

// Not gated, so the list stays visible at low levels; it is null for a statement that is not a
// loop.
directive_variables get_statement_gather_combine_list(const statement_base* statement) {
  return visible_directives(statement, UNGATED).gather_combine;
}

directive_variables get_statement_retain_list(const statement_base* statement) {
  return visible_directives(statement, UNGATED).retain;
}

// Only the pointer is stored, so the list must outlive the record and its copies.
loop_directive_set* set_statement_gather_combine_list(statement_base* statement, directive_variables list) {
  return change(statement, [&](loop_directive_set& set) { set.gather_combine = list; });
}

loop_directive_set* set_statement_retain_list(statement_base* statement, directive_variables list) {
  return change(statement, [&](loop_directive_set& set) { set.retain = list; });
}

loop_directive_set* set_unroll_completely(statement_base* statement, int64_t factor) {
  return change(statement, [&](loop_directive_set& set) {
    // Assigned, not added: what options or directives had said in this switch is lost, and
    // OFF_BY_DIRECTIVE no longer shows.
    set.unroll_completely = ON_BY_COMPILER;
    set.unroll = factor;
  });
}

loop_directive_set* opp_set_rerolled(statement_base* statement, int64_t value) {
  return change(statement, [&](loop_directive_set& set) {
    // Added to the earlier marks, so that the record tells all that was done to the loop.
    set.lopt_ |= LOPT_REROLLED;
    set.rerolled_info = value;
  });
}

// For a loop already fused, a count of 4 and info 0 turn lopt_ from 0x0004 into 0x2004 and record
// an inner loop unrolled four times.
loop_directive_set* opp_set_unrolled(statement_base* statement, int64_t count, int info) {
  return change(statement, [&](loop_directive_set& set) {
    set.lopt_ |= LOPT_UNROLLED;
    set.unrolled_count = count;
    set.unrolled_info = info;
  });
}
