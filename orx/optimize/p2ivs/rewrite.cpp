// Makes the temps that strength reduction has chosen, and lets the loop use them.

#include "const/const.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "p2ivr/ivn.h"
#include "p2ivs/ivs.h"
#include "symtab/names.h"
#include "util/numeric.h"

namespace {

int temp_count = 0;

// The type in which the parts of a value of this type are computed.
DTYPE arithmetic_dtype(DTYPE dtype) { return DTYPE_Is_Pointer(dtype) ? DTYPE_SI64 : dtype; }

// A sum of constants alone, such as the advance of a derived temp by a constant step, takes its type from the
// variable's increments: 64-bit ones count in SI64, 32-bit ones in SI32 unless the sum is added into 64 bits.
DTYPE open_sum_dtype(const BasicVariable& variable, bool goes_into_64_bits) {
  switch (variable.increments.front()->oper->type()) {
    case TC_P64:
    case TC_I64:
    case TC_SI64: return DTYPE_SI64;
    case TC_I32:
    case TC_SI32: return goes_into_64_bits ? DTYPE_SI64 : DTYPE_SI32;
    default: internal_error("Unexpected induction variable increment");
  }
}

SumWriter writer_before(STAT* stat) { return {Destination::before_stat, stat->bblock, stat, stat->oper->position}; }

SumWriter pre_header_writer(const QLOOP* loop, const BasicVariable& variable) {
  return {Destination::block_end, loop->pre_header, nullptr, variable.increments.front()->oper->position};
}

// The loop's own marker stays first.
SumWriter header_writer(const QLOOP* loop, const BasicVariable& variable) {
  POSITION* position = variable.increments.front()->oper->position;
  STAT* first = loop->header->first_stat;
  if (first && first->oper->is(OP_LOOP_BEGIN)) return {Destination::after_stat, loop->header, first, position};
  return {Destination::block_start, loop->header, nullptr, position};
}

TEMP* temp_of(DerivedTemp& derived) {
  if (!derived.temp) derived.temp = IVS_New_Temp(derived.dtype, derived.namesake);
  return derived.temp;
}

const SUM* times(const SUM* a, const SUM* b) { return DE_Multiply_Sums(IVS_pool, DE_UNLIMITED, a, b); }

// The whole address now lies in the two operands, so an array access adds nothing of its own to them.
void readdress(OPER* op, VALUE* pointer, VALUE* distance) {
  op->base() = pointer;
  op->offset() = distance;
  if (op->has(SLOT_array_displacement)) op->displacement() = CONST_Int(DTYPE_SI64, 0);
}

// An address operand is 64 bits wide.
VALUE* widened(SumWriter& writer, VALUE* value) {
  if (!VALUE_Is_Temp(value) || DTYPE_Width(value->dtype) != 32) return value;
  const DTYPE wide = DTYPE_Is_Signed(value->dtype) ? DTYPE_SI64 : DTYPE_I64;
  return writer.write(OPER_New_Conversion(OP_CONV, IVS_New_Temp(wide), value))->oper->dest();
}

// The DERIV_ASSIGN generates no code. It lets derivations see the new temp as a function of the old variable.
void start_derived(const QLOOP* loop, const BasicVariable& variable, DerivedTemp& derived) {
  TEMP* temp = temp_of(derived);
  const SUM* scaled = times(derived.function.coefficient, IVS_Value_Sum(variable.temp, variable.temp->dtype));
  const SUM* value = DE_Add_Sums(IVS_pool, DE_UNLIMITED, scaled, derived.function.offset);

  SumWriter before = pre_header_writer(loop, variable), at_top = header_writer(loop, variable);
  before.write(OPER_New_Assign(temp, before.IVS_Gen_Sum(value, temp->dtype)));
  at_top.write(OPER_New_Unary(OP_DERIV_ASSIGN, temp, at_top.IVS_Gen_Sum(value, temp->dtype)));

  for (STAT* stat : variable.increments) {
    const std::optional<Increment> increment = OPER_As_Increment(stat->oper);
    require(increment.has_value(), "Bad primary induction stat.");
    const SUM* advance = times(derived.function.coefficient, IVS_Value_Sum(increment->step, variable.temp->dtype));
    const bool is_open = advance->is_constant() && P2OPT_ivs_preserve_expression_data_type;
    const DTYPE step_dtype =
        is_open ? open_sum_dtype(variable, DTYPE_Width(temp->dtype) == 64) : arithmetic_dtype(temp->dtype);
    VALUE* step = before.IVS_Gen_Sum(advance, step_dtype);
    OPER* op = OPER_New_Nary({OP_GADD, VALUE_Type_Code(temp)}, temp, {temp, step}, {false, increment->subtracted});
    SumWriter(Destination::after_stat, stat->bblock, stat, stat->oper->position).write(OPER_Inherit(op, stat->oper));
  }
  IVR_changed = true;
}

void replace_by_copy(STAT* stat, TEMP* source) {
  VALUE* dest = stat->oper->dest();
  OPER* copy =
      dest->dtype == source->dtype ? OPER_New_Assign(dest, source) : OPER_New_Conversion(OP_CONV, dest, source);
  STAT_Replace_Oper(stat, OPER_Inherit(copy, stat->oper));
}

}  // namespace

