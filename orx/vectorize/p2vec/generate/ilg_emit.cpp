// The generator's temps, and the emitters of single operations.
#include "p2vec/generate/ilg_emit.h"

#include <algorithm>
#include <set>
#include <string>

#include "oper/group_forms.h"
#include "option/settings.h"
#include "p2vec/records/queries.h"
#include "p2vec/records/vblock_info.h"
#include "symtab/names.h"
#include "symtab/routine_state.h"
#include "tdu/tdu.h"
#include "util/fatal.h"

namespace {

// Distance between the two 32-bit halves of a 64-bit register element. ILG_Emit_Vassign shifts by
// it to move a value to the other half, and ILG_Swap_Halves to exchange the two.
constexpr int half_bits = 32;
// Bounds the walk in summed_products. A chain of sums that has not ended after this many levels
// counts as no sum of products, so the addition is emitted ungrouped.
constexpr int max_product_chain = 19;

// One running number for each name prefix, shared by everything that creates temps here. The
// numbers go on from call to call until ILG_Reset_Temp_Counters sets them back to zero.
struct temp_counters {
  int scalar = 0, vector = 0, mask = 0;
} counters;

// The counter is raised before it is used, so the first scalar temp after a reset is v_S1 and the
// next v_S2.
TEMP* new_temp(DTYPE dtype, const char* prefix, int& counter) {
  return TEMP_Create(dtype, SYMTAB_Concat(prefix, std::to_string(++counter)));
}

// The group tables answer OP_NONE for an operation without a counterpart. Stopping here keeps such
// a word from reaching an emitted operation.
operation_word regrouped(operation_word word, operation_group group) {
  if (group == OP_NONE) internal_error("The operation has no vector form.");
  return word.with_group(group);
}

// In packed form two elements share one 64-bit register element, so a 64-bit integer or a pointer
// has room for 32 bits only and becomes DTYPE_SI32, whatever its signedness. Floating types and
// narrower integers keep their type.
DTYPE element_dtype(const ILG_cursor& at, DTYPE dtype) {
  const bool narrows = at.packed_form() && DTYPE_Is_Integer_Or_Pointer(dtype) && DTYPE_Width(dtype) == 64;
  return narrows ? DTYPE_SI32 : dtype;
}

// The counterpart of element_dtype for type codes. The two must agree, or an operation's type
// would differ from that of the temps it reads and writes.
operand_type_code packed_type(operand_type_code type) {
  return type == TC_P64 || type == TC_I64 || type == TC_SI64 ? TC_SI32 : type;
}

// Vector and mask temps pass unchanged. For another value that needs a new type this may append a
// conversion at the cursor, so it has to run before the operation that reads the result is
// appended.
VALUE* as_element(const ILG_cursor& at, VALUE* value) {
  if (VALUE_Is_Vector_Temp(value) || VALUE_Is_Mask_Temp(value)) return value;
  return ILG_Emit_Conv(at, element_dtype(at, value->dtype), value);
}

TEMP* append_into(const ILG_cursor& at, OPER* op) { return VALUE_As_Temp(ILG_Append(at, op)->oper->dest()); }

bool is_equality(comparison_code relation) { return relation == CMP_EQ || relation == CMP_NE; }

// With no `dest` the folded value itself is the answer and no code is emitted. With one, the
// caller expects it to be written, so an assignment is appended even for a constant.
VALUE* deliver(const ILG_cursor& at, VALUE* dest, VALUE* folded) {
  return dest ? ILG_Emit_Assign(at, VALUE_As_Temp(dest), folded) : folded;
}

// The list is taken by value because its entries are replaced by their converted forms, and the
// caller's list must stay as it was.
TEMP* emit_nary(const ILG_cursor& at, operation_word word, TEMP* dest, operand_list operands) {
  for (VALUE*& value : operands.values) value = as_element(at, value);
  return append_into(at,
                     OPER_New_Nary(ILG_Vector_Word(at, word), dest, operands.values, operands.inverted, at.lanes()));
}

// The operation that last defined `value` with the cursor's lanes, if its operands still hold.
const OPER* earlier_definition(const ILG_cursor& at, const VALUE* value) {
  // The mask and the length are the inputs of the walk, so it ends at a statement that redefines
  // either: before that point the same mask or length temp stood for other lanes. The walk also
  // goes on into a chain of only predecessors.
  ILG_earlier_stats earlier(at.block, {at.mask, at.length});
  while (const OPER* op = earlier.next()) {
    if (!op->defs().contains(value)) continue;
    // The nearest definition decides. If it has another shape, length or mask the answer is null,
    // since any older definition of the value has been overwritten by it.
    if (!op->has(SLOT_operands) || op->operands().size() != 2 || op->lanes().length != at.length ||
        (OPER_Is_Masked(op) ? op->mask() : nullptr) != at.mask)
      return nullptr;
    // The operands must still hold at the cursor what they held at the definition. For v = v + x
    // the old v is gone, and changes_later does not tell this, as it knows only the statements
    // after the one at hand; hence the separate test against `value`.
    for (VALUE* operand : op->operands())
      if (operand == value || earlier.changes_later(operand)) return nullptr;
    return op;
  }
  return nullptr;
}

// What a sum of products is made of.
enum reduction_op_kind { REDUCTION_OTHER, REDUCTION_SUM, REDUCTION_PRODUCT };

// A null operation is REDUCTION_OTHER, so results of earlier_definition can be passed without a
// test. A product counts only with two operands and neither inverted.
reduction_op_kind ILG_Reduction_Op_Kind(const OPER* op) {
  if (op && op->is(OP_VGADD)) return REDUCTION_SUM;
  const bool is_plain_product = op && op->is(OP_VGFMUL) && op->operands().size() == 2 && !op->inverted()[0] &&
                                !op->inverted()[1];
  return is_plain_product ? REDUCTION_PRODUCT : REDUCTION_OTHER;
}

bool is_sum(const OPER* op) { return ILG_Reduction_Op_Kind(op) == REDUCTION_SUM; }
bool is_product(const OPER* op) { return ILG_Reduction_Op_Kind(op) == REDUCTION_PRODUCT; }

// The operations that last defined the two operands in the cursor's block, with its lanes; null for one that was not
// defined so, or whose operands have changed since.
std::pair<const OPER*, const OPER*> ILG_Find_Operand_Defs(const ILG_cursor& at, const VALUE* a, const VALUE* b) {
  return {earlier_definition(at, a), earlier_definition(at, b)};
}

// The products of a sum that holds nothing else, outermost first; empty for any other.
operand_list summed_products(const ILG_cursor& at, const OPER* sum) {
  operand_list products;
  // Each level takes one product off the sum and goes down into the other operand. For t + e*f
  // with t = a*b + c*d, level 0 adds e*f and moves to t, and level 1 adds c*d, then a*b, and
  // returns. What is collected are the temps that hold the products, not their factors.
  for (int level = 0; level < max_product_chain; ++level) {
    const auto [first, second] = ILG_Find_Operand_Defs(at, sum->operands()[0], sum->operands()[1]);
    const OPER* parts[] = {first, second};
    // With products on both sides the second operand is taken first and the first one last, which
    // ends the chain.
    const int product = is_product(parts[1]) ? 1 : 0, other = 1 - product;
    if (!is_product(parts[product])) break;
    products.add(sum->operands()[product], sum->inverted()[product]);
    if (is_product(parts[other])) {
      products.add(sum->operands()[other], sum->inverted()[other]);
      return products;
    }
    // The inner sum must be a plain addend. If it were inverted, the signs of all products below
    // it would change, and the list records only each product's own inversion.
    if (!is_sum(parts[other]) || sum->inverted()[other]) break;
    sum = parts[other];
  }
  // Reached when a level has no product, when its other part is no usable sum, or when the level
  // limit runs out. Products gathered so far are dropped, as a partial list would lose the
  // remaining terms.
  return {};
}

// (a*b + c*d) + x becomes (x + a*b) + c*d, in which every addition can be fused with a product.
TEMP* ILG_Emit_Vgadd(const ILG_cursor& at, operation_word word, TEMP* dest, const operand_list& pair) {
  // Regrouping changes how a floating sum is rounded, so it needs the option that allows
  // reassociation as well as the optimization level, and is done for F32 and F64 only.
  const bool regroups = P2OPT_opt_level > 1 && P2OPT_aggressive_associative_transformation &&
                        !P2OPT_expand_polynomial && (word.type() == TC_F32 || word.type() == TC_F64);
  // The search back through the block is skipped when regrouping is not allowed.
  const auto [first, second] =
      regroups ? ILG_Find_Operand_Defs(at, pair.values[0], pair.values[1]) : std::pair<const OPER*, const OPER*>();
  for (int side = 0; regroups && side < 2; ++side) {
    const OPER *sum = side == 0 ? first : second, *other = side == 0 ? second : first;
    // One side must be a sum added with a plain sign, and the other neither a sum nor a product.
    // So x - (a*b + c*d) is left alone, as is (a*b + c*d) + e*f, whose last product can already be
    // fused.
    if (!is_sum(sum) || pair.inverted[side] || is_sum(other) || is_product(other)) continue;
    const operand_list products = summed_products(at, sum);
    // There is no point in trying the other side: the test above has just shown that it is not a
    // sum.
    if (products.size() == 0) break;

    operand_list step;
    step.add(pair.values[1 - side], pair.inverted[1 - side]);
    // Runs from the innermost product to the outermost. For (a*b + c*d) + x the list is c*d, a*b,
    // so the first pass emits x + a*b into a new temp and the second adds c*d into `dest`. Each
    // result becomes the first, uninverted operand of the next step.
    for (int i = products.size() - 1; i >= 0; --i) {
      step.add(products.values[i], products.inverted[i]);
      step = {emit_nary(at, word, i == 0 ? dest : ILG_New_Vector_Reg_Temp(at, dest->dtype), step)};
    }
    return dest;
  }
  return emit_nary(at, word, dest, pair);
}

// The running type of a split operation: that of its first operand, or for a sum the pointer type once a pointer joins.
DTYPE pair_dtype(operation_word word, DTYPE so_far, DTYPE next) {
  if (word.is(OP_VGADD) && so_far != next && (DTYPE_Is_Pointer(so_far) || DTYPE_Is_Pointer(next))) return DTYPE_P64;
  return so_far;
}

// Left to right, each pair into a new vector temp and the last into `dest`; of two scalars, the first is broadcast. Only
// the first pair takes the first operand's inversion, and only the whole exclusive or is complemented.
TEMP* split_into_pairs(const ILG_cursor& at, operation_word word, TEMP* dest, const operand_list& operands) {
  // Needs at least two operands. With a single one the loop would not run, and `dest` would be
  // returned without having been written.
  operand_list pair;
  pair.add(operands.values[0], operands.inverted[0]);
  DTYPE dtype = operands.values[0]->dtype;
  for (int i = 1; i < operands.size(); ++i) {
    VALUE* next = operands.values[i];
    // This can happen only in the first step, since from then on the first operand is the vector
    // result of the step before. For s1 + s2 + v, s1 is broadcast, s2 is added to it as a scalar,
    // and v comes last.
    if (!VALUE_Is_Vector_Temp(pair.values[0]) && !VALUE_Is_Vector_Temp(next))
      pair.values[0] = ILG_Broadcast_Operand(at, pair.values[0]);
    pair.add(next, operands.inverted[i]);
    dtype = pair_dtype(word, dtype, next->dtype);
    const bool is_last = i + 1 == operands.size();
    // Complementing each step would cancel out: ~(~(a ^ b) ^ c) equals a ^ b ^ c. So for a
    // complemented a ^ b ^ c the first step is a plain a ^ b, and only the second is complemented.
    const operation_word step = word.is(OP_VGBXOROP) && !is_last ? word.with_complemented(false) : word;
    TEMP* result = is_last ? dest : ILG_New_Vector_Reg_Temp(at, dtype);
    // Sums go through ILG_Emit_Vgadd so that each pair has a chance of being regrouped with
    // earlier products. The new list holds the result alone, with no inversion.
    pair = ILG_Make_Single_List(word.is(OP_VGADD) ? ILG_Emit_Vgadd(at, step, result, pair)
                                                  : emit_nary(at, step, result, pair));
  }
  return dest;
}

// The identity of the group, so that a lone operand makes a pair.
VALUE* neutral_operand(operation_word word, DTYPE dtype) {
  // The tests are for vector groups, so a caller with a scalar word has to pass its vector form,
  // as ILG_Combine does.
  if (word.is(OP_VGIMUL, OP_VGFMUL)) return CONST_Make(dtype, 1);
  // An AND keeps its other operand only against all ones, which is -1 as an integer. The other
  // logic operations fall through to 0.
  if (word.is(OP_VGANDOR, OP_VGBANDOR) && word.logic() == LOGIC_AND) return CONST_Int(dtype, -1);
  // Negative zero is the identity of floating addition: -0.0 + x is x for both zeros, while 0.0 +
  // -0.0 gives +0.0. It also makes the negation exact, as -0.0 - 0.0 is -0.0.
  return DTYPE_Is_Float(dtype) ? CONST_Float(dtype, -0.0) : CONST_Int(dtype, 0);
}

}  // namespace

