// Replaces the uses of a copy by its source. A sum x = y + c counts as a copy where the user has a constant to take c.

#include "p2copy_prop/copy_prop.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "analysis/available_defs.h"
#include "const/const.h"
#include "const/ltconst.h"
#include "il/dominators.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "symtab/var.h"
#include "tdu/tdu.h"
#include "tdu/write_clock.h"
#include "util/fatal.h"
#include "util/prefetch.h"

namespace {

// dest = source + offset, as the statement stood before the phase.
struct Copy {
  const STAT* stat;
  VALUE* dest;
  VALUE* source;
  int64_t offset = 0;
  const Copy* link = nullptr;  // the copy that defines `source`
  int time = 0;
  // For a copy from a temp, the definitions that reach its read of the temp, as they were built.
  Span<TDEF* const> source_defs = {};
};

// The constant operand that takes an offset, and whether it takes it negated.
struct Absorber {
  VALUE** slot = nullptr;
  bool subtracts = false;
};

bool is_word(const VALUE* value) {
  return DTYPE_Is_Integer_Or_Pointer(value->dtype) && DTYPE_Width(value->dtype) == 64;
}

bool is_static_address(const LTCONST* address) {
  return address && address->lttype == LTCONST_var && PACK_Is_Static(address->var->pack);
}

bool is_integer_sum(const OPER* op) {
  if (!op->is(OP_GADD)) return false;
  require(TC_Is_Word_Integer(op->type()) || TC_Is_Float(op->type()), "Illegal arith op part in GADD.");
  return !TC_Is_Float(op->type());
}

// Sums wrap at their width, so an unsigned 0xffffffff is -1 in 32 bits.
int64_t signed_value(const VALUE* constant, DTYPE in) {
  const int64_t value = CONST_Int_Value(constant);
  return DTYPE_Width(in) == 32 ? int32_t(value) : value;
}

std::optional<int64_t> checked_sum(int64_t a, int64_t b, bool subtract, DTYPE in) {
  int64_t sum;
  if (subtract ? __builtin_sub_overflow(a, b, &sum) : __builtin_add_overflow(a, b, &sum)) return {};
  if (DTYPE_Width(in) == 32 && sum != int32_t(sum)) return {};
  return sum;
}

std::optional<Copy> plain_copy(const STAT* stat) {
  VALUE *dest = stat->oper->dest(), *source = stat->oper->src1();
  const LTCONST* address = VALUE_As_Ltconst(source);
  if (address && (address->lttype == LTCONST_RDECL || (CPROP_fold_address_mode && is_static_address(address))))
    return {};
  // A move of a vector depends on the vector length, and one of a scalar to a mask sets all its bits.
  if (VALUE_Is_Vector_Temp(dest) || VALUE_Is_Vector_Temp(source)) return {};
  if (VALUE_Is_Mask_Temp(dest) != VALUE_Is_Mask_Temp(source)) return {};

  if (CONST_Is_Int(source) && source->dtype != dest->dtype && DTYPE_Is_Integer_Or_Pointer(dest->dtype))
    source = CONST_Int(dest->dtype, CONST_Int_Value(source));
  return Copy{stat, dest, source};
}

std::optional<Copy> offset_copy(const STAT* stat) {
  const OPER* op = stat->oper;
  if (op->operands().size() != 2) return {};
  const int constant = CONST_Is_Int(op->operands()[0]) ? 0 : 1, other = 1 - constant;
  if (!CONST_Is_Int(op->operands()[constant]) || op->inverted()[other] || op->operands()[other] == op->dest())
    return {};

  const DTYPE dtype = op->dest()->dtype;
  const auto offset = checked_sum(0, signed_value(op->operands()[constant], dtype), op->inverted()[constant], dtype);
  if (!offset) return {};
  return Copy{stat, op->dest(), op->operands()[other], *offset};
}

std::optional<Copy> as_copy(const STAT* stat) {
  const OPER* op = stat->oper;
  if (OPER_Is_Volatile(op)) return {};
  if (op->is(OP_ASSIGN)) return plain_copy(stat);
  return is_integer_sum(op) ? offset_copy(stat) : std::nullopt;
}

bool is_at(const TUSE* use, slot_id slot) {
  const OPER* op = use->stat->oper;
  return op->has(slot) && use->slot == &op->slot<VALUE*>(slot);
}

bool is_replaceable(const TUSE* use) {
  const OPER* op = use->stat->oper;
  if (op->is(OP_GIMUL))
    require(TC_Is_Float(op->type()) || (TC_Is_Word_Integer(op->type()) && op->type() != TC_P64),
            "Illegal arith op part in GIMUL.");
  return !OPER_Is_Volatile(op) && !op->is(OP_EASM) && !is_at(use, SLOT_dest) && !is_at(use, SLOT_vector_length) &&
         !is_at(use, SLOT_base);
}

bool is_byte_offset(const TUSE* use) { return is_at(use, SLOT_offset) || is_at(use, SLOT_machine_displacement); }

// An address in the frame has no value yet, and is only ever resolved by itself.
bool takes_offset(const VALUE* value) {
  const LTCONST* address = VALUE_As_Ltconst(value);
  return address ? is_static_address(LTCONST_Base(address)) : CONST_Is_Int(value);
}

Absorber absorber_for(const TUSE* use) {
  OPER* op = use->stat->oper;
  if (is_byte_offset(use)) return {is_word(use->value()) && takes_offset(op->base()) ? &op->base() : nullptr};
  if (!is_integer_sum(op) || DTYPE_Width(use->value()->dtype) != DTYPE_Width(op->dest()->dtype)) return {};

  const bool use_is_subtracted = op->inverted()[use->slot - op->operands().data()];
  for (int i = 0; i < op->operands().size(); ++i) {
    const LTCONST* address = VALUE_As_Ltconst(op->operands()[i]);
    if (takes_offset(op->operands()[i]) && !(address && address->lttype == LTCONST_var))
      return {&op->operands()[i], bool(op->inverted()[i]) != use_is_subtracted};
  }
  return {};
}

void absorb(Absorber absorber, int64_t offset) {
  VALUE*& value = *absorber.slot;
  const uint64_t amount = absorber.subtracts ? -uint64_t(offset) : offset;
  if (VALUE_Is_Temp(value)) internal_error("Unexpected value type.");
  if (VALUE_Is_Ltconst(value))
    value = CONST_Add_Address_Offset(value, CONST_Int(DTYPE_SI64, amount));
  else if (CONST_Is_Int(value))
    value = CONST_Int(value->dtype, CONST_Unsigned_Value(value) + amount);
  else
    internal_error("Unknown value type.");
}

// Later phases fold and expand by the types of the operands. Only where an address is summed is a 64-bit integer of
// one kind as good as that of another.
bool can_stand_for(const VALUE* source, const TUSE* use) {
  const OPER* op = use->stat->oper;
  if (is_at(use, SLOT_callee) && !VALUE_Is_Temp(source)) return false;
  if (source->dtype == use->value()->dtype) return true;
  return is_word(source) && is_word(use->value()) && (is_byte_offset(use) || (op->is(OP_GADD) && op->type() == TC_P64));
}

class Propagator {
 public:
  // Most statements are no copy and read none, and on a long routine each record that a walk reaches costs a wait on
  // memory: the copies are found in one walk over the statements, and the uses that may take a copy's source from the
  // copies, so that the phase reads the operands only of those and of the statements in their blocks.
  Propagator() : copy_of_stat_(STAT_Count(), NO_COPY), reads_copy_(STAT_Count()), has_readers_(BBLOCK_Count()) {
    // Every statement's operation is looked at, and a copy's operands and records: asked for a few statements ahead.
    walk_ahead(
        TDU_Walks_Outgrow_Caches(), STAT_Count(),
        [&](int at) {
          if (const STAT* stat = STAT_table[at]) note_if_copy(stat);
        },
        [](int ahead) { prefetch(STAT_table[ahead]); },
        [](int ahead) {
          if (const STAT* stat = STAT_table[ahead]) prefetch(stat->oper);
        },
        [](int ahead) {
          const STAT* stat = STAT_table[ahead];
          if (!stat || !stat->oper->is(OP_ASSIGN, OP_GADD)) return;
          OPER_Prefetch_Operands(stat->oper);
          prefetch(stat->tuses.data());
        });
    for (const Copy& copy : copies_)
      for (const TDEF* def : copy.stat->tdefs)
        for (TUSE* use : def->reached_uses)
          if (TUSE_Only_Def(use) == def) readers_.push_back(use);
    for (const TUSE* use : readers_) {
      reads_copy_[use->stat->number] = true;
      if (!std::exchange(has_readers_[use->stat->bblock->number], true)) reader_blocks_.push_back(use->stat->bblock);
    }
    // In depth-first order, as a walk along it would meet them, without the wait on each block that the walk has.
    auto unreached = [](const BBLOCK* block) { return block->dfo_number < 0; };
    reader_blocks_.erase(std::remove_if(reader_blocks_.begin(), reader_blocks_.end(), unreached), reader_blocks_.end());
    std::sort(reader_blocks_.begin(), reader_blocks_.end(),
              [](const BBLOCK* a, const BBLOCK* b) { return a->dfo_number < b->dfo_number; });
  }

