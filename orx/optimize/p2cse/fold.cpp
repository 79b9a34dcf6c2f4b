// Evaluates what constants decide, before an operation enters the graph. Whatever cannot be formed is left as it is.

#include "const/const.h"
#include "const/ltconst.h"
#include "disamb/disamb.h"
#include "option/settings.h"
#include "p2cse/graph.h"
#include "symtab/var.h"
#include "util/fatal.h"
#include "util/small_vector.h"

namespace {

// DTYPE_NONE for a type that nothing is folded in.
DTYPE dtype_of(operand_type_code type) {
  const bool folds = (TC_Is_Integer(type) && type != TC_P64) || TC_Is_Float(type);
  return folds ? TC_Dtype(type) : DTYPE_NONE;
}

bool is_integer(DTYPE dtype) {
  return dtype != DTYPE_NONE && dtype != DTYPE_I128 && DTYPE_Is_Integer_Or_Pointer(dtype);
}

// The constant as an operation of that type sees it; null for anything else.
VALUE* constant_in(DTYPE dtype, VALUE* value) {
  if (!VALUE_Is_Const(value)) return nullptr;
  if (value->dtype == dtype) return value;
  return is_integer(dtype) && is_integer(value->dtype) ? CONST_Convert(dtype, value) : nullptr;
}

// Whether a move between the two types changes no bit.
bool same_representation(DTYPE a, DTYPE b) {
  return a == b || (is_integer(a) && is_integer(b) && DTYPE_Width(a) == 64 && DTYPE_Width(b) == 64);
}

OPER* replaced(OPER* op, OPER* simpler) {
  OPER_Inherit(simpler, op);
  OPER_Delete(op);
  return simpler;
}

// Leaves the operation alone if there is no value, or if it also changes the value's type.
OPER* CSE_Fold_To_Assign(OPER* op, VALUE* value) {
  const DTYPE dtype = op->dest()->dtype;
  if (VALUE_Is_Const(value)) value = constant_in(dtype, value);
  if (!value || !same_representation(value->dtype, dtype)) return op;
  return replaced(op, OPER_New_Assign(op->dest(), value));
}

OPER* fold_to_shift(OPER* op, shift_kind kind, VALUE* value, int count) {
  if (!same_representation(value->dtype, op->dest()->dtype)) return op;
  const operation_word word = operation_word(OP_SHIFT, op->type()).with_shift(kind);
  return replaced(op, OPER_New_Binary(word, op->dest(), value, CONST_Int(DTYPE_SI32, count)));
}

// k for a positive 2^k, else -1.
int exponent_of(const VALUE* constant) {
  const uint64_t bits = CONST_Unsigned_Value(constant);
  return CONST_Sign(constant) > 0 && (bits & (bits - 1)) == 0 ? __builtin_ctzll(bits) : -1;
}

// ---- Operands

VALUE* CSE_Ltconst_Simplify(LTCONST* address) {
  if (address->value_resolved) return CONST_Int(address->dtype, address->value);
  const bool is_chain =
      address->left && CONST_Is_Int(address->right) && address->left->left && CONST_Is_Int(address->left->right);
  return is_chain ? CSE_Ltconst_Add(address, 0) : address;
}

// The constant or the address that a temp is known to hold; else null.
VALUE* known_value(const TEMP* temp) {
  const CSE_NODE* node = TEMP_Has_Flags(temp) ? nullptr : CSE_Interior_Node(temp);
  if (CSE_Node_Is(node, OP_ASSIGN)) node = node->operands[0];
  if (!node || !node->name || VALUE_Is_Temp(node->name) || !same_representation(node->name->dtype, temp->dtype))
    return nullptr;
  return VALUE_Is_Const(node->name) ? constant_in(temp->dtype, node->name) : node->name;
}

bool CSE_Resolve_Operand(VALUE*& value) {
  if (const TEMP* temp = VALUE_As_Temp(value))
    if (VALUE* known = known_value(temp)) value = known;
  if (LTCONST* address = VALUE_As_Ltconst(value)) value = CSE_Ltconst_Simplify(address);
  return VALUE_Is_Const(value);
}

// ---- Loads of constant data

VALUE* initial_value(const PACK* pack, int64_t offset, DTYPE dtype) {
  const int64_t bytes = DTYPE_Bytes(dtype);
  if (offset < 0 || uint64_t(offset + bytes) > pack->size || pack->weak) return nullptr;
  for (const init_item& item : Span<init_item>(pack->init_items, pack->init_count)) {
    if (!item.data) continue;
    const int64_t item_bytes = DTYPE_Bytes(item.data->dtype);
    if (item_bytes == 0) return nullptr;  // a string
    if (item.offset >= offset + bytes || item.offset + int64_t(item.repeat) * item_bytes <= offset) continue;
    const bool is_element = item_bytes == bytes && offset >= item.offset && (offset - item.offset) % bytes == 0;
    if (!is_element) return nullptr;
    return VALUE_Is_Const(item.data) ? constant_in(dtype, item.data) : item.data;
  }
  return pack->linfo == LINFO_DEFINED || pack->linfo == LINFO_INTERN ? CONST_Make(dtype, 0) : nullptr;
}

OPER* fold_load(OPER* op) {
  const bool base_first = VALUE_Is_Ltconst(op->base());
  const LTCONST* address = VALUE_As_Ltconst(base_first ? op->base() : op->offset());
  const VALUE* offset = base_first ? op->offset() : op->base();
  const DTYPE dtype = dtype_of(op->type());
  if (!address || address->lttype != LTCONST_var || !CONST_Is_Int(offset) || dtype == DTYPE_NONE) return op;
  const VAR* var = address->var;
  if (!VAR_Is_Scalar(var) || var->pack->alloc != ALLOC_KSTATIC) return op;
  return CSE_Fold_To_Assign(op, initial_value(var->pack, var->offset + CONST_Int_Value(offset), dtype));
}

// ---- Comparisons

// The edges are left to dead-code removal, which knows a branch that tests two constants for equality.
OPER* fold_branch(OPER* op, bool taken) {
  const bool equality = op->is(OP_IF_EQT);
  const comparison_code code = equality && taken ? CMP_EQ : CMP_NE;
  VALUE *zero = CONST_Int(DTYPE_I32, 0), *other = CONST_Make_Truth(DTYPE_I32, !equality && taken);
  return replaced(op, OPER_New_Branch({OP_IF_EQT, TC_I32, code}, zero, other, op->probability()));
}

OPER* fold_comparison(OPER* op) {
  const DTYPE dtype = dtype_of(op->type());
  const VALUE *a = constant_in(dtype, op->src1()), *b = constant_in(dtype, op->src2());
  if (!a || !b) return op;
  const int order = CONST_Compare(a, b);
  require(!DTYPE_Is_Integer_Or_Pointer(dtype) || order != CONST_UNORDERED,
          "Trichotomy must hold for integer comparisons.");
  const bool truth = OPER_Comp_Holds(op->comparison(), order);
  if (OPER_Is_Branch(op)) return fold_branch(op, truth);
  if (op->has(SLOT_if_true)) return CSE_Fold_To_Assign(op, truth ? op->if_true() : op->if_false());
  return CSE_Fold_To_Assign(op, CONST_Make_Truth(DTYPE_I32, truth));
}

// ---- Operations on one or two values

OPER* fold_unary(OPER* op) {
  VALUE* value = constant_in(dtype_of(op->type()), op->src1());
  if (!value) return op;
  if (op->has(MOD_result_type)) {
    const DTYPE result = dtype_of(op->result_type());
    return result == DTYPE_NONE ? op : CSE_Fold_To_Assign(op, CONST_Convert(result, value));
  }
  require(op->is(OP_NEG) || CONST_Is_Float(value), "Illegal ARITH op field.");
  return CSE_Fold_To_Assign(op, op->is(OP_NEG) || CONST_Float_Sign_Bit(value) ? CONST_Negate(value) : value);
}

OPER* fold_division(OPER* op) {
  const DTYPE dtype = dtype_of(op->type());
  VALUE* divisor = constant_in(dtype, op->src2());
  if (!divisor) return op;
  if (VALUE* dividend = constant_in(dtype, op->src1())) return CSE_Fold_To_Assign(op, CONST_Divide(dividend, divisor));
  if (CONST_Is_Int(divisor, 1)) return CSE_Fold_To_Assign(op, op->src1());
  if (dtype == DTYPE_I32 && exponent_of(divisor) > 0)
    return fold_to_shift(op, SHIFT_LSR, op->src1(), exponent_of(divisor));
  return op;
}

// The kind of shift says what comes in from the left, whatever the type of the constant.
OPER* fold_shift(OPER* op) {
  require(op->shift() <= SHIFT_ASHR, "Illegal SHFT op field.");
  const DTYPE dtype = dtype_of(op->second_type());
  const int width = DTYPE_Width(dtype);
  if (!is_integer(dtype) || width < 32 || !CONST_Is_Int(op->src2())) return op;
  const uint64_t count = CONST_Unsigned_Value(op->src2());
  VALUE* value = constant_in(DTYPE_Make(op->shift() == SHIFT_ASHR ? BTYPE_SI : BTYPE_I, width), op->src1());
  if (!value || count >= uint64_t(width)) return op;
  const bool left = op->shift() == SHIFT_LSL || op->shift() == SHIFT_ASHL;
  return CSE_Fold_To_Assign(op, constant_in(dtype, (left ? CONST_Shift_Left : CONST_Shift_Right)(value, count)));
}

// ---- N-ary operations

struct Operand {
  VALUE* value;
  bool inverted;
};
// Most operations have two or three operands: lists of them stay on the stack.
using Operands = SmallVector<Operand, 4>;

// The constants of an n-ary operation, in the type in which they are combined, and the other operands.
struct Split {
  Operands constants, others;
  size_t first_constant = 0;  // the place among the others where the first constant stood

