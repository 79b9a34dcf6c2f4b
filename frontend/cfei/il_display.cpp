// What the IL display shows of the program's own records: a loop's directives, and the directive marks of statements
// and variables.

#include "cfei/il_display.h"

#include <cstdio>

#include "directive/statement_directives.h"
#include "kit/display.h"

namespace {

// Which bits of a switch count: the default record shows what the options said, a loop's record what was said of it.
struct switch_masks {
  // Tested against a switch's bits: a hit here means the switch is on for this kind of record.
  uint8_t on;
  uint8_t off;
  // Picks the half of the move byte that belongs to this kind of record.
  uint8_t move;
};

// With bits 0x12 the default record finds nothing under 0x01 but a hit under 0x10, and shows the
// switch as off. A loop's record finds 0x02 under 0x0e and shows the same bits as on.
constexpr switch_masks default_masks{0x01, 0x10, 0x0f};
constexpr switch_masks loop_masks{0x0e, 0xe0, 0xf0};

// Shows one directive set, for a single call of show(). It keeps a reference and a pointer to sets
// it does not own, so both must outlive it.
class directive_display {
 public:
  // Without defaults the set counts as the default itself. The later comparisons test is_default_
  // first, which keeps them from following a null defaults_.
  directive_display(const loop_directive_set& set, const loop_directive_set* defaults)
      : set_(set),
        defaults_(defaults),
        is_default_(!defaults || &set == defaults),
        masks_(is_default_ ? default_masks : loop_masks) {}

  // Prints in a fixed order. Switches are judged by the masks alone, while numbers are compared
  // with the default's, so a loop's record leaves out a number equal to the default.
  void show() {
    pair(set_.advance_gather, "advance_gather", "noadvance_gather");
    pair(set_.assoc, "assoc", "noassoc");
    pair(set_.assume, "assume", "noassume");
    on_only(set_.cncall, "cncall");
    pair(set_.collapse, "collapse", "nocollapse");
    concurrent();
    pair(set_.delinearize, "delinearize", "nodelinearize");
    pair(set_.dependency_test, "dependency_test", "nodependency_test");
    on_only(set_.nodiagnostic, "nodiagnostic");
    on_only(set_.nofma, "nofma");
    on_only(set_.force_vector, "force_vector");
    on_only(set_.forced_collapse, "forced_collapse");
    // Only the off state of this switch gives a line; when it is on nothing is printed.
    if (is_off(set_.fuse)) kit::display_flag("fuse", false);
    // A list is shown by reference to its first cell, and an empty one gives no line. The same
    // holds for retain below.
    if (set_.gather_combine.cells)
      kit::display_reference("gather_combine", set_.gather_combine.cells, kit::iek_il_entity_list_entry);
    pair(set_.inner, "inner", "noinner");
    pair(set_.interchange, "interchange", "nointerchange");
    on_only(set_.ivdep, "ivdep");
    pair(set_.list_vector, "list_vector", "nolist_vector");
    if (differs(&loop_directive_set::loop_count)) kit::display_unsigned("loop_count", uint64_t(set_.loop_count));
    pair(set_.loop_count_test, "loop_count_test", "noloop_count_test");
    pair(set_.lstval, "lstval", "nolstval");
    move();
    true_or_false(set_.move_invariants_outer, "move_invariants_outer");
    on_only(set_.notransform, "notransform");
    if (differs(&loop_directive_set::outerunroll)) kit::display_signed("outerunroll", set_.outerunroll);
    true_or_false(set_.outerloop_unroll_stencil, "outerloop_unroll_stencil");
    pair(set_.packed_vector, "packed_vector", "nopacked_vector");
    on_only(set_.packed_stencil, "packed_stencil");
    // This switch and the next refer to the same for_clauses; the label tells which directive they
    // were given for.
    with_clauses(set_.parallel_for, "parallel for", "parallel for.clauses", set_.for_clauses);
    with_clauses(set_.for_loop, "for", "for.clauses", set_.for_clauses);
    on_only(set_.replace_loop_equation, "replace_loop_equation");
    if (set_.retain.cells) kit::display_reference("retain", set_.retain.cells, kit::iek_il_entity_list_entry);
    on_only(set_.select_concurrent, "select_concurrent");
    on_only(set_.select_vector, "select_vector");
    on_only(set_.shortloop, "shortloop");
    pair(set_.shortloop_reduction, "shortloop_reduction", "noshortloop_reduction");
    pair(set_.sparse, "sparse", "nosparse");
    pair(set_.split, "split", "nosplit");
    pair(set_.sync, "sync", "nosync");
    unroll();
    pair(set_.vector, "vector", "novector");
    if (differs(&loop_directive_set::vector_threshold))
      kit::display_unsigned("vector_threshold", uint64_t(set_.vector_threshold));
    pair(set_.verror_check, "verror_check", "noverror_check");
    on_only(set_.vob, "vob");
    on_only(set_.vovertake, "vovertake");
    pair(set_.vwork, "vwork", "novwork");
    if (differs(&loop_directive_set::vwork_max_size))
      kit::display_unsigned("vwork_max_size", uint64_t(set_.vwork_max_size));
    regions();
    if (set_.vector_length) kit::display_reference("vector-length", set_.vector_length, kit::iek_expr_node);
    if (set_.vector_mask) kit::display_reference("vector-mask", set_.vector_mask, kit::iek_expr_node);
    transforms();
  }

