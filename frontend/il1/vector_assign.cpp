// Assignments to vector and mask objects and to single elements, and the initialisation of vector variables.
//
// A vector object is read and written whole: an element assignment loads the vector, sets the element and stores
// the vector back.

#include <vector>

#include "const/const.h"
#include "il1/arith.h"
#include "il1/emit.h"
#include "il1/temps.h"
#include "il1/vector_support.h"
#include "oper/oper.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"
#include "util/fatal.h"

using namespace kit;
using namespace vector_gen;

namespace {

// Emits the code for assignments, compound assignments, increments and initialisations whose
// target is a whole vector, a mask or a single element. The handlers first sort out the target: an
// element subscript goes to the element routines, a mask target of and, or and xor goes to mask
// logic, and what is left is loaded, combined and stored as a vector. ElementPlace carries the
// element work, since it keeps the address, the loaded vector and the index together between the
// read and the write back. Apart from the shift of a whole vector, the right operand is generated
// before the target is loaded, so the load sees whatever that operand changed.
VALUE* gen(an_expr_node* node) { return operand_value(node); }

// And, or and xor on a mask are diverted by mask_op_assign_or before a refusal can arise, so the
// default is left to the two shifts. A new compound operator needs its own case here, or it is
// reported as a shift.
const char* mask_target_refusal(an_expr_operator_kind kind) {
  switch (kind) {
    case eok_add_assign: return "Cannot add to vector mask type.";
    case eok_subtract_assign: return "Cannot subtract from vector mask type.";
    case eok_multiply_assign: return "Cannot multiply vector mask type.";
    case eok_divide_assign:
    case eok_remainder_assign: return "Cannot divide vector mask type.";
    default: return "Cannot shift vector mask type.";
  }
}

// Maps a compound assignment to the operator that `combined` expects. Other kinds, increments
// included, end in an internal error rather than a silent default.
an_expr_operator_kind plain_operator(an_expr_operator_kind kind) {
  switch (kind) {
    case eok_add_assign: return eok_add;
    case eok_subtract_assign: return eok_subtract;
    case eok_multiply_assign: return eok_multiply;
    case eok_divide_assign: return eok_divide;
    case eok_remainder_assign: return eok_remainder;
    case eok_and_assign: return eok_and;
    case eok_or_assign: return eok_or;
    case eok_xor_assign: return eok_xor;
    case eok_shiftl_assign: return eok_shiftl;
    case eok_shiftr_assign: return eok_shiftr;
    default: internal_error("Not a compound assignment.");
  }
}

// The target of an element assignment: v[i], marked as a place.
an_expr_node* element_target(an_expr_node* node) {
  if (node->kind != enk_operation || node->operation.kind != eok_vector_subscript || !node->is_lvalue)
    internal_check("An element assignment to something other than an element.");
  return node;
}

// The vector of an element target, loaded, with its address and the promoted index.
struct ElementPlace {
  an_expr_node* vector_node;
  VALUE* address;
  VALUE* vector;
  VALUE* index;

  explicit ElementPlace(an_expr_node* target) : vector_node(first_operand(target)) {
    // The vector operand is a place, so generating it gives its address. The address is kept
    // because `write` stores through it, which avoids evaluating the operand a second time.
    address = gen(vector_node);
    vector = IL1_New_Temp_For_Type(vector_node->type);
    IL1_Emit(IL1_New_Vstload(vector_node->type, vector, address));
    index = gen(second_operand(target));
    IL1_Promote_To_Int(index);
  }

  // Takes the element out of the loaded temp, not out of memory, so no second load is emitted.
  VALUE* read(DTYPE type) const {
    VALUE* element = IL1_New_Temp(type);
    IL1_Emit_Lvs(element, vector, index);
    return element;
  }

