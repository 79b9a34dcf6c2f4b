// Appends single operations to generated code. Callers name the plain vector groups; in a packed loop these become
// their packed counterparts, and a vector of 64-bit integers keeps only the lower half of each, unless the cursor
// treats elements whole.
#pragma once

#include <vector>

#include "const/const.h"
#include "oper/construct.h"
#include "p2vec/generate/generator.h"

// Where code goes, the elements that it works on, and the loop that it belongs to.
struct ILG_cursor {
  generation_context* context = nullptr;  // null for scalar code, which does not depend on the loop
  BBLOCK* block = nullptr;
  POSITION* position = nullptr;
  VALUE* length = nullptr;
  TEMP* mask = nullptr;         // null for all elements
  bool whole_elements = false;  // an element is one value even in a packed loop

  ILG_cursor under(TEMP* other) const {
    ILG_cursor at = *this;
    at.mask = other;
    return at;
  }
  ILG_cursor unmasked() const { return under(nullptr); }
  ILG_cursor with_length(VALUE* other) const {
    ILG_cursor at = *this;
    at.length = other;
    return at;
  }
  ILG_cursor whole() const {
    ILG_cursor at = *this;
    at.whole_elements = true;
    return at;
  }
  vector_lanes lanes() const { return {mask, length}; }

  // The loop's packed forms, as operations at this cursor see them.
  bool packed() const { return !whole_elements && context->packed; }
  bool packed_stencil() const { return !whole_elements && context->packed_stencil; }
  bool packed_form() const { return packed() || packed_stencil(); }
  // Whether the earlier of an element's two iterations is in its lower half, as in memory, and not in the upper one.
  bool pairs_in_memory_order() const { return packed_stencil() || (packed() && context->packed_double_load_store); }
  QLOOP* loop() const { return context->loop; }

  void continue_in(BBLOCK* next) {
    add_flow_edge(block, next);
    block = next;
  }
};

// Of the type that an element of the cursor's vectors has for `dtype`.
TEMP* ILG_New_Vector_Reg_Temp(const ILG_cursor& at, DTYPE dtype);
// The same, keeping whatever vector record the new temp is made with.
TEMP* ILG_New_Vector_Reg_Temp_Raw(const ILG_cursor& at, DTYPE dtype);
TEMP* ILG_New_Mask_Temp(const ILG_cursor& at);

// The destination of a vector operation: a given temp, or a new one of a given type.
struct vector_dest {
  vector_dest(TEMP* temp) : temp(temp) {}
  vector_dest(const ILG_cursor& at, DTYPE dtype) : temp(ILG_New_Vector_Reg_Temp(at, dtype)) {}
  TEMP* temp;
};

// The operands of a sum or a product; an inverted one is subtracted, or divides.
struct operand_list {
  std::vector<VALUE*> values;
  std::vector<int32_t> inverted;

  operand_list() = default;
  operand_list(std::initializer_list<VALUE*> plain) : values(plain), inverted(plain.size()) {}
  operand_list(VALUE* x, VALUE* y, bool invert_y) : values{x, y}, inverted{false, invert_y} {}

  int size() const { return values.size(); }
  bool has_vector() const;
  bool has_inverted() const;
  void add(VALUE* value, bool invert = false) {
    values.push_back(value);
    inverted.push_back(invert);
  }
};

// The lists that the n-ary emitters take.
inline operand_list ILG_Make_Pair_List(VALUE* a, VALUE* b) { return {a, b}; }
inline std::vector<int32_t> ILG_Make_Int_Pair(int32_t a, int32_t b) { return {a, b}; }
inline operand_list ILG_Make_Single_List(VALUE* a) { return {a}; }

// ---- Scalar code

STAT* ILG_Append(const ILG_cursor& at, OPER* op);
// Keeps the operation's position, and moves on to a new block behind a call that ends its own.
STAT* ILG_Append_Own(ILG_cursor& at, OPER* op);

TEMP* ILG_Emit_Assign(const ILG_cursor& at, TEMP* dest, VALUE* source);
// Scalar accesses in the type of the value: of an array element, and through a pointer.
STAT* ILG_Emit_Ald(const ILG_cursor& at, TEMP* dest, const memory_address& address);
STAT* ILG_Emit_Ast(const ILG_cursor& at, VALUE* value, const memory_address& address);
STAT* ILG_Emit_Ld(const ILG_cursor& at, TEMP* dest, const memory_address& address);
// Between integer types, or from one to a floating type. A value of that type is returned as it is.
VALUE* ILG_Emit_Conv(const ILG_cursor& at, DTYPE dtype, VALUE* value);
// As SI64, taking a 32-bit value as signed whatever its type: an unsigned step may be a negative one that wraps.
VALUE* ILG_Index_Operand(const ILG_cursor& at, VALUE* value, bool negate = false);
// In the type of `x`.
VALUE* ILG_Add(const ILG_cursor& at, VALUE* x, VALUE* y, bool subtract = false, TEMP* dest = nullptr);
VALUE* ILG_Add(const ILG_cursor& at, VALUE* x, int64_t n);
VALUE* ILG_Multiply(const ILG_cursor& at, VALUE* x, VALUE* y);
// The plain form adds, multiplies or combines every operand; the signed form takes each one's subtract or divide flag.
TEMP* ILG_Emit_Nary_Op(const ILG_cursor& at, operation_word word, TEMP* dest, const std::vector<VALUE*>& operands);
TEMP* ILG_Emit_Nary_Signed_Op(const ILG_cursor& at, operation_word word, TEMP* dest, const operand_list& operands);
// dest = (x relation y) ? if_true : if_false
TEMP* ILG_Emit_Select(const ILG_cursor& at, TEMP* dest, VALUE* x, comparison_code relation, VALUE* y, VALUE* if_true,
                      VALUE* if_false);
