// The vector forms of calls of intrinsic routines.
#include <algorithm>

#include "const/ltconst.h"
#include "intrin/intrin.h"
#include "option/settings.h"
#include "p2vec/generate/ilg_piece.h"
#include "util/fatal.h"

namespace {

// The argument of pow and powf that holds the exponent.
constexpr int EXPONENT_ARGUMENT = 1;

// find_root_power matches an exponent against these rows, and power_by_root then follows the row
// found: it calls the root, squares it for ROOT_SQUARED and multiplies by x as often as
// `multiplications` says. A square root with ROOT_ONCE and 2 multiplications, for instance, gives
// sqrt(x) * x * x = x^2.5.
constexpr root_power root_powers[] = {
#define ROOT_POWER(numerator, denominator, exponent, root, exponent_f, root_f, squared, multiplications) \
  {numerator, denominator, exponent, root, exponent_f, root_f, squared, multiplications},
#include "p2vec/generate/root_powers.def"
#undef ROOT_POWER
};

// `first_parts` counts the leading arguments that form the first operand, so choose_variant knows
// where to split the argument list.
constexpr scalar_variants variant_table[] = {
#define SCALAR_VARIANTS(routine, scalar_first, scalar_second, first_parts) \
  {routine, scalar_first, scalar_second, first_parts},
#include "p2vec/generate/scalar_variants.def"
#undef SCALAR_VARIANTS
};

// A routine without a row here has no masked form: masked_routine gives null for it, and
// routine_form turns to the filled or compressed form.
constexpr masked_form masked_table[] = {
#define MASKED_ROUTINE(routine, masked) {routine, masked},
#include "p2vec/generate/masked_routines.def"
#undef MASKED_ROUTINE
};

// `at` gives the lanes; the call goes to the body. The arguments take the memory references of the model's, from its
// argument `first_argument` on.
STAT* emit_call(vector_piece& piece, const ILG_cursor& at, operation_group group, const OPER* model, RDECL* routine,
                Span<VALUE* const> results, Span<VALUE* const> values, int first_argument) {
  // The lookups in the callers pass their result on unchecked, so this is the one place where a
  // null routine is stopped before its address is taken.
  require(routine, "The routine has no vector form.");
  std::vector<call_argument> arguments;
  arguments.reserve(values.size());
  // `values` may cover just part of the model's arguments. The exp call made for a pow passes one
  // value with first_argument 1, so that value takes the memory reference of the pow's exponent
  // and not of its base.
  for (int i = 0; i < values.size(); ++i)
    arguments.emplace_back(values[i], model->argument_vars()[first_argument + i]);
  OPER* call = OPER_New_Call(model->with_group(group), LTCONST_Rdecl_Address(model->callee()->dtype, routine), results,
                             arguments, at.lanes());
  call->stack_pointer() = model->stack_pointer();
  call->position = at.position;
  return ILG_Append_Own(piece.body, call);
}

// The masked routine of one that has such a form, by its checked number where calls are checked.
RDECL* masked_routine(builtin_kind builtin) {
  for (const masked_form& form : masked_table)
    if (form.routine == builtin)
      return P2OPT_vec_intrin_with_check ? INTRIN_Checked_Routine(form.masked) : INTRIN_Routine(form.masked);
  return nullptr;
}

// The answer decides both whether OP_VFSQRT can replace a call and whether the call may turn into
// a reciprocal square root.
bool is_square_root(builtin_kind builtin) { return builtin == BFK_sqrt || builtin == BFK_sqrtf; }

// Whether the masked form may be used; the code generator learns that it has been considered.
bool masks_may_pass(const ILG_cursor& at) {
  // The setting below is written as a side effect, whether or not the routine has a masked form or
  // the piece a mask. Both callers therefore ask only once the square root instruction has been
  // ruled out and a routine will be called.
  if (!P2OPT_vec_masked_intrinsic_function || at.packed()) return false;
  P2OPT_vec_masked_sqrt_function = true;
  return true;
}

// Without the masked form, the filled one unless its setting is off. Packed forms have no way to move their active
// elements together, so there they fill.
call_form unmasked_routine_form(const ILG_cursor& at) {
  // Without a mask every element is active, so there is nothing to fill or compress.
  if (!at.mask) return CALL_PLAIN;
  return P2OPT_vec_filled_intrinsic_function || at.packed_form() ? CALL_FILLED : CALL_COMPRESSED;
}

// A piece without a mask gets CALL_PLAIN on either path. Under a mask a routine with a row in
// masked_table gets CALL_MASKED if `may_mask` holds, and any other is filled or compressed.
call_form routine_form(const ILG_cursor& at, builtin_kind builtin, bool may_mask) {
  if (may_mask && masked_routine(builtin)) return at.mask ? CALL_MASKED : CALL_PLAIN;
  return unmasked_routine_form(at);
}

// A value for which the routine has a harmless result.
VALUE* fill_value(builtin_kind builtin, DTYPE dtype) {
  // atanh has a pole at 1, so it is filled with 0, where its result is 0. At 1 the others give
  // ordinary values, such as log(1) = 0 and sqrt(1) = 1.
  return CONST_Make(dtype, builtin == BFK_atanh || builtin == BFK_atanhf ? 0 : 1);
}

// The routine in the form that the call has, and the cursor that it runs at.
struct vector_call {
  call_form form;
  RDECL* routine;
  ILG_cursor at;
};

// Only the masked form keeps the mask at the call. The filled and compressed forms have dealt with
// the inactive elements in the arguments, so they run unmasked over `length`, which is the body's
// length or the count of active elements as set by ILG_Vectorize_Call_Args.
vector_call routine_call(const ILG_cursor& at, builtin_kind builtin, call_form form, VALUE* length) {
  RDECL* routine = form == CALL_MASKED          ? masked_routine(builtin)
                   : at.packed()                ? INTRIN_Packed_Variant(builtin)
                                                : INTRIN_Vector_Variant(builtin);
  const ILG_cursor call = form == CALL_MASKED ? at : at.unmasked().with_length(length);
  return {form, routine, call};
}

// Broadcasts what the routine cannot take as a scalar, and returns the variant for the rest: the variant that takes the
// first operand as a scalar when that is one, else the one that takes the second so.
builtin_kind choose_variant(const ILG_cursor& at, const scalar_variants& variants, std::vector<VALUE*>& arguments) {
  auto broadcast = [&](auto begin, auto end) {
    std::transform(begin, end, begin, [&](VALUE* value) { return ILG_Broadcast_Operand(at, value); });
  };
  // With first_parts 2 and four arguments, the first two form the first operand and the last two
  // the second.
  const auto second = arguments.begin() + variants.first_parts;
  // An operand counts as scalar only if none of its parts is a vector. If both operands are scalar
  // this branch is taken and the second is broadcast, so the routine still gets a vector.
  if (std::none_of(arguments.begin(), second, VALUE_Is_Vector_Temp)) {
    broadcast(second, arguments.end());
    return variants.scalar_first;
  }
  if (std::none_of(second, arguments.end(), VALUE_Is_Vector_Temp)) {
    broadcast(arguments.begin(), second);
    return variants.scalar_second;
  }
  // Each operand has at least one vector part here, so the scalar parts left among them must
  // become vectors too.
  broadcast(arguments.begin(), arguments.end());
  return variants.routine;
}

// Null tells call_routine to have every scalar argument broadcast at once and to keep the ordinary
// routine.
const scalar_variants* variants_of(const ILG_cursor& at, builtin_kind builtin) {
  if (P2OPT_vec_promote_function_arg || at.packed()) return nullptr;
  for (const scalar_variants& variants : variant_table)
    if (variants.routine == builtin) return &variants;
  return nullptr;
}

// Calls the routine on the statement's arguments into `results`; a compressed call's results are expanded there.
void call_routine(vector_piece& piece, const VSTAT* vstat, builtin_kind builtin, call_form form,
                  Span<VALUE* const> results) {
  const ILG_cursor& at = piece.body;
  const OPER* model = vstat->oper();
  // Looked up before the arguments are built, because it decides whether scalars are broadcast
  // there or left as they are for choose_variant to see.
  const scalar_variants* variants = variants_of(at, builtin);
  VALUE* length = nullptr;
  std::vector<VALUE*> arguments =
      ILG_Vectorize_Call_Args(piece, vstat, builtin, form, !variants, model->arguments(), &length);
  vector_call call = routine_call(at, builtin, form, length);
  if (variants) call.routine = INTRIN_Vector_Variant(choose_variant(call.at, *variants, arguments));

  // A compressed call returns its results packed at the front, so they go to new temps first. With
  // the mask 1 0 1 1 it returns three elements, which OP_VEXPAND then spreads to positions 0, 2
  // and 3 of the real result.
  std::vector<VALUE*> returned(results.begin(), results.end());
  for (VALUE*& result : returned)
    if (form == CALL_COMPRESSED) result = ILG_New_Vector_Reg_Temp(at, result->dtype);
  ILG_Emit_Vector_Call(piece, call.at, model, call.routine, returned, arguments);
  for (int i = 0; form == CALL_COMPRESSED && i < results.size(); ++i)
    ILG_Emit_Binary_Op(at, OP_VEXPAND, VALUE_As_Temp(results[i]), returned[i]);
}

TEMP* product(const ILG_cursor& at, vector_dest dest, VALUE* x, VALUE* y) {
  return ILG_Emit_Vgfmul_Split(at, {OP_VGFMUL, VALUE_Type_Code(x)}, dest.temp, {x, y});
}

// The exponent must be the row's constant in the call's own type, bit for bit.
const root_power* find_root_power(const VALUE* exponent) {
  // A variable exponent or an integer constant matches no row.
  if (!CONST_Is_Float(exponent)) return nullptr;
  // The table holds each exponent once per precision, since a value such as one third rounds
  // differently in each and the comparison is exact.
  const bool single = exponent->dtype == DTYPE_F32;
  for (const root_power& power : root_powers)
    if (VALUE_Identical(exponent, CONST_Float(exponent->dtype, single ? power.exponent_f : power.exponent)))
      return &power;
  return nullptr;
}

// root(x)^(1 or 2) * x^n. The operations after the call work on its elements: all of them, or the compressed ones.
TEMP* power_by_root(vector_piece& piece, const VSTAT* vstat, const root_power& power, TEMP* result) {
  const ILG_cursor& at = piece.body;
  const OPER* call = vstat->oper();
  const bool single = call->results()[0]->dtype == DTYPE_F32;
  const builtin_kind root = single ? power.root_f : power.root;
  // Nothing follows the root in this case, so it may be written straight into the result.
  const bool root_is_result = power.squared == ROOT_ONCE && power.multiplications == 0;

  VALUE* base;
  TEMP* value;
  // The later products run at this cursor. It stays the body's, mask included, unless the root is
  // called in compressed form.
  ILG_cursor steps = at;
  call_form form = CALL_PLAIN;
  // The instruction runs under the body's own mask, so the base needs no filling or compressing
  // and the form stays CALL_PLAIN.
  if (P2OPT_use_vfsqrt_instruction && is_square_root(root)) {
    base = ILG_Vector_Operand(piece, vstat, call->arguments()[0]);
    value = root_is_result ? result : ILG_New_Vector_Reg_Temp(at, result->dtype);
    ILG_Emit_Binary_Op(at, operation_word(OP_VFSQRT, VALUE_Type_Code(result)).with_volatility(call->volatility()),
                       value, ILG_Broadcast_Operand(at, base));
  } else {
    form = routine_form(at, root, masks_may_pass(at));
    VALUE* length = nullptr;
    // Only x is passed on, not the exponent. `base` becomes the filled or compressed vector, so
    // the products below multiply elements laid out like those of the root.
    base = ILG_Vectorize_Call_Args(piece, vstat, root, form, true, {call->arguments().data(), 1}, &length)[0];
    const vector_call rooted = routine_call(at, root, form, length);
    // A compressed root never goes into the result directly, since its elements still have to be
    // spread out.
    value = root_is_result && form != CALL_COMPRESSED ? result : ILG_New_Vector_Reg_Temp(at, result->dtype);
    ILG_Emit_Vector_Call(piece, rooted.at, call, rooted.routine, {value}, {base});
    // The products then work on the packed elements, without the mask and for as many elements as
    // are active.
    if (form == CALL_COMPRESSED) steps = rooted.at;
  }

  // The last operation writes the result itself, except in the compressed form, where the
  // expansion at the end does so.
  auto last_or_new = [&](bool is_last) {
    return is_last && form != CALL_COMPRESSED ? vector_dest(result) : vector_dest(at, result->dtype);
  };
  if (power.squared == ROOT_SQUARED) value = product(steps, last_or_new(power.multiplications == 0), value, value);
  if (power.multiplications > 0) {
    // x^n is built apart from the root by n - 1 products and multiplied in once. For n = 3 that is
    // x * x, then that times x, then the root times the whole.
    VALUE* whole = base;
    for (int k = 2; k <= power.multiplications; ++k) whole = product(steps, {at, result->dtype}, whole, base);
    value = product(steps, last_or_new(true), value, whole);
  }
  if (form == CALL_COMPRESSED) value = ILG_Emit_Binary_Op(at, OP_VEXPAND, result, value);
  return value;
}

// x^y as exp(y * log(x)). Both routines run under the mask on arguments whose inactive elements are 1.0, for which
// they are harmless.
TEMP* power_by_logarithm(vector_piece& piece, const VSTAT* vstat, TEMP* result) {
  const ILG_cursor& at = piece.body;
  const OPER* call = vstat->oper();
  const bool single = call->results()[0]->dtype == DTYPE_F32;
  // The masked and compressed forms are not considered here, whatever the settings. For 2^3 the
  // steps give log(2) = 0.693, times 3 = 2.079, and exp of that = 8.
  const call_form form = at.mask ? CALL_FILLED : CALL_PLAIN;
  // Needed for the call only: in the plain and filled forms it is just the body's length, so the
  // code below uses `at`.
  VALUE* length = nullptr;
  const builtin_kind log = single ? BFK_logf : BFK_log, exp = single ? BFK_expf : BFK_exp;
  // Scalars are not broadcast, so that a base which is the same for all elements can be told apart
  // below.
  VALUE* base = ILG_Vectorize_Call_Args(piece, vstat, log, form, false, {call->arguments().data(), 1}, &length)[0];

  TEMP* logarithm;
  if (VALUE_Is_Vector_Temp(base)) {
    logarithm = ILG_New_Vector_Reg_Temp(at, result->dtype);
    ILG_Emit_Vector_Call(piece, at, call, INTRIN_Vector_Variant(log), {logarithm}, {base});
  } else {
    // One logarithm serves all elements, so the scalar routine is called once, outside the mask.
    logarithm = ILG_New_Vector_Temp(result->dtype);
    ILG_Emit_Scalar_Call(piece, call, INTRIN_Routine(log), {logarithm}, {base});
  }
  VALUE* times = product(at, {at, result->dtype}, logarithm, ILG_Vector_Operand(piece, vstat, call->arguments()[1]));
  // Filling the base does not cover this argument: the exponent was never filled, so the product
  // outside the mask could be anything. It is replaced before exp reads it.
  if (at.mask) times = ILG_Emit_Vmrg(at, {at, result->dtype}, times, fill_value(exp, result->dtype));
  ILG_Emit_Vector_Call(piece, at, call, INTRIN_Vector_Variant(exp), {result}, {times}, EXPONENT_ARGUMENT);
  return result;
}

// The root must appear as a divisor and everything else as a factor. a / root passes; a * root,
// root / root and a / b / root do not, because a marked reader drops every inversion it has.
bool only_divides_by(const OPER* op, const VALUE* root) {
  if (!op->is(OP_GFMUL)) return op->is(OP_RECIP);
  for (int i = 0; i < op->operands().size(); ++i)
    if ((op->operands()[i] == root) != bool(op->inverted()[i])) return false;
  return true;
}

// If so, its readers are marked to multiply instead.
bool ILG_Sqrt_Feeds_Only_Reciprocals(const vector_piece& piece, const STAT* call) {
  // A call with more than one definition, or none, is left alone.
  if (call->tdefs.size() != 1) return false;
  const TDEF* root = call->tdefs[0];
  for (const TUSE* use : root->reached_uses) {
    const STAT* reader = use->stat;
    // The mark changes what the reader takes its operand to be. So no other definition may reach
    // the use, and the reader must be an ordinary, accepted statement of the same piece that the
    // call dominates.
    if (use->reaching_defs.size() != 1 || !piece.loop->contains(reader->bblock) ||
        !DOM_Dominates(call->bblock, reader->bblock) || !reader->vstat->is(VS_NORMAL) || reader->vstat->rejected ||
        reader->vstat->reads_rsqrt || !piece.ploop->contains(reader->vstat) ||
        !only_divides_by(reader->oper, root->value()))
      return false;
  }
  // Marking waits until every reader has passed, so a refusal halfway leaves none changed. For a
  // marked reader, vectorize_nary ignores the inversions and vectorize_reciprocal returns its
  // operand as it is.
  for (const TUSE* use : root->reached_uses) use->stat->vstat->reads_rsqrt = true;
  return true;
}

// creal, cimag and conj are their own vector forms: a call of one takes the two parts of a complex value, and its
// results are those parts, the imaginary one negated by conj. No routine stands behind such a form.
enum class complex_part { none, real, imaginary, conjugate };

// `none` sends the call on to the ordinary routines.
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
  // The comparison serves as the index: 0 picks the real part, 1 the imaginary one.
  if (!conjugates) return ILG_Finish_Result(piece, call->results()[0], parts[part == complex_part::imaginary]);
  ILG_Finish_Result(piece, call->results()[0], parts[0]);
  VALUE* imaginary = call->results()[1];
  // For 3 + 4i the results are 3 and -4. The imaginary part is broadcast first, because it may be
  // a scalar while the negation is a vector operation.
  TEMP* negated = ILG_Result_Vector(piece, imaginary, false);
  ILG_Emit_Binary_Op(piece.body, ILG_Vector_Form({OP_NEG, VALUE_Type_Code(imaginary)}), negated,
                     ILG_Broadcast_Operand(piece.body, parts[1]));
  ILG_Finish_Result(piece, imaginary, negated);
}

}  // namespace