bool operand_list::has_vector() const { return std::any_of(values.begin(), values.end(), VALUE_Is_Vector_Temp); }
bool operand_list::has_inverted() const { return std::count(inverted.begin(), inverted.end(), 0) != size(); }

// ---- Temps and blocks

void ILG_Reset_Temp_Counters() { counters = {}; }

// Takes its number from the scalar counter and does not set vector_reg. The emitters use it for
// scalar results such as conversions, folded sums and extracted elements.
TEMP* ILG_New_Vector_Temp(DTYPE dtype) {
  TEMP* temp = new_temp(dtype, "v_S", counters.scalar);
  temp->vtemp_info = nullptr;
  return temp;
}

// The temp may get another type than was asked for: in packed form a request for DTYPE_SI64 yields
// DTYPE_SI32. It also sets the routine-wide flag for vector registers, and leaves vtemp_info
// alone, which ILG_New_Vector_Reg_Temp clears.
TEMP* ILG_New_Vector_Reg_Temp_Raw(const ILG_cursor& at, DTYPE dtype) {
  TEMP* temp = new_temp(element_dtype(at, dtype), "v_V", counters.vector);
  temp->vector_reg = routine_uses_vector_regs = true;
  return temp;
}

TEMP* ILG_New_Vector_Reg_Temp(const ILG_cursor& at, DTYPE dtype) {
  TEMP* temp = ILG_New_Vector_Reg_Temp_Raw(at, dtype);
  temp->vtemp_info = nullptr;
  return temp;
}

