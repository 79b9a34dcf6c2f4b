// The C generator's file: the records, the file scope's variables and routines, and each routine's body.
//
// Locals are all declared at the top of their routine, each under a name of its own, so that the gotos of the lowered
// form may jump anywhere; what their declarations initialised is then stored where the declaration stood. Only a
// variable-length array is declared where it stands, since its size is known only there.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <vector>

#include "kit/c_output.h"
#include "kit/c_output_internal.h"
#include "kit/operations.h"

namespace kit {
namespace {

// Two spaces per level, written with c_output_raw so that the indentation can never cause a line
// break by itself.
void write_indentation() {
  for (int level = 0; level < c_output_state().indentation; ++level) c_output_raw("  ");
}

// Ends a line left open by begin_line before starting its own, and leaves the column at 0. A
// directive written through it therefore stands on a line of its own, as the preprocessor needs.
void line(const std::string& text) {
  if (c_output_state().column != 0) c_output_newline();
  write_indentation();
  c_output_text(text);
  c_output_newline();
}

// Leaves the line open: the caller adds its pieces with c_output_text or c_output_expression and
// closes with end_line.
void begin_line() {
  if (c_output_state().column != 0) c_output_newline();
  write_indentation();
}

void end_line(const std::string& text) {
  c_output_text(text);
  c_output_newline();
}

// Null goes in and comes out as null, so callers test the result once. The qualifiers held by the
// skipped typerefs are lost; code that needs them has to walk the chain itself, as is_volatile
// does.
const a_type* skip(const a_type* type) {
  while (type && type->kind == tk_typeref) type = type->type;
  return type;
}

bool is_record(const a_type* type) {
  type = skip(type);
  return type && (type->kind == tk_struct || type->kind == tk_union || type->kind == tk_class);
}

// Looks at each typeref on the way down, since any of them may carry the qualifier, and stops
// after the first type that is not one. A pointer to volatile data is therefore not volatile
// itself.
bool is_volatile(const a_type* type) {
  for (; type; type = type->kind == tk_typeref ? type->type : nullptr)
    if (type->qualifiers & tq_volatile) return true;
  return false;
}

// Tells whether store_constant may write a plain assignment; arrays, records and vectors are
// copied as bytes instead. A null type counts as not scalar.
bool is_scalar(const a_type* type) {
  type = skip(type);
  return type && type->kind != tk_array && !is_record(type) && type->kind != tk_vector;
}

// ---------------------------------------------------------------------------------------------------------------
// Records

struct record_collector {
  std::vector<const a_type*> order;  // every member's record before the record that holds it by value
  // A record is entered here before its members are visited, so it is listed once however often it
  // is reached.
  std::set<const a_type*> seen;

  // Goes depth first and appends a record after its members. For struct A { struct B b[2]; },
  // add(A) strips the array from b, appends B and then A, which is the order a C compiler needs. A
  // pointer member ends at the is_record test, as a pointer does not need the complete record.
  void add(const a_type* type) {
    type = skip(type);
    while (type && (type->kind == tk_array || type->kind == tk_vector)) type = skip(type->type);
    if (!is_record(type) || !seen.insert(type).second) return;
    // Members by value come first; the depth is that of the nesting of the source's records.
    if (type->class_info)
      for (const a_field* field = type->class_info->field_list; field; field = field->next) add(field->type);
    order.push_back(type);
  }