// The tables are local to this file, and these three spans are how other code reads them.
Span<const root_power> ILG_Root_Powers() { return {root_powers, std::size(root_powers)}; }
Span<const scalar_variants> ILG_Scalar_Variants() { return {variant_table, std::size(variant_table)}; }
Span<const masked_form> ILG_Masked_Routines() { return {masked_table, std::size(masked_table)}; }

STAT* ILG_Emit_Vector_Call(vector_piece& piece, const ILG_cursor& at, const OPER* model, RDECL* routine,
                           Span<VALUE* const> results, Span<VALUE* const> arguments, int first_argument) {
  return emit_call(piece, at, OP_TCALL_V, model, routine, results, arguments, first_argument);
}

// Runs without mask or length, so the call is made once however many elements are active.
STAT* ILG_Emit_Scalar_Call(vector_piece& piece, const OPER* model, RDECL* routine, Span<VALUE* const> results,
                           Span<VALUE* const> arguments) {
  return emit_call(piece, piece.body.unmasked().with_length(nullptr), OP_TCALL, model, routine, results, arguments, 0);
}

// Returns the arguments laid out as the form needs them and sets `*length` to the number of
// elements that the routine must process. Scalars stay scalars unless `broadcast` is set, which
// callers leave off when they want to pick a routine by them.
std::vector<VALUE*> ILG_Vectorize_Call_Args(vector_piece& piece, const VSTAT* vstat, builtin_kind routine,
                                            call_form form, bool broadcast, Span<VALUE* const> arguments,
                                            VALUE** length) {
  const ILG_cursor& at = piece.body;
  *length = at.length;
  // The count of a compressed call is 0 when no element is active, so the piece asks for a test
  // for an empty mask. The filled form asks for it only under the sparse directive.
  if (form == CALL_COMPRESSED || (form == CALL_FILLED && piece.info().directives->sparse.on()))
    piece.needs_empty_test = true;
  // Set before the arguments are visited, since the broadcasts below take this length. The mask 1
  // 0 1 1 gives 3.
  if (form == CALL_COMPRESSED) *length = ILG_Mask_Count(at);

  std::vector<VALUE*> values;
  for (VALUE* argument : arguments) {
    // A vector is filled or compressed according to the form. A scalar needs neither, being the
    // same for every element.
    VALUE* value = ILG_Vector_Operand(piece, vstat, argument);
    if (VALUE_Is_Vector_Temp(value) && form == CALL_FILLED)
      value = ILG_Emit_Vmrg(at, {at, value->dtype}, value, fill_value(routine, value->dtype));
    else if (VALUE_Is_Vector_Temp(value) && form == CALL_COMPRESSED)
      value = ILG_Emit_Compress_Op(at, VALUE_As_Temp(value));
    else if (!VALUE_Is_Vector_Temp(value) && broadcast)
      value = ILG_Broadcast_Operand(at.with_length(*length), value);
    values.push_back(value);
  }
  return values;
}

