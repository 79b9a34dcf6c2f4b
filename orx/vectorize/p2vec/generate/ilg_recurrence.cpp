// First-order recurrences, x = x + a[i], x = x * m[i] and their mixtures, through the machine's iteration instructions.
// These exist for floating values only: integers make the way through F64, where a strip's additions are exact.
#include "p2vec/generate/ilg_access.h"
#include "util/fatal.h"

namespace {

// x becomes (x + before) * factor + after; any of the lists may be empty.
struct affine_step {
  operand_list before, factors, after;
};

class Recurrence {
 public:
  Recurrence(vector_piece& piece, const idiom_chain& chain)
      : piece_(piece),
        at_(piece.body),
        chain_(chain),
        dtype_(chain.dtype()),
        work_dtype_(DTYPE_Is_Float(dtype_) ? dtype_ : DTYPE_F64),
        sum_(OP_GADD, dtype_value_kind(dtype_)),
        product_(DTYPE_Is_Float(dtype_) ? OP_GFMUL : OP_GIMUL, dtype_value_kind(dtype_)) {}

  void generate() {
    VALUE* carried = chain_.loaded ? chain_.loaded : chain_.running(0);
    TEMP* values = iterate(floating(ILG_Emit_Conv(at_, dtype_, carried)));
    if (work_dtype_ != dtype_) values = ILG_Emit_Vconv(at_, dtype_, ILG_Emit_Vconv(at_, DTYPE_SI64, values));
    if (has_readers_on_the_way()) ILG_Rebase_Moved_Stat(values, carried);
    if (!chain_.loaded)
      ILG_Emit_Assign(at_, VALUE_As_Temp(carried),
                      ILG_Emit_Conv(at_, carried->dtype, ILG_Last_Element(at_, values).value));
    ILG_Finish_Result(piece_, chain_.members[chain_.last_step]->oper()->dest(), values);
  }

 private:
  static void append(operand_list& list, const operand_list& more) {
    for (int i = 0; i < more.size(); ++i) list.add(more.values[i], more.inverted[i]);
  }

  VALUE* scaled(const operand_list& terms, const operand_list& factors) const {
    operand_list product{ILG_Combine(at_, sum_, dtype_, terms)};
    append(product, factors);
    return ILG_Combine(at_, product_, dtype_, product);
  }

  void multiply(affine_step& total, const operand_list& factors) const {
    if (total.after.size()) total.after = {scaled(total.after, factors)};
    append(total.factors, factors);
  }

  affine_step compose_steps() const {
    affine_step total;
    for (const chain_step& step : ILG_Collect_Steps(piece_, chain_)) {
      if (step.negates) multiply(total, {CONST_Make(dtype_, -1)});
      if (step.word.is(OP_GADD))
        append(total.factors.size() ? total.after : total.before, step.operands);
      else
        multiply(total, step.operands);
    }
    // No instruction adds on both sides of the multiplication.
    if (total.before.size() && total.after.size())
      total.after.add(scaled(std::exchange(total.before, {}), total.factors));
    return total;
  }

  // Integers count as signed, which keeps small what is small modulo the width.
  VALUE* floating(VALUE* value) const {
    if (dtype_ == work_dtype_) return value;
    const DTYPE as_signed = DTYPE_Make(BTYPE_SI, DTYPE_Width(value->dtype));
    if (!VALUE_Is_Vector_Temp(value)) return ILG_Emit_Conv(at_, work_dtype_, ILG_Emit_Conv(at_, as_signed, value));
    return ILG_Emit_Vconv(at_, work_dtype_, ILG_Emit_Vconv(at_, as_signed, VALUE_As_Temp(value)));
  }

  TEMP* ILG_Float_Coefficient(operation_word word, const operand_list& operands) const {
    return ILG_Broadcast_Operand(at_, floating(ILG_Combine(at_, word, dtype_, operands)));
  }