  Split(const OPER* op, DTYPE dtype) {
    for (int i = 0; i < op->operands().size(); ++i) {
      VALUE *value = op->operands()[i], *constant = constant_in(dtype, value);
      const bool inverted = op->has(SLOT_inverted) && op->inverted()[i];
      if (constant && constants.empty()) first_constant = others.size();
      (constant ? constants : others).push_back({constant ? constant : value, inverted});
    }
  }

  // Null if a step cannot be formed.
  using Step = VALUE* (*)(VALUE*, VALUE*);
  VALUE* combined(VALUE* identity, Step plain, Step inverse = nullptr) const {
    VALUE* total = constants.empty() ? nullptr : identity;
    for (const Operand& constant : constants)
      if (total) total = (constant.inverted ? inverse : plain)(total, constant.value);
    return total;
  }
};

// The operation over just these operands; a copy, a negation or a reciprocal if there is only one.
OPER* reduced_to(OPER* op, const Operands& operands) {
  if (operands.size() == 1) {
    const auto [value, inverted] = operands.front();
    if (!inverted) return CSE_Fold_To_Assign(op, value);
    if (!op->is(OP_GADD, OP_GFMUL)) return op;
    return replaced(op, OPER_New_Unary({op->is(OP_GADD) ? OP_NEG : OP_RECIP, op->type()}, op->dest(), value));
  }
  OPER_Resize(op, SLOT_operands, operands.size());
  for (size_t i = 0; i < operands.size(); ++i) {
    op->operands()[i] = operands[i].value;
    if (op->has(SLOT_inverted)) op->inverted()[i] = operands[i].inverted;
  }
  return op;
}

OPER* with_constant(OPER* op, Operands operands, VALUE* constant, bool inverted = false) {
  operands.push_back({constant, inverted});
  return reduced_to(op, operands);
}

// A lone constant is replaced where it stands, so that the order in which the terms are rounded stays; several give
// way to one at the end.
OPER* with_combination(OPER* op, const Split& split, VALUE* constant) {
  if (split.constants.size() != 1) return with_constant(op, split.others, constant);
  Operands operands = split.others;
  operands.insert(operands.begin() + split.first_constant, {constant, false});
  return reduced_to(op, operands);
}

// A negative constant is subtracted as its magnitude.
OPER* with_addend(OPER* op, const Operands& terms, VALUE* addend) {
  VALUE* magnitude = CONST_Sign(addend) == -1 ? CONST_Negate(addend) : nullptr;
  return with_constant(op, terms, constant_in(dtype_of(op->type()), magnitude ? magnitude : addend), magnitude);
}

// Unsigned constants are summed as signed ones, so that x - 1 does not become x + 0xffffffff.
OPER* fold_integer_sum(OPER* op, DTYPE dtype) {
  const DTYPE signed_dtype = DTYPE_Make(BTYPE_SI, DTYPE_Width(dtype));
  Split split(op, signed_dtype);
  VALUE* sum = split.combined(CONST_Int(signed_dtype, 0), CONST_Add_Checked, CONST_Subtract_Checked);
  if (!sum) return op;
  if (split.others.empty()) return CSE_Fold_To_Assign(op, constant_in(dtype, sum));
  if (CONST_Is_Int(sum, 0)) return reduced_to(op, split.others);

  for (auto& [value, inverted] : split.others)
    if (VALUE_Is_Ltconst(value) && DTYPE_Width(dtype) == 64) {
      value = CSE_Ltconst_Add(value, inverted ? -CONST_Unsigned_Value(sum) : CONST_Unsigned_Value(sum));
      return reduced_to(op, split.others);
    }
  return with_addend(op, split.others, sum);
}

// Only -0.0 changes no sum: x + 0.0 is +0.0 when x is -0.0.
OPER* fold_float_sum(OPER* op, DTYPE dtype) {
  const Split split(op, dtype);
  VALUE* sum = split.combined(CONST_Negate(CONST_Make(dtype, 0)), CONST_Add, CONST_Subtract);
  if (!sum) return op;
  if (split.others.empty()) return CSE_Fold_To_Assign(op, sum);
  if (op->operands().size() > 2 && !P2OPT_associative_transformation) return op;
  if (CONST_Sign(sum) != 0) return with_addend(op, split.others, sum);
  return GLOB_fast_math || CONST_Is_Negative_Zero(sum) ? reduced_to(op, split.others) : op;
}

OPER* fold_integer_product(OPER* op, DTYPE dtype) {
  const Split split(op, dtype);
  VALUE* product = split.combined(CONST_Int(dtype, 1), CONST_Multiply_Checked);
  if (!product) return op;
  if (split.others.empty() || CONST_Is_Int(product, 0)) return CSE_Fold_To_Assign(op, product);
  if (CONST_Is_Int(product, 1)) return reduced_to(op, split.others);
  if (split.others.size() == 1 && exponent_of(product) > 0)
    return fold_to_shift(op, DTYPE_Is_Signed(dtype) ? SHIFT_ASHL : SHIFT_LSL, split.others.front().value,
                         exponent_of(product));
  return with_constant(op, split.others, product);
}

OPER* fold_float_product(OPER* op, DTYPE dtype) {
  if (!P2OPT_reciprocal_math) return op;
  Split split(op, dtype);
  // A quotient of two constants is then rounded once.
  std::stable_partition(split.constants.begin(), split.constants.end(), [](Operand c) { return !c.inverted; });
  VALUE* one = CONST_Make(dtype, 1);
  VALUE* product = split.combined(one, CONST_Multiply, CONST_Divide);
  if (!product) return op;
  if (split.others.empty()) return CSE_Fold_To_Assign(op, product);
  // x * 0 is -0.0 or a NaN for some x.
  if (CONST_Sign(product) == 0) return GLOB_fast_math ? CSE_Fold_To_Assign(op, product) : op;
  if (op->operands().size() > 2 && !P2OPT_associative_transformation) return op;
  return CONST_Equal(product, one) == 1 ? reduced_to(op, split.others) : with_combination(op, split, product);
}

OPER* fold_arithmetic(OPER* op) {
  const DTYPE dtype = dtype_of(op->type());
  if (DTYPE_Is_Float(dtype)) return op->is(OP_GADD) ? fold_float_sum(op, dtype) : fold_float_product(op, dtype);
  if (dtype == DTYPE_NONE) return op;
  require(!op->is(OP_GFMUL), "Illegal ARITH op field.");
  return op->is(OP_GADD) ? fold_integer_sum(op, dtype) : fold_integer_product(op, dtype);
}

OPER* fold_and_or(OPER* op, DTYPE dtype) {
  const Split split(op, dtype);
  const bool is_or = op->logic() == LOGIC_OR, bitwise = op->is(OP_GBANDOR);
  VALUE *none = CONST_Int(dtype, 0), *all = CONST_Int(dtype, bitwise ? -1 : 1);
  VALUE *identity = is_or ? none : all, *absorbing = is_or ? all : none;
  VALUE* total = bitwise ? (is_or ? split.combined(identity, CONST_Or, CONST_Or_Not)
                                  : split.combined(identity, CONST_And, CONST_And_Not))
                 : is_or ? split.combined(identity, CONST_Logical_Or, CONST_Logical_Or_Not)
                         : split.combined(identity, CONST_Logical_And, CONST_Logical_And_Not);
  if (!total) return op;
  if (split.others.empty() || VALUE_Identical(total, absorbing)) return CSE_Fold_To_Assign(op, total);
  if (VALUE_Identical(total, identity)) return reduced_to(op, split.others);
  return bitwise ? with_combination(op, split, total) : with_constant(op, split.others, total);
}

OPER* fold_exclusive_or(OPER* op, DTYPE dtype) {
  const Split split(op, dtype);
  VALUE* total = split.combined(CONST_Int(dtype, 0), CONST_Xor);
  if (!total) return op;
  if (split.others.empty()) return CSE_Fold_To_Assign(op, op->complemented() ? CONST_Bit_Not(total) : total);
  return CONST_Is_Int(total, 0) && !op->complemented() ? reduced_to(op, split.others) : op;
}

// These groups have no type of their own.
OPER* fold_logic(OPER* op) {
  const DTYPE dtype = op->dest()->dtype;
  if (!is_integer(dtype)) return op;
  return op->is(OP_GBXOROP) ? fold_exclusive_or(op, dtype) : fold_and_or(op, dtype);
}

}  // namespace