// Tries the special forms before the general call: scalar, complex part, power, square root
// instruction, reciprocal square root. The order matters, since some of the tests change settings
// or mark other statements.
void ILG_Vectorize_Call_Stat(vector_piece& piece, const VSTAT* vstat) {
  const OPER* call = vstat->oper();
  // This comes before the test for results, so a call of invariant arguments is emitted even if it
  // defines nothing. ILG_Vectorize_Arith_Stat also relies on it having been done for square roots.
  if (ILG_Uses_Only_Scalars(call))
    return ILG_Emit_Scalar_Stat(piece, ILG_Copy_Scalar_Oper(piece.body, vstat->stat), vstat->stat);
  if (call->defs().empty()) return;

  const ILG_cursor& at = piece.body;
  builtin_kind builtin = INTRIN_Kind(OPER_Get_Callee(call));
  // Handled before any lookup of a routine, as these have none.
  if (const complex_part part = complex_part_of(builtin); part != complex_part::none) {
    return vectorize_complex_part(piece, call, part, ILG_Vector_Operands(piece, vstat, call->arguments()));
  }

  VALUE* result = call->results()[0];
  if (!at.packed() && (builtin == BFK_pow || builtin == BFK_powf)) {
    // A matching row is preferred to exp and log. If neither rewriting applies, the pow falls
    // through to its own vector routine.
    const root_power* power = P2OPT_vec_chg_power_to_sqrt ? find_root_power(call->arguments()[1]) : nullptr;
    if (power || P2OPT_vec_chg_power_to_explog) {
      TEMP* dest = ILG_Result_Vector(piece, result, false);
      return ILG_Finish_Result(piece, result,
                               power ? power_by_root(piece, vstat, *power, dest) : power_by_logarithm(piece, vstat, dest));
    }
  }
  // Returns before the reciprocal form is considered, so no reader is marked when the instruction
  // computes the root.
  if (P2OPT_use_vfsqrt_instruction && is_square_root(builtin)) return ILG_Vectorize_Arith_Stat(piece, vstat);

  // ILG_Sqrt_Feeds_Only_Reciprocals must stay the last condition: when it succeeds it has already
  // marked the readers, and the call then has to become the reciprocal form. a / sqrt(x) turns
  // into a * rsqrt(x).
  if (P2OPT_vec_chg_recip_sqrt_to_rsqrt && !at.packed() && is_square_root(builtin) &&
      ILG_Sqrt_Feeds_Only_Reciprocals(piece, vstat->stat))
    builtin = builtin == BFK_sqrt ? BFK_rsqrt : BFK_rsqrtf;

  std::vector<VALUE*> results;
  for (VALUE* defined : call->results()) results.push_back(ILG_Result_Vector(piece, defined, false));
  // The form is chosen for `builtin` as it stands now, because the reciprocal routine may differ
  // from the square root in having a masked form.
  call_routine(piece, vstat, builtin, routine_form(at, builtin, masks_may_pass(at)), results);
  for (int i = 0; i < call->results().size(); ++i) ILG_Finish_Result(piece, call->results()[i], results[i]);
}