  // One term that is subtracted makes the instruction subtract; the others are added up with their signs.
  struct recurrence_addend {
    TEMP* coefficient;
    bool subtracts;
  };
  recurrence_addend ILG_Recurrence_Addend(operand_list terms) const {
    const bool subtracts = terms.size() == 1 && std::exchange(terms.inverted[0], false);
    return {ILG_Float_Coefficient(sum_, terms), subtracts};
  }

  // A divisor among the factors is multiplied in as its reciprocal.
  TEMP* ILG_Recurrence_Factor(const operand_list& factors) const { return ILG_Float_Coefficient(product_, factors); }

  // x = x + a[i]: the terms come from the sum's collector. A chain that subtracts x itself is x times -1, plus them.
  TEMP* add_terms(VALUE* start) const {
    operand_list terms;
    int count;
    bool all_invariant, variable_negated;
    operation_word word = OP_NOP;
    ILG_Collect_Sum_Terms(piece_, chain_.head(), chain_.running(chain_.first_step), &terms, &count, &all_invariant,
                          &variable_negated, &word, at_.mask, at_.length);
    const recurrence_addend added = ILG_Recurrence_Addend(terms);
    if (!variable_negated) return emit(added.subtracts ? OP_VFIS : OP_VFIA, {start, added.coefficient});
    TEMP* factor = ILG_Recurrence_Factor({CONST_Make(dtype_, -1)});
    return emit(added.subtracts ? OP_VFIMS : OP_VFIMA, {start, factor, added.coefficient});
  }

  TEMP* emit(operation_group group, Span<VALUE* const> operands) const {
    return ILG_Emit_Vector_Op(at_, {group, dtype_value_kind(work_dtype_)}, {at_, work_dtype_}, operands);
  }

  TEMP* iterate(VALUE* start) const {
    if (chain_.head()->vs_type == VS_IT_A) return add_terms(start);
    const affine_step step = compose_steps();
    const operand_list& terms = step.before.size() ? step.before : step.after;
    const recurrence_addend added = terms.size() ? ILG_Recurrence_Addend(terms) : recurrence_addend{nullptr, false};
    const bool subtracts = added.subtracts;
    VALUE* addend = added.coefficient;
    VALUE* factor = step.factors.size() ? ILG_Recurrence_Factor(step.factors) : nullptr;

    if (!addend) return emit(OP_VFIM, {start, factor});
    if (!factor) return emit(subtracts ? OP_VFIS : OP_VFIA, {start, addend});
    if (step.before.size()) return emit(subtracts ? OP_VFISM : OP_VFIAM, {start, addend, factor});
    return emit(subtracts ? OP_VFIMS : OP_VFIMA, {start, factor, addend});
  }

  bool has_readers_on_the_way() const {
    for (int k = 0; k < chain_.last_step; ++k)
      if (chain_.members[k]->stat->tdefs[0]->reached_uses.size() > 1) return true;
    return false;
  }

  // Once each iteration's incoming value is known, the members are ordinary statements.
  void ILG_Rebase_Moved_Stat(TEMP* values, VALUE* carried) const {
    TEMP* incoming = ILG_Emit_Vmv(at_, {at_, dtype_}, values, CONST_Int(DTYPE_SI32, MVL - 1));
    incoming = ILG_Emit_Vconv(at_, carried->dtype, incoming);
    ILG_Append(at_, OPER_New_Element_Move(OP_LSV, incoming, carried, CONST_Int(DTYPE_SI32, 0)));
    if (chain_.loaded)
      ILG_Finish_Result(piece_, chain_.running(1), incoming);
    else
      piece_.captured[{chain_.members[0], carried}] = incoming;
    for (int k = chain_.loaded ? 1 : 0; k < chain_.last_step; ++k) ILG_Vectorize_Arith_Stat(piece_, chain_.members[k]);
  }

  vector_piece& piece_;
  const ILG_cursor& at_;
  const idiom_chain& chain_;
  const DTYPE dtype_, work_dtype_;
  const operation_word sum_, product_;
};

}  // namespace

void ILG_Gen_Recurrence(vector_piece& piece, const idiom_chain& chain) {
  require(!piece.body.mask, "A recurrence runs under a mask.");
  Recurrence(piece, chain).generate();
}