 private:
  // Both tests look only through the record's own mask, so a loop's record does not repeat what
  // the options said.
  bool is_on(directive_switch s) const { return s.bits & masks_.on; }
  bool is_off(directive_switch s) const { return s.bits & masks_.off; }

  // On wins when both bits are set; with neither set there is no line, which leaves the switch
  // unstated. Both names are shown as true, the negative one carrying its own "no".
  void pair(directive_switch s, const char* on, const char* off) const {
    if (is_on(s))
      kit::display_true(on);
    else if (is_off(s))
      kit::display_true(off);
  }
  // The off state is not shown for these switches, although the bits may hold it.
  void on_only(directive_switch s, const char* name) const {
    if (is_on(s)) kit::display_true(name);
  }
  // Unlike pair(), one name serves both states and the value is printed as true or false.
  void true_or_false(directive_switch s, const char* name) const {
    if (is_on(s))
      kit::display_flag(name, true);
    else if (is_off(s))
      kit::display_flag(name, false);
  }
  // The default record shows each such field whatever its value; a loop's record shows it only
  // when it departs from the default. With a default of 4, a loop's 4 is left out and an 8 is
  // shown.
  bool differs(int64_t loop_directive_set::*field) const { return is_default_ || set_.*field != defaults_->*field; }

  // The clauses are referred to only when the directive is on, even if the list is empty.
  void with_clauses(directive_switch s, const char* name, const char* clauses_label, orx_clause* clauses) const {
    if (!is_on(s)) return;
    kit::display_true(name);
    kit::display_reference(clauses_label, clauses, kit::iek_orx_clause);
  }

  // The clauses and the threshold belong to the on state. A threshold of 0 is left out, and when
  // the switch is off only the negative name appears.
  void concurrent() const {
    if (is_on(set_.concurrent)) {
      kit::display_true("concurrent");
      kit::display_reference("concurrent.clauses", set_.concurrent_clauses, kit::iek_orx_clause);
      if (set_.concurrent_threshold != 0) kit::display_signed("concurrent_threshold", set_.concurrent_threshold);
    } else if (is_off(set_.concurrent)) {
      kit::display_true("noconcurrent");
    }
  }

  // The byte holds the options' state in its low half and a directive's in its high half, each in its own encoding.
  void move() const {
    // The mask leaves the chosen half in place without shifting it, so a loop's state is compared
    // with values that lie in the high half. With a byte of 0x03 a loop's record sees 0 and prints
    // nothing, while the default record sees 3.
    const uint8_t state = set_.move & masks_.move;
    if (state == 0) return;
    // Stays for a state that is neither 0 nor one of the six known values, so that such a byte is
    // still visible in the display.
    const char* text = "unknown";
    if (state == MOVE_BY_OPTION || state == MOVE_BY_DIRECTIVE)
      text = "move";
    else if (state == MOVE_UNSAFE_BY_OPTION || state == MOVE_UNSAFE_BY_DIRECTIVE)
      text = "move_unsafe";
    else if (state == NOMOVE_BY_OPTION || state == NOMOVE_BY_DIRECTIVE)
      text = "nomove";
    kit::display_text("move", text);
  }

  void unroll() const {
    // A count equal to the default ends the method, so unroll_completely appears only after a
    // count that was shown.
    if (!differs(&loop_directive_set::unroll)) return;
    kit::display_signed("unroll", set_.unroll);
    if (!is_default_ && set_.unroll_completely.bits != 0) kit::display_true("unroll_completely");
  }

