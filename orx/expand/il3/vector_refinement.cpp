// Replaces the calls of vector division and square root by the machine's estimate of 1 / x or 1 / sqrt(x), refined in
// Newton-Raphson steps. The steps and their order decide the results bit for bit.
//
// The steps hold only where every intermediate is finite: an infinite or zero divisor, an infinite dividend, a quotient
// that overflows or a divisor whose reciprocal does, the root of an infinity, all end in a NaN. Fast math assumes such
// values away; without it, a lane whose result is not finite is computed again by the divide or square-root
// instruction, which gives what IEEE arithmetic does.

#include "il3/expand.h"
#include "il3/inline.h"
#include "option/settings.h"

using namespace formula;

namespace {

// Writes the operations of one sequence, all in one type, and plain or packed.
class Refinement {
 public:
  Refinement(STAT* call, DTYPE dtype, bool packed = false)
      : r(call), a(call->oper->arguments().front()), b(call->oper->arguments().back()), dtype(dtype), packed(packed) {
    r.half = HALF_PN;
  }

  // The bit pattern is nudged so that the last step comes down on the correctly rounded reciprocal.
  void IL3_Inline_Vec_Fdiv() {
    VALUE *estimate = reciprocal(), *one = constant(1);
    VALUE* y = closer_reciprocal(closer_reciprocal(estimate, one), one);
    y = closer_reciprocal(r.let(compute(OP_VADD, DTYPE_I64, u64(1), y).giving(dtype)), one);
    become_quotient(closer_quotient(times(a, y), y));
  }

  void IL3_Inline_Vec_Fdivf() {
    VALUE* estimate = reciprocal();
    VALUE* y = closer_reciprocal(estimate, constant(1));
    become_quotient(closer_quotient(r.let(closer_quotient(times(a, y), estimate)), y));
  }

  void IL3_Inline_Vec_Fdiv_Lp() {
    VALUE* estimate = reciprocal();
    VALUE* y = closer_reciprocal(estimate, constant(1));
    become_quotient(closer_quotient(times(a, y), y));
  }

  void IL3_Inline_Vec_Fdivf_Lp() {
    VALUE* y = reciprocal();
    become_quotient(closer_quotient(times(a, y), y));
  }

  // The divisor is a scalar, and so is its reciprocal.
  void IL3_Inline_Vec_Fdivs() {
    VALUE* y = scalar_reciprocal();
    become_quotient(closer_quotient(times(y, a), y));
  }

  void IL3_Inline_Vec_Fdivs_Lp() { become_quotient(compute(OP_VMUL, dtype, scalar_reciprocal(), a)); }

  void IL3_Inline_Vec_Rsqrt() {
    VALUE* y = reciprocal_root(a, /*inexact=*/false);
    VALUE *one = constant(1), *half = constant(0.5);
    if (dtype == DTYPE_F64) y = r.let(multiply_add(root_error(y, times(a, y), one, half), y, y));
    const Formula root = multiply_add(root_error(y, times(a, y), one, half), y, y);
    if (GLOB_fast_math) return r.become(root);
    // The steps turn the estimate's infinity for a zero, and its zero for an infinity, into a NaN.
    become_checked(root, compute(OP_VFDIV, dtype, one, r.let(compute(OP_VFSQRT, dtype, a))));
  }

  // An F32 goes by way of F64. The inexact estimate is 0 for 0, whose root would otherwise be a NaN.
  void IL3_Inline_Vec_Sqrt() {
    const bool is_single = r.dest->dtype == DTYPE_F32;
    VALUE* x = is_single ? r.let(conversion(OP_VFCNV, DTYPE_F64, a)) : a;
    VALUE* y = reciprocal_root(x, /*inexact=*/true);
    VALUE *one = constant(1), *half = constant(0.5);
    y = r.let(multiply_add(root_error(y, times(x, y), one, half), y, y));
    VALUE* root = times(x, y);
    const Formula closer = multiply_add(root_error(y, root, one, half), root, root);
    // The estimate's zero for an infinity ends as a NaN.
    become_checked(is_single ? conversion(OP_VFCNV, DTYPE_F32, r.let(closer)) : closer,
                   compute(OP_VFSQRT, r.dest->dtype, a));
  }

 private:
  void become_quotient(const Formula& quotient) { become_checked(quotient, compute(OP_VFDIV, dtype, a, b)); }

  // Where the result is not finite, `exact` computes it again; x - x is a NaN exactly where x is infinite or a NaN.
  // A packed division is divided by halves without fast math.
  void become_checked(const Formula& result, const Formula& exact) {
    if (GLOB_fast_math || packed) return r.become(result);
    const DTYPE result_dtype = r.dest->dtype;
    r.set(r.dest, result);
    VALUE* difference = r.let(compute(OP_VFSUB, result_dtype, r.dest, r.dest));
    VALUE* not_finite = r.let(compute(operation_word(OP_VFM).with_comparison(CMP_CNAN), result_dtype, difference));
    r.become(exact.under(not_finite));
  }

