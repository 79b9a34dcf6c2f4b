// The directives that act on IL-1 generation itself: `vector_length` and `vector_mask` set the vector length and mask
// of a block's statements, and the variable lists of `gather_combine` and `retain` become the back end's symbols.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cfei/pragma_orx.h"
#include "const/const.h"
#include "directive/statement_directives.h"
#include "il1/arith.h"
#include "il1/emit.h"
#include "il1/generate.h"
#include "il1/temps.h"
#include "kit/operations.h"
#include "oper/construct.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"
#include "util/fatal.h"

namespace {

// What each region directive replaced, until its block ends.
std::unordered_map<const kit::a_pragma*, VALUE*> saved_values;
// Records whose lists hold symbols already.
std::unordered_set<const loop_directive_set*> converted_records;

bool is_region_directive(const kit::a_pragma* pragma) {
  return pragma->kind == kit::pk_orx &&
         (pragma->directive_kind == orx_vector_length || pragma->directive_kind == orx_vector_mask);
}

kit::an_expr_node* argument_of(const kit::a_pragma* pragma) { return pragma->orx ? pragma->orx->expr : nullptr; }

void apply_vector_length(const kit::a_pragma* pragma, kit::an_expr_node* argument) {
  saved_values[pragma] = current_vector_length();
  VALUE* length = IL1_Gen_Expression(argument);
  if (!VALUE_Is_Temp(length)) {
    VALUE* temp = IL1_New_Temp(length->dtype);
    IL1_Emit_Assign(temp, length);
    length = temp;
  }
  set_current_vector_length(length);
}

void apply_vector_mask(const kit::a_pragma* pragma, kit::an_expr_node* argument) {
  VALUE* saved = current_vector_mask();
  saved_values[pragma] = saved;
  VALUE* mask = IL1_Gen_Expression(argument);
  if (!VALUE_Is_Mask_Temp(mask)) {
    internal_check("The vector_mask directive needs a mask.");
    return;
  }
  if (saved != CONST_No_Mask()) {
    VALUE* both = IL1_New_Mask_Temp();
    IL1_Emit(OPER_New_Binary(OP_MAND, both, saved, mask, {nullptr, current_vector_length()}));
    mask = both;
  }
  set_current_vector_mask(mask);
}

bool is_own_variable(const kit::a_variable* variable) {
  const kit::a_scope* scope = variable->parent_scope;
  if (!scope || scope->kind == kit::sck_file) return true;
  // A block scope of the routine, or its function scope.
  for (; scope; scope = scope->parent)
    if (scope == IL1_Current_Scope() || scope->kind == kit::sck_function) return true;
  return false;
}

void add_symbol(std::vector<sym_info*>& symbols, VAR* var) {
  if (var && var->info) symbols.push_back(var->info);
}

// A pointer stands for what it points to, and for its type's template.
directive_variables converted_list(directive_variables list) {
  if (!list.cells) internal_check("The directive names no variables.");
  std::vector<sym_info*> symbols;
  size_t slots = 0;  // each variable's, whether or not its symbols exist
  for (orx_variable_cell* cell = list.cells; cell; cell = cell->next) {
    kit::a_variable* variable = cell->variable;
    if (cell->kind != kit::iek_variable || !variable || !is_own_variable(variable)) continue;
    VAR* symbol = SYM_Hook_Symbol_Of(FE_Entity(variable));
    slots += kit::is_pointer_type(variable->type) ? 2 : 1;
    if (kit::is_pointer_type(variable->type)) {
      add_symbol(symbols, symbol ? SYM_Pointee_Symbol(symbol) : nullptr);
      add_symbol(symbols, SYM_Hook_Type_Of(FE_Entity(variable->type)));
    } else {
      add_symbol(symbols, symbol);
    }
  }
  directive_variables result{};
  if (!slots) return result;
  // A null entry ends the array, which may come before its last slot.
  auto** array = static_cast<sym_info**>(IL1_Alloc((slots + 1) * sizeof(sym_info*)));
  std::fill_n(array, slots + 1, nullptr);
  std::copy(symbols.begin(), symbols.end(), array);
  result.symbols = array;
  return result;
}

}  // namespace

void IL1_Apply_Region_Pragmas(kit::a_statement* block) {
  for (kit::a_pragma* pragma = kit::find_assoc_pragma(block, nullptr); pragma;
       pragma = kit::find_assoc_pragma(block, pragma)) {
    if (!is_region_directive(pragma)) continue;
    kit::an_expr_node* argument = argument_of(pragma);
    if (!argument) {
      internal_check("The directive has no expression.");
      continue;
    }
    if (pragma->directive_kind == orx_vector_length)
      apply_vector_length(pragma, argument);
    else
      apply_vector_mask(pragma, argument);
  }
}

void IL1_Restore_Region_Pragmas(kit::a_statement* block) {
  for (kit::a_pragma* pragma = kit::find_assoc_pragma(block, nullptr); pragma;
       pragma = kit::find_assoc_pragma(block, pragma)) {
    auto saved = saved_values.find(pragma);
    if (!is_region_directive(pragma) || saved == saved_values.end()) continue;
    if (pragma->directive_kind == orx_vector_length)
      set_current_vector_length(saved->second);
    else
      set_current_vector_mask(saved->second);
    saved_values.erase(saved);
  }
}

void IL1_Convert_Directive_Lists(kit::a_statement* loop) {
  loop_directive_set* record = get_own_directive_of_statement(loop);
  if (!record || !converted_records.insert(record).second) return;
  if (record->gather_combine.cells) record->gather_combine = converted_list(record->gather_combine);
  if (record->retain.cells) record->retain = converted_list(record->retain);
}
