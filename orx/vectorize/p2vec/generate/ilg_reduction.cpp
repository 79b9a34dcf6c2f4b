// Reductions. Each element of an accumulator collects its share of the terms, and after the loop the elements are
// combined with one another and with the variable:
//
//   s = s + a[i]      set-up: A = 0      strip: A = A + a[...]      after: s = s + sum(A)
#include <algorithm>

#include "option/settings.h"
#include "p2vec/generate/ilg_access.h"
#include "p2vec/generate/ilg_mask.h"
#include "util/fatal.h"

namespace {

constexpr int position_element = 4;  // where VMAXIMUM and VMINIMUM leave the number of the element
constexpr int scalar_factors = 4;    // that the halving of an integer product leaves

VALUE* si32(int n) { return CONST_Int(DTYPE_SI32, n); }
VALUE* si64(int64_t n) { return CONST_Int(DTYPE_SI64, n); }

// ---- The steps of a chain

operation_word product_word(DTYPE dtype) {
  return {DTYPE_Is_Float(dtype) ? OP_GFMUL : OP_GIMUL, dtype_value_kind(dtype)};
}

bool is_extreme(operation_word word) { return word.is(OP_MAX, OP_MIN, OP_FMAX, OP_FMIN); }
bool is_minimum(operation_word word) { return word.is(OP_MIN, OP_FMIN); }

enum extreme_direction { DIRECTION_MAX, DIRECTION_MIN };

// Walks the ring from `vstat` to the first step that tells, following the running value `x` through the steps that
// only carry it on. A select tells by its comparison, read with x second, and by whether it keeps x when that holds.
extreme_direction ILG_Maxmin_Direction(const VSTAT* vstat, const VALUE* x) {
  const VSTAT* step = vstat;
  do {
    const OPER* op = step->oper();
    if (op->is(OP_FMAX, OP_MAX)) return DIRECTION_MAX;
    if (op->is(OP_FMIN, OP_MIN)) return DIRECTION_MIN;
    if (op->has(SLOT_if_true)) {
      comparison_code code = op->comparison();
      if (op->src1() == x) code = OPER_Comp_Negate_Int(code);
      const bool is_greater = code == CMP_GT || code == CMP_GE || code == CMP_GTNAN || code == CMP_GENAN;
      return is_greater == (op->if_true() == x) ? DIRECTION_MIN : DIRECTION_MAX;
    }
    x = op->dest();
    step = step->macro_next;
  } while (step && step != vstat);
  internal_error("Unexpected reduction step");
}

chain_step step_of(vector_piece& piece, const VSTAT* member, const VALUE* running) {
  const OPER* op = member->oper();
  const DTYPE dtype = op->dest()->dtype;
  if (op->is(OP_NEG)) return {product_word(dtype), false, {CONST_Make(dtype, -1)}};
  if (op->is(OP_SHIFT))
    return {product_word(dtype), false, {CONST_Shift_Left(CONST_Int(dtype, 1), CONST_Int_Value(op->src2()))}};
  if (!op->has(SLOT_operands)) {
    VALUE* other = op->src1() == running ? op->src2() : op->src1();
    const bool is_max = op->has(SLOT_if_true) && ILG_Maxmin_Direction(member, running) == DIRECTION_MAX;
    const operation_word word =
        op->has(SLOT_if_true) ? operation_word(is_max ? OP_MAX : OP_MIN, op->type()) : op->word();
    return {word, false, {ILG_Vector_Operand(piece, member, other)}};
  }

  chain_step step{op->word(), false, {}};
  for (int i = 0; i < op->operands().size(); ++i) {
    const bool inverted = op->has(SLOT_inverted) && op->inverted()[i];
    if (op->operands()[i] == running)
      step.negates = inverted;
    else
      step.operands.add(ILG_Vector_Operand(piece, member, op->operands()[i]), inverted);
  }
  return step;
}

VALUE* converted(const ILG_cursor& at, DTYPE dtype, VALUE* value) {
  return VALUE_Is_Vector_Temp(value) ? ILG_Emit_Vconv(at, dtype, VALUE_As_Temp(value))
                                     : ILG_Emit_Conv(at, dtype, value);
}

// ---- From a vector to a scalar

TEMP* ILG_Emit_Product_Reduction(const ILG_cursor& at, TEMP* vector) {
  const DTYPE dtype = vector->dtype;
  const operand_type_code type = dtype_value_kind(dtype);
  if (DTYPE_Is_Float(dtype)) {
    TEMP* partial = ILG_Emit_Ternary_Op(at, {OP_VFIM, type}, {at, dtype}, CONST_Make(dtype, 1), vector);
    return ILG_Emit_Lvs(at, partial, ILG_Add(at, at.length, -1));
  }

  // Pad the register with ones, and multiply its upper half onto its lower one again and again.
  TEMP* full_length = ILG_New_Vector_Temp(DTYPE_SI64);
  ILG_Emit_Max_Length(at.block, full_length, at.position);
  ILG_cursor part = at.with_length(full_length);
  // Emitted one after the other: as arguments of one call, their order would be the host compiler's choice.
  TEMP* lanes = ILG_Emit_Vsequence(part, {part, DTYPE_SI64});
  VALUE* length = ILG_Emit_Conv(at, DTYPE_SI64, at.length);
  TEMP* in_use = ILG_Emit_Vfmask(part, TC_SI64, lanes, CMP_LT, length);
  vector = ILG_Emit_Vmrg(part.under(in_use), {part, dtype}, vector, CONST_Int(dtype, 1));
  for (int half = MVL / 2; half >= scalar_factors; half /= 2) {
    TEMP* upper = ILG_Emit_Vmv(part, {part, dtype}, vector, si64(half));
    part.length = ILG_Emit_Assign(at, ILG_New_Vector_Temp(DTYPE_SI64), si64(half));
    vector = ILG_Emit_Vector_Nary(part, {OP_VGIMUL, type}, {part, dtype}, {vector, upper});
  }
  operand_list factors;
  for (int i = 0; i < scalar_factors; ++i) factors.add(ILG_Emit_Lvs(at, vector, si32(i)));
  return ILG_Emit_Nary_Op(at, {OP_GIMUL, type}, ILG_New_Vector_Temp(dtype), factors.values);
}

class Reduction {
 public:
  Reduction(vector_piece& piece, const idiom_chain& chain, operation_word word, const operand_list& terms)
      : piece_(piece), chain_(chain), dtype_(chain.dtype()), word_(word), terms_(terms) {
    if (DTYPE_Is_Pointer(dtype_)) dtype_ = DTYPE_SI64;
    if (word_.has(MOD_type)) word_.set_type(dtype_value_kind(dtype_));
    for (VALUE*& term : terms_.values)
      if (DTYPE_Width(term->dtype) != DTYPE_Width(dtype_)) term = converted(piece.body, dtype_, term);
    // s - t1 - t2 is s + (-t1) + (-t2), but not s - (t1 + t2) when the sum is a zero: -(x + -x) is -0, and -x + x is
    // +0. Floating terms are therefore negated one by one and added: lanes that start from -0 and have each term
    // subtracted hold exactly that, as x - t is x + (-t).
    const bool differs = word_.is(OP_GADD) && terms_.size() == 1 && terms_.has_inverted();
    subtracts_ = differs && !DTYPE_Is_Float(dtype_);
    subtracts_in_lanes_ = differs && DTYPE_Is_Float(dtype_);
  }