VALUE* CSE_Ltconst_Add(VALUE* address, int64_t offset) {
  VALUE* sum = CONST_Add_Address_Offset(address, CONST_Int(DTYPE_SI64, offset));
  const LTCONST* symbolic = VALUE_As_Ltconst(sum);
  return symbolic && CONST_Is_Int(symbolic->right, 0) && symbolic->left->dtype == sum->dtype ? symbolic->left : sum;
}

OPER* CSE_Fold(OPER* op) {
  if (OPER_Is_Vector(op)) return op;
  if (OPER_Is_Memref(op)) {
    CSE_Resolve_Operand(op->base());
    CSE_Resolve_Operand(op->offset());
    return op->is(OP_LD) ? fold_load(op) : op;
  }
  // The operand of LEA is what the instruction names.
  if ((!op->has(OPER_PROP_WRITES_DEST) && !OPER_Is_Branch(op)) || op->is(OP_LEA)) return op;

  bool has_constant = false;
  for (VALUE*& value : op->uses()) has_constant |= CSE_Resolve_Operand(value);
  if (!has_constant) return op;

  switch (op->group()) {
    case OP_IF_EQT:
    case OP_IF_REL:
    case OP_EQT:
    case OP_REL:
    case OP_SLCT_EQT:
    case OP_SLCT_REL: return fold_comparison(op);
    case OP_CONV:
    case OP_FIX:
    case OP_ILFLOAT:
    case OP_NEG:
    case OP_FABS: return fold_unary(op);
    case OP_DIV: return fold_division(op);
    case OP_SHIFT: return fold_shift(op);
    case OP_GADD:
    case OP_GIMUL:
    case OP_GFMUL: return fold_arithmetic(op);
    case OP_GANDOR:
    case OP_GBANDOR:
    case OP_GBXOROP: return fold_logic(op);
    default: return op;
  }
}
