// Replaces the calls of vector division and square root by the machine's estimate of 1 / x or 1 / sqrt(x), refined in
// Newton-Raphson steps. The steps and their order decide the results bit for bit.
//
// The steps hold only where every intermediate is finite: an infinite or zero divisor, an infinite dividend, a quotient
// that overflows or a divisor whose reciprocal does, the root of an infinity, all end in a NaN. Fast math assumes such
// values away; without it, a lane whose result is not finite is computed again by the divide or square-root
// instruction, which gives what IEEE arithmetic does.

#include <iterator>

#include "il3/expand.h"
#include "il3/inline.h"
#include "option/settings.h"

using namespace formula;

namespace {

// Writes the operations of one sequence, all in one type, and plain or packed. In the comments of a sequence,
// a is the dividend or the radicand, b the divisor and R the result.
class Refinement {
 public:
  Refinement(STAT* call, DTYPE dtype, bool packed)
      : r(call), a(call->oper->arguments().front()), b(call->oper->arguments().back()), dtype(dtype), packed(packed) {
    r.half = HALF_PN;
  }

  // F64, both operands vectors or only the divisor. The bit pattern of the refined reciprocal is nudged up by one
  // unit in the last place, so that the last step comes down on the correctly rounded quotient.
  void IL3_Inline_Vec_Fdiv() {
    VALUE* c = reciprocal();
    VALUE* one = constant(1);
    VALUE* d = residue(c, b, one);
    c = fused(d, c, c);
    VALUE* e = residue(c, b, one);
    e = fused(e, c, c);
    e = r.let(compute(OP_VADD, DTYPE_I64, u64(1), e).giving(dtype));
    d = residue(e, b, one);
    d = fused(d, e, e);
    e = times(a, d);
    VALUE* q = residue(b, e, a);
    become_quotient(multiply_add(q, d, e));
  }

  // F32, the divisor a vector; also both vectors, and packed. One refinement of the reciprocal, two of the quotient.
  void IL3_Inline_Vec_Fsdivf() {
    VALUE* w = reciprocal();
    VALUE* one = constant(1);
    VALUE* y = residue(w, b, one);
    y = fused(y, w, w);
    VALUE* x = times(a, y);
    VALUE* z = residue(b, x, a);
    x = fused(z, w, x);
    z = residue(b, x, a);
    become_quotient(multiply_add(z, y, x));
  }
  void IL3_Inline_Vec_Pfdivf() { IL3_Inline_Vec_Fsdivf(); }
  void IL3_Inline_Vec_Pfsdivf() { IL3_Inline_Vec_Fsdivf(); }

  // F64 with a low precision: one refinement of each.
  void vec_fdiv_lp() {
    VALUE* w = reciprocal();
    VALUE* one = constant(1);
    VALUE* e = residue(w, b, one);
    w = fused(e, w, w);
    VALUE* x = times(a, w);
    e = residue(b, x, a);
    become_quotient(multiply_add(e, w, x));
  }

  // F32 with a low precision: the estimate is refined in the quotient only.
  void IL3_Inline_Vec_Fdivf_Lp() {
    VALUE* w = reciprocal();
    VALUE* y = times(a, w);
    VALUE* q = residue(b, y, a);
    become_quotient(multiply_add(q, w, y));
  }

  // The divisor is a scalar, and so is its reciprocal.
  void IL3_Inline_Vec_Fdivsf() {
    VALUE* c = scalar_reciprocal();
    VALUE* x = times(c, a);
    VALUE* y = residue(x, b, a);
    become_quotient(multiply_add(y, c, x));
  }
  void IL3_Inline_Vec_Pfdivsf() { IL3_Inline_Vec_Fdivsf(); }

  void vec_fdivs_lp() { become_quotient(compute(OP_VMUL, dtype, scalar_reciprocal(), a)); }

