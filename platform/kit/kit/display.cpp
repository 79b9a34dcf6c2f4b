// The IL display: the entries of a region, found by following the scope's lists and the routine's statements, each
// shown with its fields.

#include <string>
#include <vector>

#include "kit/display.h"
#include "kit/display_internal.h"
#include "kit/operations.h"

namespace kit {
namespace {

// Prints IL records as labelled text on standard output, one record at a time, and decides which
// records belong to a region's display. The two region functions first rebuild the set of
// file-scope entries, then point region_display::current at a local region_display and walk the
// scope lists and, for a routine, its statements. The walkers pass what they meet to show(), which
// drops null and repeated entries and hands the rest to display_il_entry(), which picks the field
// printer by kind. The field printers print references to other records but do not follow them, so
// a record gets its own entry only if a walker or a hook reaches it.
const char* type_kind_name(a_type_kind kind) {
  static const char* const names[] = {"tk_error",   "tk_void",    "tk_integer", "tk_float",         "tk_imaginary",
                                      "tk_complex", "tk_pointer", "tk_routine", "tk_array",         "tk_class",
                                      "tk_struct",  "tk_union",   "tk_typeref", "tk_ptr_to_member", "tk_template_param",
                                      "tk_vector",  "tk_nullptr", "tk_unknown"};
  // The table is indexed by the enumerator's value, so its order must follow a_type_kind, and a
  // kind added before tk_unknown needs its name at the same place. Values above tk_unknown never
  // index the table.
  return kind <= tk_unknown ? names[kind] : "tk_last";
}

const char* storage_class_name(a_storage_class storage_class) {
  static const char* const names[] = {"sc_unspecified", "sc_extern",   "sc_static", "sc_auto",
                                      "sc_typedef",     "sc_register", "sc_asm"};
  // As with the type kinds, the position in the table is the enumerator's value, and sc_asm must
  // stay the last one covered.
  return storage_class <= sc_asm ? names[storage_class] : "sc_last";
}

const char* init_kind_name(an_init_kind kind) {
  static const char* const names[] = {"initk_none", "initk_static",         "initk_dynamic",
                                      "initk_zero", "initk_function_local", "initk_binding"};
  return kind <= initk_binding ? names[kind] : "initk_last";
}

const char* scope_kind_name(a_scope_kind kind) {
  switch (kind) {
    case sck_file: return "sck_file";
    case sck_function: return "sck_function";
    case sck_block: return "sck_block";
    case sck_function_prototype: return "sck_function_prototype";
    case sck_namespace: return "sck_namespace";
    case sck_class: return "sck_class";
    case sck_template_declaration: return "sck_template_declaration";
  }
  return "sck_last";
}

// Prints the part that types, variables, fields, routines, constants and labels share, ahead of
// their own fields. The name and the mangled form are left out when absent, while parent_scope is
// printed even when it is NULL.
void display_correspondence(const a_source_correspondence& entity) {
  if (entity.name) display_text("name", entity.name);
  if (entity.name_is_mangled)
    display_text("unmangled_name_or_mangled_encoding", entity.unmangled_name_or_mangled_encoding);
  display_position("decl_position", entity.decl_position);
  display_reference("parent_scope", entity.parent_scope, iek_scope);
}

// The common fields come first, then the kind selects which details are read. Kinds without a
// case, such as tk_void, show the common fields alone.
void display_type(const a_type* type) {
  display_correspondence(*type);
  display_text("kind", type_kind_name(type->kind));
  display_unsigned("size", type->size);
  display_unsigned("alignment", type->alignment);
  display_reference("next", type->next, iek_type);
  // Zero qualifiers and marks that are not set print no line, so a missing line in the output
  // means zero or false.
  if (type->qualifiers) display_unsigned("qualifiers", type->qualifiers);
  if (type->is_incomplete) display_true("is_incomplete");
  switch (type->kind) {
    case tk_integer:
      display_unsigned("integer.int_kind", type->integer.int_kind);
      if (type->integer.is_enum) display_true("integer.is_enum");
      if (type->integer.is_bool) display_true("integer.is_bool");
      break;
    case tk_float:
    case tk_imaginary:
    case tk_complex: display_unsigned("float_kind", type->float_kind); break;
    case tk_pointer:
    case tk_typeref: display_reference("type", type->type, iek_type); break;
    case tk_array:
      display_reference("type", type->type, iek_type);
      display_unsigned("array.number_of_elements", type->array.number_of_elements);
      if (type->array.is_variable_length) display_true("array.is_variable_length");
      if (type->array.bound_unknown) display_true("array.bound_unknown");
      break;
    case tk_vector:
      display_reference("type", type->type, iek_type);
      display_unsigned("vector.number_of_elements", type->vector.number_of_elements);
      if (type->vector.is_mask) display_true("vector.is_mask");
      break;
    case tk_routine:
      // The supplement is a separate record reached by pointer, so it is tested before its fields
      // are read; without it the type shows no routine lines.
      if (type->routine) {
        display_reference("routine.return_type", type->routine->return_type, iek_type);
        display_flag("routine.prototyped", type->routine->prototyped);
        display_flag("routine.has_ellipsis", type->routine->has_ellipsis);
      }
      break;
    case tk_struct:
    case tk_union:
    case tk_class:
      // Only the head of the field list is referenced here. The remaining fields are found through
      // each field's own next line, and show_scope_lists() shows them as entries after the type.
      if (type->class_info) display_reference("class_info.field_list", type->class_info->field_list, iek_field);
      break;
    default: break;
  }
}

// Type, next, storage class and init kind are printed for any variable; the lines after them
// appear only when the value is set. The program's hook runs last, so its lines close the entry.
void display_variable(const a_variable* variable) {
  display_correspondence(*variable);
  display_reference("type", variable->type, iek_type);
  display_reference("next", variable->next, iek_variable);
  display_text("storage_class", storage_class_name(variable->storage_class));
  display_text("init_kind", init_kind_name(variable->init_kind));
  if (variable->initializer) display_reference("initializer", variable->initializer, iek_constant);
  if (variable->dynamic_init) display_reference("dynamic_init", variable->dynamic_init, iek_dynamic_init);
  if (variable->alignment) display_unsigned("alignment", variable->alignment);
  if (variable->section) display_text("section", variable->section);
  if (variable->asm_name) display_text("asm_name", variable->asm_name);
  if (variable->is_parameter) display_true("is_parameter");
  if (variable->is_local_to_function) display_true("is_local_to_function");
  if (variable->address_taken) display_true("address_taken");
  if (variable->referenced) display_true("referenced");
  if (variable->referenced_non_locally) display_true("referenced_non_locally");
  if (variable->is_weak) display_true("is_weak");
  if (variable->is_thread_local) display_true("is_thread_local");
  if (variable->lowering_generated) display_true("lowering_generated");
  if (display_hooks().variable) display_hooks().variable(variable);
}

void display_field(const a_field* field) {
  display_correspondence(*field);
  display_reference("type", field->type, iek_type);
  display_reference("next", field->next, iek_field);
  display_unsigned("offset", field->offset);
  // A bit-field needs the remainder and the width besides the offset to be located; for other
  // fields both lines are omitted.
  if (field->is_bit_field) {
    display_unsigned("offset_bit_remainder", field->offset_bit_remainder);
    display_unsigned("bit_size", field->bit_size);
  }
}

void display_routine(const a_routine* routine) {
  display_correspondence(*routine);
  display_reference("type", routine->type, iek_type);
  display_reference("next", routine->next, iek_routine);
  display_text("storage_class", storage_class_name(routine->storage_class));
  if (routine->special_kind) display_unsigned("special_kind", routine->special_kind);
  if (routine->builtin_function_kind) display_unsigned("builtin_function_kind", routine->builtin_function_kind);
  display_reference("assoc_scope", routine->assoc_scope, iek_scope);
  // The region is read from the associated scope's number, so a routine without such a scope has
  // no memory_region line.
  if (routine->assoc_scope) display_signed("memory_region", routine->assoc_scope->number);
  if (routine->supplement && routine->supplement->asm_name) display_text("asm_name", routine->supplement->asm_name);
  // Each row pairs a label with the mark's value at this moment, and the loop prints the rows that
  // are true, in table order. A routine that is called and defined but has no other mark gives two
  // lines, called and then defined.
  const struct {
    const char* label;
    bool value;
  } marks[] = {{"address_taken", routine->address_taken},
               {"called", routine->called},
               {"defined", routine->defined},
               {"definition_needed", routine->definition_needed},
               {"needed", routine->needed},
               {"referenced", routine->referenced},
               {"compiler_generated", routine->compiler_generated},
               {"is_inline", routine->is_inline},
               {"always_inline", routine->always_inline},
               {"is_noreturn", routine->is_noreturn},
               {"is_weak", routine->is_weak}};
  for (const auto& mark : marks)
    if (mark.value) display_true(mark.label);
}

void display_constant(const a_constant* constant) {
  display_correspondence(*constant);
  display_unsigned("kind", constant->kind);
  display_reference("type", constant->type, iek_type);
  display_reference("next", constant->next, iek_constant);
  // The kind decides which member holds the constant's value, so each case reads only the member
  // that belongs to it; other kinds print no value.
  switch (constant->kind) {
    // The value is shown as signed: a 64-bit value with all bits set appears as -1.
    case ck_integer: display_signed("integer.value", int64_t(constant->integer.value)); break;
    // Only the length is printed, not the characters, so the contents of a string cannot disturb
    // the line format.
    case ck_string: display_unsigned("string.length", constant->string.length); break;
    case ck_address:
      display_unsigned("address.kind", constant->address.kind);
      display_signed("address.offset", constant->address.offset);
      break;
    // These kinds hold a chain of constants. The line gives the first one, and the others follow
    // through the next line of each constant.
    case ck_aggregate:
    case ck_init_repeat:
    case ck_designator: display_reference("first_constant", constant->first_constant, iek_constant); break;
    default: break;
  }
}

// Prints only the heads of the scope's lists; show_scope_lists() walks them and shows their
// members as entries.
void display_scope(const a_scope* scope) {
  display_text("kind", scope_kind_name(scope->kind));
  display_signed("number", scope->number);
  display_reference("parent", scope->parent, iek_scope);
  display_reference("next", scope->next, iek_scope);
  display_reference("nested_scopes", scope->nested_scopes, iek_scope);
  display_reference("routine", scope->routine, iek_routine);
  display_reference("assoc_block", scope->assoc_block, iek_statement);
  display_reference("variables", scope->variables, iek_variable);
  display_reference("routines", scope->routines, iek_routine);
  display_reference("types", scope->types, iek_type);
  display_reference("labels", scope->labels, iek_label);
  display_reference("pragmas", scope->pragmas, iek_pragma);
}

void display_expression(const an_expr_node* expr) {
  display_unsigned("kind", expr->kind);
  display_reference("type", expr->type, iek_type);
  display_reference("next", expr->next, iek_expr_node);
  display_position("position", expr->position);
  if (expr->is_lvalue) display_true("is_lvalue");
  // Each kind refers to a different sort of record, and the iek_ value passed along must match it,
  // because print_reference() casts the pointer according to that value to find the name.
  switch (expr->kind) {
    case enk_operation:
      display_unsigned("operation.kind", expr->operation.kind);
      // This is the first operand only; the others are linked through next, which each operand
      // prints for itself.
      display_reference("operation.operands", expr->operation.operands, iek_expr_node);
      break;
    case enk_constant: display_reference("constant", expr->constant, iek_constant); break;
    case enk_variable: display_reference("variable", expr->variable, iek_variable); break;
    case enk_routine: display_reference("routine", expr->routine, iek_routine); break;
    case enk_field: display_reference("field", expr->field, iek_field); break;
    case enk_statement: display_reference("statement", expr->statement, iek_statement); break;
    default: break;
  }
}

// Called from display_statement() for stmk_block alone. A block therefore passes through two
// hooks, the block hook here and then the statement hook at the end of display_statement().
void display_block(const a_statement* block) {
  display_reference("block.statements", block->block.statements, iek_statement);
  display_reference("assoc_scope", block->block.assoc_scope, iek_scope);
  if (display_hooks().block) display_hooks().block(block);
}

void display_statement(const a_statement* statement) {
  // statement_kind_name() returns the name without its prefix, so stmk_while becomes "stmk_" plus
  // "while". The temporary string lives until the call returns, which keeps the c_str() pointer
  // valid. A kind that has no name there, such as stmk_try_block, shows as stmk_unknown.
  display_text("kind", (std::string("stmk_") + statement_kind_name(statement->kind)).c_str());
  display_reference("next", statement->next, iek_statement);
  display_position("position", statement->position);
  display_position("end_position", statement->end_position);
  if (statement->expr) display_reference("expr", statement->expr, iek_expr_node);
  if (statement->pragmas) display_reference("pragmas", statement->pragmas, iek_pragma);
  switch (statement->kind) {
    case stmk_if:
      display_reference("if_stmt.then_statement", statement->if_stmt.then_statement, iek_statement);
      display_reference("if_stmt.else_statement", statement->if_stmt.else_statement, iek_statement);
      break;
    case stmk_while:
    case stmk_end_test_while:
    case stmk_for:
      display_reference("loop.statement", statement->loop.statement, iek_statement);
      // The init statement and the increment are printed for stmk_for only; the other two loop
      // kinds show their body and, through the common lines above, their expr.
      if (statement->kind == stmk_for) {
        display_reference("loop.init", statement->loop.init, iek_statement);
        display_reference("loop.increment", statement->loop.increment, iek_expr_node);
      }
      break;
    case stmk_block: display_block(statement); break;
    case stmk_goto:
    case stmk_label: display_reference("label", statement->label, iek_label); break;
    case stmk_asm: display_reference("asm_entry", statement->asm_entry, iek_asm_entry); break;
    default: break;
  }
  if (display_hooks().statement) display_hooks().statement(statement);
}

void display_pragma(const a_pragma* pragma) {
  display_reference("next", pragma->next, iek_pragma);
  display_reference("entity", pragma->statement, iek_statement);
  display_position("position", pragma->position);
  std::string text;
  for (const a_token* token = pragma->tokens; token; token = token->next) {
    if (!text.empty()) text += ' ';
    text += token->text ? token->text : "";
  }
  display_text("pragma_text", text.c_str());
  display_text("kind", pragma_kind_name(pragma->kind));
  if (display_hooks().pragma) display_hooks().pragma(pragma);
}

void display_asm_entry(const an_asm_entry* entry) {
  display_text("asm_string", entry->asm_string);
  display_reference("next", entry->next, iek_asm_entry);
  display_position("position", entry->position);
  if (entry->is_volatile) display_true("is_volatile");
}

void display_source_file(const a_source_file* file) {
  display_text("file_name", file->file_name);
  display_text("full_name", file->full_name);
  display_signed("fileno", file->fileno);
  display_reference("next", file->next, iek_source_file);
}

// Shows each entry once, in the order met.
struct region_display {
  // Keyed by address alone, so the kind given at the first meeting decides how an entry is shown.
  // The set lives as long as one region's display, and the next region starts with an empty one.
  std::unordered_set<const void*> shown;

