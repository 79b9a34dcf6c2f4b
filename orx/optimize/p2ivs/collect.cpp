// Finds a loop's basic induction variables, and follows each through the linear operations to the values, addresses
// and comparisons that are functions of it.

#include <algorithm>

#include "analysis/loop_nest.h"
#include "const/const.h"
#include "disamb/deriv.h"
#include "disamb/disamb.h"
#include "il/dominators.h"
#include "option/settings.h"
#include "p2ivs/ivs.h"
#include "util/fatal.h"
#include "util/pool_allocator.h"
#include "util/small_vector.h"

namespace {

constexpr int64_t largest_followed_shift = 31;

// By temp, the statements of a loop that read it, each once. The table is made anew for each loop, so its nodes and
// buckets come from a pool of its own.
struct Users {
  using Readers = SmallVector<STAT*, 4>;
  scoped_pool pool{FREE_LIST_POOL};
  pool_hash_map<const VALUE*, Readers> of{pool_hash_map<const VALUE*, Readers>::allocator_type(pool)};
};

bool is_wide(const VALUE* value) { return DTYPE_Width(value->dtype) == 64; }

bool is_basic_increment(const LoopReduction& reduction, const STAT* stat) {
  const std::optional<Increment> increment = OPER_As_Increment(stat->oper);
  return increment && stat->bblock->qloop == reduction.loop &&
         (increment->variable->dtype != DTYPE_I32 || P2OPT_ivs_scan_i32) &&
         reduction.definitions.is_fixed(increment->step);
}

// The later a variable is stepped, the more of the values computed from it are still current where they are used.
// Tells whether it moved the increment.
bool sink(STAT* increment) {
  STAT* last_passed = increment;
  for (STAT* stat : stats_from(increment->next)) {
    if (STAT_Ends_Bblock(stat) || stat->oper->uses().contains(increment->oper->dest())) break;
    last_passed = stat;
  }
  if (last_passed == increment) return false;
  STAT_Unlink(increment);
  STAT_Insert_After(last_passed, increment);
  return true;
}

void find_basic_variables(LoopReduction& reduction) {
  for (STAT* stat : QLOOP_Stats(reduction.loop)) {
    if (!is_basic_increment(reduction, stat)) continue;
    const Span<STAT* const> definers = reduction.definitions.of(stat->oper->dest());
    auto is_increment = [&](const STAT* definer) { return is_basic_increment(reduction, definer); };
    if (definers.front() != stat || !std::all_of(definers.begin(), definers.end(), is_increment)) continue;
    reduction.variables.push_back({VALUE_As_Temp(stat->oper->dest()), {definers.begin(), definers.end()}});
  }
  for (const BasicVariable& variable : reduction.variables)
    for (auto increment = variable.increments.rbegin(); increment != variable.increments.rend(); ++increment)
      reduction.sunk |= sink(*increment);
}

// A statement that wrote one temp twice would have no single value to follow from it.
void require_single_writes(const OPER* op) {
  SmallVector<const VALUE*, 4> written;
  for (const VALUE* value : op->defs()) {
    if (!VALUE_Is_Temp(value)) continue;
    require(std::find(written.begin(), written.end(), value) == written.end(), "Temp multiply defined by a stat.");
    written.push_back(value);
  }
}

void find_users(const QLOOP* loop, Users& users) {
  for (STAT* stat : QLOOP_Stats(loop)) {
    require_single_writes(stat->oper);
    for (const VALUE* operand : stat->oper->uses()) {
      if (!VALUE_Is_Temp(operand)) continue;
      Users::Readers& stats = users.of[operand];
      if (stats.empty() || stats.back() != stat) stats.push_back(stat);
    }
  }
}

bool is_comparison(const OPER* op) { return op->has(OPER_PROP_EQUALITY) || op->has(OPER_PROP_RELATION); }

// A comparison is rewritten into a test of a derived temp where it branches, selects, or yields its truth as a value;
// no other compare belongs in this form of the code.
void require_rewritable_comparison(const OPER* op) {
  require(op->is(OP_IF_EQT, OP_IF_REL, OP_EQT, OP_REL, OP_SLCT_EQT, OP_SLCT_REL), "Unclassifiable comparison stat.");
}

// A copy carries a linear function only in the types that an induction variable and its functions can have.
bool is_function_copy_type(operand_type_code type) {
  return type == TC_P64 || type == TC_I32 || type == TC_SI32 || type == TC_I64 || type == TC_SI64;
}

// `a < b` is rewritten as `a - b < 0`, which is the same only if the difference cannot overflow.
bool can_compare_difference(const OPER* op) {
  const bool is_equality = op->comparison() == CMP_EQ || op->comparison() == CMP_NE;
  const bool exact_in_64_bits = is_equality || P2OPT_ignore_integer_overflow;
  switch (op->type()) {
    case TC_SI32: return P2OPT_ivs_int_induction_comparisons;
    case TC_SI64: return exact_in_64_bits;
    case TC_I32: return P2OPT_replace_unsigned_induction_comparisons;
    case TC_I64: return P2OPT_replace_unsigned_induction_comparisons && exact_in_64_bits;
    default: return false;
  }
}

bool shift_is_followed(const OPER* op) {
  const bool is_left = op->shift() == SHIFT_LSL || op->shift() == SHIFT_ASHL;
  if (!is_left || !CONST_Is_Int(op->src2())) return true;
  const uint64_t count = CONST_Unsigned_Value(op->src2());
  if (count <= largest_followed_shift) return true;
  fprintf(stderr, "Phase 2 warning:  Illegal left shift amount %d.\n", int(count));
  return false;
}

// A temp that is known to hold a function of the variable from `source` on; the variable itself has no source.
struct Known {
  TEMP* temp;
  const STAT* source;
  LinearFunction function;
};

class Follower {
 public:
  Follower(LoopReduction& reduction, BasicVariable& variable) : reduction_(reduction), variable_(variable) {}