// A packed vector has two elements in each register element, so its mask is twice as wide.
TEMP* ILG_New_Mask_Temp(const ILG_cursor& at) {
  TEMP* temp = new_temp(at.packed_form() ? DTYPE_I128 : DTYPE_I64, "v_M", counters.mask);
  temp->mask_reg = true;
  return temp;
}

BBLOCK* ILG_New_Block() { return new_bblock(); }

// A chain of first successors that comes back on itself ends at the block before it would repeat.
BBLOCK* ILG_Chain_End(BBLOCK* block) {
  // For B1 to B2 to B3 and back to B2 the insertion of B2 fails, and B3 is the answer. A block
  // whose first successor is itself is its own end.
  std::set<const BBLOCK*> seen{block};
  for (BBLOCK* next = BBLOCK_First_Succ(block); next && seen.insert(next).second; next = BBLOCK_First_Succ(next))
    block = next;
  return block;
}

// ---- Scalar code

STAT* ILG_Append(const ILG_cursor& at, OPER* op) {
  // The operation takes the cursor's source position, replacing any it had. ILG_Append_Own differs
  // in this: it keeps the position the operation came with.
  op->position = at.position;
  return BBLOCK_Append_Stat(at.block, new_stat(op));
}

STAT* ILG_Append_Own(ILG_cursor& at, OPER* op) {
  STAT* stat = BBLOCK_Append_Stat(at.block, new_stat(op));
  // Nothing may follow a call that ends its block, so the cursor moves on to a new block. That is
  // why it is taken by non-const reference, and a caller must not keep the old block for later
  // code.
  if (OPER_Is_Call(op) && OPER_Ends_Block(op)) at.continue_in(ILG_New_Block());
  return stat;
}

TEMP* ILG_Emit_Assign(const ILG_cursor& at, TEMP* dest, VALUE* source) {
  return append_into(at, OPER_New_Assign(dest, source));
}

STAT* ILG_Emit_Ald(const ILG_cursor& at, TEMP* dest, const memory_address& address) {
  return ILG_Append(at, OPER_New_Load({OP_ALD, VALUE_Type_Code(dest)}, dest, address));
}

STAT* ILG_Emit_Ast(const ILG_cursor& at, VALUE* value, const memory_address& address) {
  return ILG_Append(at, OPER_New_Store({OP_AST, VALUE_Type_Code(value)}, value, address));
}

STAT* ILG_Emit_Ld(const ILG_cursor& at, TEMP* dest, const memory_address& address) {
  return ILG_Append(at, OPER_New_Load({OP_LD, VALUE_Type_Code(dest)}, dest, address));
}

// May return something other than a temp: a value already of the type comes back as it is, and a
// constant is converted at once without code. Otherwise integer to float uses OP_ILFLOAT, while
// float to float, integer to integer and float to integer use OP_CONV.
VALUE* ILG_Emit_Conv(const ILG_cursor& at, DTYPE dtype, VALUE* value) {
  if (value->dtype == dtype) return value;
  if (VALUE_Is_Const(value)) return CONST_Convert(dtype, value);
  const operation_group group = DTYPE_Is_Float(dtype) && !DTYPE_Is_Float(value->dtype) ? OP_ILFLOAT : OP_CONV;
  return append_into(at, OPER_New_Conversion(group, ILG_New_Vector_Temp(dtype), value));
}

VALUE* ILG_Index_Operand(const ILG_cursor& at, VALUE* value, bool negate) {
  // Going through the signed type first makes the widening extend the sign: an I32 with all bits
  // set becomes -1 and not 4294967295.
  if (value->dtype == DTYPE_I32) value = ILG_Emit_Conv(at, DTYPE_SI32, value);
  value = ILG_Emit_Conv(at, DTYPE_SI64, value);
  if (!negate) return value;
  // ILG_Add folds 0 - c into a constant. If the checked subtraction yields none, as it overflows,
  // a subtraction is emitted instead.
  if (VALUE_Is_Const(value)) return ILG_Add(at, CONST_Int(DTYPE_SI64, 0), value, /*subtract=*/true);
  return append_into(at, OPER_New_Unary({OP_NEG, TC_SI64}, ILG_New_Vector_Temp(DTYPE_SI64), value));
}

// A floating zero is not one: x + 0.0 is not x when x is -0.0.
bool ILG_Is_Small_Constant(const VALUE* value, int64_t n) {
  return CONST_Is_Int(value) && CONST_Equal(value, CONST_Int(DTYPE_SI64, n)) == 1;
}

bool ILG_Is_Int_Constant(const VALUE* constant, int64_t n) {
  if (!CONST_Is_Int(constant)) return false;
  // A 32-bit constant is compared by its signed reading, so 0xFFFFFFFF matches n = -1 and never n
  // = 4294967295. Constants that are neither 32 nor 64 bits wide never match.
  if (DTYPE_Width(constant->dtype) == 32) return int32_t(CONST_Unsigned_Value(constant)) == n;
  if (DTYPE_Width(constant->dtype) != 64) return false;
  return CONST_Compare(constant, CONST_Int(constant->dtype, n)) == 0;
}

int ILG_Stat_Line(const OPER* op) { return op->position ? VEC_Position_Line(op->position) : 0; }

