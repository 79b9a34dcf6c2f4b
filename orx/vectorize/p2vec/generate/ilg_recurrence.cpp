// First-order recurrences, x = x + a[i], x = x * m[i] and their mixtures, through the machine's iteration instructions.
// These exist for floating values only: integers make the way through F64, where a strip's additions are exact.
//
// The chain's steps come in at most two runs, additions and multiplications, in the order of the kind:
//   VS_IT_A   x' = x + a           VFIA, VFIS
//   VS_IT_M   x' = x * m           VFIM
//   VS_IT_AM  x' = (x + a) * m     VFIAM, VFISM
//   VS_IT_MA  x' = x * m + a       VFIMA, VFIMS
// A lone term that is subtracted takes the subtracting form. A run of additions that subtracts x itself, x' = a - x,
// has no instruction of its own: x * -1 + a is the same sum, down to the sign of a zero, and so is x * -m + a for
// a - x * m; (a - x) * m runs as (x - a) * -m, which differs from it only in that sign, and which the recogniser takes
// only where the arithmetic may be regrouped.
#include "p2vec/generate/ilg_access.h"
#include "util/fatal.h"

namespace {

bool is_addition(const chain_step& step) { return step.word.is(OP_GADD); }
bool is_multiplication(const chain_step& step) { return step.word.is(OP_GFMUL, OP_GIMUL); }

DTYPE work_dtype_of(DTYPE dtype) { return DTYPE_Is_Float(dtype) && DTYPE_Width(dtype) == 32 ? DTYPE_F32 : DTYPE_F64; }

// Integers count as signed, which keeps small what is small modulo the width.
VALUE* as_floating(const ILG_cursor& at, DTYPE work, VALUE* value) {
  if (DTYPE_Is_Float(value->dtype)) return value;
  const DTYPE as_signed = DTYPE_Make(BTYPE_SI, DTYPE_Width(value->dtype));
  if (!VALUE_Is_Vector_Temp(value)) return ILG_Emit_Conv(at, work, ILG_Emit_Conv(at, as_signed, value));
  return ILG_Emit_Vconv(at, work, ILG_Emit_Vconv(at, as_signed, VALUE_As_Temp(value)));
}

TEMP* emit_iteration(const ILG_cursor& at, operation_group group, DTYPE work, Span<VALUE* const> operands) {
  return ILG_Emit_Vector_Op(at, {group, dtype_value_kind(work)}, {at, work}, operands);
}

// Once each iteration's incoming value is known, the members are ordinary statements, for those that read the values
// on the way.
bool has_readers_on_the_way(const idiom_chain& chain) {
  for (int k = 0; k < chain.last_step; ++k)
    if (chain.members[k]->stat->tdefs[0]->reached_uses.size() > 1) return true;
  return false;
}

}  // namespace

// A scalar is made floating and negated before it is broadcast, a vector element by element.
TEMP* ILG_Float_Coefficient(bool scalar, const ILG_cursor& at, DTYPE kind, VALUE* value, bool negate) {
  const DTYPE work = work_dtype_of(kind);
  value = as_floating(at, work, value);
  const operand_type_code type = VALUE_Type_Code(value);
  VALUE* folded = negate && VALUE_Is_Const(value) ? CONST_Negate(value) : nullptr;
  if (folded)
    value = folded;
  else if (negate && scalar)
    value = ILG_Emit_Three_Field_Op(at.block, {OP_NEG, type}, ILG_New_Vector_Temp(value->dtype), value, at.position)
                ->oper->dest();
  else if (negate)
    value = ILG_Emit_Binary_Op(at, {OP_VNEG, type}, {at, value->dtype}, value);
  return ILG_Broadcast_Operand(at, value);
}

// The terms of the run of additions at steps[*chain_end], with the signs that they have in x'. A lone term is used as
// it is, and `subtracts` tells its sign; several are summed, as scalars while they are the same in all elements.
TEMP* ILG_Recurrence_Addend(const ILG_cursor& at, const std::vector<chain_step>& steps, DTYPE kind,
                            bool* variable_negated, bool* subtracts, size_t* chain_end) {
  operand_list terms;
  *variable_negated = false;
  for (; *chain_end < steps.size() && is_addition(steps[*chain_end]); ++*chain_end) {
    const chain_step& step = steps[*chain_end];
    if (step.negates) {
      for (int32_t& inverted : terms.inverted) inverted = !inverted;
      *variable_negated = !*variable_negated;
    }
    for (int i = 0; i < step.operands.size(); ++i) terms.add(step.operands.values[i], step.operands.inverted[i]);
  }
  require(terms.size(), "Missing addend in the iteration.");
  *subtracts = terms.size() == 1 && terms.inverted[0];
  if (terms.size() == 1)
    return ILG_Float_Coefficient(!VALUE_Is_Vector_Temp(terms.values[0]), at, kind, terms.values[0], false);
  VALUE* sum = ILG_Combine(at, {OP_GADD, dtype_value_kind(kind)}, kind, terms);
  return ILG_Float_Coefficient(!VALUE_Is_Vector_Temp(sum), at, kind, sum, false);
}