  void show(void* entry, int kind) {
    // insert() reports in second whether the address was new, so testing and recording are one
    // step. The caller is not told the outcome: a walker goes on to the children of an entry that
    // was already shown.
    if (!entry || !shown.insert(entry).second) return;
    display_il_entry(entry, kind);
  }

  void show_pragmas(a_pragma* pragma) {
    for (; pragma; pragma = pragma->next) {
      show(pragma, iek_pragma);
      // The hook takes a plain function pointer, so the lambda cannot capture this and reaches the
      // region through current. That is why current must be set before any walker runs.
      if (display_hooks().pragma_entries)
        display_hooks().pragma_entries(pragma, [](void* entry, int kind) { current->show(entry, kind); });
    }
  }

  // Walks an expression tree with its own stack, so deep nesting does not use up the call stack.
  // Operands are pushed in list order and popped from the back, so the last one is shown first:
  // for an operation on a and b the order is the operation, b, a. The root's next is not followed.
  void show_expressions(an_expr_node* root) {
    std::vector<an_expr_node*> work{root};
    while (!work.empty()) {
      an_expr_node* expr = work.back();
      work.pop_back();
      // Null is accepted as a root, so callers can pass a statement's expr or a loop's increment
      // without testing it.
      if (!expr) continue;
      show(expr, iek_expr_node);
      if (expr->kind == enk_operation)
        for (an_expr_node* operand = expr->operation.operands; operand; operand = operand->next)
          work.push_back(operand);
    }
  }