  void follow(Users& users) {
    users_ = &users;
    work_.push_back({variable_.temp, nullptr, {constant(1), constant(0)}});
    for (; !work_.empty(); work_.pop_front())
      for (STAT* user : users.of[work_.front().temp]) follow_use(work_.front(), user);
  }

 private:
  static const SUM* constant(int64_t n) { return DE_Make_Constant_Sum(IVS_pool, n); }

  // None if the value may be stale at `user`. Otherwise the one increment that lies between the two, or null.
  std::optional<const STAT*> IVS_Use_Is_Safe(const Known& known, const STAT* user) const {
    if (!known.source) return nullptr;
    if (!DOM_Stat_Strictly_Dominates(known.source, user)) return {};
    const STAT* between = nullptr;
    for (const STAT* increment : variable_.increments) {
      // On its way from such an increment to the user, control passes the source again.
      if (DOM_Stat_Dominates(increment, known.source) || DOM_Stat_Dominates(user, increment)) continue;
      if (user->bblock == known.source->bblock) {
        if (increment->bblock == user->bblock && std::exchange(between, increment)) return {};
      } else if (increment->bblock == user->bblock || goes_on_in_iteration(increment->bblock)) {
        return {};
      }
    }
    return between;
  }

  bool goes_on_in_iteration(const BBLOCK* block) const {
    const QLOOP* loop = reduction_.loop;
    return std::any_of(block->succs.begin(), block->succs.end(),
                       [&](const BBLOCK* succ) { return succ != loop->header && loop->contains(succ); });
  }

  void follow_use(const Known& known, STAT* user) {
    const OPER* op = user->oper;
    if (OPER_Is_Volatile(op) || OPER_Is_Vector(op) || OPER_Is_Pseudo(op)) return;
    const std::optional<const STAT*> between = IVS_Use_Is_Safe(known, user);
    if (!between) return;
    if (is_comparison(op)) return note_comparison(known, user, *between);
    if (*between) return;
    if (OPER_Is_Memref(op)) return note_access(known, user);
    if (op->has(OPER_PROP_WRITES_DEST) && !feeds_derivation(user)) note_function(known, user);
  }

  // The computations that an earlier pass placed at the top of the loop, to tell the derivations what a derived temp
  // holds, stay as they are: each value is read once, further down the block, and the last by the DERIV_ASSIGN.
  bool feeds_derivation(const STAT* stat) const {
    for (const STAT* at = stat; at->oper->has(OPER_PROP_WRITES_DEST) && VALUE_Is_Temp(at->oper->dest());) {
      const Users::Readers& readers = users_->of[at->oper->dest()];
      if (readers.size() != 1 || readers.front()->bblock != at->bblock ||
          !DOM_Stat_Strictly_Dominates(at, readers.front()))
        return false;
      at = readers.front();
      if (at->oper->is(OP_DERIV_ASSIGN)) return true;
    }
    return false;
  }

  // A 32-bit operand is extended as its type says, which therefore has to be that of the function.
  bool can_join(const Known& known, const VALUE* operand) const {
    if (!reduction_.definitions.is_fixed(operand) || !DTYPE_Is_Integer_Or_Pointer(operand->dtype)) return false;
    return CONST_Is_Int(operand) || (is_wide(known.temp) ? is_wide(operand) : operand->dtype == known.temp->dtype);
  }

