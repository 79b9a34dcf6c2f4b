// Finds the stride of an address, and computes the address of a strip's first element or those of all its elements.
//
// The linear form gives only the stride. The first address is computed by the scalar loop's own statements, so that it
// wraps and extends just as it did there.
#include <algorithm>

#include "const/ltconst.h"
#include "disamb/deriv.h"
#include "option/settings.h"
#include "p2vec/generate/ilg_access.h"
#include "p2vec/records/pools.h"
#include "tdu/tdu.h"
#include "util/fatal.h"

namespace {

constexpr int max_depth = 64;
constexpr int max_vsfa_shift = 7;

TDEF* only_def(const STAT* reader, const VALUE* value) {
  const TUSE* use = VALUE_Is_Temp(value) ? VEC_Use_Of_Value(reader, value) : nullptr;
  return use ? TUSE_Only_Def(use) : nullptr;
}

// What an operation reads, leaving out the subscript lists of an access.
std::vector<VALUE*> inputs_of(const OPER* op) {
  std::vector<VALUE*> inputs;
  if (OPER_Is_Memref(op))
    for (VALUE* part : VEC_Address_Parts(op)) inputs.push_back(part);
  else
    for (VALUE* operand : op->uses()) inputs.push_back(operand);
  return inputs;
}

bool nothing_stores_over(const QLOOP* loop, const VSTAT* load) {
  if (!load || load->work_vector) return false;
  for (const VSTAT* vstat : loop->info->vstats())
    for (const DEP_INFO* dep : vstat->deps)
      if ((vstat == load || dep->target == load) && dep->has(DI_MEMORY_KINDS)) return false;
  return true;
}

bool changes_value(const OPER* op) { return op->is(OP_CONV) && !DERIV_Conv_Preserves_Value(op->word()); }

// Negations and sums of addresses compute in word integers; a floating one has no linear form, and one in doubles
// cannot reach an address but through a conversion.
bool has_address_arithmetic(const OPER* op) {
  if (!op->is(OP_NEG, OP_GADD) || TC_Is_Word_Integer(op->type())) return true;
  if (op->type() == TC_F64)
    internal_error(op->is(OP_NEG) ? "Unexpected F64 arith op part in NEG." : "Unexpected F64 arith op part in GADD.");
  require(op->is(OP_NEG) || op->type() == TC_F32, "Illegal arith op part in GADD.");
  return false;
}

// Outside the loop only address arithmetic is computed again: loads, copies, conversions that keep the value,
// integer negations, sums and products, and left shifts by constants. Floating arithmetic and a conversion that
// changes the value have no place in an address, and a right shift no linear form.
bool is_recomputed_arithmetic(const OPER* op) {
  switch (op->group()) {
    case OP_LD:
    case OP_LD2:
    case OP_ASSIGN:
    case OP_GIMUL: return true;
    case OP_CONV: return DERIV_Conv_Preserves_Value(op->word());
    case OP_NEG:
    case OP_GADD: return TC_Is_Word_Integer(op->type());
    case OP_SHIFT: return (op->shift() == SHIFT_LSL || op->shift() == SHIFT_ASHL) && CONST_Is_Int(op->src2());
    default: return false;
  }
}

void check_recomputed_operation(const OPER* op) {
  if (is_recomputed_arithmetic(op)) return;
  if (op->is(OP_NEG, OP_GADD) && op->type() != TC_F32) {
    const bool neg = op->is(OP_NEG);
    require(op->type() != TC_F64,
            neg ? "Unexpected F32/F64 arith op part in NEG." : "Unexpected F32/F64 arith op part in GADD.");
    internal_error(neg ? "Illegal arith op part in NEG." : "Illegal arith op part in GADD.");
  }
  require(!op->is(OP_SHIFT) || op->shift() <= SHIFT_ASHR, "Illegal shft op part in SHIFT.");
  internal_error(nullptr);
}

// Whether the chain that computes `def` in the loop can be computed again outside it.
class Recomputable {
 public:
  explicit Recomputable(const QLOOP* loop) : loop_(loop) {}

  bool of_def(const TDEF* def, int depth = 0) {
    const STAT* stat = def->stat;
    if (!loop_->contains(stat->bblock) || VEC_Is_Fence(stat)) return true;
    if (depth > max_depth || !is_recomputed_arithmetic(stat->oper)) return false;
    if (auto known = known_.find(def); known != known_.end()) return known->second;
    bool answer = true;
    for (VALUE* operand : inputs_of(stat->oper))
      if (const TUSE* use = VALUE_Is_Temp(operand) ? VEC_Use_Of_Value(stat, operand) : nullptr)
        answer = answer && of_use(use, depth);
    return known_[def] = answer;
  }

 private:
  bool of_use(const TUSE* use, int depth) {
    const Span<TDEF* const> defs = use->reaching_defs;
    if (defs.size() == 1) return of_def(defs[0], depth + 1);
    return !defs.empty() &&
           std::none_of(defs.begin(), defs.end(), [&](const TDEF* def) { return loop_->contains(def->stat->bblock); });
  }

