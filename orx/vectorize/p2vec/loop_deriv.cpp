// Derives what the vectoriser needs to know of a loop's length, its indexes and the addresses in it.
#include "p2vec/loop_deriv.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "const/const.h"
#include "p2vec/dependence.h"
#include "p2vec/generator.h"
#include "p2vec/queries.h"
#include "tdu/tdu.h"
#include "util/fatal.h"

namespace {

bool is_in(const QLOOP* loop, const TDEF* def) { return loop->contains(def->stat->bblock); }

// One reaching definition inside the loop is enough, even when others come from outside it. A use
// that nothing defines gives false.
bool any_definition_in(const QLOOP* loop, const TUSE* use) {
  return std::any_of(use->reaching_defs.begin(), use->reaching_defs.end(),
                     [&](const TDEF* def) { return is_in(loop, def); });
}

// A fence is refused even when its operation is linear, so a walk through operands takes it as a
// leaf.
bool is_arithmetic(const STAT* stat) { return !VEC_Is_Fence(stat) && DERIV_Is_Linear(stat->oper); }

// `root` and the definitions from which linear arithmetic computes it, as far as `follow` accepts them. Operands come
// before their readers.
template <class Predicate>
std::vector<TDEF*> expression_of(TDEF* root, Predicate follow) {
  // `path` is an explicit stack, and a definition enters `order` only once its operands are done.
  // If x reads a and b, and both read c, the order is c, a, b, x. `seen` keeps c from coming twice
  // and ends the walk where definitions form a cycle.
  std::vector<TDEF*> order, path{root};
  std::unordered_set<const TDEF*> seen{root};
  auto next_operand = [&](const STAT* stat) -> TDEF* {
    if (!is_arithmetic(stat)) return nullptr;
    for (const TUSE* use : stat->tuses)
      if (TDEF* def = TUSE_Only_Def(use); def && follow(def) && seen.insert(def).second) return def;
    return nullptr;
  };
  while (!path.empty()) {
    if (TDEF* operand = next_operand(path.back()->stat)) {
      path.push_back(operand);
      continue;
    }
    order.push_back(path.back());
    path.pop_back();
  }
  return order;
}

// The root is included without being put to the predicate, so callers make sure themselves that it
// is in the loop.
std::vector<TDEF*> expression_in(const QLOOP* loop, TDEF* root) {
  return expression_of(root, [&](const TDEF* def) { return is_in(loop, def); });
}

// ---- Lengths and indexes

// A sum ignores truncations, so that x - (unsigned)x looks like 0. Only one made of constants alone is the value.
bool is_made_of_constants(TDEF* root) {
  for (const TDEF* def : expression_of(root, [](const TDEF*) { return true; })) {
    const Span<TUSE*> uses = def->stat->tuses;
    // A use with no definition or with several fails here. A statement that reads no temps has no
    // uses to fail, so constants end the chain.
    if (!is_arithmetic(def->stat) || !std::all_of(uses.begin(), uses.end(), TUSE_Only_Def)) return false;
  }
  return true;
}

SUM* lasting(const SUM* sum) { return DE_Copy_Sum(DERIV_pool, sum); }

// The sum is recorded in any case. The length itself becomes a constant only when the sum is
// positive and `definition`, which may be null, rests on constants alone.
void derive_length_from(QLOOP_INFO* info, SUM* sum, TDEF* definition) {
  info->length_sum = lasting(sum);
  if (sum->is_constant() && sum->constant() > 0 && definition && is_made_of_constants(definition))
    info->loop_length = CONST_Int(info->length_dtype, sum->constant());
}

// A temp that holds the length is the limit of the closing test or the start of an index.
void derive_length(QLOOP_INFO* info) {
  const VALUE* length = info->loop_length;
  if (!length) return;
  if (!VALUE_Is_Temp(length)) return derive_length_from(info, DERIV_Value(length), nullptr);
  // When neither this test nor an index start below mentions the temp, `length_sum` stays as it
  // was.
  if (const TUSE* use = VEC_Use_Of_Value(info->closing_test(), length))
    return derive_length_from(info, DERIV_Of_Tuse(use), TUSE_Only_Def(use));

  for (const INDEX_INFO* index : info->index_infos) {
    const STAT* init = index->Init_Stat;
    if (const TUSE* use = VEC_Use_Of_Value(init, length))
      return derive_length_from(info, DERIV_Of_Tuse(use), TUSE_Only_Def(use));
    // Here the start does not read the length but is itself the temp that holds it.
    if (init->oper->dest() == length) return derive_length_from(info, DERIV_Of_Tdef(init->tdefs[0]), init->tdefs[0]);
  }
}

void derive_index(INDEX_INFO* index) {
  const DTYPE dtype = index->Index_Temp->dtype;
  TDEF* init = index->Init_Stat->tdefs[0];
  index->Init_de = lasting(DERIV_Of_Tdef(init));
  if (index->Init_de->is_constant() && is_made_of_constants(init))
    index->Init = CONST_Int(DTYPE_Is_Pointer(dtype) ? DTYPE_SI64 : dtype, index->Init_de->constant());

  // In 32 bits, adding 0xffffffff steps back.
  const SUM* step = DERIV_Of_Operand(index->Def_Stat, index->Incr);
  // The constant 4294967295 becomes -1 through int32_t. Steps of other widths, and those that are
  // not constant, keep their sum.
  const bool wraps = step->is_constant() && DTYPE_Width(dtype) == 32;
  index->Incr_de = wraps ? DE_Make_Constant_Sum(DERIV_pool, int32_t(step->constant())) : lasting(step);
}

// ---- Values inside a loop

// Whether every iteration loads the same value, and the load may be repeated anywhere in the loop.
bool is_steady_load(const QLOOP* loop, const TDEF* def) {
  const VSTAT* load = def->stat->vstat;
  // Without the loop's records there are no dependences to consult, so no load counts as steady.
  if (!loop->info || !VEC_Stat_Address_Invariant(load)) return false;
  for (const VSTAT* vstat : loop->info->vstats())
    for (const DEP_INFO* dep : vstat->deps) {
      // A dependence onto the load rules it out if its source is not numbered after the load, or
      // if it is of a memory kind.
      if (dep->target == load && (vstat->isn <= load->isn || dep->has(DI_MEMORY_KINDS))) return false;
      if (vstat == load && !dep->Dep_Mem_Flags_Item.empty()) return false;
    }
  // A value that is also read behind the loop does not qualify.
  return std::all_of(def->reached_uses.begin(), def->reached_uses.end(),
                     [&](const TUSE* use) { return loop->contains(use->stat->bblock); });
}

// The sums of one expression's definitions, in the scratch pool.
class LoopSums {
 public:
  explicit LoopSums(const QLOOP* loop) : loop_(loop) {}

