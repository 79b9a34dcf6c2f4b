// What the program adds to the front end's C output: its banner, the catalogue's names of builtins, its pragmas, a
// block of `#pragma _ORX` lines before each loop, block or statement that has directives of its own, and the vreg and
// pvreg lines of a scope's variables. Each addition is written as a directive block: on lines of its own, not
// indented, never broken.

#include "cfei/c_gen_be.h"

#include <cstring>
#include <string>
#include <vector>

#include "cfei/pragma_orx.h"
#include "directive/statement_directives.h"
#include "intrin/intrin.h"
#include "kit/c_output.h"
#include "kit/operations.h"
#include "option/opp.h"
#include "option/settings.h"
#include "util/fatal.h"
#include "vom/string_escape.h"

namespace {

const char* keyword_of(int kind) {
  static const char* const keywords[] = {
#define ORX_DIRECTIVE(id, keyword, ...) keyword,
#include "cfei/orx_directives.def"
  };
  return keywords[kind];
}

// One entry for each block now open, the innermost at the back, so that blocks can nest.
std::vector<int> saved_indentations;

// Writes the lines of one directive block; the second and later lines begin with a newline of their own.
class directive_block {
 public:
  // Opening and closing are tied to the object's lifetime, so an early return in a writer still
  // restores the indentation.
  directive_block() { CFEI_Begin_Directive_Block(); }
  ~directive_block() { CFEI_End_Directive_Block(); }

  // The newline goes before each line but the first, and the last line is ended by the block's
  // destructor. That leaves a line open, so a clause can still be added to it with append().
  void line(const std::string& text) {
    if (!first_) kit::c_output_raw("\n");
    first_ = false;
    kit::c_output_text(text);
  }
  void keyword(int kind) { line(std::string("#pragma _ORX ") + keyword_of(kind)); }
  void append(const std::string& text) { kit::c_output_text(text); }

 private:
  bool first_ = true;
};

// A statement's own directive, standing between empty lines.
void statement_directive(int kind) {
  directive_block block;
  block.line(std::string("\n#pragma _ORX ") + keyword_of(kind) + "\n");
}

// The value is printed as unsigned, so a negative one comes out as its 64-bit pattern: -1 gives
// 18446744073709551615. Callers for which a negative value has a meaning of its own, such as
// unroll(), must test for it first.
std::string number(int64_t value) { return std::to_string(uint64_t(value)); }

// A kind other than dynamic or runtime is written as static. With a chunk size of 4 the dynamic
// form is " schedule(dynamic,4)"; the leading space parts it from the keyword already on the line.
void write_schedule(directive_block& block, const orx_clause* clause) {
  switch (clause->schedule_kind) {
    case orx_schedule_dynamic: block.append(" schedule(dynamic"); break;
    case orx_schedule_runtime: block.append(" schedule(runtime"); break;
    default: block.append(" schedule(static"); break;
  }
  // A runtime schedule is written without a chunk size even when the clause holds one.
  if (clause->schedule_kind != orx_schedule_runtime && clause->chunk_size) {
    block.append(",");
    kit::c_output_expression(clause->chunk_size);
  }
  block.append(")");
}

// The separator is the caller's because the two directives differ: parallel_for lists variables
// with ", " and parallel with ",".
void write_private(directive_block& block, const orx_clause* clause, const char* separator) {
  block.append(" private(");
  for (const kit::an_expr_node* variable = clause->variables; variable; variable = variable->next) {
    kit::c_output_expression(variable);
    if (variable->next) block.append(separator);
  }
  block.append(")");
}

// The clause lists of the parallel directives hold only the clauses that their parser takes.
void require_clause(bool allowed) {
  // A clause of the wrong kind means that the record and the parser disagree, so it is reported as
  // an internal failure instead of being written.
  if (!allowed) kit::kit_assertion_failed(__FILE__, __LINE__, "dump_orx_directive");
}

// Writes one line per variable for the whole list, not just for the cells that the default lacks.
// Cells are prepended as directives are met, so the variable named last comes out first.
void write_variable_lines(directive_block& block, const char* keyword, const orx_variable_cell* cells) {
  for (const orx_variable_cell* cell = cells; cell; cell = cell->next)
    if (cell->kind == kit::iek_variable && cell->variable)
      block.line(std::string("#pragma _ORX ") + keyword + "(" + (cell->variable->name ? cell->variable->name : "") +
                 ")");
}

// The lines of a record that differs from the default.
class record_writer {
 public:
  // Both records are held by reference and must outlive the writer.
  record_writer(const loop_directive_set& set, const loop_directive_set& defaults) : set_(set), d_(defaults) {}