  std::optional<LinearFunction> plus(const Known& known, LinearFunction function, VALUE* operand,
                                     bool subtracted) const {
    if (!can_join(known, operand)) return {};
    const SUM* term = IVS_Value_Sum(operand, known.temp->dtype);
    function.offset = (subtracted ? DE_Subtract_Sums : DE_Add_Sums)(IVS_pool, DE_LIMITED, function.offset, term);
    return function.offset ? std::optional(function) : std::nullopt;
  }

  static std::optional<LinearFunction> times(LinearFunction function, const SUM* factor) {
    for (const SUM** sum : {&function.coefficient, &function.offset})
      if (!(*sum = DE_Multiply_Sums(IVS_pool, DE_LIMITED, *sum, factor))) return {};
    return function;
  }

  std::optional<LinearFunction> function_of_nary(const Known& known, const OPER* op) const {
    if (op->operands().size() != 2) return {};
    const int own = op->operands()[0] != known.temp;
    require(op->operands()[own] == known.temp, "Missing use.");
    VALUE* other = op->operands()[1 - own];
    if (op->is(OP_GADD)) {
      // Even a sign can pass the size limit of the sums when it is set low.
      const std::optional<LinearFunction> signed_function =
          times(known.function, constant(op->inverted()[own] ? -1 : 1));
      return signed_function ? plus(known, *signed_function, other, op->inverted()[1 - own]) : std::nullopt;
    }
    if (op->type() == TC_I32 || !can_join(known, other)) return {};
    return times(known.function, IVS_Value_Sum(other, known.temp->dtype));
  }

  // The value the variable enters the loop with, when the pre-header sets it to a constant.
  std::optional<int64_t> start_value() const {
    for (const STAT* stat : reduction_.loop->pre_header->reversed_stats()) {
      const OPER* op = stat->oper;
      for (const VALUE* defined : op->defs()) {
        if (defined != variable_.temp) continue;
        if (!op->is(OP_ASSIGN) || !CONST_Is_Int(op->src1())) return {};
        return signed_amount(op->src1(), variable_.temp->dtype);
      }
    }
    return {};
  }

  // Zero extension keeps a 32-bit unsigned function linear only while it does not wrap. Overflow of the program's
  // own counters may be ignored, but such a function may start beyond the wrap: one that holds `n - 1` does when n is
  // 0, and wraps back on its first step. So the function has to be seen to start at a small constant and to climb,
  // when it can wrap only by overflowing.
  bool widens_without_wrap(const Known& known) const {
    const SUM *coefficient = known.function.coefficient, *offset = known.function.offset;
    const std::optional<int64_t> start = start_value();
    if (!start || !coefficient->is_constant() || !offset->is_constant()) return false;
    int64_t first, advance;
    if (__builtin_mul_overflow(coefficient->constant(), *start, &first) ||
        __builtin_add_overflow(first, offset->constant(), &first) || first < 0 || first > INT32_MAX)
      return false;
    return std::all_of(variable_.increments.begin(), variable_.increments.end(), [&](const STAT* increment) {
      const std::optional<int64_t> step = constant_step(*OPER_As_Increment(increment->oper));
      return step && !__builtin_mul_overflow(coefficient->constant(), *step, &advance) && advance > 0 &&
             advance <= INT32_MAX;
    });
  }

  std::optional<LinearFunction> function_of(const Known& known, const OPER* op) const {
    const DTYPE from = known.temp->dtype, to = op->dest()->dtype;
    if (op->is(OP_CONV)) {
      const bool keeps_value =
          is_wide(known.temp) ||
          (from == DTYPE_SI32 ? op->type() == TC_SI32 : op->type() == TC_I32 && widens_without_wrap(known));
      const bool followed = P2OPT_ivs_scan_conv && is_wide(op->dest()) && keeps_value;
      return followed ? std::optional(known.function) : std::nullopt;
    }
    if (op->is(OP_SHIFT) && (op->src1() != known.temp || !shift_is_followed(op))) return {};
    if (!DERIV_Is_Linear(op) || (is_wide(known.temp) ? !is_wide(op->dest()) : from != to)) return {};
    switch (op->group()) {
      case OP_ASSIGN:
        require(is_function_copy_type(op->second_type()), "Unexpected assign op part in ASSIGN.");
        return known.function;
      case OP_NEG: return times(known.function, constant(-1));
      case OP_SHIFT: return times(known.function, constant(int64_t{1} << CONST_Int_Value(op->src2())));
      default: return function_of_nary(known, op);
    }
  }

