// The C generator: the file scope's records and then each routine's body, statement by statement.

#include "kit/c_output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "kit/c_output_internal.h"
#include "kit/operations.h"
#include "llvm/Support/ErrorHandling.h"

namespace kit {
namespace {

// ---------------------------------------------------------------------------------------------------------------
// Names

std::map<const void*, std::string>& made_names() {
  // Keyed by the entity's address, whatever its kind, so one table serves variables, routines,
  // fields and labels. An entity must stay at its address for its name to hold.
  static std::map<const void*, std::string> names;
  return names;
}

// The first request fixes the name; later ones for the same entity return it unchanged, even with
// another prefix. A definition and its uses therefore agree.
std::string made_name(const void* entity, const char* prefix) {
  auto& names = made_names();
  auto found = names.find(entity);
  if (found != names.end()) return found->second;
  // All prefixes share the count: if the first request is for a variable it gives __unnamed_1, and
  // a label asked for next gets __label_2.
  return names.emplace(entity, prefix + std::to_string(names.size() + 1)).first->second;
}

// ---------------------------------------------------------------------------------------------------------------
// Expressions

struct operator_form {
  // Empty for the shape `other`, whose text write_operation makes from the operator kind itself.
  const char* text;
  enum { prefix, postfix, binary, other } shape;
};

// Operators that C tells apart by the types of their operands share one text here, so the operands
// have to be written with their types intact.
operator_form form_of(an_expr_operator_kind kind) {
  switch (kind) {
    case eok_address_of: return {"&", operator_form::prefix};
    case eok_indirect: return {"*", operator_form::prefix};
    case eok_negate: return {"-", operator_form::prefix};
    case eok_unary_plus: return {"+", operator_form::prefix};
    case eok_complement:
    case eok_vector_not: return {"~", operator_form::prefix};
    case eok_not: return {"!", operator_form::prefix};
    case eok_real_part: return {"__real__ ", operator_form::prefix};
    case eok_imag_part: return {"__imag__ ", operator_form::prefix};
    // On a complex operand, ~ is the GNU extension for the conjugate.
    case eok_xconj: return {"~", operator_form::prefix};
    case eok_pre_incr: return {"++", operator_form::prefix};
    case eok_pre_decr: return {"--", operator_form::prefix};
    case eok_post_incr: return {"++", operator_form::postfix};
    case eok_post_decr: return {"--", operator_form::postfix};
    case eok_add:
    case eok_padd:
    case eok_fjadd:
    case eok_jfadd: return {"+", operator_form::binary};
    case eok_subtract:
    case eok_psubtract:
    case eok_pdiff:
    case eok_fjsubtract:
    case eok_jfsubtract: return {"-", operator_form::binary};
    case eok_multiply:
    case eok_jmultiply: return {"*", operator_form::binary};
    case eok_divide:
    case eok_jdivide: return {"/", operator_form::binary};
    case eok_remainder: return {"%", operator_form::binary};
    case eok_shiftl: return {"<<", operator_form::binary};
    case eok_shiftr: return {">>", operator_form::binary};
    case eok_and: return {"&", operator_form::binary};
    case eok_or: return {"|", operator_form::binary};
    case eok_xor: return {"^", operator_form::binary};
    case eok_eq:
    case eok_vector_eq: return {"==", operator_form::binary};
    case eok_ne:
    case eok_vector_ne: return {"!=", operator_form::binary};
    case eok_gt:
    case eok_vector_gt: return {">", operator_form::binary};
    case eok_lt:
    case eok_vector_lt: return {"<", operator_form::binary};
    case eok_ge:
    case eok_vector_ge: return {">=", operator_form::binary};
    case eok_le:
    case eok_vector_le: return {"<=", operator_form::binary};
    case eok_assign:
    case eok_bassign: return {"=", operator_form::binary};
    case eok_add_assign:
    case eok_padd_assign: return {"+=", operator_form::binary};
    case eok_subtract_assign:
    case eok_psubtract_assign: return {"-=", operator_form::binary};
    case eok_multiply_assign: return {"*=", operator_form::binary};
    case eok_divide_assign: return {"/=", operator_form::binary};
    case eok_remainder_assign: return {"%=", operator_form::binary};
    case eok_shiftl_assign: return {"<<=", operator_form::binary};
    case eok_shiftr_assign: return {">>=", operator_form::binary};
    case eok_and_assign: return {"&=", operator_form::binary};
    case eok_or_assign: return {"|=", operator_form::binary};
    case eok_xor_assign: return {"^=", operator_form::binary};
    case eok_land:
    case eok_vector_land: return {"&&", operator_form::binary};
    case eok_lor:
    case eok_vector_lor: return {"||", operator_form::binary};
    case eok_comma: return {",", operator_form::binary};
    default: return {"", operator_form::other};
  }
}

// Follows the `next` links from `first` to the end of the list. A null `first` writes nothing, so
// a call without arguments comes out as "()".
void write_operands(const an_expr_node* first, const char* separator) {
  for (const an_expr_node* operand = first; operand; operand = operand->next) {
    c_output_expression(operand);
    if (operand->next) c_output_text(separator);
  }
}

// A declarator with an empty name is what C takes as a type name in casts, sizeof and
// __builtin_va_arg.
std::string type_name(const a_type* type) { return c_declarator(type, ""); }

bool is_broadcast(const an_expr_node* expr) {
  return expr && expr->kind == enk_operation && expr->operation.kind == eok_vector_broadcast;
}

// Null passes through, so callers test the result once, after the typedefs are gone.
const a_type* skip_typerefs(const a_type* type) {
  while (type && type->kind == tk_typeref) type = type->type;
  return type;
}

// Only the outermost bound of an array may be left out, and a variable-length level takes its bound from a variable.
bool has_unnamed_inner_bound(const a_type* type) {
  // Goes inwards through pointers and arrays, past typedefs at each level. For a pointer to
  // T[n][m] the pointer level tests nothing; the level [n] then looks at its element [m] and
  // answers true if [m] is variable-length without a size variable. The bound n itself is not
  // tested.
  for (type = skip_typerefs(type); type && (type->kind == tk_pointer || type->kind == tk_array);
       type = skip_typerefs(type->type)) {
    const a_type* element = skip_typerefs(type->type);
    if (type->kind == tk_array && element && element->kind == tk_array && element->array.is_variable_length &&
        !element->array.vla_size_variable)
      return true;
  }
  return false;
}

// The caller must pass an operation node, since operation.kind is read. The result type decides,
// not the operands: the plain eok_eq counts too when its type is a vector, and a comparison that
// yields a scalar does not.
bool is_vector_comparison(const an_expr_node* expr) {
  const a_type* type = skip_typerefs(expr->type);
  if (!type || type->kind != tk_vector) return false;
  switch (expr->operation.kind) {
    case eok_eq:
    case eok_vector_eq:
    case eok_ne:
    case eok_vector_ne:
    case eok_gt:
    case eok_vector_gt:
    case eok_lt:
    case eok_vector_lt:
    case eok_ge:
    case eok_vector_ge:
    case eok_le:
    case eok_vector_le: return true;
    default: return false;
  }
}

// A scalar beside a vector stands for every element, in the vector's own element type.
void write_binary_operand(const an_expr_node* operand) {
  // For v + 1 the broadcast node is skipped and the text is (v + 1), where C itself widens the
  // scalar. Writing the node in full would put a zero vector and an addition around it.
  c_output_expression(is_broadcast(operand) ? operand->operation.operands : operand);
}

// Every operation puts itself in parentheses, so no precedence has to be worked out: a + b * c
// becomes (a + (b * c)). It also keeps a comma expression from being read as two arguments of a
// call.
void write_operation(const an_expr_node* expr) {
  // Operands that the node lacks stay null, and c_output_expression writes nothing for null, so
  // the cases below need no tests of their own.
  const an_expr_node* first = expr->operation.operands;
  const an_expr_node* second = first ? first->next : nullptr;
  const an_expr_node* third = second ? second->next : nullptr;
  const an_expr_operator_kind kind = expr->operation.kind;
  const operator_form form = form_of(kind);
  c_output_text("(");
  switch (form.shape) {
    case operator_form::prefix:
      // The address of a statement expression's value is taken inside it, where the value is an lvalue.
      if (kind == eok_address_of && first && first->kind == enk_statement) {
        // The flag asks for the address of the value, so no "&" is written in front.
        c_write_statement_expression(first->statement, true);
        break;
      }
      c_output_text(form.text);
      c_output_expression(first);
      break;
    case operator_form::postfix:
      c_output_expression(first);
      c_output_text(form.text);
      break;
    case operator_form::binary:
      // The host's comparison of vectors is -1 in the lanes where it holds; this one's is 1.
      if (is_vector_comparison(expr)) c_output_text("-(");
      write_binary_operand(first);
      c_output_text(std::string(" ") + form.text + " ");
      write_binary_operand(second);
      // The same test as before the operands, so the bracket is closed exactly when it was opened.
      // In a lane where a < b holds, the host's -1 becomes 1; where it fails, 0 stays 0.
      if (is_vector_comparison(expr)) c_output_text(")");
      break;
    case operator_form::other:
      switch (kind) {
        case eok_cast:
          // A pointer converts to a parameter's variably modified type by itself; C has no name for that type here
          // when a bound inside it was never computed.
          if (has_unnamed_inner_bound(expr->type)) {
            // In C a void pointer converts to any object pointer type without a cast, so the type
            // need not be spelled.
            c_output_text("(void *)");
            c_output_expression(first);
            break;
          }
          c_output_text("(" + type_name(expr->type) + ")");
          c_output_expression(first);
          break;
        case eok_lvalue_cast:
          // An object read as type T becomes *(T *)&object, which is still an lvalue and can be
          // assigned to; a plain cast could not. The "*" goes through c_declarator because a
          // pointer to an array needs it inside the type's text.
          c_output_text("*(" + c_declarator(expr->type, "*") + ")&");
          c_output_expression(first);
          break;
        case eok_subscript:
        case eok_vector_subscript:
          c_output_expression(first);
          c_output_text("[");
          c_output_expression(second);
          c_output_text("]");
          break;
        case eok_dot_field:
        case eok_points_to_field:
          c_output_expression(first);
          c_output_text(kind == eok_dot_field ? "." : "->");
          // Only the name of the member is wanted here. c_field_name gives a nameless member the
          // same made name on each use.
          if (second && second->kind == enk_field) c_output_text(c_field_name(second->field));
          break;
        case eok_question:
        case eok_vector_question:
          c_output_expression(first);
          c_output_text(" ? ");
          c_output_expression(second);
          c_output_text(" : ");
          c_output_expression(third);
          break;
        case eok_call:
          // The first operand is the routine called; the arguments follow it in the same list.
          c_output_expression(first);
          c_output_text("(");
          write_operands(second, ", ");
          c_output_text(")");
          break;
        case eok_va_start:
        case eok_va_start_single_operand:
          c_output_text("__builtin_va_start(");
          write_operands(first, ", ");
          // The builtin takes two arguments, so 0 fills the second place: __builtin_va_start(ap,
          // 0).
          if (kind == eok_va_start_single_operand) c_output_text(", 0");
          c_output_text(")");
          break;
        case eok_va_arg:
          // The second argument is a type, taken from the node's own type, and not an operand;
          // write_operands would not supply it.
          c_output_text("__builtin_va_arg(");
          c_output_expression(first);
          c_output_text(", " + type_name(expr->type) + ")");
          break;
        case eok_va_end:
          c_output_text("__builtin_va_end(");
          c_output_expression(first);
          c_output_text(")");
          break;
        case eok_va_copy:
          c_output_text("__builtin_va_copy(");
          write_operands(first, ", ");
          c_output_text(")");
          break;
        case eok_vector_broadcast:
          // Reached for a broadcast that is not an operand of a binary operator. Adding the scalar
          // to a zero vector spreads it over the lanes: 3 gives 3 in each.
          c_output_text("(" + type_name(expr->type) + "){0} + ");
          c_output_expression(first);
          break;
        default:
          // The operand stands for itself: array-to-pointer decay and the lvalue adjustments are implicit in C.
          c_output_expression(first);
          break;
      }
      break;
  }
  c_output_text(")");
}

}  // namespace

// The table of local names comes first and overrides the variable's own name. After it come the
// name as declared and, for a variable without one, a made name.
std::string c_output_variable_name(const a_variable* variable) {
  auto local = c_local_names().find(variable);
  if (local != c_local_names().end()) return local->second;
  // Differs from the next line only for a variable without a name: the result is then empty
  // instead of a made name.
  if (variable->asm_name && variable->storage_class == sc_extern) return variable->name ? variable->name : "";
  if (variable->name && *variable->name) return variable->name;
  return made_name(variable, "__unnamed_");
}

namespace {

// Both the test for the prefix and its removal use this length, 10 characters:
// __builtin___fprintf_chk becomes __fprintf_chk.
constexpr std::string_view builtin_prefix = "__builtin_";

// Whether a parameter of the routine points to a record: among the builtins, the stream of the C library.
bool takes_record_pointer(const a_routine* routine) {
  // A routine without a type has no parameters to look at and gives false.
  const a_routine_type_supplement* type = routine->type ? skip_typedefs(routine->type)->routine : nullptr;
  for (const a_param_type* parameter = type ? type->param_type_list : nullptr; parameter; parameter = parameter->next) {
    // Typedefs are skipped first, so a parameter declared by a typedef of a pointer is seen as a
    // pointer.
    const a_type* declared = skip_typedefs(parameter->declared_type);
    if (declared && declared->kind == tk_pointer && declared->type && is_class_struct_union_type(declared->type))
      return true;
  }
  return false;
}

}  // namespace

// A name from the hook wins; a null from it means no opinion and falls through to the other rules.
// The builtin prefix is tested last, on whichever name was chosen, the hook's included.
std::string c_output_routine_name(const a_routine* routine) {
  std::string name;
  if (const char* hooked = c_output_hooks().routine_name ? c_output_hooks().routine_name(routine) : nullptr)
    name = hooked;
  // C declares overloads only under the attribute, which the output does not write: each goes by its link name.
  else if (routine->supplement && routine->supplement->overloaded)
    name = routine->supplement->asm_name;
  else
    name = routine->name ? routine->name : made_name(routine, "__routine_");
  // A compiler knows a builtin that takes a stream (__builtin___fprintf_chk, __builtin_fputs) only where the unit
  // names the stream's type FILE, which the output, writing no typedefs, never does: such a builtin is called as the
  // library routine that it stands for.
  if (name.compare(0, builtin_prefix.size(), builtin_prefix) == 0 && takes_record_pointer(routine))
    name.erase(0, builtin_prefix.size());
  return name;
}

std::string c_field_name(const a_field* field) {
  return field->name && *field->name ? std::string(field->name) : made_name(field, "__member_");
}

// Labels local to different blocks may share a name in one routine, where C has one name space for them all: the
// second and later of a name get the number of their place among its labels.
std::string c_label_name(const a_label* label) {
  if (!label->name || !*label->name) return made_name(label, "__label_");
  std::string name = label->name;
  // Without a parent scope there is no list to count in, and the name is used as it stands.
  const a_scope* routine = label->parent_scope;
  if (!routine) return name;
  // Counts the labels of the same name ahead of this one in the list. Of three labels "out", the
  // first stays out and the others become out__1 and out__2. The order of the list must not change
  // between a goto and its label, or the two would differ.
  int earlier = 0;
  for (const a_label* other = routine->labels; other && other != label; other = other->next)
    if (other->name && name == other->name) ++earlier;
  return earlier ? name + "__" + std::to_string(earlier) : name;
}

// Runs the normal writer with its output sent to memory, so the text is exactly what
// c_output_expression would write, without line breaks.
std::string c_expression_text(const an_expr_node* expression) {
  a_c_output_state& state = c_output_state();
  // A full copy, restored below: the column and the directive count must come back along with the
  // file, or the line being written would be measured wrongly. Being local, it also allows nested
  // calls.
  const a_c_output_state saved = state;
  char* buffer = nullptr;
  size_t size = 0;
  state.file = open_memstream(&buffer, &size);
  if (!state.file) fatal_file_error("generated C", "memory");
  // A nonzero count turns off the breaking of lines in c_output_would_overflow, so the caller gets
  // one unbroken piece.
  ++state.directive_lines;
  c_output_expression(expression);
  // Closing comes before the buffer is read: open_memstream settles the pointer and the size only
  // at a flush or close.
  fclose(state.file);
  state = saved;
  std::string text(buffer, size);
  // The buffer of open_memstream is allocated with malloc and belongs to the caller.
  free(buffer);
  return text;
}

// Null writes nothing, which write_operation relies on for absent operands. The two call each
// other down the tree.
void c_output_expression(const an_expr_node* expr) {
  if (!expr) return;
  switch (expr->kind) {
    case enk_operation: write_operation(expr); break;
    case enk_constant: c_output_constant(expr->constant); break;
    case enk_variable: c_output_text(c_output_variable_name(expr->variable)); break;
    case enk_field: c_output_text(c_field_name(expr->field)); break;
    case enk_routine: c_output_text(c_output_routine_name(expr->routine)); break;
    case enk_sizeof: c_output_text("sizeof(" + type_name(expr->sizeof_type) + ")"); break;
    case enk_statement:
      // A statement expression is not an lvalue in C: one that is used as an object, as a compound literal that is
      // incremented, is reached through the address of its value.
      if (expr->is_lvalue) c_output_text("(*");
      // With the flag set the statement expression yields an address, which the "(*" written
      // before it turns back into the object.
      c_write_statement_expression(expr->statement, expr->is_lvalue);
      if (expr->is_lvalue) c_output_text(")");
      break;
    // The type's text has to begin with "_Complex ": those 9 characters are cut off, so "_Complex
    // double" leaves the cast (double), put before both operands.
    case enk_builtin_operation: {
      // Both parts in the complex type's own floating type, as the builtin wants them.
      const std::string part = "(" + type_name(expr->type).substr(std::string("_Complex ").size()) + ")";
      c_output_text("__builtin_complex(");
      for (const an_expr_node* operand = expr->operation.operands; operand; operand = operand->next) {
        c_output_text(part);
        c_output_expression(operand);
        if (operand->next) c_output_text(", ");
      }
      c_output_text(")");
      break;
    }
    // The operands are the condition and the two alternatives. The condition was decided earlier
    // and is not written: for c, x, y with choose_first false, only y comes out.
    case enk_builtin_choose: {
      const an_expr_node* condition = expr->operation.operands;
      const an_expr_node* chosen = condition ? condition->next : nullptr;
      if (chosen && !expr->choose_first) chosen = chosen->next;
      c_output_expression(chosen);
      break;
    }
    default: c_output_text("0"); break;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Output state

a_c_output_state& c_output_state() {
  // One state for the whole process: the file, the column and the directive count that the writing
  // functions below share. The file must be set before anything is written.
  static a_c_output_state state;
  return state;
}

a_c_output_hook_table& c_output_hooks() {
  // A hook may be null, so each caller tests it before the call.
  static a_c_output_hook_table hooks;
  return hooks;
}

std::string& c_output_suffix() {
  // Returned by reference, so a caller can replace the default.
  static std::string suffix = ".int.c";
  return suffix;
}

std::string& c_output_file_name() {
  static std::string name;
  return name;
}

// The limit itself still fits: five columns short of it, a text of 5 stays on the line and one of
// 6 does not. At column 0 the answer is false however long the text, since a new line would gain
// nothing. While directive_lines is nonzero nothing is broken, because a directive ends with its
// line.
bool c_output_would_overflow(size_t length) {
  const a_c_output_state& state = c_output_state();
  return state.directive_lines == 0 && state.column != 0 && state.column + int(length) > c_output_line_limit;
}

// Breaks the line in any state, inside a directive too; the check is the caller's.
void c_output_newline() {
  a_c_output_state& state = c_output_state();
  fputc('\n', state.file);
  state.column = 0;
}

void c_output_raw(const std::string& text) {
  a_c_output_state& state = c_output_state();
  fwrite(text.data(), 1, text.size(), state.file);
  // The full length is added, so a line break inside the text does not reset the column;
  // c_output_newline does that.
  state.column += int(text.size());
}

// A line is broken only between two calls, never within a text. Whatever must stay together, such
// as an identifier, has to come in one call.
void c_output_text(const std::string& text) {
  if (c_output_would_overflow(text.size())) c_output_newline();
  c_output_raw(text);
}

// Does not return, so callers go on without a test of their own.
void fatal_file_error(const char* what, const char* name) {
  // The message is put together before the hook runs, since the hook's own calls could change
  // errno.
  const std::string text =
      std::string("could not open or write the ") + what + " file \"" + name + "\": " + strerror(errno);
  if (c_output_hooks().file_error) c_output_hooks().file_error(text.c_str());
  // The false asks for no crash diagnostics: the failure lies with a file and not with the
  // program.
  llvm::report_fatal_error(text.c_str(), false);
}

std::string c_output_file_name_for(const char* source_name, const std::string& suffix) {
  std::string name = source_name ? source_name : "";
  // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  name = name.substr(name.find_last_of('/') + 1);
  // Looked for after the directory is gone, so a dot in a directory name does not count. Only the
  // last extension goes: src/a.b.c with .int.c gives a.b.int.c. A null source name leaves the
  // suffix alone.
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name + suffix;
}

}  // namespace kit