// The factors of the run of multiplications at steps[*chain_end]. A floating divisor that stands alone becomes its
// reciprocal; `negate` is for the chains that subtract x itself.
TEMP* ILG_Recurrence_Factor(const ILG_cursor& at, const std::vector<chain_step>& steps, DTYPE kind, bool negate,
                            size_t* chain_end) {
  operand_list factors;
  for (; *chain_end < steps.size() && is_multiplication(steps[*chain_end]); ++*chain_end) {
    const chain_step& step = steps[*chain_end];
    for (int i = 0; i < step.operands.size(); ++i) factors.add(step.operands.values[i], step.operands.inverted[i]);
  }
  require(factors.size(), "Missing factor in the iteration.");
  const bool is_float = DTYPE_Is_Float(kind);
  VALUE* product = factors.values[0];
  VALUE* reciprocal = factors.size() == 1 && factors.has_inverted() && VALUE_Is_Const(product)
                          ? CONST_Divide(CONST_Make(product->dtype, 1), product)
                          : nullptr;
  if (reciprocal)
    product = reciprocal;
  else if (factors.size() == 1 && factors.has_inverted() && !VALUE_Is_Vector_Temp(product))
    product = ILG_Emit_Three_Field_Op(at.block, {OP_RECIP, VALUE_Type_Code(product)},
                                      ILG_New_Vector_Temp(product->dtype), product, at.position)
                  ->oper->dest();
  else if (factors.size() > 1 || factors.has_inverted())
    product = ILG_Combine(at, {is_float ? OP_GFMUL : OP_GIMUL, dtype_value_kind(kind)}, kind, factors);
  return ILG_Float_Coefficient(!VALUE_Is_Vector_Temp(product), at, kind, product, negate);
}

void ILG_Gen_Recurrence(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* length) {
  const idiom_chain& chain = ILG_Enter_Idiom(piece, block, vstat, length);
  require(!piece.body.mask, "A recurrence runs under a mask.");
  const ILG_cursor& at = piece.body;
  const DTYPE kind = chain.dtype(), work = work_dtype_of(kind);
  VALUE* carried = chain.loaded ? chain.loaded : chain.running(0);
  VALUE* start = as_floating(at, work, ILG_Emit_Conv(at, kind, carried));

  const std::vector<chain_step> steps = ILG_Collect_Steps(piece, chain);
  size_t chain_end = 0;
  bool negated = false, subtracts = false;
  TEMP* values = nullptr;
  switch (chain.head()->vs_type) {
    case VS_IT_A: {
      TEMP* addend = ILG_Recurrence_Addend(at, steps, kind, &negated, &subtracts, &chain_end);
      if (!negated) {
        values = emit_iteration(at, subtracts ? OP_VFIS : OP_VFIA, work, {start, addend});
        break;
      }
      TEMP* minus_one = ILG_Float_Coefficient(true, at, work, CONST_Make(work, -1), false);
      values = emit_iteration(at, subtracts ? OP_VFIMS : OP_VFIMA, work, {start, minus_one, addend});
      break;
    }
    case VS_IT_M:
      values = emit_iteration(at, OP_VFIM, work, {start, ILG_Recurrence_Factor(at, steps, kind, false, &chain_end)});
      break;
    case VS_IT_AM: {
      TEMP* addend = ILG_Recurrence_Addend(at, steps, kind, &negated, &subtracts, &chain_end);
      TEMP* factor = ILG_Recurrence_Factor(at, steps, kind, negated, &chain_end);
      values = emit_iteration(at, subtracts != negated ? OP_VFISM : OP_VFIAM, work, {start, addend, factor});
      break;
    }
    case VS_IT_MA: {
      // The sign of x in the additions decides the factor's.
      size_t factor_end = 0;
      while (factor_end < steps.size() && is_multiplication(steps[factor_end])) ++factor_end;
      chain_end = factor_end;
      TEMP* addend = ILG_Recurrence_Addend(at, steps, kind, &negated, &subtracts, &chain_end);
      size_t factor_start = 0;
      TEMP* factor = ILG_Recurrence_Factor(at, steps, kind, negated, &factor_start);
      values = emit_iteration(at, subtracts ? OP_VFIMS : OP_VFIMA, work, {start, factor, addend});
      break;
    }
    default: internal_error("Unexpected vstat");
  }
  require(chain_end == steps.size(), "Unexpected step in the iteration.");

  if (work != kind) values = ILG_Emit_Vconv(at, kind, ILG_Emit_Vconv(at, DTYPE_SI64, values));
  if (has_readers_on_the_way(chain)) ILG_Rebase_Moved_Stat(piece, chain, values, carried);
  // The next strip starts from the last element; a single strip leaves x to the values after the loop.
  if (!chain.loaded && !piece.ploop->single_strip)
    ILG_Emit_Assign(at, VALUE_As_Temp(carried), ILG_Emit_Conv(at, carried->dtype, ILG_Last_Element(at, values).value));
  // x' is the last step's result; a store of it, or a copy, after that step is generated as an ordinary statement.
  ILG_Finish_Result(piece, chain.members[chain.last_step]->oper()->dest(), values);
}

// The statements that read values of the chain on the way were put off until the chain was generated. They see the
// iteration's incoming value, the previous element of the values, with the strip's start value in element 0.
void ILG_Rebase_Moved_Stat(vector_piece& piece, const idiom_chain& chain, TEMP* values, VALUE* carried) {
  const ILG_cursor& at = piece.body;
  TEMP* incoming = ILG_Emit_Vmv(at, {at, values->dtype}, values, CONST_Int(DTYPE_SI32, MVL - 1));
  incoming = ILG_Emit_Vconv(at, carried->dtype, incoming);
  ILG_Append(at, OPER_New_Element_Move(OP_LSV, incoming, carried, CONST_Int(DTYPE_SI32, 0)));
  if (chain.loaded)
    ILG_Finish_Result(piece, chain.running(1), incoming);
  else
    piece.captured[{chain.members[0], carried}] = incoming;
  for (int k = chain.loaded ? 1 : 0; k < chain.last_step; ++k) ILG_Vectorize_Arith_Stat(piece, chain.members[k]);
}