  const QLOOP* loop_;
  std::unordered_map<const TDEF*, bool> known_;
};

bool zero_extends(const OPER* op) {
  return op->is(OP_CONV) && op->type() == TC_I32 && DTYPE_Width(op->dest()->dtype) == 64;
}

class LinearForms {
 public:
  LinearForms(QLOOP* loop, bool masked) : loop_(loop), masked_(masked) {}

  SUM* of_value(const STAT* reader, VALUE* value, int depth = 0) {
    if (CONST_Is_Float(value)) return of_temp(value);
    if (!VALUE_Is_Temp(value)) return DERIV_Value(value);
    if (VEC_Invariant_Temp(loop_, value)) return of_temp(value);
    TDEF* def = only_def(reader, value);
    if (!def || depth > max_depth) return nullptr;
    if (!loop_->contains(def->stat->bblock)) return of_temp(value);
    auto known = sums_.find(def);
    return known != sums_.end() ? known->second : sums_[def] = of_def(def, depth + 1);
  }

 private:
  static SUM* of_temp(VALUE* value) { return DE_Make_Factor_Sum(DERIV_scratch_pool, DE_Factor_Temp(value)); }

  SUM* of_def(TDEF* def, int depth) {
    const STAT* stat = def->stat;
    const OPER* op = stat->oper;
    if (VEC_Is_Fence(stat)) return is_plain_index(def->value()) ? of_temp(def->value()) : nullptr;
    if (OPER_Is_Call(op) || OPER_Is_Vector(op)) return nullptr;
    if (!below_conversion_ && !has_address_arithmetic(op)) return nullptr;

    bool varies = false;
    const scoped_value below(below_conversion_, below_conversion_ || changes_value(op));
    for (VALUE* input : inputs_of(op)) {
      const SUM* sum = of_value(stat, input, depth);
      if (!sum) return nullptr;
      varies |= ILG_Sum_Varies(loop_, sum);
    }
    if (op->is(OP_LEA)) return of_value(stat, op->base(), depth);
    if (DTYPE_Is_Integer_Or_Pointer(def->value()->dtype) && DERIV_Is_Linear(op)) {
      if (varies && (DTYPE_Width(def->value()->dtype) < 32 || (masked_ && zero_extends(op)))) return nullptr;
      return DERIV_Of_Operation(op, [&](VALUE* operand) { return of_value(stat, operand, depth); });
    }
    if (varies || (OPER_Is_Memref(op) && !nothing_stores_over(loop_, stat->vstat))) return nullptr;
    return DE_Make_Factor_Sum(DERIV_scratch_pool, DE_Factor_Tdef(def));
  }

  bool is_plain_index(const VALUE* value) const {
    const INDEX_INFO* index = VEC_Index_Info_Of(loop_, value);
    return index && DOM_Dominates(index->Def_Stat->bblock, loop_->info->latch_block);
  }