// The caller adds the edges.
void ILG_Emit_Branch(const ILG_cursor& at, VALUE* x, comparison_code relation, VALUE* y);
// Moves into code that runs only if the relation holds. The caller goes on with `continue_in` of the block returned.
BBLOCK* ILG_Begin_If(ILG_cursor& at, VALUE* x, comparison_code relation, VALUE* y);

// ---- Vector code. An operand may be a scalar unless the machine has no such form.

// The word that the loop in hand uses for a plain vector word.
operation_word ILG_Vector_Word(const ILG_cursor& at, operation_word word);
// For a group with a fixed number of operands.
TEMP* ILG_Emit_Vector_Op(const ILG_cursor& at, operation_word word, vector_dest dest, Span<VALUE* const> operands);
// Its forms of one, two and three sources. A VEXPAND is counted and reported.
TEMP* ILG_Emit_Binary_Op(const ILG_cursor& at, operation_word word, vector_dest dest, VALUE* source);
TEMP* ILG_Emit_Ternary_Op(const ILG_cursor& at, operation_word word, vector_dest dest, VALUE* a, VALUE* b);
TEMP* ILG_Emit_Quaternary_Op(const ILG_cursor& at, operation_word word, vector_dest dest, VALUE* a, VALUE* b, VALUE* c);
// The sum of the elements of `source` into element 0 of `dest`, under the cursor's mask and length.
TEMP* ILG_Emit_Vsum(const ILG_cursor& at, operation_word word, vector_dest dest, TEMP* source);
// VGADD, VGIMUL, VGFMUL and the bitwise groups, as a chain of pairs unless a later phase splits them.
TEMP* ILG_Emit_Vector_Nary(const ILG_cursor& at, operation_word word, vector_dest dest,
                           const std::vector<VALUE*>& operands);
// The same with each operand's subtract or divide flag.
TEMP* ILG_Emit_Vector_Nary_Signed(const ILG_cursor& at, operation_word word, vector_dest dest,
                                  const operand_list& operands);
// The same for one group each. Three or more operands are split into pairs, those of a sum or product only when
// polynomials are not to be expanded.
TEMP* ILG_Emit_Vgadd_Split(const ILG_cursor& at, operation_word word, TEMP* dest, const operand_list& operands);
TEMP* ILG_Emit_Vgfmul_Split(const ILG_cursor& at, operation_word word, TEMP* dest, const operand_list& operands);
TEMP* ILG_Emit_Vgimul_Split(const ILG_cursor& at, operation_word word, TEMP* dest, const operand_list& operands);
TEMP* ILG_Emit_Vgbandor_Split(const ILG_cursor& at, operation_word word, TEMP* dest, const operand_list& operands);
TEMP* ILG_Emit_Vgandor_Split(const ILG_cursor& at, operation_word word, TEMP* dest, const operand_list& operands);
TEMP* ILG_Emit_Vgbxorop_Split(const ILG_cursor& at, operation_word word, TEMP* dest, const operand_list& operands);
// The operands joined by a scalar n-ary operation, or by its vector form if one is a vector. A lone one is returned.
VALUE* ILG_Combine(const ILG_cursor& at, operation_word scalar_word, DTYPE dtype, const operand_list& operands);
// The vector form of a scalar operation, with its modifiers.
operation_word ILG_Vector_Form(operation_word scalar_word);

TEMP* ILG_Emit_Vbrd(const ILG_cursor& at, vector_dest dest, VALUE* scalar);
// The broadcast of a packed loop: the scalar into both halves of a pair, and the pair into every element.
TEMP* ILG_Emit_Op_Pair(const ILG_cursor& at, vector_dest dest, VALUE* scalar);
// A vector is returned as it is.
TEMP* ILG_Broadcast_Operand(const ILG_cursor& at, VALUE* value);
// The packed conversions between 32-bit floating and integer pairs, on both halves. `type` is the source's type and
// `result_type` the destination's; a conversion to an integer truncates, as one in C does.
TEMP* ILG_Emit_Packed_Fix(const ILG_cursor& at, operand_type_code result_type, operand_type_code type, vector_dest dest,
                          VALUE* source);
TEMP* ILG_Emit_Packed_Ilfloat(const ILG_cursor& at, operand_type_code result_type, operand_type_code type,
                              vector_dest dest, VALUE* source);
