// Moves a constant addend into the address or the sum that uses it: after p = q + 4, a load of [p + 8] reads [q + 12].

#include <optional>

#include "const/const.h"
#include "p2cse/graph.h"
#include "util/fatal.h"

namespace {

struct Displaced {
  VALUE* value;
  int64_t addend;
};

// Sums wrap, so a constant of any signedness can be taken as the signed number with the same low bits.
VALUE* as_signed(VALUE* constant, int width) { return CONST_Convert(DTYPE_Make(BTYPE_SI, width), constant); }

// `temp` as another value plus a constant, from the two-term integer sum that gave it its value. Pointer and floating
// sums are left alone. That value must still be in its own temp: reaching back behind an increment would keep the old
// counter alive. And the sum must have wrapped where the new one will.
std::optional<Displaced> as_displaced(const VALUE* temp, int width) {
  const CSE_NODE* sum = CSE_Interior_Node(temp);
  if (!CSE_Node_Is(sum, OP_GADD)) return {};
  const OPER* op = sum->oper;
  if (op->type() == TC_P64 || TC_Is_Float(op->type())) return {};
  require(TC_Is_Word_Integer(op->type()), "Illegal ARITH op field.");
  if (sum->operands.size() != 2 || TC_Width(op->type()) != width) return {};

  const int constant = CONST_Is_Int(sum->operands[1]->name), other = !constant;
  VALUE* value = CSE_Holder(sum->operands[other]);
  if (!CONST_Is_Int(sum->operands[constant]->name) || op->inverted()[other] || !value) return {};
  if (DTYPE_Width(value->dtype) != width || DTYPE_Width(temp->dtype) != width || CSE_Is_Barrier(op)) return {};

  VALUE* addend = as_signed(sum->operands[constant]->name, width);
  if (op->inverted()[constant]) addend = CONST_Negate(addend);
  if (!addend) return {};
  return Displaced{value, CONST_Int_Value(addend)};
}

bool can_absorb(const VALUE* value, int width) {
  return CONST_Is_Int(value) || (VALUE_Is_Ltconst(value) && width == 64);
}

// Null if the sum overflows. An integer comes out signed.
VALUE* adjusted(VALUE* constant, int64_t addend, bool subtract, int width) {
  VALUE* amount = CONST_Int(DTYPE_Make(BTYPE_SI, width), addend);
  if (subtract) amount = CONST_Negate(amount);
  if (!amount) return nullptr;
  if (VALUE_Is_Ltconst(constant)) return CSE_Ltconst_Add(constant, CONST_Int_Value(amount));
  require(VALUE_Is_Const(constant), "Illegal VALUE_type(*const_ptr).");
  return CONST_Add_Checked(as_signed(constant, width), amount);
}

// The offset keeps its type, and the address is left as it is where the new offset does not fit it.
VALUE* in_type_of(const VALUE* constant, VALUE* sum) {
  if (!sum || !VALUE_Is_Const(sum)) return sum;
  VALUE* kept = CONST_Convert(constant->dtype, sum);
  return kept && CONST_Int_Value(as_signed(kept, 64)) == CONST_Int_Value(sum) ? kept : nullptr;
}

void move_addend(VALUE*& from, VALUE*& to) {
  const auto displaced = can_absorb(to, 64) ? as_displaced(from, 64) : std::nullopt;
  VALUE* sum = displaced ? in_type_of(to, adjusted(to, displaced->addend, false, 64)) : nullptr;
  if (!sum) return;
  from = displaced->value;
  to = sum;
}

void propagate_into_sum(OPER* op) {
  const Span<VALUE*> terms = op->operands();
  const Span<int32_t> inverted = op->inverted();
  const int width = TC_Width(op->type());
  const int constant =
      std::find_if(terms.begin(), terms.end(), [&](VALUE* term) { return can_absorb(term, width); }) - terms.begin();
  if (constant == terms.size()) return;

  for (int i = 0; i < terms.size(); ++i) {
    const auto displaced = as_displaced(terms[i], width);
    if (!displaced) continue;
    VALUE* sum = adjusted(terms[constant], displaced->addend, !inverted[i] != !inverted[constant], width);
    if (!sum) continue;
    if (VALUE_Is_Const(sum) && TC_Is_Unsigned(op->type())) {
      const bool negative = CONST_Sign(sum) < 0;
      const uint64_t bits = CONST_Unsigned_Value(sum);
      sum = CONST_Int(DTYPE_Make(BTYPE_I, width), negative ? -bits : bits);
      if (negative) inverted[constant] = !inverted[constant];
    }
    terms[i] = displaced->value;
    terms[constant] = sum;
  }
}

}  // namespace

void CSE_Propagate_Address_Constant(OPER* op) {
  if (op->is(OP_GADD)) return propagate_into_sum(op);
  require(op->is(OP_LD, OP_ST, OP_ALD, OP_AST, OP_ALD2, OP_AST2), "Illegal GROUP oper field.");
  move_addend(op->base(), op->offset());
  move_addend(op->offset(), op->base());
}