  QLOOP* loop_;
  bool masked_;
  // Set while the operands of a conversion that changes the value are looked at: they are no address arithmetic.
  bool below_conversion_ = false;
  std::unordered_map<const TDEF*, SUM*> sums_;
};

INDEX_INFO* index_of(const QLOOP* loop, const DE_FACTOR* factor) {
  return factor->kind == DE_TEMP ? VEC_Index_Info_Of(loop, factor->temp) : nullptr;
}

int index_factors(const QLOOP* loop, const TERM* term) {
  return std::count_if(term->factors.begin(), term->factors.end(),
                       [&](const DE_FACTOR* factor) { return index_of(loop, factor); });
}

// A loaded value stays one while the loop runs when the loop's count is known, the load's address does not move,
// nothing in the loop writes where it reads or waits for it, and the loop sets its temp in no other block. The count
// is known from the closing test when the indexes are found, except for an equality test that gives none: such a loop
// gets its length only when its code is made, after the statement exchange and the packed forms have asked.
bool is_fixed_load(const QLOOP* loop, const TDEF* def) {
  const STAT* stat = def->stat;
  const VSTAT* load = stat->vstat;
  const VTEMP_CLASS kind = VTEMP_Class_Of(def->value());
  if (!stat->oper->is(OP_LD) || !load || kind == VTEMP_VECTOR || kind == VTEMP_WORK_VECTOR ||
      !loop->info->loop_length || !VEC_Stat_Address_Invariant(load))
    return false;
  for (const DEP_INFO* dep : load->deps)
    if (!dep->Dep_Mem_Flags_Item.empty()) return false;
  for (const VSTAT* vstat : loop->info->vstats())
    for (const DEP_INFO* dep : vstat->deps)
      if (dep->target == load) return false;
  const VTEMP_INFO* info = VTEMP_Info_Of(def->value());
  if (info && info->def_blocks)
    for (int block : *info->def_blocks)
      if (block != stat->bblock->number) return false;
  return true;
}

// A factor of a term that moves with the index: the index once, unless it steps only on some paths, invariants, and
// loaded values that stay fixed.
bool is_stride_factor(const QLOOP* loop, const DE_FACTOR* factor, Recomputable& recomputable) {
  switch (factor->kind) {
    case DE_TEMP:
      if (const INDEX_INFO* index = index_of(loop, factor)) return !index->conditional;
      return VEC_Invariant_Temp(loop, factor->temp) || VTEMP_Class_Of(factor->temp) == VTEMP_INVARIANT;
    case DE_TDEF: return is_fixed_load(loop, factor->tdef) && recomputable.of_def(factor->tdef);
    default: return false;
  }
}

// The stride multiplies each index by the factors beside it, computed again outside the loop.
bool has_stride(const QLOOP* loop, const SUM* sum) {
  Recomputable recomputable(loop);
  for (const SUM_PAIR& pair : sum->variable_pairs()) {
    const int indexes = index_factors(loop, pair.term);
    if (indexes > 1) return false;
    for (const DE_FACTOR* factor : pair.term->factors)
      if (indexes == 1 && !is_stride_factor(loop, factor, recomputable)) return false;
  }
  return true;
}

template <class Filter>
SUM* sum_of_parts(QLOOP* loop, const STAT* stat, Filter counts) {
  LinearForms forms(loop, /*masked=*/!DOM_Dominates(stat->bblock, loop->info->latch_block));
  SUM* total = DE_Make_Constant_Sum(DERIV_scratch_pool, 0);
  for (VALUE* part : VEC_Address_Parts(stat->oper)) {
    if (!counts(part)) continue;
    const SUM* sum = forms.of_value(stat, part);
    if (!sum || !(total = DE_Add_Sums(DERIV_scratch_pool, DE_LIMITED, total, sum))) return nullptr;
  }
  return has_stride(loop, total) ? total : nullptr;
}

INDEX_INFO* conditional_index(const VALUE* value) {
  INDEX_INFO* index = VEC_Is_Induction(value) ? VTEMP_Info_Of(value)->index_info : nullptr;
  return index && index->conditional ? index : nullptr;
}

bool is_held_in_scalar(const VALUE* part) { return ILG_Is_Scalar_Operand(part) || VEC_Is_Induction(part); }

// The conditional index that alone moves the address, if the access runs whenever the index steps.
INDEX_INFO* counter_of(const vector_piece& piece, const OPER* op) {
  INDEX_INFO* counter = nullptr;
  for (VALUE* part : VEC_Address_Parts(op)) {
    if (ILG_Is_Scalar_Operand(part)) continue;
    if (counter || !(counter = conditional_index(part))) return nullptr;
  }
  return counter && counter->index_count_mask == piece.body.mask ? counter : nullptr;
}

VALUE* first_active_element(const ILG_cursor& at, VALUE* value) {
  if (!VALUE_Is_Vector_Temp(value)) return value;
  return ILG_Emit_Lvs(at, VALUE_As_Temp(value), at.mask ? ILG_Measure_Mask(at, OP_MLDZ) : CONST_Int(DTYPE_SI32, 0));
}

VALUE* widened(const ILG_cursor& at, VALUE* part) {
  if (DTYPE_Width(part->dtype) == 64) return part;
  return VALUE_Is_Vector_Temp(part) ? ILG_Emit_Vconv(at, DTYPE_SI64, VALUE_As_Temp(part))
                                    : ILG_Emit_Conv(at, DTYPE_SI64, part);
}

// `part` as vector << shift.
struct scaled_vector {
  TEMP* vector = nullptr;
  int shift = 0;
};

scaled_vector find_scaled_vector(vector_piece& piece, const STAT* reader, const VALUE* part) {
  const TDEF* def = only_def(reader, part);
  if (!def || VTEMP_Class_Of(part) != VTEMP_VECTOR || DTYPE_Width(part->dtype) != 64) return {};
  const OPER* op = def->stat->oper;
  if (!op->is(OP_GIMUL) || op->operands().size() != 2) return {};
  VALUE *value = op->operands()[0], *scale = op->operands()[1];
  if (VALUE_Is_Const(value)) std::swap(value, scale);
  if (VTEMP_Class_Of(value) != VTEMP_VECTOR || !VEC_Single_Def_Temp(piece.loop, value)) return {};
  for (int shift = 0; shift <= max_vsfa_shift; ++shift)
    if (CONST_Is_Int(scale, 1 << shift)) return {VTEMP_Info_Of(value)->vector, shift};
  return {};
}

// An earlier operation that computes the same as `op`, whose result still holds.
TEMP* earlier_equal(const ILG_cursor& at, const OPER* op) {
  std::vector<const VALUE*> inputs;
  for (VALUE* operand : op->uses())
    if (operand != op->dest()) inputs.push_back(operand);
  ILG_earlier_stats earlier(at.block, inputs);
  while (const OPER* other = earlier.next()) {
    if (other->word() != op->word() || earlier.changes_later(other->dest())) continue;
    if (other->has(SLOT_inverted) && std::count(other->inverted().begin(), other->inverted().end(), 1)) continue;
    std::vector<const VALUE*> others;
    for (VALUE* operand : other->uses())
      if (operand != other->dest()) others.push_back(operand);
    if (std::equal(inputs.begin(), inputs.end(), others.begin(), others.end(), VALUE_Identical))
      return VALUE_As_Temp(other->dest());
  }
  return nullptr;
}

// Equal gathers are recognised by having the same vector of addresses.
TEMP* address_vector(const ILG_cursor& at, OPER* op) {
  if (TEMP* earlier = P2OPT_vec_cse_vgt ? earlier_equal(at, op) : nullptr) {
    OPER_Delete(op);
    return earlier;
  }
  return VALUE_As_Temp(ILG_Append(at, op)->oper->dest());
}

int64_t constant_offset(const STAT* reader, const VALUE* value, int depth) {
  if (CONST_Is_Int(value)) return CONST_Int_Value(value);
  const TDEF* def = depth < max_depth / 8 ? only_def(reader, value) : nullptr;
  if (!def) return 0;
  const OPER* op = def->stat->oper;
  if (op->is(OP_ASSIGN, OP_CONV, OP_DERIV_ASSIGN)) return constant_offset(def->stat, op->src1(), depth + 1);
  uint64_t total = 0;
  for (int i = 0; op->is(OP_GADD) && i < op->operands().size(); ++i) {
    const uint64_t term = constant_offset(def->stat, op->operands()[i], depth + 1);
    total += op->inverted()[i] ? -term : term;
  }
  return total;
}

}  // namespace