  // Runs once the record is known to differ from the default in some field. Lines that go through
  // pair() appear when their own field differs. The plain tests, such as those of cncall or ivdep,
  // look at this record alone, so they also write a state that the default shares.
  void write() {
    directive_block block;
    transforms(block);
    pair(block, &loop_directive_set::advance_gather, orx_advance_gather, orx_noadvance_gather);
    pair(block, &loop_directive_set::assoc, orx_assoc, orx_noassoc);
    pair(block, &loop_directive_set::assume, orx_assume, orx_noassume);
    if (set_.region_flags & REGION_ATOMIC) block.keyword(orx_atomic);
    if (set_.cncall.on()) block.keyword(orx_cncall);
    pair(block, &loop_directive_set::collapse, orx_collapse, orx_nocollapse);
    concurrent(block);
    if (set_.concurrent_threshold != d_.concurrent_threshold)
      block.line("#pragma _ORX concurrent_threshold (" + number(set_.concurrent_threshold) + ")");
    pair(block, &loop_directive_set::delinearize, orx_delinearize, orx_nodelinearize);
    pair(block, &loop_directive_set::dependency_test, orx_dependency_test, orx_nodependency_test);
    if (set_.nodiagnostic.bits) block.keyword(orx_nodiagnostic);
    if (set_.nofma.has(ON_BY_DIRECTIVE)) block.keyword(orx_nofma);
    if (set_.force_vector.bits) block.keyword(orx_force_vector);
    if (set_.forced_collapse.has(ON_BY_DIRECTIVE)) block.keyword(orx_forced_collapse);
    // Tests for the directive's own bit: the OFF_BY_COMPILER that adjust_for_loop_directives
    // stores when it excludes fusion is a different state.
    if (set_.fuse.has(OFF_BY_DIRECTIVE)) block.keyword(orx_nofuse);
    // Comparing the heads is enough, since naming a variable puts a new cell in front of the list.
    if (set_.gather_combine.cells != d_.gather_combine.cells)
      write_variable_lines(block, "gather_combine", set_.gather_combine.cells);
    if (set_.gather_reorder.bits) block.keyword(orx_gather_reorder);
    pair(block, &loop_directive_set::inner, orx_inner, orx_noinner);
    pair(block, &loop_directive_set::interchange, orx_interchange, orx_nointerchange);
    if (set_.ivdep.on()) block.keyword(orx_ivdep);
    if (set_.loop_count != d_.loop_count) block.line("#pragma _ORX loop_count(" + number(set_.loop_count) + ")");
    pair(block, &loop_directive_set::loop_count_test, orx_loop_count_test, orx_noloop_count_test);
    pair(block, &loop_directive_set::lstval, orx_lstval, orx_nolstval);
    move(block);
    pair(block, &loop_directive_set::move_invariants_outer, orx_move_invariants_outer, orx_nomove_invariants_outer);
    unroll(block, set_.outerunroll, d_.outerunroll, "outerloop_unroll");
    pair(block, &loop_directive_set::outerloop_unroll_stencil, orx_outerloop_unroll_stencil,
         orx_noouterloop_unroll_stencil);
    pair(block, &loop_directive_set::packed_vector, orx_packed_vector, orx_nopacked_vector);
    if (set_.packed_stencil.on()) block.keyword(orx_packed_stencil);
    parallel_for(block);
    parallel(block);
    loop_for(block);
    if (set_.region_flags & REGION_PARALLEL_SECTIONS) block.keyword(orx_parallel_sections);
    if (set_.replace_loop_equation.bits) block.keyword(orx_replace_loop_equation);
    if (set_.retain.cells != d_.retain.cells) write_variable_lines(block, "retain", set_.retain.cells);
    if (set_.region_flags & REGION_SECTION) block.keyword(orx_section);
    if (set_.select_concurrent.on()) block.line("#pragma _ORX select concurrent");
    if (set_.select_vector.on()) block.line("#pragma _ORX select vector");
    if (set_.shortloop.on()) block.keyword(orx_shortloop);
    pair(block, &loop_directive_set::shortloop_reduction, orx_shortloop_reduction, orx_noshortloop_reduction);
    pair(block, &loop_directive_set::sparse, orx_sparse, orx_nosparse);
    pair(block, &loop_directive_set::split, orx_split, orx_nosplit);
    pair(block, &loop_directive_set::sync, orx_sync, orx_nosync);
    if (set_.notransform.bits) block.keyword(orx_notransform);
    unroll(block, set_.unroll, d_.unroll, "unroll");
    if (set_.vector_threshold != d_.vector_threshold)
      block.line("#pragma _ORX vector_threshold(" + number(set_.vector_threshold) + ")");
    pair(block, &loop_directive_set::vector, orx_vector, orx_novector);
    pair(block, &loop_directive_set::verror_check, orx_verror_check, orx_noverror_check);
    // Any state at all is written here, on or off, without looking at the default.
    if (set_.vob.bits) block.keyword(set_.vob.on() ? orx_vob : orx_novob);
    pair(block, &loop_directive_set::vovertake, orx_vovertake, orx_novovertake);
    pair(block, &loop_directive_set::vwork, orx_vwork, orx_novwork);
    if (set_.vwork_max_size != d_.vwork_max_size)
      block.line("#pragma _ORX vwork_max_size(" + number(set_.vwork_max_size) + ")");
  }