  // Records are also reached through pointers, which need only the tag.
  void add_pointed_to(const a_type* type) {
    // Follows pointers and arrays through type->type until a record or a routine type ends the
    // walk, or nothing is left.
    for (type = skip(type); type; type = skip(type->type)) {
      if (is_record(type)) {
        add(type);
        return;
      }
      // A routine type branches into its return type and its parameters, so each gets a walk of
      // its own and this one stops.
      if (type->kind == tk_routine) {
        if (!type->routine) return;
        add_pointed_to(type->routine->return_type);
        for (const a_param_type* p = type->routine->param_type_list; p; p = p->next) add_pointed_to(p->declared_type);
        return;
      }
    }
  }
};

// Visits the whole tree of scopes with an explicit stack. The order of the visits does not matter
// for correctness, because add() places members before their holders whatever it is given first.
void collect_scope_records(record_collector& records, const a_scope* root) {
  std::vector<const a_scope*> scopes{root};
  while (!scopes.empty()) {
    const a_scope* scope = scopes.back();
    scopes.pop_back();
    for (const a_type* type = scope->types; type; type = type->next) records.add_pointed_to(type);
    for (const a_variable* v = scope->variables; v; v = v->next) records.add_pointed_to(v->type);
    for (const a_routine* r = scope->routines; r; r = r->next) records.add_pointed_to(r->type);
    for (const a_scope* nested = scope->nested_scopes; nested; nested = nested->next) scopes.push_back(nested);
  }
}

// An unknown alignment counts as 1, never 0: layout_of divides by this value.
uint32_t alignment_of(const a_type* type) {
  type = skip(type);
  return type && type->alignment ? type->alignment : 1;
}

// How the record's layout departs from the one its members would have by themselves: packed members, members placed
// further on, a greater alignment. Bit fields are left to the compiler, which lays them out as the target does; only
// a packed record, which lets them cross the words of their types, says so.
struct record_layout {
  // Set when some member stands before the place its own alignment would give it, or when a record
  // with bit fields is packed or aligned less than its widest member type.
  bool packed = false;
  // Only members that stand further on than they naturally would; stays empty for a record with
  // bit fields.
  std::map<const a_field*, uint64_t> member_alignment;
  uint32_t record_alignment = 0;  // 0: the members'
};

// Stands in for layout_of as soon as a record has a bit field, and compares no member offsets.
// With int bit fields in a record aligned to 1, the widest alignment is 4, and 1 < 4 makes the
// record packed.
record_layout bit_field_layout(const a_type* type) {
  uint32_t widest = 1;
  for (const a_field* field = type->class_info->field_list; field; field = field->next)
    widest = std::max(widest, alignment_of(field->type));
  record_layout layout;
  layout.packed = type->class_info->is_packed || type->alignment < widest;
  // The packed attribute alone would lower the record's alignment to 1, so the real one is written
  // next to it.
  if (layout.packed) layout.record_alignment = type->alignment;
  return layout;
}

// Walks the members in order, works out where each would fall by itself and compares that with its
// recorded offset. For a char at 0 and an int at 1, the end is 1 and the natural place is (1 + 3)
// / 4 * 4 = 4; since 1 < 4, the record is packed.
record_layout layout_of(const a_type* type) {
  record_layout layout;
  uint32_t widest = 1;
  uint64_t end = 0;
  const bool is_union = type->kind == tk_union;
  for (const a_field* field = type->class_info->field_list; field; field = field->next) {
    // One bit field anywhere discards what was gathered so far, including the alignments of
    // earlier members.
    if (field->is_bit_field) return bit_field_layout(type);
    const uint32_t alignment = alignment_of(field->type);
    widest = std::max(widest, alignment);
    // Rounds the end of the previous member up to this one's alignment: an end of 5 with alignment
    // 4 gives 8 / 4 * 4 = 8. Every member of a union starts at 0.
    const uint64_t natural = is_union ? 0 : (end + alignment - 1) / alignment * alignment;
    if (field->offset < natural) layout.packed = true;
    if (field->offset > natural) {
      // Finds the largest power of two that divides the offset, but no more than the record's own
      // alignment, which a stricter member would raise. An int at offset 8 after a char, in a
      // record aligned to 8, goes 1, 2, 4, 8 and is written with aligned(8), which moves it from
      // its natural place 4 to 8.
      uint64_t member = 1;
      while (member < type->alignment && field->offset % (member * 2) == 0) member *= 2;
      layout.member_alignment[field] = member;
    }
    end = field->offset + (skip(field->type) ? skip(field->type)->size : 0);
  }
  // An alignment stricter than any member's has to be stated too: a record with a single int that
  // is aligned to 16 has a widest member of 4 and gets aligned(16).
  if (layout.packed || type->alignment > widest) layout.record_alignment = type->alignment;
  return layout;
}

void write_records(const record_collector& records) {
  // Every tag is declared before any record is defined, so that members may point to records that
  // are defined later. The second loop relies on the collector's order for members held by value.
  for (const a_type* type : records.order) line(c_declarator(type, "") + ";");
  for (const a_type* type : records.order) {
    // A record that was never completed keeps its tag declaration alone, which is enough for
    // pointers to it.
    if (!type->class_info || !type->class_info->is_complete) continue;
    const record_layout layout = layout_of(type);
    line(c_declarator(type, "") + " {");
    ++c_output_state().indentation;
    for (const a_field* field = type->class_info->field_list; field; field = field->next) {
      // An unnamed bit field must stay unnamed: it only shapes the layout, and C allows one of
      // width zero only without a name. Other unnamed members get a made-up name so that
      // expressions can refer to them.
      const std::string name = field->is_bit_field && !(field->name && *field->name) ? "" : c_field_name(field);
      std::string text = c_declarator(field->type, name);
      if (field->is_bit_field) text += " : " + std::to_string(field->bit_size);
      if (auto aligned = layout.member_alignment.find(field); aligned != layout.member_alignment.end())
        text += " __attribute__((aligned(" + std::to_string(aligned->second) + ")))";
      line(text + ";");
    }
    --c_output_state().indentation;
    std::string closing = "}";
    if (layout.packed) closing += " __attribute__((packed))";
    if (layout.record_alignment)
      closing += " __attribute__((aligned(" + std::to_string(layout.record_alignment) + ")))";
    line(closing + ";");
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Variables

std::string attributes_of(const a_variable* variable) {
  // Each attribute brings its own leading space, so the result can be appended to a declarator as
  // it is, and is empty when there is nothing to say.
  std::string text;
  if (variable->alignment) text += " __attribute__((aligned(" + std::to_string(variable->alignment) + ")))";
  if (variable->section) text += std::string(" __attribute__((section(\"") + variable->section + "\")))";
  if (variable->is_weak) text += " __attribute__((weak))";
  return text;
}

// Each word ends in a space, ready to stand before the declarator. Storage classes other than
// static and extern write nothing.
std::string storage_of(const a_variable* variable) {
  std::string text = variable->storage_class == sc_static   ? "static "
                     : variable->storage_class == sc_extern ? "extern "
                                                            : "";
  if (variable->is_thread_local) text += "_Thread_local ";
  return text;
}

// Both conditions are needed: callers pass the initializer straight on to be written.
bool has_static_initializer(const a_variable* variable) {
  return variable->init_kind == initk_static && variable->initializer;
}

void write_initializer(const a_constant* constant) {
  if (constant->kind == ck_aggregate || constant->kind == ck_string || constant->kind == ck_init_repeat) {
    c_output_constant(constant);
    return;
  }
  c_output_constant(constant);
}

// Used for variables of the file scope that are not extern. One without a static initializer is
// written without a value, and C then starts it at zero.
void write_definition(const a_variable* variable) {
  begin_line();
  c_output_text(storage_of(variable) + c_declarator(variable->type, c_output_variable_name(variable)) +
                attributes_of(variable));
  if (has_static_initializer(variable)) {
    c_output_text(" = ");
    write_initializer(variable->initializer);
  }
  end_line(";");
}

// A pragma that the back end passes over is not written either: it would come back from the output as one it reads.
void dump_pragma(const a_pragma* pragma) {
  if (!pragma->ignore_in_back_end && c_output_hooks().pragma) c_output_hooks().pragma(pragma);
}

void dump_scope_variables(const a_scope* scope) {
  if (c_output_hooks().scope_variables) c_output_hooks().scope_variables(scope);
}

// ---------------------------------------------------------------------------------------------------------------
// Statements

// One step of writing a body. A statement pushes what follows its first line, in reverse, and the steps run from the
// back, so that nesting needs no recursion.
struct step {
  // do_test and for_header are steps of their own because they print the subject's expressions
  // only after other statements have been written: the body of a do loop, the initialisation of a
  // for loop.
  enum what_kind { statement, text, indent, outdent, do_test, for_header } what;
  const a_statement* subject = nullptr;
  std::string line_text = {};
};

// Serves one routine. Its maps are filled before the first statement is written, by
// collect_bound_values and declare_locals, and are read when a stmk_set_vla_size statement is
// reached.
class body_writer {
 public:
  explicit body_writer(const a_routine* routine) : routine_(routine) {}

  void write() {
    const a_scope* scope = routine_->assoc_scope;
    // Has to come before the header line, whose parameter declarators take the text of their
    // bounds from c_parameter_bounds().
    collect_bound_values(scope->assoc_block);
    line(routine_storage() + c_routine_declarator(routine_, c_output_routine_name(routine_), true));
    // The texts are meant for the header line alone and are dropped before any declarator of the
    // body is written.
    c_parameter_bounds().clear();
    line("{");
    ++c_output_state().indentation;
    // Names and declares the locals before the first statement, since the statements refer to them
    // by the names chosen here.
    declare_locals(scope);
    write_statements(scope->assoc_block);
    --c_output_state().indentation;
    line("}");
  }

  // The value of a statement expression is that of the last statement directly inside its braces.
  void write_statement_expression(const a_statement* statement, bool address) {
    c_output_text("({");
    c_output_newline();
    ++c_output_state().indentation;
    // A statement expression may contain another one; the outer mark is put back once the inner
    // one is done.
    const a_statement* saved = address_of_result_;
    // The statements of a block are taken out of it, because "({" already opens the braces.
    // Written as a block, they would stand one level deeper and the expression would have no
    // value.
    std::vector<const a_statement*> inner;
    if (statement->kind == stmk_block)
      for (const a_statement* s = statement->block.statements; s; s = s->next) inner.push_back(s);
    else
      inner.push_back(statement);
    // Only the last statement is marked; dump_statement then writes its expression as "&(...)".
    address_of_result_ = address && !inner.empty() ? inner.back() : nullptr;
    for (const a_statement* s : inner) write_statements(s);
    address_of_result_ = saved;
    --c_output_state().indentation;
    // The line stays open after "})", so that the enclosing expression continues on it.
    begin_line();
    c_output_text("})");
  }

 private:
  std::string routine_storage() const { return routine_->storage_class == sc_static ? "static " : ""; }

  // Lists a scope before the scopes nested in it. Siblings come out last first, because the work
  // list is a stack: a root holding A and B gives root, B, A.
  static std::vector<const a_scope*> scopes_of(const a_scope* root) {
    std::vector<const a_scope*> scopes, work{root};
    while (!work.empty()) {
      const a_scope* scope = work.back();
      work.pop_back();
      scopes.push_back(scope);
      for (const a_scope* nested = scope->nested_scopes; nested; nested = nested->next) work.push_back(nested);
    }
    return scopes;
  }

  // Whether evaluating the expression again could give another value or change the program's state.
  static bool may_change_state(const an_expr_node* root) {
    // Errs on the side of yes: an expression kind that the switch does not list counts as changing
    // state.
    std::vector<const an_expr_node*> work{root};
    while (!work.empty()) {
      const an_expr_node* expr = work.back();
      work.pop_back();
      if (!expr) continue;
      // Here "continue" goes on with the next node on the work list, while "break" leads to the
      // test of the operator below the switch.
      switch (expr->kind) {
        case enk_constant:
        case enk_sizeof:
        case enk_field:
        case enk_routine: continue;
        case enk_variable:
          // Each read of a volatile variable is an effect and may give another value.
          if (is_volatile(expr->variable->type)) return true;
          continue;
        case enk_operation: break;
        default: return true;
      }
      const an_expr_operator_kind kind = expr->operation.kind;
      // The ranges rely on the order of the operator enumeration: an operator added between two of
      // these ends is taken as one that changes state.
      if ((kind >= eok_post_incr && kind <= eok_pre_decr) || (kind >= eok_assign && kind <= eok_bassign) ||
          kind == eok_call || (kind >= eok_va_start && kind <= eok_va_start_single_operand))
        return true;
      for (const an_expr_node* operand = expr->operation.operands; operand; operand = operand->next)
        work.push_back(operand);
    }
    return false;
  }

  // The bounds of the parameters' types are set at the top of the body, from the parameters before them. The
  // definition's declarators compute them again on entry; where doing so twice would change what the program does,
  // the body takes each from its parameter's type instead, as the quotient of two sizes.
  void collect_bound_values(const a_statement* body) {
    c_parameter_bounds().clear();
    std::map<const a_variable*, std::string> arrays;  // each bound: an lvalue of the array type it bounds
    // Follows each parameter's type from the outside in and keeps a C expression for the level
    // reached. For int (*p)[n], the pointer gives "(*p)", which is recorded for n's bound
    // variable, and the array step then goes on to "((*p))[0]".
    for (const a_variable* p = routine_->parameters; p; p = p->next) {
      std::string path = c_output_variable_name(p);
      for (const a_type* type = skip(p->type); type; type = skip(type->type)) {
        if (type->kind == tk_pointer) {
          path = "(*" + path + ")";
          continue;
        }
        if (type->kind != tk_array) break;
        if (type->array.is_variable_length && type->array.vla_size_variable)
          arrays[type->array.vla_size_variable] = path;
        path = "(" + path + ")[0]";
      }
    }
    // Without a variable bound in the parameters there is nothing to look for in the body.
    if (arrays.empty()) return;
    // Only blocks are searched, at any depth; the parts of loops and branches are not entered.
    std::vector<const a_statement*> work{body};
    while (!work.empty()) {
      const a_statement* statement = work.back();
      work.pop_back();
      if (!statement) continue;
      if (statement->kind == stmk_block)
        for (const a_statement* s = statement->block.statements; s; s = s->next) work.push_back(s);
      const an_expr_node* set = statement->expr;
      if (statement->kind != stmk_set_vla_size || !set || set->kind != enk_operation ||
          set->operation.kind != eok_assign)
        continue;
      // The statement's expression is an assignment whose first operand is the bound variable and
      // whose second is the value.
      const an_expr_node* target = set->operation.operands;
      if (!target || target->kind != enk_variable || !target->next) continue;
      auto array = arrays.find(target->variable);
      // Bounds of local arrays are set by the same kind of statement and are passed over here.
      if (array == arrays.end()) continue;
      c_parameter_bounds()[target->variable] = c_expression_text(target->next);
      // For int (*p)[n++], the header keeps n++, and a second n++ in the body would raise n twice.
      // The body gets (long)(sizeof((*p)) / sizeof(((*p))[0])) instead: with a bound of 5 and an
      // int of 4 bytes, 20 / 4 = 5.
      if (may_change_state(target->next))
        bound_from_type_[target->variable] =
            "(long)(sizeof(" + array->second + ") / sizeof((" + array->second + ")[0]))";
    }
  }

  // The innermost variable-length level of a local that is no array itself, through its pointers: the local is
  // declared where that bound is set, since its type takes the bound's value there.
  static const a_variable* last_bound(const a_variable* variable) {
    // The walk goes from the outside in, so the last match is the innermost one: for int
    // (*q)[n][m] it is the bound variable of m. Null means that the local can be declared at the
    // top.
    const a_variable* last = nullptr;
    for (const a_type* type = skip(variable->type); type; type = skip(type->type)) {
      if (type->kind != tk_pointer && type->kind != tk_array) break;
      if (type->kind == tk_array && type->array.is_variable_length) last = type->array.vla_size_variable;
    }
    return last;
  }

  // Names every local in a first pass and declares them in a second, since a declaration may
  // mention another local, such as a static initializer that takes its address.
  void declare_locals(const a_scope* root) {
    std::vector<const a_variable*> locals;
    const std::vector<const a_scope*> scopes = scopes_of(root);
    for (const a_scope* scope : scopes)
      for (const a_variable* v = scope->variables; v; v = v->next) locals.push_back(v);
    // Each local is seen from the whole body, so that no local may hide a parameter or an entity of the file scope.
    std::set<std::string> taken;
    for (const a_variable* v = routine_->parameters; v; v = v->next) taken.insert(c_output_variable_name(v));
    const a_scope* file_scope = il_header().primary_scope;
    for (const a_variable* v = file_scope ? file_scope->variables : nullptr; v; v = v->next)
      taken.insert(c_output_variable_name(v));
    for (const a_routine* r = file_scope ? file_scope->routines : nullptr; r; r = r->next)
      taken.insert(c_output_routine_name(r));
    for (const a_variable* variable : locals) {
      // Parameters are already named in the header, and an extern entity must keep its name,
      // because that is what links it to its definition.
      if (variable->is_parameter || variable->storage_class == sc_extern) continue;
      const std::string own = c_output_variable_name(variable);
      std::string name = own;
      // The first local called i keeps its name, the next becomes i_2 and the one after it i_3. A
      // number whose name is already taken, say by a global i_2, is skipped.
      for (int n = 2; taken.count(name); ++n) name = own + "_" + std::to_string(n);
      taken.insert(name);
      c_local_names()[variable] = name;
    }
    for (const a_variable* variable : locals) {
      // A variable-length array has its name by now, but its declaration is written at its
      // stmk_vla_decl statement.
      if (variable->is_parameter || variable->is_vla) continue;
      if (variable->storage_class != sc_static && variable->storage_class != sc_extern)
        if (const a_variable* bound = last_bound(variable)) {
          // Held back under its bound; the stmk_set_vla_size case writes the declaration right
          // after the bound gets its value.
          declared_at_bound_[bound].push_back(variable);
          continue;
        }
      if (variable->storage_class == sc_extern) {
        line("extern " + c_declarator(variable->type, c_output_variable_name(variable)) + ";");
        continue;
      }
      // Automatic variables get their values where their declarations stood, so they may not be const.
      const bool is_static = variable->storage_class == sc_static;
      const std::string name = c_output_variable_name(variable);
      begin_line();
      c_output_text(storage_of(variable) +
                    (is_static ? c_declarator(variable->type, name) : c_unqualified_declarator(variable->type, name)) +
                    attributes_of(variable));
      // Only a static keeps its initializer in the declaration. An automatic variable has to be
      // set each time control passes its place, for instance on every round of a loop, which
      // write_declared and write_init take care of.
      if (variable->storage_class == sc_static && has_static_initializer(variable)) {
        c_output_text(" = ");
        write_initializer(variable->initializer);
      }
      end_line(";");
    }
    // The hook runs when all declarations of the routine are out, so what it writes may name any
    // local declared at the top.
    for (const a_scope* scope : scopes) dump_scope_variables(scope);
  }

  // Pushes the steps from last to first, so that they run in the order in which they are listed.
  static void then(std::vector<step>& work, std::initializer_list<step> steps) {
    for (auto it = std::rbegin(steps); it != std::rend(steps); ++it) work.push_back(*it);
  }

  // Uses a work list of its own, which lets write_statement_expression call it while an outer body
  // is still being written.
  void write_statements(const a_statement* body) {
    std::vector<step> work{{step::statement, body}};
    while (!work.empty()) {
      // Copied rather than referenced: the entry is popped here, and dump_statement pushes onto
      // the same vector, which may move its contents.
      const step next = work.back();
      work.pop_back();
      switch (next.what) {
        case step::statement:
          // A missing part, such as the initialisation of a for loop, arrives as null and writes
          // nothing.
          if (next.subject) dump_statement(next.subject, work);
          break;
        case step::text: line(next.line_text); break;
        case step::indent: ++c_output_state().indentation; break;
        case step::outdent: --c_output_state().indentation; break;
        case step::do_test: expression_line(next.subject->expr, ");", "} while ("); break;
        case step::for_header:
          write_pragmas_and_directives(next.subject);
          begin_line();
          // The first clause is always empty, since the initialisation has been written as
          // statements above the loop.
          c_output_text("for (; ");
          c_output_expression(next.subject->expr);
          c_output_text("; ");
          c_output_expression(next.subject->loop.increment);
          end_line(") {");
          break;
      }
    }
  }

  // A loop's pragmas and directives stand right before its header, after the initialisation of a for loop.
  static void write_pragmas_and_directives(const a_statement* statement) {
    for (const a_pragma* pragma = statement->pragmas; pragma; pragma = pragma->next) dump_pragma(pragma);
    const bool announced = statement->kind == stmk_expr || is_loop(statement->kind) || statement->kind == stmk_block;
    if (announced && c_output_hooks().statement) c_output_hooks().statement(statement);
  }

  // Writes a statement's first line at once and leaves the rest as steps on the work list.
  void dump_statement(const a_statement* statement, std::vector<step>& work) {
    if (statement->kind != stmk_for) write_pragmas_and_directives(statement);
    const step indent{step::indent}, outdent{step::outdent}, close{step::text, nullptr, "}"};
    switch (statement->kind) {
      case stmk_expr:
      case stmk_stmt_expr_result:
        if (statement == address_of_result_)
          expression_line(statement->expr, ");", "&(");
        else
          expression_line(statement->expr, ";");
        break;
      case stmk_if:
        expression_line(statement->expr, ") {", "if (");
        // Both branches are always put in braces, so an else cannot attach itself to an if inside
        // the first branch.
        if (statement->if_stmt.else_statement)
          then(work, {indent,
                      {step::statement, statement->if_stmt.then_statement},
                      outdent,
                      {step::text, nullptr, "} else {"},
                      indent,
                      {step::statement, statement->if_stmt.else_statement},
                      outdent,
                      close});
        else
          then(work, {indent, {step::statement, statement->if_stmt.then_statement}, outdent, close});
        break;
      case stmk_while:
        expression_line(statement->expr, ") {", "while (");
        then(work, {indent, {step::statement, statement->loop.statement}, outdent, close});
        break;
      case stmk_end_test_while:
        line("do {");
        then(work, {indent, {step::statement, statement->loop.statement}, outdent, {step::do_test, statement}});
        break;
      case stmk_for: {
        line("{");
        // These are the steps that follow the initialisation. Its statements are pushed after
        // them, and the indent last of all, so the output runs: "{", the initialisation, the
        // loop's header, its body, "}", "}".
        then(work, {{step::for_header, statement},
                    indent,
                    {step::statement, statement->loop.statement},
                    outdent,
                    close,
                    outdent,
                    close});
        // The statements of the initialisation stand in the loop's own braces, not in a block of their own: a
        // local whose type has a variable bound is declared among them, and the loop's test and body use it.
        const a_statement* init = statement->loop.init;
        if (init && init->kind == stmk_block) {
          // The list is linked forwards only; it is copied so that it can be pushed in reverse.
          std::vector<const a_statement*> inner;
          for (const a_statement* s = init->block.statements; s; s = s->next) inner.push_back(s);
          for (auto it = inner.rbegin(); it != inner.rend(); ++it) work.push_back({step::statement, *it});
        } else {
          work.push_back({step::statement, init});
        }
        work.push_back(indent);
        break;
      }
      case stmk_block: {
        line("{");
        std::vector<const a_statement*> inner;
        for (const a_statement* s = statement->block.statements; s; s = s->next) inner.push_back(s);
        // Pushed first, so it runs last, after the block's statements and the outdent.
        work.push_back(close);
        work.push_back(outdent);
        for (auto it = inner.rbegin(); it != inner.rend(); ++it) work.push_back({step::statement, *it});
        work.push_back(indent);
        break;
      }
      case stmk_goto: line("goto " + c_label_name(statement->label) + ";"); break;
      // The semicolon gives the label an empty statement to stand on, as it may be followed by a
      // declaration or by the end of a block.
      case stmk_label: line(c_label_name(statement->label) + ":;"); break;
      case stmk_return: expression_line(statement->expr, ";", "return "); break;
      case stmk_switch:
        expression_line(statement->expr, ") {", "switch (");
        then(work, {indent, {step::statement, statement->switch_stmt.body}, outdent, close});
        break;
      case stmk_switch_case: write_case(statement->case_entry); break;
      case stmk_init: write_init(statement->init); break;
      case stmk_decl:
        for (uint32_t i = 0; i < statement->decl.count; ++i) write_declared(statement->decl_entities[i]);
        break;
      case stmk_vla_decl:
        line(c_declarator(statement->vla_variable->type, c_output_variable_name(statement->vla_variable)) +
             attributes_of(statement->vla_variable) + ";");
        break;
      case stmk_set_vla_size:
        if (statement->vla_type && statement->vla_type->array.vla_size_variable) {
          const a_variable* bound = statement->vla_type->array.vla_size_variable;
          // A bound found here has an expression that must not run a second time, so it is read
          // back from the parameter's type.
          if (auto from_type = bound_from_type_.find(bound); from_type != bound_from_type_.end())
            line(c_output_variable_name(bound) + " = " + from_type->second + ";");
          else
            expression_line(statement->expr, ";", c_output_variable_name(bound) + " = ");
          // The locals that waited for this bound. Asking for a bound without any creates an empty
          // entry, and the loop does nothing. The qualifiers are dropped because the value is
          // assigned later.
          for (const a_variable* variable : declared_at_bound_[bound])
            line(c_unqualified_declarator(variable->type, c_output_variable_name(variable)) + attributes_of(variable) +
                 ";");
        }
        break;
      case stmk_asm: write_asm(statement->asm_entry); break;
      case stmk_assigned_goto: expression_line(statement->expr, ";", "goto *"); break;
      case stmk_empty: line(";"); break;
    }
  }

  // The common shape of a line around one expression, for example "if (" before it and ") {" after
  // it. The expression may spread over several lines when it holds a statement expression; the
  // closing text then follows on the last of them.
  static void expression_line(const an_expr_node* expr, const std::string& after, const std::string& before = "") {
    begin_line();
    c_output_text(before);
    c_output_expression(expr);
    end_line(after);
  }

  static void write_case(const a_switch_case_entry* entry) {
    // An entry without a value is the default label. As with other labels, the semicolon lets it
    // stand before a declaration or a closing brace.
    if (!entry || !entry->case_value) {
      line("default:;");
      return;
    }
    begin_line();
    c_output_text("case ");
    c_output_constant(entry->case_value);
    if (entry->case_value_range_end) {
      // The spaces around the dots matter: in "1...5" the digits and dots would be read as a
      // single number.
      c_output_text(" ... ");
      c_output_constant(entry->case_value_range_end);
    }
    end_line(":;");
  }

  // What a declaration initialised, stored where it stood.
  static void store_constant(const a_variable* variable, const a_constant* constant) {
    const std::string name = c_output_variable_name(variable);
    begin_line();
    // C allows no assignment to an array, and a braced list is no expression, so anything but a
    // scalar is copied from a compound literal. For char s[4] = "abc", the bytes come from a
    // literal of type char[4] holding {"abc"}, and sizeof s gives the length.
    if (is_scalar(variable->type)) {
      c_output_text(name + " = ");
      c_output_constant(constant);
    } else {
      // A compound literal's initialiser is a list: a string gets the braces that an aggregate brings with it.
      const bool is_string = constant->kind == ck_string;
      c_output_text("__builtin_memcpy(&" + name + ", &(" + c_declarator(variable->type, "") + ")" +
                    (is_string ? "{" : ""));
      c_output_constant(constant);
      c_output_text(std::string(is_string ? "}" : "") + ", sizeof " + name + ")");
    }
    end_line(";");
  }

  // Works on the variable's bytes through its address, so scalars, arrays and records all take the
  // same form.
  static void clear(const a_variable* variable) {
    const std::string name = c_output_variable_name(variable);
    line("__builtin_memset(&" + name + ", 0, sizeof " + name + ");");
  }

  static void write_declared(const a_variable* variable) {
    // A static has its value from its declaration, and an extern variable is not initialised here.
    // Neither may be set again each time control passes.
    if (!variable || variable->storage_class == sc_static || variable->storage_class == sc_extern) return;
    if (has_static_initializer(variable)) store_constant(variable, variable->initializer);
    // Initialisation of any kind other than static or zero writes nothing here; write_init handles
    // the separate stmk_init statements.
    if (variable->init_kind == initk_zero) clear(variable);
  }

  static void write_init(const a_dynamic_init* init) {
    if (!init || !init->variable) return;
    switch (init->kind) {
      case dik_zero: clear(init->variable); break;
      case dik_constant: store_constant(init->variable, init->constant); break;
      case dik_expression:
        expression_line(init->expression, ";", c_output_variable_name(init->variable) + " = ");
        break;
      default: break;
    }
  }

  static void write_asm(const an_asm_entry* entry) {
    begin_line();
    c_output_text(entry->is_volatile ? "__asm__ __volatile__(\"" : "__asm__(\"");
    c_output_escaped(entry->asm_string ? entry->asm_string : "");
    // The closing quote goes out raw: a line break put in before it would fall inside the string
    // literal.
    c_output_raw("\"");
    // The plain form has no colons and ends right after its string.
    if (entry->gnu_asm_form) {
      // Goes over the same operand list twice, first for the outputs, with those that are both
      // read and written, then for the inputs. The colon is written even when a group is empty,
      // because the position alone tells the compiler which group follows.
      for (const bool outputs : {true, false}) {
        c_output_text(" : ");
        bool first = true;
        for (const an_asm_operand* operand = entry->operands; operand; operand = operand->next) {
          if ((operand->kind != aok_input) != outputs) continue;
          if (!first) c_output_text(", ");
          first = false;
          if (operand->name) c_output_text(std::string("[") + operand->name + "] ");
          std::string constraint = operand->constraint ? operand->constraint : "";
          // "=r" becomes "+r": with "=" the compiler may assume that the old value is not read and
          // leave the operand unset on entry.
          if (operand->kind == aok_in_out && !constraint.empty() && constraint[0] == '=') constraint[0] = '+';
          c_output_text("\"");
          c_output_escaped(constraint.c_str());
          c_output_raw("\"(");
          c_output_expression(operand->expression);
          c_output_text(")");
        }
      }
      c_output_text(" : ");
      // The target's registers mean nothing to another compiler; they stay as comments.
      bool first = true;
      for (const an_asm_clobber* clobber = entry->clobbers; clobber; clobber = clobber->next) {
        const std::string name = clobber->name ? clobber->name : "";
        if (name != "memory" && name != "cc") {
          c_output_text("/* \"" + name + "\" */ ");
          continue;
        }
        c_output_text(std::string(first ? "" : ", ") + "\"" + name + "\"");
        first = false;
      }
    }
    end_line(");");
  }

  const a_routine* routine_;
  // The statement whose value is wanted as an address; null while no such statement expression is
  // being written.
  const a_statement* address_of_result_ = nullptr;
  // For each bound variable, the locals to be declared once it is set.
  std::map<const a_variable*, std::vector<const a_variable*>> declared_at_bound_;
  // Only the bounds of parameters whose expression must not be evaluated again; any other bound is
  // set from its own expression.
  std::map<const a_variable*, std::string> bound_from_type_;
};

// Lets c_write_statement_expression reach the routine being written. Set only while
// generate_C_output_file runs a body_writer; null at file scope, where a statement expression
// writes nothing.
body_writer* current_body = nullptr;

// ---------------------------------------------------------------------------------------------------------------
// The file

std::string routine_prototype(const a_routine* routine) {
  std::string storage = routine->storage_class == sc_static ? "static " : "";
  // A routine declared under another link name, as <string.h> gives the XSI strerror_r, is called by that name; an
  // overload goes by its link name already.
  std::string attributes;
  // Comes first among the additions because the assembler name has to stand before any attribute
  // in a declaration.
  if (routine->supplement && routine->supplement->asm_name && !routine->supplement->overloaded)
    attributes += std::string(" __asm__(\"") + routine->supplement->asm_name + "\")";
  if (routine->alignment) attributes += " __attribute__((aligned(" + std::to_string(routine->alignment) + ")))";
  if (routine->supplement && routine->supplement->section)
    attributes += std::string(" __attribute__((section(\"") + routine->supplement->section + "\")))";
  if (routine->is_weak) attributes += " __attribute__((weak))";
  return storage + c_routine_declarator(routine, c_output_routine_name(routine), false) + attributes + ";";
}

// A compiler knows its own builtins, and a declaration could only disagree with it; the builtins of this one that it
// does not know are declared. The sized __sync routines are builtins there too, which may not be declared again.
void write_prototype(const a_routine* routine) {
  // An overload may take no named parameter (<tgmath.h> declares __tg_promote(...) for typeof alone), which C does
  // not allow: such a declaration is left out.
  const a_routine_type_supplement* type = routine->type ? routine->type->routine : nullptr;
  if (routine->supplement && routine->supplement->overloaded && !routine->defined && type && type->has_ellipsis &&
      !type->param_type_list)
    return;
  const std::string name = c_output_routine_name(routine);
  // rfind with position 0 tests for a prefix: it gives 0 only when the name starts with that text.
  if (name.rfind("__builtin_", 0) != 0 && name.rfind("__sync_", 0) != 0) {
    line(routine_prototype(routine));
    return;
  }
  // Leaves the choice to the compiler that reads the output: the declaration counts only where it
  // does not know the builtin.
  line("#if !__has_builtin(" + name + ")");
  line(routine_prototype(routine));
  line("#endif");
}

// Called twice for the file scope: first for the declarations, then, after the routines'
// prototypes, for the definitions. Initializers may thus name any variable or routine.
void write_file_scope_variables(const a_scope* scope, bool definitions) {
  for (const a_variable* variable = scope->variables; variable; variable = variable->next) {
    if (variable->storage_class == sc_typedef) continue;
    if (definitions) {
      // An extern variable is defined elsewhere, and its declaration from the first pass is
      // enough.
      if (variable->storage_class != sc_extern) write_definition(variable);
      continue;
    }
    // A declaration of each first, so that initialisers may take the address of any of them.
    if (variable->storage_class == sc_static) {
      const a_type* type = skip(variable->type);
      // A static cannot be declared ahead with an incomplete type such as int a[], so one of size
      // 0 appears only at its definition.
      if (type && type->size != 0)
        line(storage_of(variable) + c_declarator(variable->type, c_output_variable_name(variable)) + ";");
    } else {
      line(std::string("extern ") + (variable->is_thread_local ? "_Thread_local " : "") +
           c_declarator(variable->type, c_output_variable_name(variable)) + attributes_of(variable) + ";");
    }
  }
  // Reached in both passes, so the hook runs once after the declarations and once after the
  // definitions.
  dump_scope_variables(scope);
}

}  // namespace

// Holds the locals of all routines written so far. The key is the variable itself, so equal names
// in different routines do not collide; generate_C_output_file empties it for a new output.
std::map<const a_variable*, std::string>& c_local_names() {
  static std::map<const a_variable*, std::string> names;
  return names;
}

std::map<const a_variable*, std::string>& c_parameter_bounds() {
  static std::map<const a_variable*, std::string> bounds;
  return bounds;
}

// The hook writes to the file directly, so the column is moved on here, by the length of the text
// before escaping. The text ends at its first null byte.
void c_output_escaped(const char* text) {
  const size_t length = strlen(text);
  if (c_output_hooks().write_string_chars) c_output_hooks().write_string_chars(c_output_state().file, text, length);
  c_output_state().column += int(length);
}

void c_write_statement_expression(const a_statement* statement, bool address) {
  if (current_body) current_body->write_statement_expression(statement, address);
}

void generate_C_output_file(FILE* file, const an_il_header& header) {
  a_c_output_state& state = c_output_state();
  // Drops the column, the indentation and the directive count of an earlier output before the new
  // file is set.
  state = {};
  state.file = file;
  // Together with the next line this makes the output independent of earlier ones: made-up names
  // start afresh, and no entry is left for variables of another unit.
  c_forget_names();
  c_local_names().clear();
  const char* source = header.primary_source_file ? header.primary_source_file->file_name : "";
  const time_t now = time(nullptr);
  char when[64];
  strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y", localtime(&now));
  line(std::string("/* C output of \"") + source + "\", written " + when + " */");
  if (c_output_hooks().banner) c_output_hooks().banner();
  const a_scope* scope = header.primary_scope;
  // Without a file scope the output consists of the header comments alone.
  if (!scope) return;

  record_collector records;
  collect_scope_records(records, scope);
  // The regions after the file scope's belong to routines. Their records are gathered too, because
  // all records are defined at the top of the file. A region without a scope is skipped.
  for (int region = file_scope_region + 1; region <= header.region_count; ++region)
    if (const a_scope* routine_scope = header.region_scopes[region]) collect_scope_records(records, routine_scope);
  // From here on the order matters: records before the variables that use them, declarations and
  // prototypes before the initializers that may name them, and all of these before the bodies.
  write_records(records);

  write_file_scope_variables(scope, false);
  for (const a_routine* routine = scope->routines; routine; routine = routine->next) write_prototype(routine);
  write_file_scope_variables(scope, true);
  for (const a_pragma* pragma = scope->pragmas; pragma; pragma = pragma->next) dump_pragma(pragma);
  for (const a_routine* routine = scope->routines; routine; routine = routine->next) {
    // A routine that is only declared has had its prototype and needs nothing more.
    if (!routine->assoc_scope || !routine->assoc_scope->assoc_block) continue;
    c_output_newline();
    body_writer writer(routine);
    current_body = &writer;
    writer.write();
    // The writer is a local of this loop, so the pointer must not outlive it.
    current_body = nullptr;
  }
}

void kit_generate_c_output() {
  const a_source_file* primary = il_header().primary_source_file;
  const char* source = primary ? primary->file_name : "";
  // A file name that was set explicitly wins even when the source is "-".
  const bool to_standard_output = c_output_file_name().empty() && strcmp(source, "-") == 0;
  const std::string name =
      !c_output_file_name().empty() ? c_output_file_name() : c_output_file_name_for(source, c_output_suffix());
  FILE* file = to_standard_output ? stdout : fopen(name.c_str(), "w");
  // Opening for writing empties an existing file of that name.
  if (!file) fatal_file_error("generated C", name.c_str());
  generate_C_output_file(file, il_header());
  if (c_output_state().column != 0) c_output_newline();
  // Buffered text may reach the file only now, so a full disk can first show here. Standard output
  // is flushed but left open for the rest of the program.
  const bool failed = to_standard_output ? fflush(file) != 0 : fclose(file) != 0;
  // Cleared before the error below, which does not return, so that the state never keeps a closed
  // file.
  c_output_state().file = nullptr;
  if (failed) fatal_file_error("generated C", name.c_str());
}

}  // namespace kit
