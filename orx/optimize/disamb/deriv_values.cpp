// Derives integer values by looking through the linear operations that define them.

#include <vector>

#include "const/const.h"
#include "const/ltconst.h"
#include "disamb/deriv.h"
#include "option/settings.h"
#include "source_info/position.h"
#include "symtab/var.h"
#include "tdu/tdu.h"
#include "util/fatal.h"
#include "util/prefetch.h"
#include "util/small_vector.h"

namespace {

// Turns integer values into sums of factors with coefficients by following the operations that
// define them. DERIV_Of_Tdef works from a definition back through its operands and keeps one sum
// per definition in tdef_states; a definition that cannot be expressed becomes a factor itself.
// Constants and addresses go through DERIV_Value instead. Intermediate sums are made in the
// scratch pool, and those kept per definition are copied to DERIV_tdef_pool. DERIV_Begin_Tdefs has
// to run before definitions are derived, and again after DERIV_Release_Pools.
constexpr uint64_t word_bits = 64;

// What is known of each definition, by its number.
struct TdefState {
  // Null until the definition is derived, which is how a cycle shows itself to
  // derive_from_operands.
  SUM* sum;
  bool started;
};
TdefState* tdef_states = nullptr;

pool_record& scratch = DERIV_scratch_pool;

bool is_integer(const VALUE* value) { return DTYPE_Is_Integer_Or_Pointer(value->dtype); }

bool computes_in_integers(const OPER* op, const char* if_double, const char* if_illegal) {
  if (TC_Is_Word_Integer(op->type())) return true;
  require(op->type() != TC_F64, if_double);
  require(op->type() == TC_F32, if_illegal);
  return false;
}

bool is_left_shift(const OPER* op) {
  if (!op->is(OP_SHIFT, OP_VSHIFT, OP_PVSHIFT)) return false;
  require(op->shift() <= SHIFT_ASHR, "Illegal shft op part in SHIFT.");
  return op->shift() == SHIFT_LSL || op->shift() == SHIFT_ASHL;
}

// Warns at 64 or more, whatever the type: a 32-bit shift by 40 gets no warning, though
// DERIV_Is_Linear turns it down.
void warn_of_illegal_shift(const OPER* op) {
  if (!is_left_shift(op) || !CONST_Is_Int(op->src2()) || CONST_Unsigned_Value(op->src2()) < word_bits) return;
  fprintf(stderr, "Phase 2 warning:  Illegal left shift amount %d", int(CONST_Int_Value(op->src2())));
  if (POSITION_Is_Known(op->position)) {
    const char* file = POSITION_Get_File_Name(op->position);
    fprintf(stderr, " (%s, line %d)", file && *file ? file : "unknown", POSITION_Get_Line(op->position));
  }
  fputs(".\n", stderr);
}

// In 32 bits, x + 0xffffffff is x - 1. A constant is exact, and takes the value that it has in the type.
SUM* wrapped_to(DTYPE dtype, SUM* sum) {
  if (DTYPE_Width(dtype) != 32) return sum;
  if (sum->is_constant() && DTYPE_Is_Unsigned(dtype)) return DE_Make_Constant_Sum(scratch, uint32_t(sum->constant()));
  std::vector<SUM_PAIR> pairs(sum->pairs.begin(), sum->pairs.end());
  // Keeps the low 32 bits as a signed number, so 0xffffffff becomes -1, for unsigned types too
  // once the sum has a factor.
  for (SUM_PAIR& pair : pairs) pair.coefficient = int32_t(pair.coefficient);
  return DE_Make_Sum(scratch, pairs);
}

// Folds the operands into a running sum that starts at the neutral value, 1 for a product and 0
// for a sum: a - b is built as 0 + a - b. A null from an operand or from a combining step makes
// the whole result null.
SUM* of_nary(const OPER* op, const std::function<SUM*(VALUE*)>& of_operand) {
  const bool is_product = !op->has(SLOT_inverted);
  SUM* result = DE_Make_Constant_Sum(scratch, is_product ? 1 : 0);
  for (int i = 0; result && i < op->operands().size(); ++i) {
    const SUM* operand = of_operand(op->operands()[i]);
    if (!operand) return nullptr;
    auto combine = is_product ? DE_Multiply_Sums : op->inverted()[i] ? DE_Subtract_Sums : DE_Add_Sums;
    result = combine(scratch, DE_LIMITED, result, operand);
  }
  return result;
}

// Every packet is placed on its own, by the linker or in the frame, so each has a seed of its own.
SUM* of_variable_address(const VAR* var) {
  PACK* pack = var->pack;
  require(pack->alloc <= ALLOC_TEMPLATE, "Unknown allocation.");
  // A variable at offset 8 in a pack of residue 4 passes 12. Variables of one pack share modulus
  // and seed, so only their offsets tell them apart.
  return DE_Make_Linear_Factor_Sum(scratch, var->offset + pack->align.residue, pack->align.modulus,
                                   DE_Factor_Pack_Seed(pack));
}

// The definition behind an operand that is not derived yet, and not on the way to being so.
TDEF* pending_operand(const STAT* stat) {
  for (const TUSE* use : stat->tuses) {
    if (use->slot == &stat->oper->dest() || !is_integer(use->value())) continue;
    // A use with several definitions needs none of them derived, as DERIV_Of_Tdefs makes one
    // factor of the set. Skipping those already started is what ends the walk on a cycle.
    if (TDEF* def = TUSE_Only_Def(use); def && !tdef_states[def->number].started) return def;
  }
  return nullptr;
}

// Only an uninitialised temp is defined in terms of itself; the cycle is cut at the operand that has no sum yet.
SUM* derive_from_operands(TDEF* def) {
  const STAT* stat = def->stat;
  return DERIV_Of_Operation(stat->oper, [&](VALUE* operand) -> SUM* {
    for (const TUSE* use : stat->tuses)
      if (const TDEF* source = TUSE_Only_Def(use); source && use->value() == operand)
        return tdef_states[source->number].sum;
    // Reached by constants, addresses and temps without a single definition.
    return DERIV_Of_Operand(stat, operand);
  });
}

}  // namespace