namespace {

SUM* own_temp(VALUE* temp) { return DE_Make_Factor_Sum(DERIV_scratch_pool, DE_Factor_Temp(temp)); }

bool in_loop(const QLOOP* loop, const STAT* stat) { return loop->contains(stat->bblock); }

// A load stands for the value it reads when its address does not move, nothing in the loop writes where it reads, and
// what it reads is not used past the loop but in its own block.
bool load_is_fixed(const QLOOP* loop, const TDEF* def) {
  VSTAT* load = def->stat->vstat;
  if (!loop->info || !load || !VEC_Stat_Address_Invariant(load)) return false;
  for (const DEP_INFO* dep : load->deps)
    if (!dep->Dep_Mem_Flags_Item.empty()) return false;
  for (const VSTAT* vstat : vstats_between(loop->info->first_vstat, load))
    for (const DEP_INFO* dep : vstat->deps)
      if (dep->target == load) return false;
  return std::all_of(def->reached_uses.begin(), def->reached_uses.end(), [&](const TUSE* use) {
    return use->stat->bblock == def->stat->bblock || in_loop(loop, use->stat);
  });
}

SUM* arith_of_use(const TUSE* use, QLOOP* loop, int depth);

// Address arithmetic is in word integers. A floating negation has no form, one in doubles cannot reach an address
// but through a conversion that changes the value, which has none either.
bool negates_integers(const OPER* op) {
  if (op->type() == TC_F64) internal_error("Unexpected F64 arith op part in NEG.");
  return TC_Is_Word_Integer(op->type());
}

bool adds_integers(const OPER* op) {
  if (TC_Is_Word_Integer(op->type())) return true;
  if (op->type() == TC_F32) return false;
  require(op->type() != TC_F64, "Unexpected F64 arith op part in GADD.");
  internal_error("Illegal arith op part in GADD.");
}

// A shift by as many places as the value has bits or more has no linear form.
bool shifts_left_by_constant(const OPER* op) {
  return (op->shift() == SHIFT_LSL || op->shift() == SHIFT_ASHL) && CONST_Is_Int(op->src2()) &&
         CONST_Unsigned_Value(op->src2()) < uint64_t(std::min(64, DTYPE_Width(op->dest()->dtype)));
}

SUM* arith_of_def(TDEF* def, QLOOP* loop, int depth) {
  const OPER* op = def->stat->oper;
  const auto of_operand = [&](VALUE* value) -> SUM* {
    if (!VALUE_Is_Temp(value)) return CONST_Is_Float(value) ? nullptr : DERIV_Value(value);
    const TUSE* use = VEC_Use_Of_Value(def->stat, value);
    return use ? arith_of_use(use, loop, depth + 1) : nullptr;
  };
  bool linear = false;
  switch (op->group()) {
    case OP_LD: return load_is_fixed(loop, def) ? DE_Make_Factor_Sum(DERIV_scratch_pool, DE_Factor_Tdef(def)) : nullptr;
    case OP_ASSIGN: linear = true; break;
    case OP_CONV: linear = DERIV_Conv_Preserves_Value(op->word()); break;
    case OP_NEG: linear = negates_integers(op); break;
    case OP_GADD: linear = adds_integers(op); break;
    case OP_GIMUL: linear = true; break;
    case OP_SHIFT: linear = shifts_left_by_constant(op); break;
    case OP_DERIV_FENCE:
    case OP_DERIV_ASSIGN:
      if (!loop->info) return DE_Make_Factor_Sum(DERIV_scratch_pool, DE_Factor_Tdef(def));
      return VEC_Is_Induction(def->value()) ? own_temp(def->value()) : nullptr;
    default: break;
  }
  return linear ? DERIV_Of_Operation(op, of_operand) : nullptr;
}

// Every value defined outside the loop is a symbol of its own.
SUM* arith_of_use(const TUSE* use, QLOOP* loop, int depth) {
  const Span<TDEF* const> defs = use->reaching_defs;
  if (defs.empty() || depth > max_depth) return nullptr;
  if (defs.size() > 1) {
    const bool any_inside =
        std::any_of(defs.begin(), defs.end(), [&](const TDEF* def) { return in_loop(loop, def->stat); });
    return any_inside ? nullptr : own_temp(use->value());
  }
  TDEF* def = defs[0];
  return in_loop(loop, def->stat) ? arith_of_def(def, loop, depth) : own_temp(def->value());
}

}  // namespace