  // Walks the statement tree with a stack. Whatever is pushed last is shown next, so children are
  // pushed in reverse of the order wanted. A statement's next is followed only inside a block,
  // where the block case gathers the whole list.
  void show_statements(a_statement* body) {
    std::vector<a_statement*> work{body};
    while (!work.empty()) {
      a_statement* statement = work.back();
      work.pop_back();
      if (!statement) continue;
      show(statement, iek_statement);
      if (statement->directives) show(statement->directives, iek_orx_directive);
      show_pragmas(statement->pragmas);
      show_expressions(statement->expr);
      switch (statement->kind) {
        case stmk_if:
          // Else goes on the stack first so that the then branch and everything under it come out
          // before it. A missing else is pushed as null and skipped when popped.
          work.push_back(statement->if_stmt.else_statement);
          work.push_back(statement->if_stmt.then_statement);
          break;
        case stmk_while:
        case stmk_end_test_while:
        case stmk_for:
          // The increment is shown at once, while init and body wait on the stack with init on
          // top. A for loop thus comes out as the loop, its expr, the increment, init and the
          // body.
          show_expressions(statement->loop.increment);
          work.push_back(statement->loop.statement);
          work.push_back(statement->loop.init);
          break;
        case stmk_block: {
          std::vector<a_statement*> inner;
          // The list is gathered forwards and appended backwards, which leaves the first statement
          // on top. For statements s1, s2, s3 the stack receives s3, s2, s1, and everything under
          // s1 is shown before s2.
          for (a_statement* s = statement->block.statements; s; s = s->next) inner.push_back(s);
          work.insert(work.end(), inner.rbegin(), inner.rend());
          break;
        }
        case stmk_switch: work.push_back(statement->switch_stmt.body); break;
        case stmk_asm: show(statement->asm_entry, iek_asm_entry); break;
        default: break;
      }
    }
  }