VALUE* ILG_Add(BBLOCK* block, operand_type_code type, VALUE* dest, VALUE* x, VALUE* y, bool subtract,
               POSITION* position) {
  const ILG_cursor at{nullptr, block, position};
  // Shortcuts come before any code: adding or subtracting 0 gives x. A zero x helps only an
  // addition, as 0 - y is not y.
  if (ILG_Is_Small_Constant(y, 0)) return deliver(at, dest, x);
  if (ILG_Is_Small_Constant(x, 0) && !subtract) return deliver(at, dest, y);
  // The checked forms return null when the result cannot be folded, and the operation is then
  // emitted like any other.
  if (CONST_Is_Int(x) && CONST_Is_Int(y))
    if (VALUE* sum = subtract ? CONST_Subtract_Checked(x, y) : CONST_Add_Checked(x, y)) return deliver(at, dest, sum);
  TEMP* result = dest ? VALUE_As_Temp(dest) : ILG_New_Vector_Temp(x->dtype);
  operand_list pair = ILG_Make_Pair_List(x, y);
  // Subtraction is an addition whose second operand is inverted; the first never is.
  pair.inverted = ILG_Make_Int_Pair(0, subtract);
  return ILG_Emit_Nary_Signed_Op(at, {OP_GADD, type}, result, pair);
}

// Follows ILG_Add: a factor of 1 yields the other operand, two integer constants fold if the
// checked product succeeds, and the rest becomes an OP_GIMUL. There is no shortcut for a factor of
// 0 with an unknown x.
VALUE* ILG_Multiply(BBLOCK* block, operand_type_code type, VALUE* dest, VALUE* x, VALUE* y, POSITION* position) {
  const ILG_cursor at{nullptr, block, position};
  if (ILG_Is_Small_Constant(y, 1)) return deliver(at, dest, x);
  if (ILG_Is_Small_Constant(x, 1)) return deliver(at, dest, y);
  if (CONST_Is_Int(x) && CONST_Is_Int(y))
    if (VALUE* product = CONST_Multiply_Checked(x, y)) return deliver(at, dest, product);
  return ILG_Emit_Nary_Op(at, {OP_GIMUL, type}, dest ? VALUE_As_Temp(dest) : ILG_New_Vector_Temp(x->dtype), {x, y});
}

VALUE* ILG_Add(const ILG_cursor& at, VALUE* x, VALUE* y, bool subtract, TEMP* dest) {
  return ILG_Add(at.block, VALUE_Type_Code(x), dest, x, y, subtract, at.position);
}

// The constant is kept non-negative and the sign goes into the operation: n = -8 becomes x - 8,
// which also suits unsigned types and pointers. With n = 0 it is x itself.
VALUE* ILG_Add(const ILG_cursor& at, VALUE* x, int64_t n) {
  return ILG_Add(at, x, CONST_Int(x->dtype, std::abs(n)), n < 0);
}

VALUE* ILG_Multiply(const ILG_cursor& at, VALUE* x, VALUE* y) {
  return ILG_Multiply(at.block, VALUE_Type_Code(x), nullptr, x, y, at.position);
}

TEMP* ILG_Emit_Nary_Op(const ILG_cursor& at, operation_word word, TEMP* dest, const std::vector<VALUE*>& operands) {
  return append_into(at, OPER_New_Nary(word, dest, operands, std::vector<int32_t>(operands.size())));
}

TEMP* ILG_Emit_Nary_Signed_Op(const ILG_cursor& at, operation_word word, TEMP* dest, const operand_list& operands) {
  return append_into(at, OPER_New_Nary(word, dest, operands.values, operands.inverted));
}

TEMP* ILG_Emit_Select(const ILG_cursor& at, TEMP* dest, VALUE* x, comparison_code relation, VALUE* y, VALUE* if_true,
                      VALUE* if_false) {
  // Equality tests and ordered relations belong to different groups. The type code is that of the
  // compared values, which may differ from that of the values selected.
  const operation_word word{is_equality(relation) ? OP_SLCT_EQT : OP_SLCT_REL, VALUE_Type_Code(x), relation};
  return append_into(at, OPER_New_Select(word, dest, x, y, if_true, if_false));
}

STAT* ILG_Emit_Three_Field_Op(BBLOCK* block, operation_word word, VALUE* dest, VALUE* source, POSITION* position) {
  return ILG_Append({nullptr, block, position}, OPER_New_Unary(word, dest, source));
}

STAT* ILG_Emit_Four_Field_Op(BBLOCK* block, operation_word word, VALUE* dest, VALUE* a, VALUE* b, POSITION* position) {
  return ILG_Append({nullptr, block, position}, OPER_New_Binary(word, dest, a, b));
}

STAT* ILG_Emit_Three_Source_Op(BBLOCK* block, operation_word word, VALUE* dest, VALUE* a, VALUE* b, VALUE* length,
                               POSITION* position) {
  // The lanes here are a length without a mask, so the operation covers every element up to
  // `length`.
  return ILG_Append({nullptr, block, position}, OPER_New_Binary(word, dest, a, b, {nullptr, length}));
}

STAT* ILG_Emit_Op_With_List(BBLOCK* block, operation_word word, VALUE* dest, Span<VALUE* const> operands, VALUE* length,
                            POSITION* position) {
  return ILG_Append({nullptr, block, position}, OPER_New_Nary(word, dest, operands, {}, {nullptr, length}));
}

STAT* ILG_Emit_Vector_Unary(BBLOCK* block, operation_word word, VALUE* dest, VALUE* source, VALUE* length,
                            POSITION* position) {
  return ILG_Append({nullptr, block, position}, OPER_New_Unary(word, dest, source, {nullptr, length}));
}

STAT* ILG_Emit_Vector_Binary_Block(BBLOCK* block, operation_word word, VALUE* dest, VALUE* a, VALUE* b, VALUE* length,
                                   POSITION* position) {
  return ILG_Emit_Three_Source_Op(block, word, dest, a, b, length, position);
}

STAT* ILG_Emit_Branch(BBLOCK* block, operation_word word, VALUE* x, VALUE* y, POSITION* position) {
  return ILG_Append({nullptr, block, position}, OPER_New_Branch(word, x, y, BRANCH_SLIGHTLY_LIKELY));
}

void ILG_Emit_Branch(const ILG_cursor& at, VALUE* x, comparison_code relation, VALUE* y) {
  ILG_Emit_Branch(at.block, {is_equality(relation) ? OP_IF_EQT : OP_IF_REL, VALUE_Type_Code(x), relation}, x, y,
                  at.position);
}

// The branch and the edge to the join belong to the block the cursor is in now, so both come
// before the cursor moves on. The returned join block is still empty; the caller emits the
// conditional code at the cursor and then goes on in the join.
BBLOCK* ILG_Begin_If(ILG_cursor& at, VALUE* x, comparison_code relation, VALUE* y) {
  ILG_Emit_Branch(at, x, relation, y);
  BBLOCK* join = ILG_New_Block();
  add_flow_edge(at.block, join);
  at.continue_in(ILG_New_Block());
  return join;
}