SUM* DERIV_Compute_Arith(const TUSE* use, QLOOP* loop) {
  const ScratchSums scratch;
  const SUM* sum = arith_of_use(use, loop, 0);
  return sum ? DE_Copy_Sum(DERIV_pool, sum) : nullptr;
}

// Of several definitions one of which lies in the loop, none can be computed again outside it.
VALUE* DERIV_Lookup_Reaching_Value(BBLOCK* block, const TUSE* use, QLOOP* loop) {
  const Span<TDEF* const> defs = use->reaching_defs;
  if (defs.size() == 1)
    return in_loop(loop, defs[0]->stat) ? DERIV_Rematerialize_Def(block, defs[0], loop) : defs[0]->value();
  require(!defs.empty());
  require(std::none_of(defs.begin(), defs.end(), [&](const TDEF* def) { return in_loop(loop, def->stat); }));
  return use->value();
}

VALUE* DERIV_Rematerialize_Def(BBLOCK* block, const TDEF* def, QLOOP* loop) {
  const STAT* stat = def->stat;
  if (!loop->contains(stat->bblock)) return def->value();
  if (VEC_Is_Fence(stat)) {
    VEC_Index_Info_Of(loop, def->value())->pre_ref = true;
    return def->value();
  }
  if (ILG_known_starts)
    if (auto found = ILG_known_starts->find(def); found != ILG_known_starts->end()) return found->second;
  check_recomputed_operation(stat->oper);

  // The operands are computed first, so the block receives the chain in the order of its dependences.
  OPER* op = OPER_Copy(stat->oper);
  if (op->has(SLOT_subscript_indexes)) OPER_Resize(op, SLOT_subscript_indexes, 0);
  for (VALUE*& operand : op->uses())
    if (const TUSE* use = VALUE_Is_Temp(operand) ? VEC_Use_Of_Value(stat, operand) : nullptr)
      operand = DERIV_Lookup_Reaching_Value(block, use, loop);
  TEMP* result = ILG_New_Vector_Temp(op->dest()->dtype);
  op->dest() = result;
  BBLOCK_Append_Stat(block, new_stat(op));
  if (ILG_known_starts) (*ILG_known_starts)[def] = result;
  return result;
}

SUM* ILG_Arith_Of(QLOOP* loop, const STAT* reader, VALUE* value) {
  if (const TUSE* use = VEC_Use_Of_Value(reader, value)) return DERIV_Compute_Arith(use, loop);
  return VALUE_Is_Temp(value) ? nullptr : LinearForms(loop, /*masked=*/false).of_value(reader, value);
}

bool ILG_Sum_Varies(QLOOP* loop, const SUM* sum) {
  const Span<SUM_PAIR> pairs = sum->variable_pairs();
  return std::any_of(pairs.begin(), pairs.end(), [&](const SUM_PAIR& pair) { return index_factors(loop, pair.term); });
}

SUM* ILG_Address_Sum(QLOOP* loop, const STAT* stat) {
  return sum_of_parts(loop, stat, [](const VALUE*) { return true; });
}

namespace {

// One flag a term of the last sum whose terms were marked: whether the term holds an index of the loop. The flags
// live in the routine's loop records and grow to the longest sum seen.
struct index_terms {
  const SUM* sum = nullptr;
  uint8_t* flags = nullptr;
  int capacity = 0;
} index_terms;

int mark_index_terms(const QLOOP* loop, const SUM* sum) {
  const Span<SUM_PAIR> pairs = sum->variable_pairs();
  const int count = int(pairs.size());
  if (count > index_terms.capacity) {
    index_terms.flags = pool_new_array<uint8_t>(VEC_Pools().loop_record, count);
    index_terms.capacity = count;
  }
  for (int k = 0; k < count; ++k) index_terms.flags[k] = index_factors(loop, pairs[k].term) > 0;
  index_terms.sum = sum;
  return count;
}

}  // namespace