bool DERIV_Conv_Preserves_Value(operation_word conversion) {
  const operand_type_code from = conversion.type(), to = conversion.result_type();
  if (from == to || !TC_Is_Word_Integer(from) || !TC_Is_Word_Integer(to)) return false;
  // Without optimisation, only widening from 32 bits to TC_SI64 is looked through.
  return GLOB_opt_level > 0 || (to == TC_SI64 && (from == TC_I32 || from == TC_SI32));
}

bool DERIV_Is_Linear(const OPER* op) {
  if (OPER_Is_Vector(op) && OPER_Is_Masked(op)) return false;
  switch (op->group()) {
    case OP_ASSIGN:
    case OP_VASSIGN:
    case OP_PVASSIGN:
    case OP_DERIV_ASSIGN: return is_integer(op->dest()) && is_integer(op->src1());
    case OP_CONV:
    case OP_PVCONV: return DERIV_Conv_Preserves_Value(op->word());
    case OP_NEG:
    case OP_VNEG:
    case OP_PVNEG:
      return computes_in_integers(op, "Unexpected F64 arith op part in NEG.", "Illegal arith op part in NEG.");
    case OP_GADD:
    case OP_VGADD:
    case OP_PVGADD:
      return computes_in_integers(op, "Unexpected F64 arith op part in GADD.", "Illegal arith op part in GADD.");
    case OP_GIMUL:
    case OP_VGIMUL:
    case OP_PVGIMUL: return true;
    case OP_ADD:
    case OP_SUB:
    case OP_MUL: internal_error("Unexpected IL-2 arithmetic group.");
    default:
      // The amount must be a constant below the width of the result: in 32 bits, 31 is accepted
      // and 32 is not.
      return is_left_shift(op) && CONST_Is_Int(op->src2()) &&
             CONST_Unsigned_Value(op->src2()) < uint64_t(DTYPE_Width(op->dest()->dtype));
  }
}

SUM* DERIV_Of_Operation(const OPER* op, const std::function<SUM*(VALUE*)>& of_operand) {
  SUM* sum = op->has(SLOT_operands) ? of_nary(op, of_operand) : of_operand(op->src1());
  if (!sum) return nullptr;
  if (op->is(OP_NEG, OP_VNEG, OP_PVNEG)) sum = DE_Negate_Sum(scratch, sum);
  // A shift by 3 multiplies the sum by 8.
  if (is_left_shift(op)) sum = DE_Shift_Sum(scratch, CONST_Int_Value(op->src2()), sum);
  // The conversion's own type decides how it extends, whatever the type of its operand.
  if (op->is(OP_CONV) && op->type() == TC_I32) sum = wrapped_to(DTYPE_I32, sum);
  if (op->is(OP_CONV) && op->type() == TC_SI32) sum = wrapped_to(DTYPE_SI32, sum);
  // Comes after the conversion's own wrapping: converting a constant -1 from TC_I32 to 64 bits has
  // made it 4294967295 above, and a 64-bit destination leaves that as it is.
  return wrapped_to(op->dest()->dtype, sum);
}