  void generate() {
    if (word_.is(OP_GADD) && !terms_.has_vector()) return add_invariant_terms();
    if (!reduces_each_strip()) {
      const bool one_inverted_term = subtracts_ || subtracts_in_lanes_;
      VALUE* terms = one_inverted_term ? terms_.values[0] : combined_terms();
      TEMP* accumulator = ILG_Emit_Vbrd(piece_.setup, {piece_.setup, dtype_}, initial_value());
      accumulate(piece_.body, accumulator, accumulator, terms, subtracts_in_lanes_);
      piece_.after.position = piece_.body.position;
      return update(piece_.after, reduce(piece_.after, accumulator), subtracts_, true);
    }

    ILG_cursor at = piece_.body;
    TEMP* vector = ILG_Broadcast_Operand(at, subtracts_ ? terms_.values[0] : combined_terms());
    if (at.mask && !has_masked_instruction()) {
      vector = ILG_Emit_Vmrg(at, {at, dtype_}, vector, identity());
      at.mask = nullptr;
    }
    update(piece_.body, reduce(at, vector), subtracts_, true);
  }

 private:
  bool has_masked_instruction() const {
    return P2OPT_vec_masked_reduction_instruction && word_.is(OP_GADD, OP_GBANDOR, OP_GBXOROP);
  }