void ILG_Forget_Index_Terms() { index_terms = {}; }

bool ILG_Address_Is_Linear(QLOOP* loop, STAT* stat, SUM** out_sum, int* out_count) {
  *out_sum = ILG_Address_Sum(loop, stat);
  *out_count = *out_sum ? mark_index_terms(loop, *out_sum) : 0;
  return std::any_of(index_terms.flags, index_terms.flags + *out_count, [](uint8_t flag) { return flag; });
}

access_pattern ILG_Classify_Access(const vector_piece& piece, const VSTAT* vstat) {
  if (vstat->work_vector) return {ACCESS_FIXED};
  if (const SUM* sum = sum_of_parts(piece.loop, vstat->stat, std::not_fn(ILG_Is_Scalar_Operand))) {
    const int count = mark_index_terms(piece.loop, sum);
    const bool varies = std::any_of(index_terms.flags, index_terms.flags + count, [](uint8_t flag) { return flag; });
    return {varies ? ACCESS_STRIDED : ACCESS_FIXED, sum, nullptr, count};
  }
  if (INDEX_INFO* counter = counter_of(piece, vstat->oper())) return {ACCESS_COUNTED, nullptr, counter};
  return {ACCESS_SCATTERED};
}

bool ILG_Has_Scalar_Address(const vector_piece& piece, const VSTAT* vstat) {
  for (VALUE* part : VEC_Address_Parts(vstat->oper()))
    if (!is_held_in_scalar(part) && !ILG_Arith_Of(piece.loop, vstat->stat, part)) return false;
  return true;
}

namespace {

// Under the starts that the caller keeps.
VALUE* start_part(vector_piece& piece, ILG_cursor& at, const VSTAT* vstat, VALUE* part) {
  if (!VALUE_Is_Temp(part)) return part;
  if (is_held_in_scalar(part) || piece.chain_temps.count(part))
    part = ILG_Scalar_Operand(at, vstat, part);
  else if (const TUSE* use = VEC_Use_Of_Value(vstat->stat, part); use && DERIV_Compute_Arith(use, piece.loop))
    part = DERIV_Lookup_Reaching_Value(at.block, use, piece.loop);
  else
    part = first_active_element(piece.body, ILG_Vector_Operand(piece, vstat, part));
  return widened(at, part);
}

}  // namespace

VALUE* ILG_Start_Part(vector_piece& piece, ILG_cursor& at, const VSTAT* vstat, VALUE* part) {
  start_values own;
  const scoped_value known(ILG_known_starts, &at == &piece.body ? &piece.starts : &own);
  return start_part(piece, at, vstat, part);
}

memory_address ILG_Start_Address(vector_piece& piece, ILG_cursor& at, const VSTAT* vstat) {
  start_values own;
  const scoped_value known(ILG_known_starts, &at == &piece.body ? &piece.starts : &own);
  memory_address address = OPER_Address(vstat->oper());
  for (VALUE** part : {&address.base, &address.offset, &address.displacement})
    *part = start_part(piece, at, vstat, *part);
  return address;
}

namespace {

// A copy of what `def` defines, made just after it, so that the value lasts while the temp is set again later.
TEMP* copy_after_definition(const TDEF* def, DTYPE dtype) {
  STAT* stat = def->stat;
  VALUE* value = def->value();
  TEMP* copy = ILG_New_Vector_Temp(dtype);
  OPER* op = value->dtype == dtype ? OPER_New_Assign(copy, value)
                                   : OPER_New_Conversion({OP_CONV, VALUE_Type_Code(value)}, copy, value);
  STAT* placed = new_stat(op);
  placed->position = stat->position;
  if (STAT_Ends_Bblock(stat))
    BBLOCK_Prepend_Stat(STAT_Always_Split_Bblock_After(stat), placed);
  else
    STAT_Insert_After(stat, placed);
  return copy;
}

// The type in which a term of `temp`'s linear form is copied: a pointer stays one, other terms of an address widen.
DTYPE term_dtype(const TDEF* def, const VALUE* temp) {
  if (!DTYPE_Is_Pointer(temp->dtype) || DTYPE_Is_Pointer(def->value()->dtype)) return temp->dtype;
  return DTYPE_SI64;
}

}  // namespace