  // Shows the scope and the members of its own lists. Nested scopes are not entered here;
  // kit_display_routine_region_il() visits them itself.
  void show_scope_lists(a_scope* scope) {
    show(scope, iek_scope);
    for (a_type* type = scope->types; type; type = type->next) {
      show(type, iek_type);
      // Fields are shown directly after the type that owns them, before the next type of the list.
      if (type->class_info)
        for (a_field* field = type->class_info->field_list; field; field = field->next) show(field, iek_field);
    }
    for (a_variable* variable = scope->variables; variable; variable = variable->next) show(variable, iek_variable);
    for (a_routine* routine = scope->routines; routine; routine = routine->next) show(routine, iek_routine);
    for (a_label* label = scope->labels; label; label = label->next) show(label, iek_label);
    for (a_constant* constant = scope->constants; constant; constant = constant->next) show(constant, iek_constant);
    show_pragmas(scope->pragmas);
    for (an_asm_entry* entry = scope->asm_entries; entry; entry = entry->next) show(entry, iek_asm_entry);
  }

  // The region being displayed, for the hook callbacks that carry no context of their own. It
  // points at a local variable of a region function, so it is valid only during that call, and
  // only one display can run at a time.
  static region_display* current;
};

region_display* region_display::current = nullptr;

// The file scope's own entries, for telling references apart.
void collect_file_scope_entries() {
  // The set is shared state that outlives a display, so it is emptied first; otherwise addresses
  // from an earlier call would still count as file-scope.
  auto& entries = display_context().file_scope_entries;
  entries.clear();
  // The callback has no capture and so fetches the set through display_context() again; it is the
  // same set as entries.
  walk_file_scope_il([](void* entry, an_il_entry_kind) { display_context().file_scope_entries.insert(entry); }, nullptr,
                     nullptr, nullptr, nullptr, 0);
  // The source files hang from the IL header, and they are inserted here so that references to
  // them read file-scope.
  for (const a_source_file* file = il_header().source_files; file; file = file->next) entries.insert(file);
  // The program's own entries join the set too, so that references to them get the same prefix as
  // the other file-scope entries.
  if (display_hooks().file_scope_entries)
    display_hooks().file_scope_entries([](void* entry, int) { display_context().file_scope_entries.insert(entry); });
}

}  // namespace

// Writes to the stream it is given, unlike the rest of the display, which goes to standard output.
// It needs no file-scope set, since it prints no references.
void kit_dump_source_files(FILE* file) {
  fputs("\nSource files:\n", file);
  for (const a_source_file* source = il_header().source_files; source; source = source->next)
    fprintf(file, "  %2d  %s  (%s, first line at %u)%s\n", source->fileno, source->file_name, source->full_name,
            source->first_seq, source->from_system_include_dir ? "  system" : "");
}

// Prints the heading and then the fields. The kind must be the entry's real one, because it alone
// chooses the cast. A kind without a case gets the heading only.
void display_il_entry(void* entry, int kind) {
  putchar('\n');
  print_reference(entry, kind);
  putchar('\n');
  switch (kind) {
    case iek_source_file: display_source_file(static_cast<a_source_file*>(entry)); break;
    case iek_type: display_type(static_cast<a_type*>(entry)); break;
    case iek_variable: display_variable(static_cast<a_variable*>(entry)); break;
    case iek_field: display_field(static_cast<a_field*>(entry)); break;
    case iek_routine: display_routine(static_cast<a_routine*>(entry)); break;
    case iek_constant: display_constant(static_cast<a_constant*>(entry)); break;
    case iek_scope: display_scope(static_cast<a_scope*>(entry)); break;
    case iek_statement: display_statement(static_cast<a_statement*>(entry)); break;
    case iek_expr_node: display_expression(static_cast<an_expr_node*>(entry)); break;
    case iek_pragma: display_pragma(static_cast<a_pragma*>(entry)); break;
    case iek_asm_entry: display_asm_entry(static_cast<an_asm_entry*>(entry)); break;
    // A label prints just the part it shares with other named entities.
    case iek_label: display_correspondence(*static_cast<a_label*>(entry)); break;
    // These records belong to the program, so their fields come from its hook; with no hook set,
    // only the heading appears.
    case iek_orx_directive:
    case iek_orx_clause:
    case iek_omp_clause:
      if (display_hooks().entry) display_hooks().entry(entry, kind);
      break;
    default: break;
  }
}

void kit_display_file_scope_il() {
  // This has to come before the first reference is printed, as print_reference() consults the set
  // to choose between file-scope and func-scope.
  collect_file_scope_entries();
  const an_il_header& header = il_header();
  puts("\nil_header:");
  display_reference("primary_source_file", header.primary_source_file, iek_source_file);
  display_reference("primary_scope", header.primary_scope, iek_scope);
  display_text("source_language", header.source_language == sl_c ? "sl_c" : "sl_Cplusplus");
  display_signed("region_count", header.region_count);
  printf("\n\nIntermediate language for memory region %d (file scope):\n", file_scope_region);
  region_display region;
  // Set before the hook below runs, because its callback reaches the region only through this
  // pointer.
  region_display::current = &region;
  // Source files come first, then the program's entries, then the primary scope's lists. An entry
  // met again in a later step is not repeated, as all three steps share the region's set.
  for (a_source_file* file = header.source_files; file; file = file->next) region.show(file, iek_source_file);
  if (display_hooks().file_scope_entries)
    display_hooks().file_scope_entries([](void* entry, int kind) { region_display::current->show(entry, kind); });
  if (header.primary_scope) region.show_scope_lists(header.primary_scope);
  // The region is a local variable, so the pointer is cleared before it goes out of scope.
  region_display::current = nullptr;
}

void kit_display_routine_region_il(int region_number) {
  collect_file_scope_entries();
  const an_il_header& header = il_header();
  // Region numbers index region_scopes directly and region_count itself is a valid number: with a
  // count of 5, region 5 is shown and 6 is refused. The file scope's region is refused too, as it
  // has its own function. A refused number, or a region without a scope, prints nothing.
  if (region_number <= file_scope_region || region_number > header.region_count) return;
  a_scope* scope = header.region_scopes[region_number];
  if (!scope) return;
  printf("\n\nIntermediate language for memory region %d (%s):\n", region_number,
         scope->routine && scope->routine->name ? scope->routine->name : "routine");
  region_display region;
  region_display::current = &region;
  // Parameters hang from the routine and are shown ahead of the scopes' lists. One that also
  // stands in a variables list is not shown a second time.
  for (a_variable* parameter = scope->routine ? scope->routine->parameters : nullptr; parameter;
       parameter = parameter->next)
    region.show(parameter, iek_variable);
  // The scope and the scopes nested in it, without recursion.
  std::vector<a_scope*> scopes{scope};
  // The last scope pushed is taken next, so among siblings the later one comes first: with nested
  // scopes A and B the order is the outer scope, B with all that it contains, then A.
  while (!scopes.empty()) {
    a_scope* s = scopes.back();
    scopes.pop_back();
    region.show_scope_lists(s);
    for (a_scope* nested = s->nested_scopes; nested; nested = nested->next) scopes.push_back(nested);
  }
  // Statements come after all the scope lists and start from the block tied to the region's
  // outermost scope. A null block shows nothing.
  region.show_statements(scope->assoc_block);
  region_display::current = nullptr;
}

}  // namespace kit