void IVS_Reset() { temp_count = 0; }

TEMP* IVS_New_Temp(DTYPE dtype, const TEMP* namesake) {
  ++temp_count;
  return TEMP_Create(dtype, namesake && namesake->name ? SYMTAB_Make_Qualified_Name(namesake->name, "ivs", temp_count)
                                                       : SYMTAB_Make_Unique_Name("ivs", temp_count));
}

SumWriter::SumWriter(Destination destination, BBLOCK* block, STAT* anchor, POSITION* position)
    : destination_(destination), block_(block), anchor_(anchor), position_(position) {
  // What was first in the block stays behind everything written, so the statements keep their order.
  if (destination == Destination::block_start) anchor_ = block->first_stat;
}

STAT* SumWriter::write(OPER* op) {
  op->position = position_;
  STAT* stat = new_stat(op);
  switch (destination_) {
    case Destination::before_stat: return STAT_Insert_Before(anchor_, stat);
    case Destination::after_stat: return anchor_ = STAT_Insert_After(anchor_, stat);
    case Destination::block_start:
      return anchor_ ? STAT_Insert_Before(anchor_, stat) : BBLOCK_Append_Stat(block_, stat);
    case Destination::block_end: return BBLOCK_Append_Stat(block_, stat);
  }
  internal_error("Unrecognized destination.");
}

VALUE* SumWriter::converted(VALUE* value, DTYPE dtype) {
  if (value->dtype == dtype) return value;
  if (value->dtype == DTYPE_I32 && dtype != DTYPE_SI32 && P2OPT_ivs_insert_conv_si32_i32)
    value = converted(value, DTYPE_SI32);
  return write(OPER_New_Conversion(OP_CONV, IVS_New_Temp(dtype), value))->oper->dest();
}

VALUE* SumWriter::IVS_Gen_Factor(const DE_FACTOR* factor, DTYPE dtype) {
  require(factor->kind == DE_TEMP, "Unexpected factor type.");
  VALUE* value = factor->temp;
  if (VALUE_Is_Ltconst(value)) value = write(OPER_New_Assign(IVS_New_Temp(value->dtype), value))->oper->dest();
  return converted(value, dtype);
}

VALUE* SumWriter::IVS_Gen_Term(int64_t coefficient, const TERM* term, DTYPE dtype) {
  std::vector<VALUE*> factors;
  for (const DE_FACTOR* factor : term->factors) factors.push_back(IVS_Gen_Factor(factor, dtype));
  if (coefficient != 1 || factors.empty()) factors.push_back(CONST_Int(dtype, coefficient));
  if (factors.size() == 1) return factors.front();
  return write(OPER_New_Nary({OP_GIMUL, dtype_value_kind(dtype)}, IVS_New_Temp(dtype), factors))->oper->dest();
}