  // The reached blocks that hold a use that reads a copy, in depth-first order. Nothing in the others changes, and
  // nothing that happens there matters to another block: a copy that one holds is available elsewhere as the
  // availability at the start of each later block tells, and the clock only answers for the block in hand.
  const std::vector<const BBLOCK*>& blocks_to_walk() const { return reader_blocks_; }

  void propagate_in(const BBLOCK* block) {
    block_ = block;
    block_start_ = clock_.now();
    for (const STAT* stat : block->stats()) {
      if (reads_copy_[stat->number])
        for (TUSE* use : stat->tuses) propagate_to(use);
      const int time = clock_.pass(stat);
      if (Copy* copy = copy_at(stat)) copy->time = time;
    }
  }

  // Whether a use now reads another value.
  bool propagated() const { return propagated_; }

  // Those that read a constant now have no record. Those left, and the uses that each definition reaches, are as
  // building them again would make them.
  void finish_records() {
    for (TUSE* use : constant_uses_) {
      TDU_Remove(use->stat->tuses, use);
      TUSE_Free(use);
    }
    relinked_.mend_reached_uses();
    TDU_Close_Number_Gaps();
  }

  // The sums as the walk over the statements met them, which propagation does not replace.
  const std::vector<const STAT*>& sums() const { return sums_; }