 private:
  // The field is passed as a member pointer so that one function serves every on/off pair. A
  // collapse switch that differs from the default and is not on, for example, gives the
  // `nocollapse` keyword.
  void pair(directive_block& block, directive_switch loop_directive_set::*field, int on, int off) const {
    if (set_.*field != d_.*field) block.keyword((set_.*field).on() ? on : off);
  }

  void transforms(directive_block& block) const {
    static constexpr struct {
      loop_transform bit;
      const char* text;
    } bits[] = {
#define LOOP_TRANSFORM(bit, label, comment) {bit, comment},
#include "cfei/loop_transforms.def"
    };
    // The bits are independent, so one record can give several lines. Each row's text is the
    // complete line, with no prefix added here.
    for (const auto& row : bits)
      if (set_.lopt_ & row.bit) block.line(row.text);
  }

  // The clause is looked at for the on state alone. It is taken from the head of the list and is
  // written, on the keyword's own line, when it is a schedule.
  void concurrent(directive_block& block) const {
    if (set_.concurrent == d_.concurrent) return;
    if (!set_.concurrent.on()) {
      block.keyword(orx_noconcurrent);
      return;
    }
    block.keyword(orx_concurrent);
    if (set_.concurrent_clauses && set_.concurrent_clauses->kind == orxc_schedule)
      write_schedule(block, set_.concurrent_clauses);
  }

  // The encodings of the options and of the directives differ; the directive's half is the one that counts here.
  void move(directive_block& block) const {
    if (set_.move == d_.move) return;
    switch (set_.move & MOVE_DIRECTIVE_BITS) {
      case MOVE_BY_DIRECTIVE: block.keyword(orx_move); break;
      case MOVE_UNSAFE_BY_DIRECTIVE: block.keyword(orx_move_unsafe); break;
      case NOMOVE_BY_DIRECTIVE: block.keyword(orx_nomove); break;
      // The records can differ in the option's half alone, and then there is no directive to
      // write.
      default: break;
    }
  }

  // A negative value stands for the directive without a count: 4 gives "unroll(4)", 0 gives
  // "unroll(0)" and -1 gives plain "unroll".
  static void unroll(directive_block& block, int64_t value, int64_t default_value, const char* keyword) {
    if (value == default_value) return;
    const std::string text = std::string("#pragma _ORX ") + keyword;
    block.line(value < 0 ? text : text + "(" + number(value) + ")");
  }

  // Shares for_clauses with loop_for(), but takes private clauses as well as schedules.
  void parallel_for(directive_block& block) const {
    if (!set_.parallel_for.on()) return;
    block.keyword(orx_parallel_for);
    for (const orx_clause* clause = set_.for_clauses; clause; clause = clause->next) {
      require_clause(clause->kind == orxc_private || clause->kind == orxc_schedule);
      if (clause->kind == orxc_private)
        write_private(block, clause, ", ");
      else
        write_schedule(block, clause);
    }
  }

  void parallel(directive_block& block) const {
    if (!(set_.region_flags & REGION_PARALLEL)) return;
    block.keyword(orx_parallel);
    for (const orx_clause* clause = set_.parallel_clauses; clause; clause = clause->next) {
      require_clause(clause->kind == orxc_private);
      write_private(block, clause, ",");
    }
  }

  // The clause list is the one that parallel_for() reads; here a private clause is an internal
  // failure.
  void loop_for(directive_block& block) const {
    if (!set_.for_loop.on()) return;
    block.keyword(orx_for_loop);
    for (const orx_clause* clause = set_.for_clauses; clause; clause = clause->next) {
      require_clause(clause->kind == orxc_schedule);
      write_schedule(block, clause);
    }
  }