VALUE* SumWriter::IVS_Gen_Sum(const SUM* sum, DTYPE dtype) {
  if (sum->is_constant()) return CONST_Int(dtype, sum->constant());
  const SUM_PAIR* pointer = DTYPE_Is_Pointer(dtype) ? IVS_Pointer_Term(sum) : nullptr;
  std::vector<VALUE*> operands;
  std::vector<int32_t> subtracted;
  for (const SUM_PAIR& pair : sum->pairs) {
    if (pair.coefficient == 0) continue;
    subtracted.push_back(pair.coefficient == -1 && pair.term != unit_TERM);
    operands.push_back(IVS_Gen_Term(subtracted.back() ? 1 : pair.coefficient, pair.term,
                                    &pair == pointer ? dtype : arithmetic_dtype(dtype)));
  }
  if (operands.size() == 1 && !subtracted.front()) return converted(operands.front(), dtype);
  const operand_type_code type = dtype_value_kind(dtype);
  OPER* op = operands.size() == 1 ? OPER_New_Unary({OP_NEG, type}, IVS_New_Temp(dtype), operands.front())
                                  : OPER_New_Nary({OP_GADD, type}, IVS_New_Temp(dtype), operands, subtracted);
  return write(op)->oper->dest();
}

void IVS_Rewrite_Memory_References(const QLOOP* loop, BasicVariable& variable) {
  SumWriter before = pre_header_writer(loop, variable);
  for (const MemoryGroup& group : variable.groups) {
    if (!group.used) continue;
    DerivedTemp& derived = IVS_Base_Derived(variable, *group.base);
    const SUM* rest = DE_Subtract_Sums(IVS_pool, DE_UNLIMITED, group.address.offset, derived.function.offset);
    const bool is_pointer = IVS_Pointer_Term(rest);
    VALUE* fixed = widened(before, before.IVS_Gen_Sum(rest, is_pointer ? DTYPE_P64 : DTYPE_SI64));
    for (STAT* access : group.accesses) {
      SumWriter at_access = writer_before(access);
      VALUE* moving = widened(at_access, temp_of(derived));
      readdress(access->oper, is_pointer ? fixed : moving, is_pointer ? moving : fixed);
    }
  }
}

// With D = difference + c, the test `difference relation 0` is `D relation c - k`, where k is the comparison's own
// constant. A constant that does not fit in 32 bits is compared in SI64.
void IVS_Rewrite_Comparisons(BasicVariable& variable) {
  for (const Comparison& comparison : variable.comparisons) {
    if (!comparison.used) continue;
    DerivedTemp& derived = IVS_Base_Derived(variable, *comparison.base);
    OPER* op = comparison.stat->oper;
    const int64_t constant =
        wrapping_difference(derived.function.offset->constant(), comparison.difference.offset->constant());
    // Against a constant bound the new constant must stay within reach of the old one.
    int64_t distance = 0;
    if (CONST_Is_Int(op->src2()) && __builtin_sub_overflow(constant, CONST_Int_Value(op->src2()), &distance)) continue;
    TEMP* temp = temp_of(derived);
    // A pointer-kind difference goes below zero inside the loop, so it is compared as a signed number.
    if (DTYPE_Is_Pointer(temp->dtype)) {
      op->src1() = writer_before(comparison.stat).converted(temp, DTYPE_SI64);
      op->src2() = CONST_Int(DTYPE_SI64, constant);
      op->set_type(TC_SI64);
    } else if (constant == int64_t(int32_t(constant))) {
      op->src1() = temp;
      op->src2() = CONST_Int(temp->dtype, constant);
      op->set_type(VALUE_Type_Code(temp));
    } else {
      VALUE* wide = temp;
      if (DTYPE_Width(temp->dtype) == 32) {
        const DTYPE to = temp->dtype == DTYPE_SI32 ? DTYPE_SI64 : DTYPE_I64;
        wide = writer_before(comparison.stat).write(OPER_New_Conversion(OP_CONV, IVS_New_Temp(to), temp))->oper->dest();
      }
      op->src1() = wide;
      op->src2() = CONST_Int(DTYPE_SI64, constant);
      op->set_type(TC_SI64);
    }
    op->set_comparison(comparison.relation);
  }
}

void IVS_Rewrite(const QLOOP* loop, BasicVariable& variable) {
  for (Base& base : variable.bases) {
    for (DerivedTemp& derived : base.derived) {
      if (!derived.needed) continue;
      if (derived.temp != variable.temp) start_derived(loop, variable, derived);
      for (STAT* stat : derived.replaces) replace_by_copy(stat, derived.temp);
    }
  }
}