// Of all elements, whatever the mask.
TEMP* ILG_Emit_Vassign(const ILG_cursor& at, vector_dest dest, VALUE* source);
// dest = mask ? if_set : if_clear
TEMP* ILG_Emit_Vmrg(const ILG_cursor& at, vector_dest dest, VALUE* if_set, VALUE* if_clear);
// VMAX or VMIN for a select of a or b by `relation` (GT, GE, LT or LE) of a with b. `a_value` and `b_value` are the
// values that the select compares, `a` and `b` their vectors.
TEMP* ILG_Emit_Max_Min_Of_Select(const ILG_cursor& at, comparison_code relation, operand_type_code type,
                                 vector_dest dest, const VALUE* a_value, const VALUE* b_value, VALUE* a, VALUE* b,
                                 const VALUE* if_true, const VALUE* if_false);
// Changes the elements of the mask, and no other, not even beyond the length.
void ILG_Merge_Into(const ILG_cursor& at, TEMP* dest, VALUE* value);
TEMP* ILG_Emit_Vconv(const ILG_cursor& at, DTYPE dtype, TEMP* source);
// 0, 1, 2 ... by iteration.
TEMP* ILG_Emit_Vsequence(const ILG_cursor& at, vector_dest dest);
TEMP* ILG_Emit_Vmv(const ILG_cursor& at, vector_dest dest, TEMP* source, VALUE* distance);
TEMP* ILG_Emit_Lvs(const ILG_cursor& at, TEMP* vector, VALUE* element);
// In packed forms, the later of the element's two iterations.
STAT* ILG_Emit_Lvs_Indexed(const ILG_cursor& at, VALUE* dest, VALUE* vector, VALUE* element);
TEMP* ILG_Swap_Halves(const ILG_cursor& at, TEMP* vector, TEMP* dest = nullptr);
// Counted and reported, as a VEXPAND is.
TEMP* ILG_Emit_Compress_Op(const ILG_cursor& at, TEMP* source);

// ---- Masks

// The elements of the cursor's mask for which the relation holds.
TEMP* ILG_Emit_Vfmask(const ILG_cursor& at, operand_type_code type, VALUE* x, comparison_code relation, VALUE* y);
// dest = (x relation y) ? if_set : if_clear within the cursor's mask, leaving dest's other elements alone. With
// `single`, dest takes both sides wherever the relation is evaluated; otherwise a merged temp is merged into dest under
// the cursor's mask. Answers the mask under which dest now holds a value other than the one it had: the relation's
// mask, negated when dest is `if_set`, or the cursor's when dest is neither side.
TEMP* ILG_Emit_Mask_Merge(const ILG_cursor& at, bool single, comparison_code relation, operand_type_code type,
                          TEMP* dest, VALUE* x, VALUE* y, VALUE* if_set, VALUE* if_clear);
// MAND, MOR, MNND or MNEG; `dest` may be null.
TEMP* ILG_Emit_Mask_Op(const ILG_cursor& at, operation_group group, Span<VALUE* const> masks, TEMP* dest = nullptr);
// The elements of the cursor's mask that are in `mask`, or with `negate` those that are not.
TEMP* ILG_Within_Mask(const ILG_cursor& at, TEMP* mask, bool negate = false);
void ILG_Fill_Mask(const ILG_cursor& at, TEMP* mask, bool value);
// MPOPCNT, MLDZ or MTONE of the cursor's mask, as SI32.
TEMP* ILG_Measure_Mask(const ILG_cursor& at, operation_group group);
// The number of elements that the cursor works on.
VALUE* ILG_Mask_Count(const ILG_cursor& at);
// A plain mask from a packed one.
TEMP* ILG_Mask_Half(const ILG_cursor& at, packed_half half);

// ---- Looking back

// The block's only predecessor, unless that or its partner is a masked block: code before a mask's region does not
// run for the same elements as code in it. Null when there are none or several.
BBLOCK* ILG_Single_Pred_Block(BBLOCK* block);
// The first statement reached through single successors, and the last one reached through single predecessors that
// have a single successor; null at a fork or a join.
STAT* ILG_Forward_First_Stat(BBLOCK* block);
STAT* ILG_Backward_Last_Stat(BBLOCK* block);
// Whether the value that `reader` reads comes from `def` alone.
bool ILG_Single_Reaching_Def_Is(const VALUE* value, const STAT* def, const STAT* reader);

// Walks back over the statements that always run before the end of a block, in this strip.
class ILG_earlier_stats {
 public:
  // The walk ends at a definition of one of the `inputs`, and after `limit` statements.
  ILG_earlier_stats(BBLOCK* block, std::vector<const VALUE*> inputs, int limit = 1000);

  const OPER* next();
  // Whether a statement after the one last returned defines the value.
  bool changes_later(const VALUE* value) const;

 private:
  BBLOCK* block_;
  STAT* at_ = nullptr;
  std::vector<const VALUE*> inputs_, changed_;
  int limit_;
};