  // Whether the update does anything but assign the variable, which it may not if no iteration comes here.
  bool has_visible_effect() const {
    return std::any_of(chain_.members.begin(), chain_.members.end(), [&](const VSTAT* member) {
      return OPER_Is_Memref(member->oper()) ||
             (member != chain_.head() && VTEMP_Info_Of(member->oper()->dest())->live_out);
    });
  }

  bool reduces_each_strip() const {
    for (const VSTAT* member : chain_.members)
      if (OPER_Is_Memref(member->oper()) && !ILG_Has_Scalar_Address(piece_, member)) return true;
    const bool may_never_run = !piece_.runs_always(piece_.block) || piece_.info().loop_exit;
    if (may_never_run && has_visible_effect()) return true;
    return piece_.ploop->single_strip && (!piece_.body.mask || has_masked_instruction());
  }

  VALUE* identity() const { return ILG_Reduction_Identity(word_, dtype_); }

  // An extreme starts from the running value, made before the loop, wherever that leaves the loop's result as it is.
  // A select keeps a NaN that it starts from, which the machine's extreme would pass over.
  VALUE* initial_value() {
    if (!is_extreme(word_) || (word_.is(OP_MAX, OP_MIN) && DTYPE_Is_Float(dtype_) && !GLOB_fast_math))
      return identity();
    const std::vector<const VSTAT*> init(chain_.members.begin(), chain_.members.begin() + chain_.first_step);
    VALUE* start = chain_.running(chain_.first_step);
    const bool converts = start->dtype == dtype_ || (!DTYPE_Is_Float(start->dtype) && !DTYPE_Is_Float(dtype_));
    const bool initialises =
        std::all_of(init.begin(), init.end(), [](const VSTAT* member) { return member->is(VS_MAXMIN_INIT); });
    if (!converts || !initialises || !ILG_Init_Moves_Before_Loop(piece_, init)) return identity();
    for (const VSTAT* member : init) ILG_Gen_Maxmin_Init(piece_, member);
    starts_from_running_value_ = true;
    return ILG_Emit_Conv(piece_.setup, dtype_, start);
  }

  // Outside the mask `dest` keeps its elements if it is `so_far`.
  TEMP* accumulate(const ILG_cursor& at, vector_dest dest, VALUE* so_far, VALUE* term, bool subtract = false) const {
    if (is_extreme(word_)) return ILG_Emit_Compare_Select(at, word_, dest, term, so_far);
    return ILG_Emit_Vector_Nary_Signed(at, ILG_Vector_Form(word_), dest, {so_far, term, subtract});
  }

  VALUE* combined_terms() const {
    if (!is_extreme(word_)) return ILG_Combine(piece_.body, word_, dtype_, terms_);
    VALUE* best = terms_.values[0];
    for (int i = 1; i < terms_.size(); ++i)
      best = accumulate(piece_.body, {piece_.body, dtype_}, ILG_Broadcast_Operand(piece_.body, best), terms_.values[i]);
    return best;
  }

  VALUE* reduce(const ILG_cursor& at, TEMP* vector) const {
    if (is_extreme(word_)) return ILG_Emit_Maxmin_Reduction(at, vector, is_minimum(word_)).value;
    if (word_.is(OP_GIMUL, OP_GFMUL)) return ILG_Emit_Product_Reduction(at, vector);
    const operation_group group = word_.is(OP_GADD)            ? OP_VSUM
                                  : word_.is(OP_GBXOROP)       ? OP_VRXOR
                                  : word_.logic() == LOGIC_AND ? OP_VRAND
                                                               : OP_VROR;
    // Under a mask that leaves no lane active the machine need not write lane 0, so it holds the identity already.
    const vector_dest dest =
        at.mask ? vector_dest(ILG_Emit_Vbrd(at.unmasked(), {at, dtype_}, identity())) : vector_dest(at, dtype_);
    const operation_word word{group, dtype_value_kind(dtype_)};
    TEMP* reduced =
        group == OP_VSUM ? ILG_Emit_Vsum(at, word, dest, vector) : ILG_Emit_Binary_Op(at, word, dest, vector);
    return ILG_Emit_Lvs(at, reduced, si32(0));
  }