STAT* ILG_Emit_Max_Length(BBLOCK* block, TEMP* dest, POSITION* position) {
  // The maximum length is either read at run time by OP_SMVL or assigned as the constant MVL,
  // depending on the option.
  return ILG_Append({nullptr, block, position}, P2OPT_vec_use_smvl
                                                    ? OPER_New_Nullary(OP_SMVL, dest)
                                                    : OPER_New_Assign(dest, CONST_Int(dest->dtype, MVL)));
}

STAT* ILG_Emit_Svob(BBLOCK* block, bool first_in_block, POSITION* position) {
  OPER* op = OPER_Create(operation_word(OP_SVOB).with_volatility(SUPER_VOL));
  // Set by hand because ILG_Append, which would do it, can only add at the end of a block, and
  // this operation may have to come first.
  op->position = position;
  return first_in_block ? BBLOCK_Prepend_Stat(block, new_stat(op)) : BBLOCK_Append_Stat(block, new_stat(op));
}

// ---- Vector code

operation_word ILG_Vector_Form(operation_word scalar_word) {
  const operation_word word = regrouped(scalar_word, OP_Vector_Of_Scalar(scalar_word.group()));
  // Conversion to integer rounds toward zero, as C requires: 2.7 becomes 2 and -2.7 becomes -2.
  return word.is(OP_VFIX) ? word.with_rounding(ROUND_RZ) : word;
}

// Outside packed form the word is returned unchanged. It must be applied once only, since it looks
// up the packed counterpart of a plain vector group; callers with a finished packed word therefore
// emit through at.whole().
operation_word ILG_Vector_Word(const ILG_cursor& at, operation_word word) {
  if (!at.packed_form()) return word;
  word = regrouped(word, OP_Packed_Of_Vector(word.group())).with_half(HALF_PN);
  // A word need not have all three type fields, so each is tested first. A type code of TC_I64
  // becomes TC_SI32, as the elements themselves do.
  for (modifier_id field : {MOD_type, MOD_second_type, MOD_result_type})
    if (word.has(field)) word.set_field(field, packed_type(operand_type_code(word.field(field))));
  return word;
}

TEMP* ILG_Emit_Vector_Op(const ILG_cursor& at, operation_word word, vector_dest dest, Span<VALUE* const> operands) {
  // Three source slots are the limit, so `operands` must not be longer than that.
  constexpr slot_id sources[] = {SLOT_src1, SLOT_src2, SLOT_src3};
  OPER* op = OPER_New_Nullary(ILG_Vector_Word(at, word), dest.temp, at.lanes());
  // Conversions made here land in the block before `op`, which is appended only at the end.
  for (int i = 0; i < operands.size(); ++i) op->slot<VALUE*>(sources[i]) = as_element(at, operands[i]);
  // Tests the caller's word, not the one stored in the operation, whose group may have been
  // replaced by its packed counterpart.
  if (word.is(OP_VEXPAND)) {
    ++at.loop()->info->n_vexpand;
    report_loop_vector_diag(at.loop(), MSG_VEXPAND_GENERATED, at.position);
  }
  return append_into(at, op);
}

TEMP* ILG_Emit_Binary_Op(const ILG_cursor& at, operation_word word, vector_dest dest, VALUE* source) {
  return ILG_Emit_Vector_Op(at, word, dest, {source});
}

TEMP* ILG_Emit_Ternary_Op(const ILG_cursor& at, operation_word word, vector_dest dest, VALUE* a, VALUE* b) {
  return ILG_Emit_Vector_Op(at, word, dest, {a, b});
}

TEMP* ILG_Emit_Quaternary_Op(const ILG_cursor& at, operation_word word, vector_dest dest, VALUE* a, VALUE* b,
                             VALUE* c) {
  return ILG_Emit_Vector_Op(at, word, dest, {a, b, c});
}

// The word keeps the caller's field and type code; only its group becomes VSUM.
TEMP* ILG_Emit_Vsum(const ILG_cursor& at, operation_word word, vector_dest dest, TEMP* source) {
  return ILG_Emit_Binary_Op(at, word.with_group(OP_VSUM), dest, source);
}

TEMP* ILG_Emit_Vector_Nary(const ILG_cursor& at, operation_word word, vector_dest dest,
                           const std::vector<VALUE*>& operands) {
  operand_list plain;
  for (VALUE* value : operands) plain.add(value);
  return ILG_Emit_Vector_Nary_Signed(at, word, dest, plain);
}

TEMP* ILG_Emit_Vector_Nary_Signed(const ILG_cursor& at, operation_word word, vector_dest dest,
                                  const operand_list& operands) {
  // A lone operand is paired with the identity and carries the inversion, so negating x is emitted
  // as -0.0 - x for floats and 0 - x for integers.
  if (operands.size() == 1)
    return emit_nary(at, word, dest.temp, {neutral_operand(word, dest.temp->dtype), operands.values[0],
                                           operands.has_inverted()});
  switch (word.group()) {
    case OP_VGADD: return ILG_Emit_Vgadd_Split(at, word, dest.temp, operands);
    case OP_VGFMUL: return ILG_Emit_Vgfmul_Split(at, word, dest.temp, operands);
    case OP_VGIMUL: return ILG_Emit_Vgimul_Split(at, word, dest.temp, operands);
    case OP_VGBANDOR: return ILG_Emit_Vgbandor_Split(at, word, dest.temp, operands);
    case OP_VGANDOR: return ILG_Emit_Vgandor_Split(at, word, dest.temp, operands);
    case OP_VGBXOROP: return ILG_Emit_Vgbxorop_Split(at, word, dest.temp, operands);
    default: return emit_nary(at, word, dest.temp, operands);
  }
}

TEMP* ILG_Emit_Vgadd_Split(const ILG_cursor& at, operation_word word, TEMP* dest, const operand_list& operands) {
  // A pair always goes through ILG_Emit_Vgadd, even under P2OPT_expand_polynomial, which turns off
  // the regrouping there by itself.
  if (operands.size() == 2) return ILG_Emit_Vgadd(at, word, dest, operands);
  return P2OPT_expand_polynomial ? emit_nary(at, word, dest, operands) : split_into_pairs(at, word, dest, operands);
}

TEMP* ILG_Emit_Vgfmul_Split(const ILG_cursor& at, operation_word word, TEMP* dest, const operand_list& operands) {
  // With P2OPT_expand_polynomial a product of many factors stays one operation; otherwise a*b*c
  // becomes t = a*b and then t*c.
  if (operands.size() < 3 || P2OPT_expand_polynomial) return emit_nary(at, word, dest, operands);
  return split_into_pairs(at, word, dest, operands);
}

TEMP* ILG_Emit_Vgimul_Split(const ILG_cursor& at, operation_word word, TEMP* dest, const operand_list& operands) {
  return ILG_Emit_Vgfmul_Split(at, word, dest, operands);
}