  SUM* derive(const TUSE* use) {
    // Operands come first in this order, so `known_` already holds their sums when a reader asks
    // for them.
    if (TDEF* root = TUSE_Only_Def(use); root && is_in(loop_, root))
      for (TDEF* def : expression_in(loop_, root)) known_[def] = of_definition(def);
    return of_use(use);
  }

 private:
  static SUM* symbol(DE_FACTOR* factor) { return DE_Make_Factor_Sum(DERIV_scratch_pool, factor); }

  // A temp that nothing defines, such as the frame pointer, is as invariant as any.
  SUM* of_use(const TUSE* use) {
    if (!any_definition_in(loop_, use)) return symbol(DE_Factor_Temp(use->value()));
    // Several definitions, at least one of them in the loop, have no single form.
    return TUSE_Only_Def(use) ? known_[TUSE_Only_Def(use)] : nullptr;
  }

  SUM* of_definition(TDEF* def) {
    const STAT* stat = def->stat;
    if (VEC_Is_Fence(stat)) {
      // Without records an index cannot be told from another fence, so the definition stands for
      // itself.
      if (!loop_->info) return symbol(DE_Factor_Tdef(def));
      return VEC_Is_Induction(def->value()) ? symbol(DE_Factor_Temp(def->value())) : nullptr;
    }
    // The factor names the definition, not the temp, which marks it as a load and not an index or
    // invariant.
    if (stat->oper->is(OP_LD)) return is_steady_load(loop_, def) ? symbol(DE_Factor_Tdef(def)) : nullptr;
    if (!is_arithmetic(stat)) return nullptr;
    return DERIV_Of_Operation(stat->oper, [&](VALUE* operand) {
      return VALUE_Is_Temp(operand) ? of_use(VEC_Use_Of_Value(stat, operand)) : DERIV_Value(operand);
    });
  }

  const QLOOP* loop_;
  std::unordered_map<const TDEF*, SUM*> known_;
};

}  // namespace

void DERIV_Compute_Loop_Sums() {
  ScratchSums intermediates;
  for (QLOOP* loop : routine_qloops()) {
    // The steps below use `loop->info` unchecked, so an attempted loop must have one.
    if (!VEC_Is_Attempted(loop)) continue;
    derive_length(loop->info);
    for (INDEX_INFO* index : loop->info->index_infos) derive_index(index);
  }
}

SUM* DERIV_Compute_Arith(const TUSE* use, const QLOOP* loop) {
  ScratchSums intermediates;
  const SUM* sum = LoopSums(loop).derive(use);
  // The copy is made while `intermediates` is still in scope, since the sum was built in the
  // scratch pool.
  return sum ? DE_Copy_Sum(DERIV_tdef_pool, sum) : nullptr;
}

SUM* DERIV_Copy_To_Permanent(const VALUE* value) {
  ScratchSums intermediates;
  return DE_Copy_Sum(DERIV_tdef_pool, DERIV_Value(value));
}

VALUE* DERIV_Lookup_Reaching_Value(BBLOCK* block, const TUSE* use, const QLOOP* loop) {
  // Nothing is appended for a value from outside the loop; its own temp serves.
  if (!any_definition_in(loop, use)) return use->value();
  require(TUSE_Only_Def(use), "A value with several definitions cannot be computed again.");
  return DERIV_Rematerialize_Def(block, TUSE_Only_Def(use), loop);
}

VALUE* DERIV_Rematerialize_Def(BBLOCK* block, TDEF* root, const QLOOP* loop) {
  std::unordered_map<const TDEF*, VALUE*> copies;
  for (const TDEF* def : expression_in(loop, root)) {
    const STAT* stat = def->stat;
    if (VEC_Is_Fence(stat)) {
      // A fence is not repeated: the copies read its temp directly.
      copies[def] = def->value();
      continue;
    }
    require(is_arithmetic(stat) || stat->oper->is(OP_LD, OP_LD2), "The definition cannot be computed again.");
    STAT* copy = BBLOCK_Append_Stat(block, STAT_New_Copy(stat));
    // The use is looked up in the original statement, whose operands the copy still shares at this
    // point. Operands without an entry in `copies` stay as they are.
    for (VALUE*& operand : copy->oper->uses())
      if (const TUSE* use = VEC_Use_Of_Value(stat, operand); use && copies.count(TUSE_Only_Def(use)))
        operand = copies[TUSE_Only_Def(use)];
    // A new temp leaves the loop's own value untouched. With a and b from outside, t = a + 4, u =
    // t + b is appended as t2 = a + 4, u2 = t2 + b, and u2 is returned.
    copies[def] = copy->oper->dest() = ILG_New_Vector_Temp(def->value()->dtype);
  }
  return copies[root];
}
