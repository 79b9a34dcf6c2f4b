// The vector forms of calls of intrinsic routines.
#include <algorithm>

#include "const/ltconst.h"
#include "intrin/intrin.h"
#include "option/settings.h"
#include "p2vec/generate/ilg_piece.h"
#include "util/fatal.h"

namespace {

// x^(numerator/denominator) as root(x)^(1 or 2) * x^multiplications.
struct root_power {
  int numerator, denominator;

  bool squares() const { return numerator % denominator == 2; }
  int multiplications() const { return numerator / denominator; }
  builtin_kind root(bool single) const {
    if (numerator < 0) return single ? BFK_rsqrtf : BFK_rsqrt;
    if (denominator == 2) return single ? BFK_sqrtf : BFK_sqrt;
    return single ? BFK_cbrtf : BFK_cbrt;
  }
};

constexpr root_power root_powers[] = {{-1, 2}, {1, 3}, {1, 2}, {2, 3},  {4, 3}, {3, 2}, {5, 3},
                                      {7, 3},  {5, 2}, {8, 3}, {10, 3}, {7, 2}, {11, 3}};

// Routines of two operands, with the variants that take the first or the second as a scalar.
struct scalar_variants {
  builtin_kind routine, scalar_first, scalar_second;
  int first_parts;  // the arguments that make up the first operand
};

constexpr scalar_variants variant_table[] = {
    {BFK_pow, BFK_spow, BFK_pows, 1},          {BFK_powf, BFK_spowf, BFK_powsf, 1},
    {BFK_powi, BFK_spowi, BFK_powis, 1},       {BFK_powif, BFK_spowif, BFK_powisf, 1},
    {BFK_powi8, BFK_spowi8, BFK_powi8s, 1},    {BFK_powi8f, BFK_spowi8f, BFK_powi8sf, 1},
    {BFK_iipow, BFK_iispow, BFK_iipows, 1},    {BFK_llpow, BFK_llspow, BFK_llpows, 1},
    {BFK_cpow, BFK_cspow, BFK_cpows, 2},       {BFK_cpowf, BFK_cspowf, BFK_cpowsf, 2},
    {BFK_cdiv, BFK_csdiv, BFK_cdivs, 2},       {BFK_cdivf, BFK_csdivf, BFK_cdivsf, 2},
    {BFK_cpowi4, BFK_cspowi4, BFK_cpowi4s, 2}, {BFK_cpowi4f, BFK_cspowi4f, BFK_cpowi4sf, 2},
    {BFK_cpowi8, BFK_cspowi8, BFK_cpowi8s, 2}, {BFK_cpowi8f, BFK_cspowi8f, BFK_cpowi8sf, 2},
};

RDECL* masked_routine(const ILG_cursor& at, builtin_kind builtin) {
  if (!P2OPT_vec_masked_intrinsic_function || at.packed()) return nullptr;
  builtin_kind masked;
  switch (builtin) {
    case BFK_sqrt: masked = BFK_vec_sqrt_m; break;
    case BFK_sqrtf: masked = BFK_vec_sqrtf_m; break;
    case BFK_rsqrt: masked = BFK_vec_rsqrt_m; break;
    case BFK_rsqrtf: masked = BFK_vec_rsqrtf_m; break;
    default: return nullptr;
  }
  return P2OPT_vec_intrin_with_check ? INTRIN_Checked_Routine(masked) : INTRIN_Routine(masked);
}

bool is_instruction(builtin_kind builtin) {
  return P2OPT_use_vfsqrt_instruction && (builtin == BFK_sqrt || builtin == BFK_sqrtf);
}

// Broadcasts what the routine cannot take as a scalar, and returns the variant for the rest.
builtin_kind choose_variant(const ILG_cursor& at, builtin_kind builtin, std::vector<VALUE*>& arguments) {
  auto broadcast = [&](auto begin, auto end) {
    std::transform(begin, end, begin, [&](VALUE* value) { return ILG_Broadcast_Operand(at, value); });
  };
  for (const scalar_variants& variants : variant_table) {
    if (variants.routine != builtin || P2OPT_vec_promote_function_arg || at.packed()) continue;
    const auto second = arguments.begin() + variants.first_parts;
    if (std::none_of(arguments.begin(), second, VALUE_Is_Vector_Temp)) {
      broadcast(second, arguments.end());
      return variants.scalar_first;
    }
    if (std::none_of(second, arguments.end(), VALUE_Is_Vector_Temp)) {
      broadcast(arguments.begin(), second);
      return variants.scalar_second;
    }
  }
  broadcast(arguments.begin(), arguments.end());
  return builtin;
}

// `at` gives the lanes; the call goes to the body.
void ILG_Emit_Call(vector_piece& piece, const ILG_cursor& at, operation_group group, const OPER* model, RDECL* routine,
                   Span<VALUE* const> results, Span<VALUE* const> values) {
  require(routine, "The routine has no vector form.");
  std::vector<call_argument> arguments;
  arguments.reserve(values.size());
  for (int i = 0; i < values.size(); ++i) arguments.emplace_back(values[i], model->argument_vars()[i]);
  OPER* call = OPER_New_Call(model->with_group(group), LTCONST_Rdecl_Address(model->callee()->dtype, routine), results,
                             arguments, at.lanes());
  call->stack_pointer() = model->stack_pointer();
  call->position = at.position;
  ILG_Append_Own(piece.body, call);
}

// A value for which the routine has a harmless result.
VALUE* fill_value(builtin_kind builtin, DTYPE dtype) {
  return CONST_Make(dtype, builtin == BFK_atanh || builtin == BFK_atanhf ? 0 : 1);
}

// Most routines take no mask. The other elements then get a harmless argument, or the active ones are moved together.
// The results hold in the elements of the mask.
void call_vector_routine(vector_piece& piece, const OPER* model, builtin_kind builtin, std::vector<VALUE*> arguments,
                         Span<VALUE* const> results) {
  const ILG_cursor& at = piece.body;
  if (is_instruction(builtin)) {
    ILG_Emit_Vector_Op(at, {OP_VFSQRT, VALUE_Type_Code(results[0])}, VALUE_As_Temp(results[0]),
                       {ILG_Broadcast_Operand(at, arguments[0])});
    return;
  }
  if (P2OPT_vec_masked_intrinsic_function && !at.packed()) P2OPT_vec_masked_sqrt_function = true;
  if (RDECL* routine = at.mask ? masked_routine(at, builtin) : nullptr)
    return ILG_Emit_Call(piece, at, OP_TCALL_V, model, routine, results, {ILG_Broadcast_Operand(at, arguments[0])});

  const bool compresses = at.mask && !P2OPT_vec_filled_intrinsic_function && !at.packed_form();
  if (compresses || piece.info().directives->sparse.on()) piece.needs_empty_test = true;
  for (VALUE*& argument : arguments) {
    if (!at.mask || !VALUE_Is_Vector_Temp(argument)) continue;
    argument = compresses ? ILG_Emit_Vcompress(at, VALUE_As_Temp(argument))
                          : ILG_Emit_Vmrg(at, {at, argument->dtype}, argument, fill_value(builtin, argument->dtype));
  }

  const ILG_cursor call = at.unmasked().with_length(compresses ? ILG_Mask_Count(at) : at.length);
  std::vector<VALUE*> returned(results.begin(), results.end());
  for (VALUE*& result : returned)
    if (compresses) result = ILG_New_Vector_Reg_Temp(at, result->dtype);
  builtin = choose_variant(call, builtin, arguments);
  RDECL* routine = at.packed() ? INTRIN_Packed_Variant(builtin) : INTRIN_Vector_Variant(builtin);
  ILG_Emit_Call(piece, call, OP_TCALL_V, model, routine, returned, arguments);
  for (int i = 0; compresses && i < results.size(); ++i)
    ILG_Emit_Vexpand(at, VALUE_As_Temp(results[i]), VALUE_As_Temp(returned[i]));
}

TEMP* apply(vector_piece& piece, const OPER* model, builtin_kind builtin, VALUE* argument) {
  TEMP* result = ILG_New_Vector_Reg_Temp(piece.body, argument->dtype);
  call_vector_routine(piece, model, builtin, {argument}, {result});
  return result;
}

TEMP* product(const ILG_cursor& at, VALUE* x, VALUE* y) {
  return ILG_Emit_Vector_Nary(at, {OP_VGFMUL, VALUE_Type_Code(x)}, {at, x->dtype}, {x, y});
}

const root_power* find_root_power(const VALUE* exponent) {
  for (const root_power& power : root_powers)
    if (P2OPT_vec_chg_power_to_sqrt && CONST_Is_Float(exponent) &&
        VALUE_Identical(exponent, CONST_Float(exponent->dtype, double(power.numerator) / power.denominator)))
      return &power;
  return nullptr;
}

// Null if the power is left to its own routine.
TEMP* rewrite_power(vector_piece& piece, const OPER* call, VALUE* base, VALUE* exponent) {
  const ILG_cursor& at = piece.body;
  const bool single = base->dtype == DTYPE_F32;
  if (const root_power* power = find_root_power(exponent)) {
    TEMP* result = apply(piece, call, power->root(single), base);
    if (power->squares()) result = product(at, result, result);
    if (power->multiplications() == 0) return result;
    VALUE* whole = base;
    for (int i = 1; i < power->multiplications(); ++i) whole = product(at, whole, base);
    return product(at, result, whole);
  }
  if (!P2OPT_vec_chg_power_to_explog) return nullptr;

  const builtin_kind log = single ? BFK_logf : BFK_log;
  TEMP* logarithm = VALUE_Is_Vector_Temp(base) ? apply(piece, call, log, base) : ILG_New_Vector_Temp(base->dtype);
  if (!VALUE_Is_Vector_Temp(base)) ILG_Emit_Call(piece, at, OP_TCALL, call, INTRIN_Routine(log), {logarithm}, {base});
  return apply(piece, call, single ? BFK_expf : BFK_exp, product(at, logarithm, exponent));
}

bool only_divides_by(const OPER* op, const VALUE* root) {
  if (!op->is(OP_GFMUL)) return op->is(OP_RECIP);
  for (int i = 0; i < op->operands().size(); ++i)
    if ((op->operands()[i] == root) != bool(op->inverted()[i])) return false;
  return true;
}

// If so, its readers are marked to multiply instead.
bool ILG_Sqrt_Feeds_Only_Reciprocals(const vector_piece& piece, const STAT* call) {
  if (call->tdefs.size() != 1) return false;
  const TDEF* root = call->tdefs[0];
  for (const TUSE* use : root->reached_uses) {
    const STAT* reader = use->stat;
    if (use->reaching_defs.size() != 1 || !piece.loop->contains(reader->bblock) || !reader->vstat->is(VS_NORMAL) ||
        reader->vstat->reads_rsqrt || !piece.ploop->contains(reader->vstat) ||
        !only_divides_by(reader->oper, root->value()))
      return false;
  }
  for (const TUSE* use : root->reached_uses) use->stat->vstat->reads_rsqrt = true;
  return true;
}

// creal, cimag and conj are their own vector forms: a call of one takes the two parts of a complex value, and its
// results are those parts, the imaginary one negated by conj. No routine stands behind such a form.
enum class complex_part { none, real, imaginary, conjugate };

complex_part complex_part_of(builtin_kind builtin) {
  switch (builtin) {
    case BFK_creal:
    case BFK_crealf:
    case BFK_creall: return complex_part::real;
    case BFK_cimag:
    case BFK_cimagf:
    case BFK_cimagl: return complex_part::imaginary;
    case BFK_conj:
    case BFK_conjf:
    case BFK_conjl: return complex_part::conjugate;
    default: return complex_part::none;
  }
}

void vectorize_complex_part(vector_piece& piece, const OPER* call, complex_part part, Span<VALUE* const> parts) {
  const bool conjugates = part == complex_part::conjugate;
  require(parts.size() == 2 && call->results().size() == (conjugates ? 2 : 1), "Unexpected vector function call.");
  if (!conjugates) return ILG_Finish_Result(piece, call->results()[0], parts[part == complex_part::imaginary]);
  ILG_Finish_Result(piece, call->results()[0], parts[0]);
  VALUE* imaginary = call->results()[1];
  TEMP* negated = ILG_Result_Vector(piece, imaginary, false);
  ILG_Emit_Vector_Op(piece.body, ILG_Vector_Form({OP_NEG, VALUE_Type_Code(imaginary)}), negated,
                     {ILG_Broadcast_Operand(piece.body, parts[1])});
  ILG_Finish_Result(piece, imaginary, negated);
}

}  // namespace