VALUE* ILG_Sum_Value(BBLOCK* block, const SUM* sum, VALUE* temp) {
  if (!VALUE_Is_Temp(temp)) return temp;
  // The terms of an address are signed words, and only their sum is a pointer: no machine multiplies pointers.
  const bool address = DTYPE_Is_Pointer(temp->dtype);
  const DTYPE dtype = address ? DTYPE_SI64 : temp->dtype;
  if (sum->is_constant()) return CONST_Int(dtype, sum->constant());

  // Each term is looked at whole before anything is emitted, so that a form with no value here leaves no code.
  for (const SUM_PAIR& pair : sum->variable_pairs()) {
    const DE_FACTOR* factor = pair.term->factors.front();
    if (pair.term->factors.size() != 1 || (factor->kind != DE_TDEF && factor->kind != DE_TEMP &&
                                           !(factor->kind == DE_RDECL && pair.coefficient == 1)))
      return nullptr;
  }
  POSITION* position = block->last_stat ? block->last_stat->position : nullptr;
  const ILG_cursor at{nullptr, block, position};
  operand_list operands;
  if (sum->constant() != 0) operands.add(CONST_Int(dtype, sum->constant()));
  for (const SUM_PAIR& pair : sum->variable_pairs()) {
    const DE_FACTOR* factor = pair.term->factors.front();
    if (factor->kind == DE_RDECL) {
      // The load-time address is the variable's whole address.
      operands.add(LTCONST_Rdecl_Address(DTYPE_P64, factor->rdecl));
      continue;
    }
    VALUE* value =
        factor->kind == DE_TDEF ? copy_after_definition(factor->tdef, term_dtype(factor->tdef, temp)) : factor->temp;
    if (address && !DTYPE_Is_Pointer(value->dtype) && value->dtype != dtype) value = ILG_Emit_Conv(at, dtype, value);
    const operand_type_code type = address ? VALUE_Type_Code(value) : VALUE_Type_Code(temp);
    operands.add(ILG_Multiply(block, type, nullptr, value, CONST_Int(dtype, pair.coefficient), position));
  }
  if (operands.size() == 1)
    return address && !DTYPE_Is_Pointer(operands.values[0]->dtype) ? ILG_Emit_Conv(at, temp->dtype, operands.values[0])
                                                                   : operands.values[0];
  return ILG_Emit_Nary_Op(at, {OP_GADD, VALUE_Type_Code(temp)}, ILG_New_Vector_Temp(temp->dtype), operands.values);
}

VALUE* ILG_Stride_Of_Sum(ILG_cursor& at, QLOOP* loop, const SUM* sum, start_values& known) {
  const scoped_value remembered(ILG_known_starts, &known);
  // The flags are those of this sum: another may have been marked since it was.
  const int count = index_terms.sum == sum ? int(sum->variable_pairs().size()) : mark_index_terms(loop, sum);
  VALUE* stride = CONST_Int(DTYPE_SI64, 0);
  for (int k = 0; k < count; ++k) {
    if (!index_terms.flags[k]) continue;
    const SUM_PAIR& pair = sum->variable_pairs()[k];
    VALUE* product = CONST_Int(DTYPE_SI64, pair.coefficient);
    for (const DE_FACTOR* factor : pair.term->factors) {
      INDEX_INFO* index = index_of(loop, factor);
      VALUE* value = nullptr;
      if (index) {
        index->pre_ref = true;
        value = index->Incr;
      } else if (factor->kind == DE_TEMP) {
        value = factor->temp;
      } else if (factor->kind == DE_TDEF) {
        value = DERIV_Rematerialize_Def(at.block, factor->tdef, loop);
      } else {
        internal_error("Unexpected DE_FACTOR type.");
      }
      product = ILG_Multiply(at, product, ILG_Index_Operand(at, value, index && index->Incr_Flag));
    }
    stride = ILG_Add(at, stride, product);
  }
  return stride;
}

VALUE* ILG_Address_From_Sum(vector_piece& piece, const SUM* sum, POSITION* position, const VSTAT* vstat,
                            VALUE** out_stride, VALUE** out_base, int count) {
  ILG_cursor& at = piece.body;
  const scoped_value placed(at.position, position);
  if (index_terms.sum != sum) mark_index_terms(piece.loop, sum);
  require(count == int(sum->variable_pairs().size()));
  *out_stride = ILG_Stride_Of_Sum(at, piece.loop, sum, piece.starts);
  const scoped_value known(ILG_known_starts, &piece.starts);
  const memory_address address = OPER_Address(vstat->oper());
  *out_base = start_part(piece, at, vstat, address.base);
  return start_part(piece, at, vstat, address.offset);
}