  // F64 takes two refinements, F32 one.
  void vec_rsqrt() {
    VALUE* y = reciprocal_root(a, /*inexact=*/false);
    VALUE *one = nullptr, *half = nullptr;
    VALUE* z = nullptr;
    if (dtype == DTYPE_F64) {
      one = constant(1), half = constant(0.5);
      z = times(a, y);
      y = fused(root_error(y, z, one, half), y, y);
    }
    z = times(a, y);
    if (!one) one = constant(1), half = constant(0.5);
    const Formula root = multiply_add(root_error(y, z, one, half), y, y);
    if (GLOB_fast_math) return r.become(root);
    // The steps turn the estimate's infinity for a zero, and its zero for an infinity, into a NaN.
    become_checked(root, compute(OP_VFDIV, dtype, one, r.let(compute(OP_VFSQRT, dtype, a))));
  }

  // The inexact estimate is 0 for 0, whose root would otherwise be a NaN.
  void IL3_Inline_Vec_Sqrt() { become_checked(square_root(a), compute(OP_VFSQRT, r.dest->dtype, a)); }

  // By way of F64.
  void IL3_Inline_Vec_Sqrtf() {
    VALUE* s = r.let(conversion(OP_VFCNV, DTYPE_F64, a));
    s = r.let(square_root(s));
    become_checked(conversion(OP_VFCNV, DTYPE_F32, s), compute(OP_VFSQRT, r.dest->dtype, a));
  }

 private:
  // Two refinements of the estimate's reciprocal root y, the second turned into the root itself.
  Formula square_root(VALUE* x) {
    VALUE* y = reciprocal_root(x, /*inexact=*/true);
    VALUE* p = times(x, y);
    VALUE *one = constant(1), *half = constant(0.5);
    y = fused(root_error(y, p, one, half), y, y);
    p = times(x, y);
    return multiply_add(root_error(y, p, one, half), p, p);
  }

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

  // A packed constant holds the value in both halves.
  VALUE* constant(double value) {
    VALUE* scalar = CONST_Float(dtype, value);
    return packed ? r.let(compute(OP_PSE, dtype, scalar)) : r.in_temp(scalar);
  }
  // 1 / b in a scalar TEMP; packed, spread into both halves.
  VALUE* scalar_reciprocal() {
    if (packed) return r.let(compute(OP_PSE, dtype, r.let(divide(CONST_Float(dtype, 1), b))));
    return r.let(divide(constant(1), b));
  }

  VALUE* reciprocal() { return r.let(compute(packed ? OP_PVFRECIP : OP_VFRECIP, dtype, b)); }
  VALUE* reciprocal_root(VALUE* x, bool inexact) {
    return r.let(compute(operation_word(OP_VFRSQRT).with_inexact(inexact), dtype, x));
  }
  VALUE* times(VALUE* x, VALUE* y) { return r.let(compute(packed ? OP_PVFMUL : OP_VMUL, dtype, x, y)); }
  // x * y + z, and z - x * y.
  Formula multiply_add(VALUE* x, VALUE* y, VALUE* z) {
    return compute(packed ? OP_PVFMADD : OP_VFMADD, dtype, x, y, z);
  }
  VALUE* fused(VALUE* x, VALUE* y, VALUE* z) { return r.let(multiply_add(x, y, z)); }
  VALUE* residue(VALUE* x, VALUE* y, VALUE* z) {
    return r.let(compute(packed ? OP_PVFNMSUB : OP_VFNMSUB, dtype, x, y, z));
  }
  // The relative error (1 - y * root) / 2 of both a root and its reciprocal y.
  VALUE* root_error(VALUE* y, VALUE* root, VALUE* one, VALUE* half) { return times(half, residue(y, root, one)); }