void ILG_Vectorize_Call_Stat(vector_piece& piece, const VSTAT* vstat) {
  const OPER* call = vstat->oper();
  if (ILG_Uses_Only_Scalars(call)) return ILG_Emit_Scalar_Stat(piece, ILG_Copy_Scalar_Oper(piece.body, vstat->stat));
  if (call->defs().empty()) return;

  builtin_kind builtin = INTRIN_Kind(OPER_Get_Callee(call));
  std::vector<VALUE*> arguments;
  for (VALUE* argument : call->arguments()) arguments.push_back(ILG_Vector_Operand(piece, vstat, argument));
  if (const complex_part part = complex_part_of(builtin); part != complex_part::none)
    return vectorize_complex_part(piece, call, part, arguments);

  if (!piece.body.packed() && (builtin == BFK_pow || builtin == BFK_powf))
    if (TEMP* power = rewrite_power(piece, call, arguments[0], arguments[1]))
      return ILG_Finish_Result(piece, call->results()[0], power);

  if (P2OPT_vec_chg_recip_sqrt_to_rsqrt && !piece.body.packed() && (builtin == BFK_sqrt || builtin == BFK_sqrtf) &&
      !is_instruction(builtin) && ILG_Sqrt_Feeds_Only_Reciprocals(piece, vstat->stat))
    builtin = builtin == BFK_sqrt ? BFK_rsqrt : BFK_rsqrtf;

  std::vector<VALUE*> results;
  for (VALUE* result : call->results()) results.push_back(ILG_Result_Vector(piece, result, false));
  call_vector_routine(piece, call, builtin, arguments, results);
  for (int i = 0; i < call->results().size(); ++i) ILG_Finish_Result(piece, call->results()[i], results[i]);
}