  // Sets the element in the loaded temp and stores the complete vector. The other lanes go back as
  // they were loaded. The value is converted to the element type here, so callers may pass any
  // scalar type.
  void write(VALUE* value) const {
    IL1_Emit_Lsv(vector, index, IL1_Convert(vector->dtype, value));
    IL1_Emit(IL1_New_Vststore(vector_node->type, vector, address));
  }
};

using element_operator = VALUE* (*)(DTYPE type, VALUE* a, VALUE* b);

// Serves compound assignments and increments alike, as both reduce to a scalar operation on the
// element. Shifts are absent because they take a direction flag and have their own routine,
// IL1_Vector_Element_Shift_Assign.
element_operator scalar_operator(an_expr_operator_kind kind) {
  switch (kind) {
    case eok_add_assign:
    case eok_post_incr:
    case eok_pre_incr: return IL1_Gen_Add;
    case eok_subtract_assign:
    case eok_post_decr:
    case eok_pre_decr: return IL1_Gen_Sub;
    case eok_multiply_assign: return IL1_Gen_Mul;
    case eok_divide_assign: return IL1_Gen_Div;
    case eok_remainder_assign: return IL1_Gen_Rem;
    case eok_and_assign: return IL1_Gen_Bit_And;
    case eok_or_assign: return IL1_Gen_Bit_Or;
    case eok_xor_assign: return IL1_Gen_Bit_Xor;
    default: internal_error("Not an element operator.");
  }
}

// Lists the elements of a vector initialiser in order, with their indexes.
template <class Visit>
void for_each_element(a_constant* aggregate, Visit visit) {
  uint64_t index = 0;
  for (a_constant* element = aggregate->first_constant; element; element = element->next) {
    if (element->kind == ck_designator) {
      index = element->index;
      visit(index++, element->first_constant);
    } else if (element->kind == ck_init_repeat) {
      for (uint64_t n = 0; n < element->count; ++n) visit(index++, element->first_constant);
    } else {
      visit(index++, element);
    }
  }
}

// The right operand first, then the element; `apply` gives the new element from the old one and the right operand.
template <class Apply>
VALUE* update_element(an_expr_node* node, Apply apply) {
  an_expr_node* target = element_target(first_operand(node));
  VALUE* right = gen(second_operand(node));
  const ElementPlace place(target);
  VALUE* result = IL1_Convert_To_Type(node->type, apply(place.read(place.vector->dtype), right));
  place.write(result);
  return result;
}

// The type of the target alone decides. A mask target uses the mask instruction given by `make`;
// vectors and single elements go on to IL1_Gen_Vector_Op_Assign, where `make` plays no part.
VALUE* mask_op_assign_or(an_expr_node* node, mask_constructor make) {
  if (is_mask_type(first_operand(node)->type)) return IL1_Gen_Mask_Op_Assign(node, make);
  return IL1_Gen_Vector_Op_Assign(node);
}

// An element target goes to the element assignments, whichever operand kind the front end gave the assignment.
bool is_element(const an_expr_node* node) {
  return node->kind == enk_operation && node->operation.kind == eok_vector_subscript;
}

}  // namespace

VALUE* IL1_Gen_Vector_Store(a_type* type, VALUE* address, VALUE* value) {
  if (!VALUE_Is_Temp(value)) internal_check("A vector assignment of something other than a temp.");
  // A comparison may yield a mask where a vector is wanted, or the reverse, so the value is first
  // brought into the register class of the object. The converted temp is returned, so that an
  // enclosing expression sees the form that was stored.
  if (is_mask_type(type) && VALUE_Is_Vector_Temp(value)) {
    VALUE* mask = IL1_New_Mask_Temp();
    IL1_Emit_Vector_To_Mask(mask, value);
    value = mask;
  } else if (!is_mask_type(type) && VALUE_Is_Mask_Temp(value)) {
    value = mask_as_vector(value, IL1_Type_Dtype(type));
  }
  IL1_Emit(IL1_New_Vststore(type, value, address));
  return value;
}

VALUE* IL1_Gen_Vector_Assign(an_expr_node* node) {
  an_expr_node* target = first_operand(node);
  // The value comes before the target on both paths: in v[0] = f(), the vector is loaded only
  // after the call, so changes that f makes to other lanes of v are not overwritten with old
  // contents.
  VALUE* value = gen(second_operand(node));
  if (is_element(target)) return IL1_Vector_Element_Assign(target, value);
  return IL1_Gen_Vector_Store(target->type, gen(target), value);
}