  IL3_Rewriter r;
  VALUE *const a, *const b;
  const DTYPE dtype;
  const bool packed;
};

enum class family { division, square_root };

// The routines that are expanded inline, each with the type that its sequence computes in.
struct refined_routine {
  builtin_kind routine;
  family kind;
  DTYPE dtype;
  bool packed;
  void (Refinement::*sequence)();
};

// clang-format off
constexpr refined_routine refined_routines[] = {
    {BFK_vec_fdiv,      family::division,    DTYPE_F64, false, &Refinement::IL3_Inline_Vec_Fdiv},
    {BFK_vec_fsdiv,     family::division,    DTYPE_F64, false, &Refinement::IL3_Inline_Vec_Fdiv},
    {BFK_vec_fdivf,     family::division,    DTYPE_F32, false, &Refinement::IL3_Inline_Vec_Fsdivf},
    {BFK_vec_fsdivf,    family::division,    DTYPE_F32, false, &Refinement::IL3_Inline_Vec_Fsdivf},
    {BFK_vec_fdivs,     family::division,    DTYPE_F64, false, &Refinement::IL3_Inline_Vec_Fdivsf},
    {BFK_vec_fdivsf,    family::division,    DTYPE_F32, false, &Refinement::IL3_Inline_Vec_Fdivsf},
    {BFK_vec_fdiv_lp,   family::division,    DTYPE_F64, false, &Refinement::vec_fdiv_lp},
    {BFK_vec_fdivf_lp,  family::division,    DTYPE_F32, false, &Refinement::IL3_Inline_Vec_Fdivf_Lp},
    {BFK_vec_fsdivf_lp, family::division,    DTYPE_F32, false, &Refinement::IL3_Inline_Vec_Fdivf_Lp},
    {BFK_vec_fsdiv_lp,  family::division,    DTYPE_F64, false, &Refinement::vec_fdiv_lp},
    {BFK_vec_fdivs_lp,  family::division,    DTYPE_F64, false, &Refinement::vec_fdivs_lp},
    {BFK_vec_fdivsf_lp, family::division,    DTYPE_F32, false, &Refinement::vec_fdivs_lp},
    {BFK_vec_pfdivf,    family::division,    DTYPE_F32, true,  &Refinement::IL3_Inline_Vec_Pfdivf},
    {BFK_vec_pfdivf_m,  family::division,    DTYPE_F32, true,  &Refinement::IL3_Inline_Vec_Pfdivf},
    {BFK_vec_pfsdivf,   family::division,    DTYPE_F32, true,  &Refinement::IL3_Inline_Vec_Pfsdivf},
    {BFK_vec_pfsdivf_m, family::division,    DTYPE_F32, true,  &Refinement::IL3_Inline_Vec_Pfsdivf},
    {BFK_vec_pfdivsf,   family::division,    DTYPE_F32, true,  &Refinement::IL3_Inline_Vec_Pfdivsf},
    {BFK_vec_pfdivsf_m, family::division,    DTYPE_F32, true,  &Refinement::IL3_Inline_Vec_Pfdivsf},
    {BFK_vec_rsqrt,     family::square_root, DTYPE_F64, false, &Refinement::vec_rsqrt},
    {BFK_vec_rsqrt_m,   family::square_root, DTYPE_F64, false, &Refinement::vec_rsqrt},
    {BFK_vec_rsqrtf,    family::square_root, DTYPE_F32, false, &Refinement::vec_rsqrt},
    {BFK_vec_rsqrtf_m,  family::square_root, DTYPE_F32, false, &Refinement::vec_rsqrt},
    {BFK_vec_sqrt,      family::square_root, DTYPE_F64, false, &Refinement::IL3_Inline_Vec_Sqrt},
    {BFK_vec_sqrt_m,    family::square_root, DTYPE_F64, false, &Refinement::IL3_Inline_Vec_Sqrt},
    {BFK_vec_sqrtf,     family::square_root, DTYPE_F64, false, &Refinement::IL3_Inline_Vec_Sqrtf},
    {BFK_vec_sqrtf_m,   family::square_root, DTYPE_F64, false, &Refinement::IL3_Inline_Vec_Sqrtf},
};
// clang-format on

}  // namespace

void IL3_Inline_Refinement(STAT* stat, builtin_kind routine) {
  for (const refined_routine& row : refined_routines) {
    if (row.routine != routine) continue;
    const bool is_on = row.kind == family::division ? P2OPT_inline_intrin_vec_fdiv : P2OPT_inline_intrin_vec_sqrt;
    if (is_on) (Refinement(stat, row.dtype, row.packed).*row.sequence)();
    return;
  }
}