 private:
  static constexpr int NO_COPY = -1;

  void note_if_copy(const STAT* stat) {
    if (stat->oper->is(OP_GADD)) sums_.push_back(stat);
    std::optional<Copy> copy = as_copy(stat);
    if (!copy) return;
    if (VALUE_Is_Temp(copy->source)) copy->source_defs = source_use(*copy)->reaching_defs;
    copy_of_stat_[stat->number] = copies_.size();
    copies_.push_back(*copy);
  }

  static const TUSE* source_use(const Copy& copy) {
    for (const TUSE* use : copy.stat->tuses)
      if (use->value() == copy.source) return use;
    internal_error("A copy reads a temp that it has no record of.");
  }

  // Definitions only are what decide which reach where, and copy propagation changes none. As the copy is available
  // at the use, it came last on every path there and its source was not written since: the definitions of the source
  // that reach the copy are those that reach the use.
  void relink(TUSE* use, const Copy* copy) {
    relinked_.note(use);
    if (!VALUE_Is_Temp(copy->source)) return constant_uses_.push_back(use);
    use->reaching_defs = TDU_New_Array<TDEF>(copy->source_defs.size());
    std::copy(copy->source_defs.begin(), copy->source_defs.end(), use->reaching_defs.begin());
  }

  Copy* copy_at(const STAT* stat) {
    const int at = copy_of_stat_[stat->number];
    return at == NO_COPY ? nullptr : &copies_[at];
  }
  bool is_copy(const STAT* stat) const { return copy_of_stat_[stat->number] != NO_COPY; }

  // Whether dest = source + offset still holds at the statement in hand.
  bool is_available(const Copy* copy) const {
    if (copy->time > block_start_)
      return !clock_.written_after(copy->dest, copy->time) && !clock_.written_after(copy->source, copy->time - 1);
    return RTC_In_Contains(block_, copy->stat->tdefs[0]) && !clock_.written_after(copy->dest, block_start_) &&
           !clock_.written_after(copy->source, block_start_);
  }