TEMP* ILG_Emit_Vgbandor_Split(const ILG_cursor& at, operation_word word, TEMP* dest, const operand_list& operands) {
  // Logic operations of three or more operands are split whatever P2OPT_expand_polynomial says,
  // unlike sums and products.
  return operands.size() < 3 ? emit_nary(at, word, dest, operands) : split_into_pairs(at, word, dest, operands);
}

TEMP* ILG_Emit_Vgandor_Split(const ILG_cursor& at, operation_word word, TEMP* dest, const operand_list& operands) {
  return ILG_Emit_Vgbandor_Split(at, word, dest, operands);
}

TEMP* ILG_Emit_Vgbxorop_Split(const ILG_cursor& at, operation_word word, TEMP* dest, const operand_list& operands) {
  return ILG_Emit_Vgbandor_Split(at, word, dest, operands);
}

VALUE* ILG_Combine(const ILG_cursor& at, operation_word scalar_word, DTYPE dtype, const operand_list& operands) {
  // A lone plain operand is returned as it is, without code and without conversion to `dtype`.
  if (operands.size() == 1 && !operands.has_inverted()) return operands.values[0];
  // Worked out even if all operands turn out to be scalars, because neutral_operand expects a
  // vector group. An operation with no vector form therefore stops here in every case.
  const operation_word word = ILG_Vector_Form(scalar_word);
  // One vector operand is enough to make the whole operation a vector one. Only lists made
  // entirely of scalars reach the code below.
  if (operands.has_vector()) return ILG_Emit_Vector_Nary_Signed(at, word, {at, dtype}, operands);
  if (operands.size() == 1)
    return ILG_Emit_Nary_Signed_Op(at, scalar_word, ILG_New_Vector_Temp(dtype),
                                   {neutral_operand(word, dtype), operands.values[0], true});
  if (!scalar_word.is(OP_GBXOROP))
    return ILG_Emit_Nary_Signed_Op(at, scalar_word, ILG_New_Vector_Temp(dtype), operands);

  // An exclusive or has two operands, and only the whole of it is complemented.
  VALUE* so_far = operands.values[0];
  for (int i = 1; i < operands.size(); ++i) {
    const operation_word step = i + 1 == operands.size() ? scalar_word : scalar_word.with_complemented(false);
    so_far = ILG_Emit_Nary_Op(at, step, ILG_New_Vector_Temp(dtype), {so_far, operands.values[i]});
  }
  return so_far;
}

TEMP* ILG_Emit_Op_Pair(const ILG_cursor& at, vector_dest dest, VALUE* scalar) {
  const operand_type_code type = VALUE_Type_Code(scalar);
  // The scalar is first copied into both halves of one register, so that broadcasting this
  // register fills both elements of every pair.
  const operation_word both_halves = operation_word(OP_PSE, type).with_half(HALF_PN);
  VALUE* pair = append_into(at, OPER_New_Unary(both_halves, ILG_New_Vector_Temp(scalar->dtype), scalar));
  return ILG_Emit_Binary_Op(at, {OP_VBRD, type}, dest, pair);
}

TEMP* ILG_Emit_Vbrd(const ILG_cursor& at, vector_dest dest, VALUE* scalar) {
  // Converted first, because both paths below take their type code from the scalar, and it has to
  // be that of the elements.
  scalar = as_element(at, scalar);
  if (at.packed_form()) return ILG_Emit_Op_Pair(at, dest, scalar);
  return ILG_Emit_Binary_Op(at, {OP_VBRD, VALUE_Type_Code(scalar)}, dest, scalar);
}

TEMP* ILG_Broadcast_Operand(const ILG_cursor& at, VALUE* value) {
  // The mask is dropped so that the new temp holds the value in all lanes up to the length,
  // whatever mask its readers use.
  return VALUE_Is_Vector_Temp(value) ? VALUE_As_Temp(value) : ILG_Emit_Vbrd(at.unmasked(), {at, value->dtype}, value);
}

// The word is complete: the cursor's own packed forms are not applied to it again.
TEMP* ILG_Emit_Packed_Fix(const ILG_cursor& at, operand_type_code result_type, operand_type_code type, vector_dest dest,
                          VALUE* source) {
  const operation_word word =
      operation_word(OP_PVFIX, type).with_result_type(result_type).with_half(HALF_PN).with_rounding(ROUND_RZ);
  return ILG_Emit_Binary_Op(at.whole(), word, dest, source);
}

TEMP* ILG_Emit_Packed_Ilfloat(const ILG_cursor& at, operand_type_code result_type, operand_type_code type,
                              vector_dest dest, VALUE* source) {
  const operation_word word = operation_word(OP_PVILFLOAT, type).with_result_type(result_type).with_half(HALF_PN);
  return ILG_Emit_Binary_Op(at.whole(), word, dest, source);
}

// An F32 lies in the upper half of its register and a 32-bit integer in the lower one, so the bits of one move to the
// other's place; a packed pair holds either in the same place.
TEMP* ILG_Emit_Vassign(const ILG_cursor& at, vector_dest dest, VALUE* source) {
  // A scalar is written to all lanes, also those the cursor's mask leaves out. ILG_Merge_Into is
  // the one that keeps the mask for a scalar.
  if (!VALUE_Is_Vector_Temp(source)) return ILG_Emit_Vbrd(at.unmasked(), dest, source);
  const DTYPE to = dest.temp->dtype, from = source->dtype;
  // A narrower integer, as a load of part of what was stored, takes the lower half as well.
  const auto is_narrow_int = [](DTYPE dtype) { return DTYPE_Is_Integer(dtype) && DTYPE_Width(dtype) < 64; };
  const bool moves_half =
      !at.packed_form() && ((to == DTYPE_F32 && is_narrow_int(from)) || (from == DTYPE_F32 && is_narrow_int(to)));
  if (!moves_half) return ILG_Emit_Binary_Op(at, {OP_VASSIGN, VALUE_Type_Code(dest.temp)}, dest, source);
  // Copied as a 64-bit integer so that the shift below works on the whole register, not on one
  // half of it.
  TEMP* whole = ILG_Emit_Binary_Op(at, {OP_VASSIGN, TC_SI64}, {at, DTYPE_SI64}, source);
  // To F32 the bits go up by 32. From F32 they come down, and the target's sign picks the fill:
  // 0xBF800000 in the upper half becomes 0xFFFFFFFFBF800000 for a signed integer and
  // 0x00000000BF800000 for an unsigned one.
  const shift_kind shift = to == DTYPE_F32 ? SHIFT_LSL : DTYPE_Is_Signed(to) ? SHIFT_ASHR : SHIFT_LSR;
  TEMP* moved = ILG_Emit_Ternary_Op(at, operation_word(OP_VSHIFT, TC_SI64).with_shift(shift), {at, DTYPE_SI64}, whole,
                                    CONST_Int(DTYPE_SI64, half_bits));
  return ILG_Emit_Binary_Op(at, {OP_VASSIGN, VALUE_Type_Code(dest.temp)}, dest, moved);
}

