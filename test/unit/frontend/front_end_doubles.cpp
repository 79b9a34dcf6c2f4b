// Simple forms of the front end's operations and of the symbol generator, for tests that build the front end's IL by
// hand. They are weak: where the program's own operations are linked, those are used instead.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "const/const.h"
#include "il1/arith.h"
#include "il1/emit.h"
#include "il1/generate.h"
#include "il1/temps.h"
#include "kit/operations.h"
#include "oper/construct.h"
#include "symtab/var.h"
#include "util/fatal.h"

#define WEAK __attribute__((weak))

namespace kit {

// Zeroed memory gives a new record null links and false flags, which the walks below need to find
// the end of a list. Nothing here frees it.
WEAK void* il_allocate(size_t size) { return std::calloc(1, size); }
WEAK const char* il_string(const char* text) { return strdup(text); }
WEAK void switch_il_region(int) {}
WEAK int current_il_region() { return 0; }

// Follows the chain to the first type that is not a typeref; null comes back as null.
WEAK a_type* skip_typedefs(a_type* type) {
  while (type && type->kind == tk_typeref) type = type->type;
  return type;
}
WEAK const a_type* skip_typedefs(const a_type* type) { return skip_typedefs(const_cast<a_type*>(type)); }
// Typedefs are removed from the pointer but not from its target, so the result can itself be a
// typeref.
WEAK a_type* type_pointed_to(a_type* type) { return skip_typedefs(type)->type; }
WEAK bool is_vla_type(const a_type* type) {
  // Each dimension is examined with its typedefs removed, so int a[3][n] is found at its second
  // one. The walk ends at the first type that is not an array: a pointer to such an array answers
  // false.
  for (type = skip_typedefs(type); type && type->kind == tk_array; type = skip_typedefs(type->type))
    if (type->array.is_variable_length) return true;
  return false;
}
WEAK bool is_class_struct_union_type(const a_type* type) {
  const a_type_kind kind = skip_typedefs(type)->kind;
  return kind == tk_class || kind == tk_struct || kind == tk_union;
}
WEAK bool is_pointer_type(const a_type* type) { return skip_typedefs(type)->kind == tk_pointer; }
WEAK bool integer_kind_is_signed(int kind) {
  return kind == ik_char || kind == ik_signed_char || kind == ik_short || kind == ik_int || kind == ik_long ||
         kind == ik_long_long;
}
WEAK bool f_identical_types(const a_type* a, const a_type* b, unsigned) {
  // Types match by address. Integers can, because integer_type_of_kind has one record for a kind,
  // but two pointer types built separately differ even with the same target.
  return skip_typedefs(a) == skip_typedefs(b);
}
WEAK void conv_seq_to_file_and_line(uint32_t, a_source_file** file, uint32_t* line) {
  *file = nullptr;
  *line = 0;
}
WEAK void kit_assertion_failed(const char* path, int line, const char* function) {
  internal_error(function, line, path);
}

WEAK a_type* integer_type_of_kind(int kind) {
  // The static records keep their addresses across calls, as comparison by address requires. Their
  // fields are filled in again on each call, so a size changed by a test lasts only until the next
  // request for that kind. The kind must be an index into sizes.
  static a_type types[integer_kind_count];
  static const uint64_t sizes[] = {1, 1, 1, 2, 2, 4, 4, 8, 8, 8, 8};
  a_type& type = types[kind];
  type.kind = tk_integer;
  type.integer.int_kind = uint8_t(kind);
  type.size = type.alignment = uint32_t(sizes[kind]);
  return &type;
}

// Enough of the usual conversions for the tests: the wider type, unsigned on a tie.
WEAK a_type* usual_arithmetic_conversion_type(a_type* a, a_type* b) {
  a = skip_typedefs(a);
  b = skip_typedefs(b);
  // An operand under 4 bytes counts as ik_int, then the higher kind number wins: sizes 1 and 2
  // give int. This leans on the order of the kind enumerators.
  const int rank_a = a->size < 4 ? ik_int : a->integer.int_kind, rank_b = b->size < 4 ? ik_int : b->integer.int_kind;
  return integer_type_of_kind(rank_a > rank_b ? rank_a : rank_b);
}

namespace {
a_scope* routine_scope = nullptr;

void walk_statement(a_statement* statement, an_il_walk_control* control);

// Visits a node before its operands. The kind is read after the callback, so a node the callback
// rewrites is walked in its new form. Once a callback sets stop, the remaining calls return at
// their first line.
void walk_expr(an_expr_node* e, an_il_walk_control* control) {
  if (!e || control->stop) return;
  if (control->expr_callback) control->expr_callback(e);
  if (e->kind == enk_operation || e->kind == enk_builtin_operation || e->kind == enk_builtin_choose)
    for (an_expr_node* operand = e->operation.operands; operand; operand = operand->next) walk_expr(operand, control);
  if (e->kind == enk_statement && control->walk_nested_statements) walk_statement(e->statement, control);
}

void walk_statement(a_statement* statement, an_il_walk_control* control) {
  if (!statement || control->stop) return;
  if (control->statement_callback) control->statement_callback(statement);
  // The statement's own expression comes before its parts, so a loop's condition is seen ahead of
  // its init statement and body.
  walk_expr(statement->expr, control);
  switch (statement->kind) {
    case stmk_if:
      walk_statement(statement->if_stmt.then_statement, control);
      walk_statement(statement->if_stmt.else_statement, control);
      break;
    case stmk_while:
    case stmk_end_test_while:
    case stmk_for:
      // The increment follows the body, as it does in execution. Parts that a loop lacks are null,
      // and the walks pass over them.
      walk_statement(statement->loop.init, control);
      walk_statement(statement->loop.statement, control);
      walk_expr(statement->loop.increment, control);
      break;
    case stmk_block:
      for (a_statement* inner = statement->block.statements; inner; inner = inner->next)
        walk_statement(inner, control);
      break;
    case stmk_switch: walk_statement(statement->switch_stmt.body, control); break;
    default: break;
  }
}
}  // namespace

WEAK void il_walk_control_clear(an_il_walk_control* control) { *control = {}; }
WEAK void traverse_statement(a_statement* statement, an_il_walk_control* control) { walk_statement(statement, control); }
WEAK void traverse_expr(an_expr_node* expr, an_il_walk_control* control) { walk_expr(expr, control); }

WEAK a_scope* current_routine_scope() { return routine_scope; }
WEAK void set_current_routine_scope(a_scope* scope) { routine_scope = scope; }

WEAK void walk_routine_scope_il(int, an_entry_callback callback) {
  // Labels are the only entries walked, and without a current scope there are none. The next link
  // is read after the callback, which must leave it intact.
  for (a_label* label = routine_scope ? routine_scope->labels : nullptr; label; label = label->next)
    callback(label, iek_label);
}

WEAK a_pragma* find_assoc_pragma(const a_statement* statement, const a_pragma* previous) {
  return previous ? previous->next : statement->pragmas;
}

WEAK an_il_header& il_header() {
  static an_il_header header;
  return header;
}

}  // namespace kit