  void propagate_to(TUSE* use) {
    const TDEF* def = TUSE_Only_Def(use);
    const Copy* first = def ? copy_at(def->stat) : nullptr;
    if (!first || !is_replaceable(use) || !is_available(first)) return;

    const Absorber absorber = absorber_for(use);
    const Copy* best = nullptr;
    int64_t offset = 0;
    for (const Copy* copy = first; copy && is_available(copy); copy = copy->link) {
      const auto sum = checked_sum(offset, copy->offset, false, first->dest->dtype);
      if (!sum || (*sum != 0 && !absorber.slot) || !can_stand_for(copy->source, use)) break;
      best = copy;
      offset = *sum;
    }

    if (Copy* user = copy_at(use->stat)) user->link = first;
    if (!best) return;
    *use->slot = best->source;
    if (offset != 0) absorb(absorber, offset);
    relink(use, best);
    propagated_ = true;
  }

  std::vector<Copy> copies_;       // in the order of their statements' numbers
  std::vector<int> copy_of_stat_;  // by statement number: the place in copies_, or NO_COPY
  std::vector<const STAT*> sums_;
  std::vector<TUSE*> readers_;       // the uses whose only definition is a copy's
  std::vector<char> reads_copy_;     // by statement number: holds one of readers_
  std::vector<char> has_readers_;    // by block number
  std::vector<const BBLOCK*> reader_blocks_;
  WriteClock clock_;
  const BBLOCK* block_ = nullptr;
  int block_start_ = 0;
  bool propagated_ = false;
  std::vector<TUSE*> constant_uses_;
  TDU_Relinked_Uses relinked_;
};

// A pointer sum that has lost its last pointer becomes an integer sum.
void retype_pointer_sum(OPER* op) {
  const Span<VALUE*> terms = op->operands();
  if (terms.empty() || std::any_of(terms.begin(), terms.end(), [](VALUE* v) { return DTYPE_Is_Pointer(v->dtype); }))
    return;
  require(DTYPE_Is_Integer(terms[0]->dtype));
  op->dest()->dtype = DTYPE_Is_Signed(terms[0]->dtype) ? DTYPE_SI64 : DTYPE_I64;
}

void subtract_negative_terms(OPER* op) {
  for (int i = 0; i < op->operands().size(); ++i) {
    VALUE*& term = op->operands()[i];
    if (!CONST_Is_Int(term) || !DTYPE_Is_Signed(term->dtype) || CONST_Int_Value(term) >= 0) continue;
    term = CONST_Int(op->type() == TC_I32 ? DTYPE_I32 : DTYPE_I64, -CONST_Unsigned_Value(term));
    op->inverted()[i] = !op->inverted()[i];
  }
}

void retype_sums(const std::vector<const STAT*>& sums) {
  for (const STAT* stat : sums) {
    OPER* op = stat->oper;
    // Another definition would be left with a type that its destination no longer has.
    if (op->type() == TC_P64 && VALUE_As_Temp(op->dest())->defining_tdefs.rest().empty()) retype_pointer_sum(op);
    if (TC_Is_Unsigned(op->type())) subtract_negative_terms(op);
    op->set_type(VALUE_Type_Code(op->dest()));
  }
}

}  // namespace

void CPROP_Propagate_Copies() {
  require_phase_info(INFO_DFO_Compute);
  require_def_use_chains();
  require_phase_info(INFO_TDU_Collect_Defining_Tdefs);

  Propagator propagator;
  require_phase_info(INFO_RTC_Compute);
  for (const BBLOCK* block : propagator.blocks_to_walk()) propagator.propagate_in(block);
  retype_sums(propagator.sums());
  // Retyping changes no operand that is a temp, and no analysis looks at the types of sums; so where nothing was
  // propagated, every analysis stays as it was.
  if (!propagator.propagated()) return;
  propagator.finish_records();
  // Propagation changes what statements read, and no definition: the records of definitions keep their numbers, and
  // each temp's list of them stays as it was. What follows from the reads goes.
  invalidate_phase_info(INFO_TDU_Collect_Using_Tdefs);
  invalidate_phase_info(INFO_RTC_Compute);
  invalidate_phase_info(INFO_LT_Compute);
}