TEMP* ILG_Emit_Vmrg(const ILG_cursor& at, vector_dest dest, VALUE* if_set, VALUE* if_clear) {
  // The cursor's mask does the choosing. Only the first value has to be a vector; a scalar
  // `if_clear` stays a scalar operand.
  return ILG_Emit_Ternary_Op(at, OP_VMRG, dest, ILG_Broadcast_Operand(at, if_set), if_clear);
}

// A vector comes first. The select takes a where the relation holds or where it does not, which tells the extreme.
TEMP* ILG_Emit_Max_Min_Of_Select(const ILG_cursor& at, comparison_code relation, operand_type_code type,
                                 vector_dest dest, const VALUE* a_value, const VALUE* b_value, VALUE* a, VALUE* b,
                                 const VALUE* if_true, const VALUE* if_false) {
  // The values and the operands made from them are swapped together, and the relation is turned
  // around, so that x < y becomes y > x and the test of the arms below stays right.
  if (!VALUE_Is_Vector_Temp(a) && VALUE_Is_Vector_Temp(b)) {
    std::swap(a_value, b_value);
    std::swap(a, b);
    relation = OPER_Comp_Swap(relation);
  }
  // With a > b ? a : b both facts are true and the result is OP_VMAX; with a > b ? b : a they
  // differ and it is OP_VMIN; a < b ? b : a has both false and is again OP_VMAX. Arms that are not
  // exactly the two compared values would also give false, so the caller must have ruled them out.
  const bool takes_a = if_true == a_value && if_false == b_value;
  const bool is_greater = relation == CMP_GT || relation == CMP_GE;
  return ILG_Emit_Ternary_Op(at, {is_greater == takes_a ? OP_VMAX : OP_VMIN, type}, dest, b, a);
}

void ILG_Merge_Into(const ILG_cursor& at, TEMP* dest, VALUE* value) {
  // Passing `dest` as the value for clear lanes keeps what it held there. A scalar is broadcast
  // under the cursor's mask instead of being merged.
  if (VALUE_Is_Vector_Temp(value))
    ILG_Emit_Vmrg(at, dest, value, dest);
  else
    ILG_Emit_Vbrd(at, dest, value);
}

TEMP* ILG_Emit_Vconv(const ILG_cursor& at, DTYPE dtype, TEMP* source) {
  if (source->dtype == dtype) return source;
  const bool from_float = DTYPE_Is_Float(source->dtype), to_float = DTYPE_Is_Float(dtype);
  // Starts from the scalar groups, which ILG_Vector_Form then maps to vector ones, adding the
  // rounding for a conversion to integer.
  const operation_word word(from_float == to_float ? OP_CONV : to_float ? OP_ILFLOAT : OP_FIX, VALUE_Type_Code(source));
  const operand_type_code result_type = dtype_value_kind(dtype);
  // Packed conversions between integer and float have words of their own, with both types
  // narrowed: from SI64 to F32 the source type is TC_SI32, since that is what the packed elements
  // hold.
  if (at.packed_form() && from_float != to_float) {
    const vector_dest dest(at, dtype);
    const operand_type_code from = packed_type(word.type()), to = packed_type(result_type);
    return to_float ? ILG_Emit_Packed_Ilfloat(at, to, from, dest, source)
                    : ILG_Emit_Packed_Fix(at, to, from, dest, source);
  }
  return ILG_Emit_Binary_Op(at, ILG_Vector_Form(word.with_result_type(result_type)), {at, dtype}, source);
}

TEMP* ILG_Swap_Halves(const ILG_cursor& at, TEMP* vector, TEMP* dest) {
  const ILG_cursor whole = at.whole().unmasked();
  // The vector is joined with itself and shifted right by 32 bits: of (hi, lo, hi, lo) the lower
  // 64 bits are then (lo, hi). It works on whole 64-bit elements and on all lanes, so the cursor's
  // packed form and mask are dropped.
  return ILG_Emit_Quaternary_Op(whole, OP_VSRD, dest ? dest : ILG_New_Vector_Reg_Temp(whole, vector->dtype), vector,
                                vector, CONST_Int(DTYPE_SI64, half_bits));
}

TEMP* ILG_Emit_Vsequence(const ILG_cursor& at, vector_dest dest) {
  // If pairs lie in memory order, the sequence is made in a temp and its halves are exchanged, so
  // that the numbers follow the order of the elements in memory.
  if (!at.pairs_in_memory_order()) return ILG_Emit_Vector_Op(at.unmasked(), OP_VSEQUENCE, dest, {});
  TEMP* sequence = ILG_Emit_Vector_Op(at.unmasked(), OP_VSEQUENCE, {at, dest.temp->dtype}, {});
  return ILG_Swap_Halves(at, sequence, dest.temp);
}

TEMP* ILG_Emit_Vmv(const ILG_cursor& at, vector_dest dest, TEMP* source, VALUE* distance) {
  return append_into(at, OPER_New_Element_Move(OP_VMV, dest.temp, source, distance, at.unmasked().lanes()));
}

TEMP* ILG_Emit_Lvs(const ILG_cursor& at, TEMP* vector, VALUE* element) {
  TEMP* dest = ILG_New_Vector_Temp(vector->dtype);
  return append_into(at, OPER_New_Element_Move(ILG_Vector_Word(at, OP_LVS), dest, vector, element));
}

STAT* ILG_Emit_Lvs_Indexed(const ILG_cursor& at, VALUE* dest, VALUE* vector, VALUE* element) {
  operation_word word = ILG_Vector_Word(at, OP_LVS);
  // The first element of a pair lies in the upper half when pairs are in memory order, and in the
  // lower half otherwise.
  if (at.packed_form()) word.set_half(at.pairs_in_memory_order() ? HALF_UP : HALF_LO);
  return ILG_Append(at, OPER_New_Element_Move(word, dest, vector, element));
}

TEMP* ILG_Emit_Compress_Op(const ILG_cursor& at, TEMP* source) {
  ++at.loop()->info->n_vcompress;
  report_loop_vector_diag(at.loop(), MSG_VCOMPRESS_GENERATED, at.position);
  return ILG_Emit_Binary_Op(at, OP_VCOMPRESS, {at, source->dtype}, source);
}

// ---- Masks

TEMP* ILG_Emit_Vfmask(const ILG_cursor& at, operand_type_code type, VALUE* x, comparison_code relation, VALUE* y) {
  return ILG_Emit_Ternary_Op(at, {OP_VFMASK, type, relation}, ILG_New_Mask_Temp(at), x, y);
}