  void add_invariant_terms() {
    ILG_cursor& at = piece_.body;
    // The count of the block's mask, which its test of an empty mask shares.
    VALUE* count = ILG_Emit_Conv(at, dtype_, ILG_Mask_Count(at, at.block, at.mask, 0));
    VALUE* total = ILG_Combine(at, word_, dtype_, terms_);
    // A term that no element needs may be infinite, and zero times that is not zero.
    piece_.needs_empty_test |= DTYPE_Is_Float(dtype_);
    update(at, ILG_Combine(at, product_word(dtype_), dtype_, {count, total}), false);
  }

  // The chain as scalar code, with one step in the place of all. A sum of a vector's elements goes through a new
  // temp and a copy, x' = x + S and x = x', which the clean-up after the vectoriser takes for the sum's update.
  void update(ILG_cursor& at, VALUE* amount, bool subtract, bool reduced = false) const {
    if (&at == &piece_.body && has_visible_effect()) piece_.needs_empty_test = true;
    TEMP* result = VALUE_As_Temp(chain_.members[chain_.last_step]->oper()->dest());
    if (!starts_from_running_value_)
      for (int k = 0; k < chain_.first_step; ++k) ILG_Replay_Member(piece_, at, chain_.members[k]);

    VALUE* start =
        starts_from_running_value_ ? nullptr : ILG_Emit_Conv(at, result->dtype, chain_.running(chain_.first_step));
    if (starts_from_running_value_)
      ILG_Emit_Assign(at, result, ILG_Emit_Conv(at, result->dtype, amount));
    else if (word_.is(OP_MAX, OP_MIN))
      ILG_Emit_Select(at, result, amount, is_minimum(word_) ? CMP_LT : CMP_GT, start, amount, start);
    else if (is_extreme(word_))
      ILG_Emit_Four_Field_Op(at.block, word_, result, start, amount, at.position);
    else if (word_.is(OP_GADD) && reduced)
      ILG_Emit_Assign(at, result,
                      ILG_Emit_Nary_Signed_Op(at, operation_word(OP_GADD, VALUE_Type_Code(result)),
                                              ILG_New_Vector_Temp(result->dtype), {start, amount, subtract}));
    else
      ILG_Emit_Nary_Signed_Op(at, word_.is(OP_GADD) ? operation_word(OP_GADD, VALUE_Type_Code(result)) : word_, result,
                              {start, amount, subtract});

    for (size_t k = chain_.last_step + 1; k < chain_.members.size(); ++k)
      ILG_Replay_Member(piece_, at, chain_.members[k]);
  }