  VALUE* spread(VALUE* scalar) { return packed ? r.let(compute(OP_PSE, dtype, scalar)) : r.in_temp(scalar); }
  VALUE* constant(double value) { return spread(CONST_Float(dtype, value)); }
  VALUE* scalar_reciprocal() { return spread(r.let(divide(CONST_Float(dtype, 1), b))); }

  VALUE* reciprocal() { return r.let(compute(packed ? OP_PVFRECIP : OP_VFRECIP, dtype, b)); }
  VALUE* reciprocal_root(VALUE* x, bool inexact) {
    return r.let(compute(operation_word(OP_VFRSQRT).with_inexact(inexact), dtype, x));
  }
  VALUE* times(VALUE* x, VALUE* y) { return r.let(compute(packed ? OP_PVFMUL : OP_VMUL, dtype, x, y)); }
  // x * y + z, and z - x * y.
  Formula multiply_add(VALUE* x, VALUE* y, VALUE* z) {
    return compute(packed ? OP_PVFMADD : OP_VFMADD, dtype, x, y, z);
  }
  VALUE* residue(VALUE* x, VALUE* y, VALUE* z) {
    return r.let(compute(packed ? OP_PVFNMSUB : OP_VFNMSUB, dtype, x, y, z));
  }

  // y + (1 - y * b) * y
  VALUE* closer_reciprocal(VALUE* y, VALUE* one) { return r.let(multiply_add(residue(y, b, one), y, y)); }
  // q + (a - q * b) * y, where y is near 1 / b.
  Formula closer_quotient(VALUE* q, VALUE* y) { return multiply_add(residue(b, q, a), y, q); }
  // The relative error (1 - y * root) / 2 of both a root and its reciprocal y.
  VALUE* root_error(VALUE* y, VALUE* root, VALUE* one, VALUE* half) { return times(half, residue(y, root, one)); }

  IL3_Rewriter r;
  VALUE *const a, *const b;  // dividend and divisor; `a` is also the radicand
  const DTYPE dtype;
  const bool packed;
};

// clang-format off
void inline_division(STAT* stat, builtin_kind routine) {
  const auto in = [&](DTYPE dtype) { return Refinement(stat, dtype); };
  const auto packed = [&] { return Refinement(stat, DTYPE_F32, /*packed=*/true); };
  switch (routine) {
    case BFK_vec_fdiv: case BFK_vec_fsdiv: return in(DTYPE_F64).IL3_Inline_Vec_Fdiv();
    case BFK_vec_fdivf: case BFK_vec_fsdivf: return in(DTYPE_F32).IL3_Inline_Vec_Fdivf();
    case BFK_vec_fdivs: return in(DTYPE_F64).IL3_Inline_Vec_Fdivs();
    case BFK_vec_fdivsf: return in(DTYPE_F32).IL3_Inline_Vec_Fdivs();
    case BFK_vec_fdiv_lp: case BFK_vec_fsdiv_lp: return in(DTYPE_F64).IL3_Inline_Vec_Fdiv_Lp();
    case BFK_vec_fdivf_lp: case BFK_vec_fsdivf_lp: return in(DTYPE_F32).IL3_Inline_Vec_Fdivf_Lp();
    case BFK_vec_fdivs_lp: return in(DTYPE_F64).IL3_Inline_Vec_Fdivs_Lp();
    case BFK_vec_fdivsf_lp: return in(DTYPE_F32).IL3_Inline_Vec_Fdivs_Lp();
    case BFK_vec_pfdivf: case BFK_vec_pfdivf_m:
    case BFK_vec_pfsdivf: case BFK_vec_pfsdivf_m: return packed().IL3_Inline_Vec_Fdivf();
    case BFK_vec_pfdivsf: case BFK_vec_pfdivsf_m: return packed().IL3_Inline_Vec_Fdivs();
    default: return;
  }
}

void inline_square_root(STAT* stat, builtin_kind routine) {
  switch (routine) {
    case BFK_vec_rsqrt: case BFK_vec_rsqrt_m: return Refinement(stat, DTYPE_F64).IL3_Inline_Vec_Rsqrt();
    case BFK_vec_rsqrtf: case BFK_vec_rsqrtf_m: return Refinement(stat, DTYPE_F32).IL3_Inline_Vec_Rsqrt();
    case BFK_vec_sqrt: case BFK_vec_sqrt_m:
    case BFK_vec_sqrtf: case BFK_vec_sqrtf_m: return Refinement(stat, DTYPE_F64).IL3_Inline_Vec_Sqrt();
    default: return;
  }
}
// clang-format on

}  // namespace

void IL3_Inline_Refinement(STAT* stat, builtin_kind routine) {
  if (P2OPT_inline_intrin_vec_fdiv) inline_division(stat, routine);
  if (P2OPT_inline_intrin_vec_sqrt) inline_square_root(stat, routine);
}