void DERIV_Begin_Tdefs() {
  // Sums that DERIV_Of_Tdef returned earlier lie in this pool, so none may be used after the
  // rewind.
  pool_rewind(DERIV_tdef_pool);
  tdef_states = pool_new_array<TdefState>(DERIV_tdef_pool, TDEF_Set_Size());
}

void DERIV_Prefetch_Tdef(const TDEF* def) {
  prefetch(&tdef_states[def->number]);
  prefetch(def->stat);
}

void DERIV_Release_Pools() {
  DE_Release_Tables();
  pool_release(DERIV_tdef_pool);
  // The states lay in the pool just released.
  tdef_states = nullptr;
}

// Walks depth first with an explicit path instead of recursion. A definition stays on the path
// until pending_operand finds nothing more to derive, and only then gets its sum. For c = b + 1
// and b = a + 2, where a is loaded from memory, the path grows to c, b, a; a becomes a factor, b
// becomes a + 2 and c becomes a + 3.
SUM* DERIV_Of_Tdef(TDEF* wanted) {
  if (SUM* known = tdef_states[wanted->number].sum) return known;
  // Chains of linear definitions are short: the path stays on the stack unless one is long.
  for (SmallVector<TDEF*, 16> path{wanted}; !path.empty();) {
    TDEF* def = path.back();
    TdefState& state = tdef_states[def->number];
    state.started = true;
    const bool linear = DERIV_Is_Linear(def->stat->oper);
    if (TDEF* operand = linear ? pending_operand(def->stat) : nullptr) {
      path.push_back(operand);
      continue;
    }
    warn_of_illegal_shift(def->stat->oper);
    ScratchSums intermediates;
    const SUM* sum = linear ? derive_from_operands(def) : nullptr;
    // A null sum, from a cycle or an operation that could not be combined, ends here as a factor
    // for the definition, so state.sum is set in either case.
    state.sum = sum ? DE_Copy_Sum(DERIV_tdef_pool, sum) : DE_Make_Factor_Sum(DERIV_tdef_pool, DE_Factor_Tdef(def));
    path.pop_back();
  }
  return tdef_states[wanted->number].sum;
}

// Several definitions become one factor for the whole set; their own sums are not compared, even
// if they would agree. An empty set is dealt with by DERIV_Of_Tuse.
SUM* DERIV_Of_Tdefs(Span<TDEF*> defs) {
  return defs.size() == 1 ? DERIV_Of_Tdef(defs.front()) : DE_Make_Factor_Sum(scratch, DE_Factor_Tdef_Vec(defs));
}

SUM* DERIV_Of_Tuse(const TUSE* use) {
  if (use->reaching_defs.empty()) return DE_Make_Factor_Sum(scratch, DE_Factor_Temp(use->value()));
  return DERIV_Of_Tdefs(use->reaching_defs);
}

SUM* DERIV_Of_Operand(const STAT* stat, VALUE* value) {
  for (const TUSE* use : stat->tuses)
    if (use->value() == value) return DERIV_Of_Tuse(use);
  return DERIV_Value(value);
}

// The copy goes to DERIV_pool, which DERIV_Begin_Tdefs does not rewind.
SUM* DERIV_Copy_To_Permanent(const VALUE* value) { return DE_Copy_Sum(DERIV_pool, DERIV_Value(value)); }

// Takes constants and load-time addresses only; an operand that may be a temp has to go through
// DERIV_Of_Operand.
SUM* DERIV_Value(const VALUE* value) {
  const LTCONST* address = VALUE_As_Ltconst(value);
  if (!address) return DE_Make_Constant_Sum(scratch, CONST_Int_Value(value));
  if (address->value_resolved) return DE_Make_Constant_Sum(scratch, address->value);
  switch (address->lttype) {
    case LTCONST_RDECL: return DE_Make_Factor_Sum(scratch, DE_Factor_Rdecl(address->rdecl));
    case LTCONST_var: return of_variable_address(address->var);
    // This sum is shared, not made for the caller, so it must not be changed in place.
    case LTCONST_auto_size: return DE_seed_sums[DE_AUTO_SIZE_SEED];
    case LTCONST_plus:
      // Both sides are derived recursively, so the address of a variable plus 8 gives the
      // variable's sum with 8 added.
      return DE_Add_Sums(scratch, DE_UNLIMITED, DERIV_Value(address->left), DERIV_Value(address->right));
    case LTCONST_minus:
      return DE_Subtract_Sums(scratch, DE_UNLIMITED, DERIV_Value(address->left), DERIV_Value(address->right));
    case LTCONST_neg:
    case LTCONST_times: LTCONST_Reject_Type(address->lttype);
    default: internal_error("Unknown load-time constant type.");
  }
}