  vector_piece& piece_;
  const idiom_chain& chain_;
  DTYPE dtype_;
  operation_word word_ = OP_NOP;
  operand_list terms_;
  bool subtracts_ = false;                  // the update subtracts the sum of the one integer term, s = s - sum(A)
  bool subtracts_in_lanes_ = false;         // the one floating term is subtracted in the lanes, s = s + sum(-0 - A)
  bool starts_from_running_value_ = false;  // the accumulator of an extreme does, so the result is its reduction
};

// ---- Sums into elements that an index vector chooses

bool is_same_int(const VALUE* a, const VALUE* b) {
  return a == b || (CONST_Is_Int(a) && CONST_Is_Int(b) && CONST_Equal(a, b) == 1);
}

// In every lane, the same temp that the loop sets once, or a value that all lanes share.
bool differs_alike(const vector_piece& piece, const VALUE* a, const VALUE* b) {
  return (a == b && VEC_Single_Def_Temp(piece.loop, a)) || (ILG_Is_Scalar_Operand(a) && ILG_Is_Scalar_Operand(b));
}

// Whether the subscripts of both places apart from constants are the same: t[p[i]][0] and t[p[i]][1].
bool subscripts_differ_alike(const vector_piece& piece, const OPER* x, const OPER* y) {
  if (!x->has(SLOT_subscript_indexes) || !y->has(SLOT_subscript_indexes)) return false;
  const auto strides = x->subscript_strides(), indexes = x->subscript_indexes(), lowers = x->subscript_lowers();
  if (indexes.empty() || indexes.size() != y->subscript_indexes().size() ||
      strides.size() != y->subscript_strides().size() || lowers.size() != y->subscript_lowers().size())
    return false;
  for (int k = 0; k < int(strides.size()); ++k)
    if (!is_same_int(strides[k], y->subscript_strides()[k])) return false;
  for (int k = 0; k < int(indexes.size()); ++k)
    if (!differs_alike(piece, indexes[k], y->subscript_indexes()[k])) return false;
  for (int k = 0; k < int(lowers.size()); ++k)
    if (!differs_alike(piece, lowers[k], y->subscript_lowers()[k])) return false;
  return x->subscript_shift() == y->subscript_shift();
}

// Places that differ by one distance in all lanes put the same lanes together, so a later sum in the same block, and
// so under the same mask, takes the conflicts of the earlier one.
bool conflicts_alike(const vector_piece& piece, const VSTAT* earlier, const VSTAT* store) {
  if (!earlier || !P2OPT_vec_list_vector_share || earlier->oper()->var() != store->oper()->var()) return false;
  if (earlier->block() != store->block()) return false;
  const OPER *x = earlier->oper(), *y = store->oper();
  if (!differs_alike(piece, x->value_in(SLOT_base), y->value_in(SLOT_base))) return false;
  return differs_alike(piece, x->value_in(SLOT_offset), y->value_in(SLOT_offset)) ||
         subscripts_differ_alike(piece, x, y);
}

// Each element writes its number to its place; those that read another back share the place with a later one.
list_conflicts find_conflicts(vector_piece& piece, const VSTAT* store, TEMP* addresses, vector_access access) {
  const ILG_cursor& at = piece.body;
  const DTYPE dtype = DTYPE_Make(BTYPE_SI, DTYPE_Width(store->oper()->src1()->dtype));
  TEMP* numbers = ILG_Emit_Vsequence(piece.setup, {piece.setup, dtype});
  TEMP* survivors = ILG_New_Vector_Reg_Temp(at, dtype);
  access.type = dtype_value_kind(dtype);
  ILG_Emit_Vsc(at, numbers, addresses, access);
  ILG_Emit_Vgt(at, survivors, addresses, access);
  TEMP* losers = ILG_Emit_Vfmask(at, access.type, numbers, CMP_NE, survivors);
  return {store, losers, ILG_Emit_Conv(at, DTYPE_SI64, ILG_Mask_Count(at.under(losers)))};
}

// Adds each conflicting element's increment by itself, unless no element conflicts: D tests, C compresses, the loop
// L with its test N adds, and every way ends in X.
void add_one_by_one(vector_piece& piece, const vector_access& access, TEMP* addresses, VALUE* increments) {
  ILG_cursor& at = piece.body;
  const list_conflicts& conflicts = piece.conflicts;
  at.continue_in(ILG_New_Block());
  BBLOCK *test = at.block, *exit = ILG_New_Block();
  ILG_Emit_Branch(at, conflicts.count, CMP_EQ, si64(0));
  at.continue_in(ILG_New_Block());
  add_flow_edge(test, exit);

  const bool varies = VALUE_Is_Vector_Temp(increments);
  addresses = ILG_Emit_Compress_Op(at.under(conflicts.mask), addresses);
  if (varies) increments = ILG_Emit_Compress_Op(at.under(conflicts.mask), VALUE_As_Temp(increments));
  TEMP* left = ILG_Emit_Assign(at, ILG_New_Vector_Temp(DTYPE_SI64), conflicts.count);
  TEMP* next = ILG_Emit_Assign(at, ILG_New_Vector_Temp(DTYPE_SI64), si64(0));

  at.continue_in(ILG_New_Block());
  BBLOCK* one_by_one = at.block;
  const memory_address place =
      memory_address(access.address.var, ILG_Emit_Lvs(at, addresses, next), si64(0)).displaced(si64(0));
  VALUE* increment = varies ? ILG_Emit_Lvs(at, VALUE_As_Temp(increments), next) : increments;
  TEMP* old_value = ILG_New_Vector_Temp(increment->dtype);
  ILG_Append(at, OPER_New_Load({OP_ALD, access.type}, old_value, place));
  ILG_Append(at, OPER_New_Store({OP_AST, access.type}, ILG_Add(at, old_value, increment), place));

  at.continue_in(ILG_New_Block());
  ILG_Add(at, left, si64(1), /*subtract=*/true, left);
  ILG_Add(at, next, si64(1), false, next);
  ILG_Emit_Branch(at, left, CMP_LE, si64(0));
  add_flow_edge(at.block, one_by_one);
  add_flow_edge(at.block, exit);
  at.block = exit;
  at.continue_in(ILG_New_Block());
}

}  // namespace