TEMP* ILG_Gather_Addresses(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* displacement, VALUE* offset,
                           VALUE* base, VALUE* vl, TEMP* mask, VAR* memref, PLOOP* ploop, POSITION* position,
                           VALUE** out_addend1, VALUE** out_addend2, bool no_vsfa) {
  require(block == piece.body.block && (!memref || ploop));
  const scoped_value under(piece.body.mask, mask);
  const scoped_value length(piece.body.length, vl);
  const scoped_value placed(piece.body.position, position);
  const scoped_value of(piece.ploop, ploop);
  const ILG_cursor& at = piece.body;
  require(!at.packed_form(), "An access of a packed loop has no stride.");
  operand_list vectors, scalars;
  scaled_vector scaled;
  // The sum holds a pointer when one of its addends does, else a word that is unsigned when one of its temps is: a
  // constant counts as signed.
  DTYPE dtype = DTYPE_SI64;
  for (VALUE* part : {displacement, offset, base}) {
    if (!part || CONST_Is_Int(part, 0)) continue;
    if (DTYPE_Is_Pointer(part->dtype))
      dtype = DTYPE_P64;
    else if (DTYPE_Is_Unsigned(part->dtype) && !VALUE_Is_Const(part) && dtype != DTYPE_P64)
      dtype = DTYPE_I64;
    VALUE* value = widened(at, ILG_Vector_Operand(piece, vstat, part));
    (VALUE_Is_Vector_Temp(value) ? vectors : scalars).add(value);
    if (VALUE_Is_Vector_Temp(value)) scaled = find_scaled_vector(piece, vstat->stat, part);
  }

  const operand_type_code type = dtype_value_kind(dtype);
  const operation_word sum{OP_VGADD, type};
  if (scalars.size() > 0) {
    VALUE* origin = ILG_Combine(at, {OP_GADD, type}, dtype, scalars);
    if (P2OPT_vec_enable_vsfa && !no_vsfa && vectors.size() == 1 && scaled.vector)
      return address_vector(at, OPER_New_Ternary({OP_VSFA, type}, ILG_New_Vector_Reg_Temp(at, dtype), scaled.vector,
                                                 CONST_Int(DTYPE_SI64, scaled.shift), origin, at.lanes()));
    vectors.add(origin);
  }
  if (vectors.size() == 1) return ILG_Broadcast_Operand(at, vectors.values[0]);
  if (vectors.size() > 2) return ILG_Emit_Vector_Nary_Signed(at, sum, {at, dtype}, vectors);
  *out_addend1 = vectors.values[0];
  *out_addend2 = vectors.values[1];
  return address_vector(at, OPER_New_Nary(sum, ILG_New_Vector_Reg_Temp(at, dtype), vectors.values, {}, at.lanes()));
}

TEMP* ILG_Gather_Statement_Addresses(vector_piece& piece, const VSTAT* vstat, bool no_vsfa) {
  const OPER* op = vstat->oper();
  const ILG_cursor& at = piece.body;
  const memory_address address = OPER_Address(op);
  VALUE *addend1 = nullptr, *addend2 = nullptr;
  return ILG_Gather_Addresses(piece, at.block, vstat, address.displacement, address.offset, address.base, at.length,
                              at.mask, op->var(), piece.ploop, at.position, &addend1, &addend2, no_vsfa);
}

VALUE* ILG_Moved_Index_Start(const ILG_cursor& at, const VSTAT* vstat, INDEX_INFO* index, VALUE* part) {
  // The index's start from its linear form; a form that holds a product is computed as the start's own chain.
  VALUE* start = index->Init_de ? ILG_Sum_Value(at.block, index->Init_de, part) : nullptr;
  if (!start) {
    const STAT* init = index->Init_Stat;
    const TUSE* use = VALUE_Is_Const(index->Init) ? nullptr : VEC_Use_Of_Value(init, init->oper->src1());
    start = use                           ? DERIV_Lookup_Reaching_Value(at.block, use, at.loop()->parent)
            : VALUE_Is_Const(index->Init) ? index->Init
                                          : init->oper->src1();
  }
  TEMP* first = ILG_Emit_Assign(at, ILG_New_Vector_Temp(part->dtype), start);
  // A packed loop still learns which of the index's values its statements read.
  const bool follows = at.packed_form() ? ILG_Induction_Needs_Copy(vstat, index)
                                        : vstat->before_isn > index->Def_Stat->vstat->before_isn;
  // An access after the index's step reads the start moved on by one step.
  if (follows) ILG_Add(at, first, index->Incr, index->Incr_Flag, first);
  return first;
}

void ILG_Prepare_Address_Operands(const ILG_cursor& body, const VSTAT* vstat, VALUE** displacement, VALUE** offset,
                                  VALUE** base, VALUE** out_stride, POSITION* position) {
  ILG_cursor at = body;
  at.position = position;
  // The outer loop's memory motion moves only accesses of loops that run in one strip, which starts at the index's
  // start.
  const bool from_start = vstat->moved;
  for (VALUE** part : {displacement, offset, base}) {
    if (!VALUE_Is_Temp(*part)) continue;
    if (VEC_Is_Induction(*part)) {
      INDEX_INFO* index = VTEMP_Info_Of(*part)->index_info;
      *out_stride = ILG_Index_Operand(at, index->Incr, index->Incr_Flag);
      if (from_start) {
        *part = widened(at, ILG_Moved_Index_Start(at, vstat, index, *part));
        continue;
      }
    }
    *part = widened(at, ILG_Scalar_Operand(at, vstat, *part));
  }
}

bool ILG_Steps_By_One_Index(const VSTAT* vstat) {
  int indexes = 0;
  for (VALUE* part : VEC_Address_Parts(vstat->oper())) {
    if (VEC_Is_Induction(part))
      ++indexes;
    else if (!ILG_Is_Scalar_Operand(part))
      return false;
  }
  return indexes == 1;
}

int64_t ILG_Constant_Offset(const STAT* reader, const VALUE* value) { return constant_offset(reader, value, 0); }