TEMP* ILG_Emit_Mask_Merge(const ILG_cursor& at, bool single, comparison_code relation, operand_type_code type,
                          TEMP* dest, VALUE* x, VALUE* y, VALUE* if_set, VALUE* if_clear) {
  TEMP* holds = ILG_Emit_Vfmask(at, type, x, relation, y);
  // With `single`, the merge goes straight into `dest`. Otherwise the choice is made in a temp
  // first, and the second merge, under the cursor's own mask, keeps the lanes of `dest` outside
  // that mask.
  if (single) {
    ILG_Emit_Vmrg(at.under(holds), dest, if_set, if_clear);
  } else {
    TEMP* merged = ILG_Emit_Vmrg(at.under(holds), {at, dest->dtype}, if_set, if_clear);
    ILG_Emit_Vmrg(at, dest, merged, dest);
  }
  // dest already held if_set where the relation holds, and changed where it does not.
  if (dest == if_set) return ILG_Emit_Mask_Op(at.unmasked(), OP_MNEG, {holds}, holds);
  // The result is the mask of the lanes where `dest` may have changed. If it already held the
  // value for clear lanes, those are where the relation holds; if it was neither value, all lanes
  // of the cursor count, and the answer may be null when there is no mask.
  return dest == if_clear ? holds : at.mask;
}

TEMP* ILG_Emit_Mask_Op(const ILG_cursor& at, operation_group group, Span<VALUE* const> masks, TEMP* dest) {
  return ILG_Emit_Vector_Op(at, group, dest ? dest : ILG_New_Mask_Temp(at), masks);
}

TEMP* ILG_Within_Mask(const ILG_cursor& at, TEMP* mask, bool negate) {
  // The operands are ordered for OP_MNND, which complements its first one: the result is the lanes
  // of the cursor's mask that are not in `mask`.
  if (at.mask) return ILG_Emit_Mask_Op(at, negate ? OP_MNND : OP_MAND, {mask, at.mask});
  // With no cursor mask and no negation `mask` itself is returned, so a caller must not take the
  // result for a fresh temp that it may overwrite.
  return negate ? ILG_Emit_Mask_Op(at, OP_MNEG, {mask}) : mask;
}

void ILG_Fill_Mask(const ILG_cursor& at, TEMP* mask, bool value) {
  VALUE* zero = CONST_Int(DTYPE_SI32, 0);
  // Comparing zero with itself gives the same answer in every lane: 0 == 0 sets them all, 0 != 0
  // clears them all. The cursor's mask is dropped so that no lane is left out.
  ILG_Emit_Ternary_Op(at.unmasked(), {OP_VFMASK, TC_SI32, value ? CMP_EQ : CMP_NE}, mask, zero, zero);
}

TEMP* ILG_Measure_Mask(const ILG_cursor& at, operation_group group) {
  // The cursor must have a mask, as it is the operand measured. ILG_Mask_Count checks for this and
  // answers with the length when there is none, since then every lane is active.
  return ILG_Emit_Binary_Op(at, group, ILG_New_Vector_Temp(DTYPE_SI32), at.mask);
}

VALUE* ILG_Mask_Count(const ILG_cursor& at) { return at.mask ? ILG_Measure_Mask(at, OP_MPOPCNT) : at.length; }

TEMP* ILG_Mask_Half(const ILG_cursor& at, packed_half half) {
  return ILG_Emit_Mask_Op(at.whole(), half == HALF_UP ? OP_MGETHI : OP_MGETLO, {at.mask});
}

// ---- Looking back

BBLOCK* ILG_Single_Pred_Block(BBLOCK* block) {
  BBLOCK* pred = BBLOCK_Only_Pred(block);
  // Null as well if the predecessor or its partner is masked, so a caller gets only a block whose
  // code ran for all lanes.
  if (!pred || vblock(pred).masked) return nullptr;
  BBLOCK* partner = vblock(pred).partner;
  return partner && vblock(partner).masked ? nullptr : pred;
}

namespace {

// Over empty blocks by `step`, as long as each one reached has only the block before it on its other side.
BBLOCK* first_full_block(BBLOCK* block, BBLOCK* (*step)(const BBLOCK*), BBLOCK* (*back)(const BBLOCK*)) {
  std::set<const BBLOCK*> seen;
  // The set ends a ring of empty blocks. The block returned is then an empty one, whose statement
  // is null, so both callers answer null.
  while (block && !block->first_stat && seen.insert(block).second) {
    block = step(block);
    if (block && !back(block)) return nullptr;
  }
  return block;
}

}  // namespace

STAT* ILG_Forward_First_Stat(BBLOCK* block) {
  block = first_full_block(block, BBLOCK_Only_Succ, BBLOCK_Only_Pred);
  return block ? block->first_stat : nullptr;
}

STAT* ILG_Backward_Last_Stat(BBLOCK* block) {
  block = first_full_block(block, BBLOCK_Only_Pred, BBLOCK_Only_Succ);
  return block ? block->last_stat : nullptr;
}

bool ILG_Single_Reaching_Def_Is(const VALUE* value, const STAT* def, const STAT* reader) {
  // False if the reader does not use the value at all, or if more than one definition reaches it.
  const TUSE* use = VEC_Use_Of_Value(reader, value);
  const TDEF* only = use ? TUSE_Only_Def(use) : nullptr;
  return only && only->stat == def;
}

ILG_earlier_stats::ILG_earlier_stats(BBLOCK* block, std::vector<const VALUE*> inputs, int limit)
    : block_(block), inputs_(std::move(inputs)), limit_(limit) {}

const OPER* ILG_earlier_stats::next() {
  // What the last returned statement defines is recorded only now, on moving past it. So while a
  // statement is at hand, `changed_` holds just the definitions that come after it.
  if (at_)
    for (VALUE* defined : at_->oper->defs()) changed_.push_back(defined);
  // Starts at the end of the block and goes backward, then on to the only predecessor, skipping
  // empty blocks. When no such predecessor is left `block_` is null, so next must not be called
  // again after it has returned null.
  at_ = at_ ? at_->prev : block_->last_stat;
  while (!at_ && (block_ = BBLOCK_Only_Pred(block_))) at_ = block_->last_stat;
  // The limit counts statements over the whole walk, across blocks. The start of a loop ends it
  // too, since statements before it run once and not on each iteration.
  if (!at_ || limit_-- <= 0 || at_->oper->is(OP_LOOP_BEGIN)) return nullptr;
  // A statement that redefines an input is not returned itself, and nothing before it is reached,
  // because the input had another value there.
  for (const VALUE* input : inputs_)
    if (at_->oper->defs().contains(input)) return nullptr;
  return at_->oper;
}

// Speaks only of statements the walk has already passed, so the answer is relative to the
// statement last returned and grows as the walk goes on.
bool ILG_earlier_stats::changes_later(const VALUE* value) const {
  return std::find(changed_.begin(), changed_.end(), value) != changed_.end();
}