namespace {

// The terms of every step, each with its sign or inverse flag, and the operation of the last step. A negation or a
// shift in the chain has become a constant factor. A step that subtracts the running value inverts the signs so far.
const VSTAT* collect_terms(vector_piece& piece, const VSTAT* vstat, VALUE* variable, bool (*is_step)(operation_word),
                           operand_list* terms, int* count, bool* all_invariant, bool* variable_negated,
                           operation_word* word, TEMP* mask, VALUE* length) {
  const idiom_chain& chain = *piece.chain_of.at(vstat);
  require(variable == chain.running(chain.first_step), "Unexpected reduction variable");
  ILG_cursor& at = piece.body;
  const ILG_cursor saved = at;
  at.mask = mask;
  at.length = length;
  *terms = {};
  *word = OP_NOP;
  *variable_negated = false;
  for (const chain_step& step : ILG_Collect_Steps(piece, chain)) {
    require(is_step(step.word), "Unexpected reduction step");
    *word = step.word;
    if (step.negates) {
      for (int32_t& inverted : terms->inverted) inverted = !inverted;
      *variable_negated = !*variable_negated;
    }
    for (int i = 0; i < step.operands.size(); ++i) terms->add(step.operands.values[i], step.operands.inverted[i]);
  }
  at.mask = saved.mask;
  at.length = saved.length;
  *count = terms->size();
  *all_invariant = !terms->has_vector();
  return chain.members[chain.last_step];
}

bool is_sum_step(operation_word word) { return word.is(OP_GADD, OP_GFMUL); }
bool is_product_step(operation_word word) { return word.is(OP_GIMUL); }
bool is_bitop_step(operation_word word) { return word.is(OP_GBANDOR, OP_GBXOROP); }

// The reduction of `collect`'s terms, which each strip vectorises under the body's mask.
template <typename Collector>
void generate_reduction(vector_piece& piece, const idiom_chain& chain, Collector collect) {
  operand_list terms;
  int count;
  bool all_invariant, variable_negated;
  operation_word word = OP_NOP;
  collect(piece, chain.head(), chain.running(chain.first_step), &terms, &count, &all_invariant, &variable_negated,
          &word, piece.body.mask, piece.body.length);
  // The recogniser takes no chain that subtracts its own variable.
  require(!variable_negated, "Unexpected reduction step");
  Reduction(piece, chain, word, terms).generate();
}

}  // namespace

std::vector<chain_step> ILG_Collect_Steps(vector_piece& piece, const idiom_chain& chain) {
  std::vector<chain_step> steps;
  for (int k = chain.first_step; k <= chain.last_step; ++k) {
    if (chain.members[k]->oper()->is(OP_ASSIGN, OP_CONV)) continue;
    chain_step& step = steps.emplace_back(step_of(piece, chain.members[k], chain.running(k)));
    // The chain may change its signedness on the way, which no wrapping arithmetic minds.
    for (VALUE*& operand : step.operands.values)
      if (DTYPE_Width(chain.dtype()) == 32) operand = converted(piece.body, chain.dtype(), operand);
  }
  return steps;
}

void ILG_Replay_Member(vector_piece& piece, ILG_cursor& at, const VSTAT* member) {
  if (OPER_Is_Memref(member->oper()))
    ILG_Append_Own(at, ILG_Copy_Access(member->stat, ILG_Start_Address(piece, at, member)));
  else
    ILG_Copy_Scalar_Stat(at, member->stat);
}