VALUE* IL1_Gen_Vector_Op_Assign(an_expr_node* node) {
  an_expr_node* target = first_operand(node);
  const an_expr_operator_kind kind = node->operation.kind;
  // This test must come before the target is generated as a whole vector. An element target has a
  // scalar type and is addressed through its vector and index.
  if (is_element(target))
    return kind == eok_shiftl_assign || kind == eok_shiftr_assign ? IL1_Vector_Element_Shift_Assign(node)
                                                                  : IL1_Vector_Element_Op_Assign(node);
  if (is_mask_type(target->type)) refuse(mask_target_refusal(kind));
  const bool shift = kind == eok_shiftl_assign || kind == eok_shiftr_assign;
  // For a shift the count is left ungenerated and `right` stays null; `shifted` receives the
  // operand node itself. Generating the count here as well would evaluate its side effects twice.
  VALUE* right = shift ? nullptr : mask_as_vector(gen(second_operand(node)), DTYPE_SI32);
  // The address is generated once and used for both the load and the store, so side effects in the
  // target happen a single time.
  VALUE* address = gen(target);
  VALUE* old = IL1_New_Temp_For_Type(target->type);
  IL1_Emit(IL1_New_Vstload(target->type, old, address));
  VALUE* updated = shift ? shifted(node, kind == eok_shiftl_assign, old, second_operand(node))
                         : combined(node, plain_operator(kind), old, right);
  IL1_Emit(IL1_New_Vststore(target->type, updated, address));
  return updated;
}

VALUE* IL1_Gen_Mask_Op_Assign(an_expr_node* node, mask_constructor make) {
  an_expr_node* target = first_operand(node);
  VALUE* right = gen(second_operand(node));
  // The mask instructions need both operands in mask registers, so a vector on the right is turned
  // into a mask first.
  if (!VALUE_Is_Mask_Temp(right)) {
    VALUE* mask = IL1_New_Mask_Temp();
    IL1_Emit_Vector_To_Mask(mask, right);
    right = mask;
  }
  VALUE* address = gen(target);
  VALUE* old = IL1_New_Mask_Temp();
  IL1_Emit(IL1_New_Vstload(target->type, old, address));
  VALUE* updated = IL1_New_Mask_Temp();
  // The old value is passed first and the result goes to a fresh temp, leaving `old` and `right`
  // intact.
  IL1_Emit(make(updated, old, right));
  IL1_Emit(IL1_New_Vststore(target->type, updated, address));
  return updated;
}

VALUE* IL1_Gen_Vector_Add_Assign(an_expr_node* node) { return IL1_Gen_Vector_Op_Assign(node); }
VALUE* IL1_Gen_Vector_Sub_Assign(an_expr_node* node) { return IL1_Gen_Vector_Op_Assign(node); }
VALUE* IL1_Gen_Vector_Mul_Assign(an_expr_node* node) { return IL1_Gen_Vector_Op_Assign(node); }
VALUE* IL1_Gen_Vector_Div_Assign(an_expr_node* node) { return IL1_Gen_Vector_Op_Assign(node); }
VALUE* IL1_Gen_Vector_Rem_Assign(an_expr_node* node) { return IL1_Gen_Vector_Op_Assign(node); }
VALUE* IL1_Gen_Vector_Shift_Assign(an_expr_node* node) { return IL1_Gen_Vector_Op_Assign(node); }
VALUE* IL1_Gen_Vector_And_Assign(an_expr_node* node) { return mask_op_assign_or(node, IL1_New_Mand); }
VALUE* IL1_Gen_Vector_Or_Assign(an_expr_node* node) { return mask_op_assign_or(node, IL1_New_Mor); }
VALUE* IL1_Gen_Vector_Xor_Assign(an_expr_node* node) { return mask_op_assign_or(node, IL1_New_Mxor); }

VALUE* IL1_Vector_Element_Assign(an_expr_node* node, VALUE* value) {
  // Accepts either the assignment node or the bare element target, which is what
  // IL1_Gen_Vector_Assign passes. The returned value is the one given, before its conversion to
  // the element type.
  an_expr_node* target = node->kind == enk_operation && node->operation.kind == eok_assign ? first_operand(node) : node;
  const ElementPlace place(element_target(target));
  place.write(value);
  return value;
}