  void regions() const {
    const uint8_t flags = set_.region_flags;
    if (flags & REGION_ATOMIC) kit::display_true("atomic");
    // The exclusive or leaves the inline bit only where loop and default disagree. A default with
    // the bit set and a loop without it therefore gives a line with false, where the plain flags
    // below would print nothing.
    if (is_default_ || ((flags ^ defaults_->region_flags) & REGION_INLINE))
      kit::display_flag("inline", flags & REGION_INLINE);
    if (flags & REGION_INLINE_RECURSIVE) kit::display_true("inline_recursive");
    if (flags & REGION_NOINLINE) kit::display_true("noinline");
    // The clauses are referred to only under the parallel flag.
    if (flags & REGION_PARALLEL) {
      kit::display_true("parallel");
      kit::display_reference("parallel.clauses", set_.parallel_clauses, kit::iek_orx_clause);
    }
    if (flags & REGION_PARALLEL_SECTIONS) kit::display_true("parallel sections");
    if (flags & REGION_SECTION) kit::display_true("section");
  }

  void transforms() const {
    // The rows come from the definition list, so a transform added there is displayed without a
    // change here. The list's third column is dropped.
    static constexpr struct {
      loop_transform bit;
      const char* label;
    } bits[] = {
#define LOOP_TRANSFORM(bit, label, comment) {bit, label},
#include "cfei/loop_transforms.def"
    };
    // More than one bit may be set; each set bit gives its own line, in the order of the
    // definition list.
    for (const auto& row : bits)
      if (set_.lopt_ & row.bit) kit::display_true(row.label);
  }

  const loop_directive_set& set_;
  const loop_directive_set* defaults_;
  bool is_default_;
  switch_masks masks_;
};

// Prints nothing for a statement without a directive record of its own, so no line means the
// default applies.
void display_directive_line(const kit::statement_base* statement) {
  if (loop_directive_set* own = get_own_directive_of_statement(statement))
    kit::display_reference("orx-directive", own, kit::iek_orx_directive);
}

void display_statement_marks(const kit::a_statement* statement) {
  // Only the three loop kinds are looked up here; blocks get their directive line through the
  // block hook.
  if (statement->kind == kit::stmk_while || statement->kind == kit::stmk_end_test_while ||
      statement->kind == kit::stmk_for)
    display_directive_line(statement);
  if (statement->atomic) kit::display_true("atomic");
  if (statement->inline_) kit::display_true("inline");
  if (statement->inline_recursive) kit::display_true("inline_recursive");
  if (statement->noinline) kit::display_true("noinline");
  if (statement->lastprivate_if) kit::display_true("lastprivate_if");
}

void display_variable_marks(const kit::a_variable* variable) {
  if (variable->pointer_to_scalar) kit::display_true("pointer_to_scalar");
  if (variable->retain) kit::display_true("retain");
  if (variable->set_by_va_arg) kit::display_true("set_by_va_arg");
  if (variable->threadprivate) kit::display_true("threadprivate");
  if (variable->vreg) kit::display_true("vreg");
  if (variable->pvreg) kit::display_true("pvreg");
  if (variable->gather_combine) kit::display_true("gather_combine");
}

// The kind says what the untyped entry points to, so it must be right for the cast to hold.
// Whatever is not a directive set goes on to CFEI_Display_Clause, which ignores kinds it does not
// know.
void display_program_entry(void* entry, int kind) {
  if (kind == kit::iek_orx_directive)
    CFEI_Display_Directive_Set(static_cast<const loop_directive_set*>(entry));
  else
    CFEI_Display_Clause(entry, kind);
}

}  // namespace

void CFEI_Display_Directive_Set(const loop_directive_set* set) {
  const loop_directive_set* defaults = get_default_directive_set();
  // Comparing the addresses first keeps the default set from being described as a reference to
  // itself. The contents are then compared as a whole; only a set with some difference is listed
  // in full.
  if (defaults && set != defaults && *set == *defaults) {
    fputs("Same as default. See ", stdout);
    kit::print_reference(defaults, kit::iek_orx_directive);
    putchar('\n');
    return;
  }
  directive_display(*set, defaults).show();
}

// Assigns the hooks one by one in the kit's shared table, so display output made before this call
// lacks the program's lines. The lambdas capture nothing and so can stand as plain function
// pointers.
void CFEI_Install_Display_Hooks() {
  kit::a_display_hook_table& hooks = kit::display_hooks();
  hooks.entry = display_program_entry;
  hooks.statement = display_statement_marks;
  hooks.block = [](const kit::a_statement* block) { display_directive_line(block); };
  hooks.variable = display_variable_marks;
  hooks.pragma = CFEI_Display_Pragma_Variant;
  hooks.pragma_entries = CFEI_Pragma_Clause_Entries;
  // Offers the default set as an entry of the file scope, which gives the "Same as default"
  // references something to point to. The const is cast away only to fit the visitor's signature;
  // display_program_entry puts it back.
  hooks.file_scope_entries = [](void (*visit)(void*, int)) {
    if (const loop_directive_set* defaults = get_default_directive_set())
      visit(const_cast<loop_directive_set*>(defaults), kit::iek_orx_directive);
  };
}