  const loop_directive_set& set_;
  const loop_directive_set& d_;
};

void write_banner() {
  FILE* file = kit::c_output_state().file;
  // The date and time are those at which this source was compiled, not those of the translation.
  fprintf(file, "/* Translated by ORX C/C++ compiler (%s %s) */\n", __DATE__, __TIME__);
  opp_dummy_c_banner(file);
  // The banner goes straight to the file, past the generator's column count, so the column is
  // reset by hand.
  kit::c_output_state().column = 0;
}

// Null means that there is no catalogue name to offer: the routine is a special member, is no
// builtin, or has a row without a name.
const char* routine_name(const kit::a_routine* routine) {
  if (routine->special_kind != kit::sfk_none || routine->builtin_function_kind == 0) return nullptr;
  const char* name = INTRIN_Name_Of_Row(builtin_kind(routine->builtin_function_kind));
  // The line is broken before the name when the name would not fit, so that it stays in one piece.
  if (name && kit::c_output_would_overflow(strlen(name))) kit::c_output_newline();
  return name;
}

// An _ORX entry counts as handled even when P1OPT_dump_pragma_text is off and nothing is written
// for it. Its effect reaches the output through the statement's record.
bool write_pragma(const kit::a_pragma* pragma) {
  switch (pragma->kind) {
    case kit::pk_orx: dump_orx_pragma_text(pragma); return true;
    case kit::pk_omp: return dump_omp_pragma(pragma);
    default: return false;
  }
}

}  // namespace

void CFEI_Begin_Directive_Block() {
  kit::a_c_output_state& state = kit::c_output_state();
  // A new line is started only when the current one already holds text, which avoids an empty line
  // before the block.
  if (state.column != 0) kit::c_output_newline();
  saved_indentations.push_back(state.indentation);
  state.indentation = 0;
  // A count and not a flag, so that closing an inner block leaves the outer one in force.
  ++state.directive_lines;
}

// The closing newline is written while the indentation is still 0; the saved value comes back
// after it. Without a matching begin call the stack would be empty here, and back() undefined.
void CFEI_End_Directive_Block() {
  kit::a_c_output_state& state = kit::c_output_state();
  --state.directive_lines;
  kit::c_output_newline();
  state.indentation = saved_indentations.back();
  saved_indentations.pop_back();
}

void dump_orx_pragma_text(const kit::a_pragma* pragma) {
  if (!P1OPT_dump_pragma_text) return;
  std::string text;
  for (const kit::a_token* token = pragma->tokens; token; token = token->next) {
    // Tokens are joined by single spaces, whatever the source spacing was: `unroll(4)`, read as
    // four tokens, becomes "unroll ( 4 )".
    if (!text.empty()) text += ' ';
    text += token->text ? token->text : "";
  }
  directive_block block;
  block.line("#pragma _ORX " + text);
}

// The inlining lines come first and can stand before any kind of statement. At most one is
// written, with inline_ tested first. The atomic flag is read for expressions and blocks, and what
// follows concerns blocks and loops.
void dump_orx_directive(const kit::a_statement* statement) {
  if (statement->inline_)
    statement_directive(orx_inline_);
  else if (statement->inline_recursive)
    statement_directive(orx_inline_complete);
  else if (statement->noinline)
    statement_directive(orx_noinline);
  switch (statement->kind) {
    case kit::stmk_expr:
      if (statement->atomic) statement_directive(orx_atomic);
      return;
    case kit::stmk_block:
      if (statement->atomic) statement_directive(orx_atomic);
      break;
    case kit::stmk_while:
    case kit::stmk_end_test_while:
    case kit::stmk_for: break;
    default: return;
  }
  const loop_directive_set* set = get_own_directive_of_statement(statement);
  const loop_directive_set* defaults = get_default_directive_set();
  // Records are compared by value, so one that was made as a copy of the default and then left
  // unchanged writes nothing.
  if (!set || !defaults || *set == *defaults) return;
  record_writer(*set, *defaults).write();
}

void dump_scope_register_directives(const kit::a_scope* scope) {
  bool wrote = false;
  const auto write = [&](const kit::a_variable* variable) {
    // A variable that carries both marks is written as vreg.
    const char* keyword = variable->vreg ? "vreg" : variable->pvreg ? "pvreg" : nullptr;
    if (!keyword) return;
    kit::c_output_raw("\n#pragma _ORX " + std::string(keyword) + "(" + kit::c_output_variable_name(variable) + ")");
    wrote = true;
  };
  for (const kit::a_variable* list : {scope->variables, scope->nonstatic_variables})
    for (const kit::a_variable* variable = list; variable; variable = variable->next) write(variable);
  if (wrote) kit::c_output_raw("\n");
  // The raw text has just ended with a newline, so the column is set to match it.
  if (wrote) kit::c_output_state().column = 0;
}

void CFEI_Install_C_Output_Hooks() {
  kit::a_c_output_hook_table& hooks = kit::c_output_hooks();
  hooks.banner = write_banner;
  hooks.routine_name = routine_name;
  hooks.pragma = write_pragma;
  hooks.statement = dump_orx_directive;
  hooks.scope_variables = dump_scope_register_directives;
  hooks.write_string_chars = CFEI_Write_String_Chars;
  hooks.file_error = [](const char* text) { fatal_exit(text, "fopen", "generated C", NO_ERRNO); };
}