VALUE* ILG_Reduction_Identity(operation_word step, DTYPE dtype) {
  // fmax and fmin pass over a NaN, so a NaN is what leaves every value as it is, a NaN among them.
  if (step.is(OP_FMAX, OP_FMIN) && DTYPE_Is_Float(dtype)) return CONST_Quiet_NaN(dtype);
  if (is_extreme(step)) return ILG_Weakest_Value(dtype, is_minimum(step));
  if (step.is(OP_GBANDOR) && step.logic() == LOGIC_AND) return CONST_Int(dtype, -1);
  // -0 + x is x for every x, but +0 + -0 is +0: a sum of negative zeros would come out positive.
  if (step.is(OP_GADD) && DTYPE_Is_Float(dtype)) return CONST_Float(dtype, -0.0);
  return CONST_Make(dtype, step.is(OP_GIMUL, OP_GFMUL) ? 1 : 0);
}

VALUE* ILG_Weakest_Value(DTYPE dtype, bool is_min) {
  if (DTYPE_Is_Float(dtype)) return CONST_Infinity(dtype, !is_min);
  const uint64_t lowest = DTYPE_Is_Unsigned(dtype) ? 0 : uint64_t(1) << (DTYPE_Width(dtype) - 1);
  return CONST_Int(dtype, is_min ? ~lowest : lowest);
}

// The machine compares only as signed. Flipping the sign bit puts unsigned 64-bit values in that order.
vector_extreme ILG_Emit_Maxmin_Reduction(const ILG_cursor& at, TEMP* vector, bool is_min, bool last) {
  const DTYPE dtype = vector->dtype;
  VALUE* sign_bit = dtype == DTYPE_I64 ? CONST_Int(dtype, INT64_MIN) : nullptr;
  if (sign_bit) vector = ILG_Emit_Vector_Nary(at, OP_VGBXOROP, {at, dtype}, {vector, sign_bit});
  if (DTYPE_Is_Unsigned(dtype)) vector = ILG_Emit_Vconv(at, DTYPE_SI64, vector);

  const operation_word word(is_min ? OP_VMINIMUM : OP_VMAXIMUM, VALUE_Type_Code(vector));
  TEMP* found = ILG_Emit_Binary_Op(at, word.with_finds_last(last), {at, vector->dtype}, vector);
  VALUE* value = ILG_Emit_Conv(at, dtype, ILG_Emit_Lvs(at, found, si32(0)));
  if (sign_bit) value = ILG_Combine(at, OP_GBXOROP, dtype, {value, sign_bit});
  TEMP* element = ILG_New_Vector_Temp(DTYPE_SI64);
  ILG_Emit_Lvs_Indexed(at, element, found, si64(position_element));
  return {value, element};
}

const VSTAT* ILG_Collect_Sum_Terms(vector_piece& piece, const VSTAT* vstat, VALUE* variable, operand_list* terms,
                                   int* count, bool* all_invariant, bool* variable_negated, operation_word* word,
                                   TEMP* mask, VALUE* length) {
  return collect_terms(piece, vstat, variable, is_sum_step, terms, count, all_invariant, variable_negated, word, mask,
                       length);
}

const VSTAT* ILG_Collect_Product_Factors(vector_piece& piece, const VSTAT* vstat, VALUE* variable, operand_list* terms,
                                         int* count, bool* all_invariant, bool* variable_negated, operation_word* word,
                                         TEMP* mask, VALUE* length) {
  return collect_terms(piece, vstat, variable, is_product_step, terms, count, all_invariant, variable_negated, word,
                       mask, length);
}

const VSTAT* ILG_Collect_Bitop_Terms(vector_piece& piece, const VSTAT* vstat, VALUE* variable, operand_list* terms,
                                     int* count, bool* all_invariant, bool* variable_negated, operation_word* word,
                                     TEMP* mask, VALUE* length) {
  return collect_terms(piece, vstat, variable, is_bitop_step, terms, count, all_invariant, variable_negated, word, mask,
                       length);
}

TEMP* ILG_Emit_Compare_Select(const ILG_cursor& at, operation_word extreme, vector_dest dest, VALUE* candidate,
                              VALUE* so_far) {
  require(is_extreme(extreme), "Unexpected reduction step");
  return ILG_Emit_Ternary_Op(at, ILG_Vector_Form(extreme), dest, candidate, so_far);
}