VALUE* IL1_Vector_Element_Op_Assign(an_expr_node* node) {
  // The lambda parameters are copies of the pointers, so balancing them does not disturb the
  // caller's operands.
  return update_element(node, [&](VALUE* element, VALUE* right) {
    IL1_Balance_Operands(element, right);
    return scalar_operator(node->operation.kind)(IL1_Type_Dtype(first_operand(node)->type), element, right);
  });
}

VALUE* IL1_Vector_Element_Shift_Assign(an_expr_node* node) {
  // The element is promoted by itself and not balanced with the count, because the type of a shift
  // does not depend on its count.
  return update_element(node, [&](VALUE* element, VALUE* count) {
    IL1_Promote_To_Int(element);
    return IL1_Gen_Shift(IL1_Type_Dtype(node->type), node->operation.kind == eok_shiftl_assign, element, count);
  });
}

// The element is read once and both values are kept: with 7 in v[2], v[2]++ stores 8 and yields 7,
// while ++v[2] stores 8 and yields 8.
VALUE* IL1_Vector_Element_Increment(an_expr_node* node) {
  const an_expr_operator_kind kind = node->operation.kind;
  const bool prefix = kind == eok_pre_incr || kind == eok_pre_decr;
  const ElementPlace place(element_target(first_operand(node)));
  VALUE* old = place.read(IL1_Type_Dtype(node->type));
  VALUE* updated = scalar_operator(kind)(old->dtype, old, CONST_Make(old->dtype, 1));
  place.write(updated);
  return prefix ? updated : old;
}

namespace {

// A mask lives in memory as its words, and no broadcast or element move reaches a mask register: a mask variable
// gets its words stored one by one, each 0 unless the initialiser gives it.
void init_mask_words(a_variable* variable, VAR* var, a_constant* initializer) {
  a_type* word_type = element_type(variable->type);
  // Every word starts as 0, so words that the initialiser skips are still stored and no stale
  // memory remains in the mask.
  std::vector<VALUE*> words(plain_type(variable->type)->vector.number_of_elements, CONST_Make(DTYPE_I64, 0));
  if (initializer)
    for_each_element(initializer, [&](uint64_t index, a_constant* element) {
      // Indexes past the last word are dropped, since writing them would run beyond the array.
      if (index < words.size()) words[index] = IL1_Convert(DTYPE_I64, IL1_Constant_Value(element));
    });
  VALUE* base = IL1_Gen_Symbol_Address(variable->type, var);
  for (size_t index = 0; index < words.size(); ++index)
    IL1_Gen_Var_Store(word_type, IL1_Gen_Array_Template_Address(word_type, base, CONST_Int(DTYPE_SI64, int64_t(index))),
                      words[index]);
}

}  // namespace

void IL1_Gen_Vector_Init(a_variable* variable, a_constant* initializer) {
  VAR* var = SYM_Hook_Symbol_Of(FE_Entity(variable));
  // A variable that lives in a register is built directly in its own temp and needs no store.
  // Otherwise a scratch temp is filled and stored once at the end.
  const bool in_register = var && var->reg_temp_is_valid;
  if (is_mask_type(variable->type) && !in_register) return init_mask_words(variable, var, initializer);
  VALUE* vector = in_register ? var->reg_temp : IL1_New_Temp_For_Type(variable->type);
  // The clear has to precede the element moves, as it overwrites every lane. It also gives a
  // defined 0 to the lanes that the initialiser leaves out.
  IL1_Emit_Vector_Clear(vector, CONST_Make(vector->dtype, 0));
  if (initializer)
    for_each_element(initializer, [&](uint64_t index, a_constant* element) {
      VALUE* value = IL1_Convert(vector->dtype, IL1_Constant_Value(element));
      IL1_Emit_Lsv(vector, CONST_Int(DTYPE_SI32, int64_t(index)), value);
    });
  if (!in_register) IL1_Emit(IL1_New_Vststore(variable->type, vector, IL1_Gen_Symbol_Address(variable->type, var)));
}