  void note_function(const Known& known, STAT* stat) {
    TEMP* dest = VALUE_As_Temp(stat->oper->dest());
    if (dest == variable_.temp || reduction_.definitions.of(dest).size() != 1 || TEMP_Has_Flags(dest)) return;
    if (!DTYPE_Is_Integer_Or_Pointer(dest->dtype)) return;
    const std::optional<LinearFunction> function = function_of(known, stat->oper);
    if (!function || DE_Sums_Equal(function->coefficient, constant(0))) return;

    Base& base = IVS_Find_Or_Add_Base(variable_, *function, is_wide(dest));
    DerivedTemp& derived = IVS_Find_Or_Add_Derived(variable_, base, *function);
    if (!derived.namesake) derived.namesake = dest;
    reduction_.functions[stat] = {&base, &derived};
    work_.push_back({dest, stat, *function});
  }

  void note_access(const Known& known, STAT* stat) {
    const OPER* op = stat->oper;
    if (!P2OPT_replace_induction_memory_references || !is_wide(known.temp)) return;
    require(op->is(OP_ALD, OP_AST, OP_LD, OP_ST), "Unexpected group.");
    std::optional<LinearFunction> address = known.function;
    bool met = false;
    for (slot_id part : {SLOT_base, SLOT_array_displacement, SLOT_offset}) {
      VALUE* operand = op->value_in(part);
      if (!operand || (operand == known.temp && !std::exchange(met, true))) continue;
      if (!(address = plus(known, *address, operand, false))) return;
    }
    if (!met) return;

    const MemoryGroup wanted{*address, IVS_Element_Size(op->type()), op->has(SLOT_array_displacement)};
    std::deque<MemoryGroup>& groups = variable_.groups;
    auto group = std::find_if(groups.begin(), groups.end(), [&](const MemoryGroup& other) {
      return other.size == wanted.size && other.array_form == wanted.array_form &&
             DE_Sums_Equal(other.address.offset, address->offset) &&
             DE_Sums_Equal(other.address.coefficient, address->coefficient);
    });
    reduction_.accesses[stat] = group != groups.end() ? &*group : &groups.emplace_back(wanted);
  }

  void note_comparison(const Known& known, STAT* stat, const STAT* increment_between) {
    const OPER* op = stat->oper;
    if (!P2OPT_replace_induction_comparisons) return;
    require_rewritable_comparison(op);
    if (!can_compare_difference(op)) return;
    const bool is_first = op->src1() == known.temp;
    if (!is_first && op->src2() != known.temp) return;
    VALUE* bound = is_first ? op->src2() : op->src1();
    const bool reads_as_its_type = is_wide(known.temp) || (op->type() == TC_SI32) == DTYPE_Is_Signed(known.temp->dtype);
    if (!reads_as_its_type || (CONST_Is_Int(bound) && op->type() == TC_I32 && signed_amount(bound, DTYPE_I32) < 0))
      return;
    // The difference is counted in 64 bits, where an unsigned 32-bit function that wraps goes on past the wrap: a test
    // for the value after it would never hold.
    if (op->type() == TC_I32 && !is_wide(known.temp) && !widens_without_wrap(known)) return;

    std::optional<LinearFunction> difference = plus(known, known.function, bound, true);
    if (!difference) return;
    if (increment_between) {
      const Increment increment = *OPER_As_Increment(increment_between->oper);
      const SUM* step = IVS_Value_Sum(increment.step, variable_.temp->dtype);
      const SUM* advance = DE_Multiply_Sums(IVS_pool, DE_UNLIMITED, difference->coefficient, step);
      difference->offset =
          (increment.subtracted ? DE_Add_Sums : DE_Subtract_Sums)(IVS_pool, DE_UNLIMITED, difference->offset, advance);
    }
    const comparison_code relation = is_first ? op->comparison() : OPER_Comp_Swap(op->comparison());
    reduction_.comparisons[stat] = &variable_.comparisons.emplace_back(Comparison{stat, *difference, relation});
  }

  LoopReduction& reduction_;
  BasicVariable& variable_;
  Users* users_ = nullptr;
  std::deque<Known> work_;
};

}  // namespace

int64_t IVS_Element_Size(operand_type_code memory_part) {
  switch (memory_part) {
    case TC_I8:
    case TC_SI8: return 1;
    case TC_I16:
    case TC_SI16: return 2;
    case TC_I32:
    case TC_SI32:
    case TC_F32: return 4;
    case TC_F128: return 16;
    case TC_I128: break;
    default:
      if (memory_part < TC_C64) return 8;
  }
  internal_error("Illegal mem op part for LD or ST.");
}

void IVS_Collect(LoopReduction& reduction) {
  find_basic_variables(reduction);
  if (reduction.variables.empty()) return;
  Users users;
  find_users(reduction.loop, users);
  for (BasicVariable& variable : reduction.variables) Follower(reduction, variable).follow(users);
}