TEMP* ILG_Emit_Masked_Merge(const ILG_cursor& at, comparison_code relation, operand_type_code type, TEMP* best,
                            VALUE* candidates) {
  TEMP* winners = ILG_Emit_Vfmask(at, type, best, relation, candidates);
  ILG_Merge_Into(at.under(winners), best, candidates);
  return winners;
}

const idiom_chain& ILG_Enter_Idiom(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* length) {
  piece.body.block = block;
  piece.body.length = length;
  return *piece.chain_of.at(vstat);
}

namespace {

const idiom_chain& enter_under(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* length, TEMP* mask) {
  piece.body.mask = mask;
  return ILG_Enter_Idiom(piece, block, vstat, length);
}

}  // namespace

void ILG_Gen_Sum(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* length, TEMP* mask) {
  const idiom_chain& chain = enter_under(piece, block, vstat, length, mask);
  generate_reduction(piece, chain, ILG_Collect_Sum_Terms);
}

// A floating product collects its factors as a sum collects its terms, with inverse flags for the divisors.
void ILG_Gen_Product(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* length, TEMP* mask) {
  const idiom_chain& chain = enter_under(piece, block, vstat, length, mask);
  if (DTYPE_Is_Float(chain.dtype())) return generate_reduction(piece, chain, ILG_Collect_Sum_Terms);
  generate_reduction(piece, chain, ILG_Collect_Product_Factors);
}

void ILG_Gen_Bitop(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* length, TEMP* mask) {
  const idiom_chain& chain = enter_under(piece, block, vstat, length, mask);
  generate_reduction(piece, chain, ILG_Collect_Bitop_Terms);
}

// An extreme that the loop finds by fmax or fmin, or by a select that needs no branch.
void ILG_Gen_Maxmin_F(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* length, TEMP* mask) {
  const idiom_chain& chain = enter_under(piece, block, vstat, length, mask);
  operand_list terms;
  int count;
  bool all_invariant, variable_negated;
  operation_word word = OP_NOP;
  collect_terms(piece, chain.head(), chain.running(chain.first_step), is_extreme, &terms, &count, &all_invariant,
                &variable_negated, &word, piece.body.mask, piece.body.length);
  Reduction(piece, chain, word, terms).generate();
}

// Where several elements hit one place the scatter keeps the sum of the last, and the others are added afterwards. The
// sum is gathered in a block G of its own, and its conflicts found and its scatter made in the block T after it.
BBLOCK* ILG_Gen_List_Vector_Sum(vector_piece& piece, BBLOCK* block, const VSTAT* vstat, VALUE* length, TEMP* mask) {
  const idiom_chain& chain = enter_under(piece, block, vstat, length, mask);
  ILG_cursor& at = piece.body;
  at.continue_in(ILG_New_Block());
  const VSTAT* store = chain.head();
  const DTYPE dtype = chain.dtype();
  const operation_word sum{OP_GADD, dtype_value_kind(dtype)};
  operand_list terms;
  for (const chain_step& step : ILG_Collect_Steps(piece, chain))
    for (int i = 0; i < step.operands.size(); ++i) terms.add(step.operands.values[i], step.operands.inverted[i]);
  VALUE* increments = ILG_Combine(at, sum, dtype, terms);

  vector_access access = ILG_Directed_Access(piece, store);
  access.type = sum.type();
  access.may_be_reordered = false;
  TEMP* addresses = ILG_Gather_Statement_Addresses(piece, store, false);
  TEMP* old_values = ILG_New_Vector_Reg_Temp(at, dtype);
  ILG_Emit_Vgt(at, old_values, addresses, access);
  VALUE* new_values = ILG_Combine(at, sum, dtype, {old_values, increments});
  at.continue_in(ILG_New_Block());
  if (!conflicts_alike(piece, piece.conflicts.store, store))
    piece.conflicts = find_conflicts(piece, store, addresses, access);
  ILG_Emit_Vsc(at, new_values, addresses, access);
  add_one_by_one(piece, access, addresses, increments);
  return at.block;
}