using namespace kit;

WEAK DTYPE IL1_Type_Dtype(a_type* type) {
  type = skip_typedefs(type);
  switch (type->kind) {
    case tk_integer: {
      const bool is_signed = integer_kind_is_signed(type->integer.int_kind);
      // The width is in bits: a signed integer of 4 bytes becomes BTYPE_SI with 32.
      return DTYPE_Make(is_signed ? BTYPE_SI : BTYPE_I, int(type->size * 8));
    }
    case tk_float: return DTYPE_Make(BTYPE_F, int(type->size * 8));
    // The size covers both parts, so a complex type of 16 bytes has width 128.
    case tk_complex: return DTYPE_Make(BTYPE_C, int(type->size * 8));
    case tk_pointer:
    // An array is represented by its address, hence the pointer's type.
    case tk_array: return DTYPE_P64;
    case tk_struct:
    case tk_union:
    case tk_class: return DTYPE_REC;
    default: return DTYPE_NONE;
  }
}

WEAK VALUE* IL1_New_Temp_For_Type(a_type* type) { return IL1_New_Temp(IL1_Type_Dtype(type)); }
WEAK VALUE* IL1_Convert_To_Type(a_type* type, VALUE* value) {
  const DTYPE dtype = IL1_Type_Dtype(type);
  // Records and types without a data type have no scalar conversion, so their value passes through
  // unchanged, as does null.
  return dtype == DTYPE_NONE || dtype == DTYPE_REC || !value ? value : IL1_Convert(dtype, value);
}
WEAK bool IL1_Is_Volatile_Access(a_type* type) { return type && type->kind == tk_typeref && (type->qualifiers & tq_volatile); }
WEAK VALUE* IL1_Size_Constant(DTYPE dtype, a_type* type) {
  // The size of a variable length array is not a constant, so callers must be ready for null.
  return is_vla_type(type) ? nullptr : CONST_Int(dtype, int64_t(skip_typedefs(type)->size));
}
WEAK VALUE* IL1_Const_Of_Initializer(a_constant* constant) {
  return CONST_Int(IL1_Type_Dtype(constant->type), int64_t(constant->integer.value));
}

WEAK VAR* IL1_Pack_Var_Type(a_variable* variable) {
  // The VAR is made on first use and kept in be_info, so that later references to the variable
  // reach the same VAR and pack.
  if (!variable->be_info) {
    const DTYPE dtype = IL1_Type_Dtype(variable->type);
    const uint64_t size = skip_typedefs(variable->type)->size;
    VAR* var = VAR_Create_Scalar(variable->name, size, 0, size, 0, dtype);
    VAR_Set_Pack(PACK_Create(variable->name, PALIGN(8), size, ALLOC_AUTO, LINFO_INTERN), var);
    variable->be_info = var;
  }
  return static_cast<VAR*>(variable->be_info);
}

WEAK void IL1_Gen_Entry(a_routine*) { IL1_Emit(OPER_New_Entry(OP_ENTRY, nullptr, {}, {})); }
WEAK void IL1_Gen_Return(an_expr_node* expression) {
  // The generated value decides the form: when it is null, the return carries no operand.
  VALUE* value = IL1_Gen_Expression(expression);
  if (value)
    IL1_Emit(OPER_New_Return(OP_RET, {value}));
  else
    IL1_Emit(OPER_New_Return(OP_RET, {}));
}
// A call leaves an OP_RET without operands in the block, and its arguments are not generated.
WEAK STAT* IL1_Gen_Call(an_expr_node*) { return IL1_Emit(OPER_New_Return(OP_RET, {})); }
WEAK OPER* IL1_New_Forwarding_Call(an_expr_node*) { return nullptr; }
WEAK VALUE* IL1_Gen_Routine_Address(a_routine*) { return IL1_New_Temp(DTYPE_P64); }
WEAK void IL1_Gen_Va_Start(an_expr_node*) {}
WEAK VALUE* IL1_Gen_Va_Arg(an_expr_node* node) { return IL1_New_Temp(IL1_Type_Dtype(node->type)); }
WEAK void IL1_Gen_Va_Copy(an_expr_node*) {}
WEAK void IL1_Gen_Initializer(a_variable*, a_constant*) {}
WEAK void IL1_Gen_Init_Store(a_type*, VALUE*, VALUE*) {}
WEAK void IL1_Gen_Var_String_Init(a_variable*, a_constant*) {}

WEAK VALUE* IL1_Vector_Value_Of(an_expr_node*) { return nullptr; }
WEAK VALUE* IL1_Vector_Element_Assign(an_expr_node*, VALUE* value) { return value; }
WEAK VALUE* IL1_Vector_Element_Op_Assign(an_expr_node*) { return nullptr; }
WEAK VALUE* IL1_Vector_Element_Op_Assign_After(an_expr_node*) { return nullptr; }
WEAK VALUE* IL1_Vector_Element_Increment(an_expr_node*) { return nullptr; }
