// Keeps scalar variables in temps: through the whole routine where that is safe, and otherwise through single loops.
// The temp is loaded where the region is entered and, if the variable is written, stored where it is left.

#include "const/const.h"
#include "il1/temps.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "p2rvd/rvd.h"
#include "symtab/names.h"
#include "tdu/block_order.h"

namespace {

constexpr int byte_bits = 8;

int new_temp_count = 0;

// The blocks that lead only into a loop, and those that only the loop leads to.
struct Borders {
  std::vector<BBLOCK*> entering;
  std::vector<BBLOCK*> leaving;
};

// What the run changed, and so which analyses it spoils.
struct Edits {
  bool stats = false;  // accesses rewritten, loads and stores added, temps made
  bool edges = false;  // a border edge split
};

OPER* new_move(VALUE* dest, VALUE* source) {
  if (dest->dtype == source->dtype) return OPER_New_Assign(dest, source);
  if (VALUE_Is_Const(source)) return OPER_New_Assign(dest, CONST_Convert(dest->dtype, source));
  return OPER_New_Conversion(OP_CONV, dest, source);
}

// The temps of one slot set: signed and unsigned bytes and halves keep sets of their own, the two 32-bit integer kinds
// share one, floats of 32 bits have theirs, and each 64-bit kind one slot.
enum slot_set { BYTES_SIGNED, BYTES, HALVES_SIGNED, HALVES, WORDS, FLOAT_WORDS, FLOAT_DOUBLE, DOUBLE_WORDS };

slot_set slot_set_of(DTYPE dtype) {
  switch (dtype) {
    case DTYPE_SI8: return BYTES_SIGNED;
    case DTYPE_I8: return BYTES;
    case DTYPE_SI16: return HALVES_SIGNED;
    case DTYPE_I16: return HALVES;
    case DTYPE_SI32:
    case DTYPE_I32: return WORDS;
    case DTYPE_F32: return FLOAT_WORDS;
    case DTYPE_F64: return FLOAT_DOUBLE;
    case DTYPE_SI64:
    case DTYPE_I64:
    case DTYPE_P64: return DOUBLE_WORDS;
    default: internal_error("Bad var dtype.");
  }
}

// The members of one slot live in one temp, of the type of the member that ranks highest.
struct Slot {
  slot_set set;
  int64_t offset;  // in the packet
  int64_t size;
  VAR* representative;
  TEMP* temp = nullptr;

  bool overlaps(const VAR* var) const {
    return offset < var->offset + int64_t(var->size) && var->offset < offset + size;
  }
};

class Promotion {
 public:
  explicit Promotion(const RegisterGroup& group) : var_(group.widest), position_(group.accesses.front()->oper->position) {
    for (VAR* member : group.members) enter(member);
    for (Slot& slot : slots_)
      slot.temp = TEMP_Create(slot.representative->dtype,
                              SYMTAB_Make_Qualified_Name(slot.representative->name, "rvd", ++new_temp_count));
    for (STAT* access : group.accesses) {
      switch (access->oper->group()) {
        case OP_SLOAD:
        case OP_STLOAD: read(access); break;
        case OP_SSTORE:
        case OP_STSTORE: write(access); break;
        // An access to an element stays in memory.
        case OP_ALOAD:
        case OP_ATLOAD:
        case OP_ASTORE:
        case OP_ATSTORE: break;
        default: internal_error("Unexpected group.");
      }
    }
  }

  // The widest temp from memory, and every other from it.
  std::vector<STAT*> new_loads() const {
    std::vector<STAT*> loads = {placed(OPER_New_Load({base() ? OP_STLOAD : OP_SLOAD, VALUE_Type_Code(widest_temp())},
                                                     widest_temp(), address()))};
    for (const Slot& slot : slots_)
      if (slot.temp != widest_temp()) loads.push_back(placed(derived(slot, [&](OPER* op) {
          loads.push_back(placed(op));
          return op->dest();
        })));
    return loads;
  }

  STAT* new_store() const {
    return placed(OPER_New_Store({base() ? OP_STSTORE : OP_SSTORE, VALUE_Type_Code(widest_temp())}, widest_temp(),
                                 address()));
  }

 private:
  void enter(VAR* member) {
    const slot_set set = slot_set_of(member->dtype);
    for (Slot& slot : slots_)
      if (slot.set == set && slot.offset == member->offset) {
        if (RVD_Rank(member) > RVD_Rank(slot.representative)) slot.representative = member;
        return;
      }
    slots_.push_back({set, member->offset, int64_t(member->size), member});
  }

  const Slot& slot_of(const VAR* member) const {
    const slot_set set = slot_set_of(member->dtype);
    for (const Slot& slot : slots_)
      if (slot.set == set && slot.offset == member->offset) return slot;
    internal_error("A member of a group without a slot.");
  }

  TEMP* widest_temp() const { return slot_of(var_).temp; }
  TEMP* base() const { return RVD_Base_Pointer(var_); }
  memory_address address() const { return memory_address(var_, base()); }

  STAT* placed(OPER* op) const {
    op->position = position_;
    return new_stat(op);
  }

  static VALUE* compute_before(STAT* stat, OPER* op) {
    return STAT_Insert_Before(stat, new_stat(OPER_Inherit(op, stat->oper)))->oper->dest();
  }

  // The bits of a narrower place inside a wider value.
  static operation_word field_word(operation_group group, DTYPE whole, int64_t offset, int64_t size) {
    return operation_word(group)
        .with_is_unsigned(DTYPE_Is_Unsigned(whole))
        .with_field_offset(offset * byte_bits)
        .with_field_width(size * byte_bits);
  }

  // The move that gives the slot its value from the widest temp; `compute` places the steps before it.
  template <typename Compute>
  OPER* derived(const Slot& slot, Compute compute) const {
    TEMP* widest = widest_temp();
    if (var_->size > WORD_BYTES) internal_error("Unexpected get-half/ext.");
    VALUE* value = widest;
    if (slot.size < int64_t(var_->size))
      value = compute(OPER_New_Unary(field_word(OP_FIELD_EXT, widest->dtype, slot.offset - var_->offset, slot.size),
                                     IL_New_Temp(widest->dtype), widest));
    return new_move(slot.temp, value);
  }

  void read(STAT* load) const {
    const Slot& slot = slot_of(load->oper->var());
    if (load->oper->dest() == slot.temp) return;
    STAT_Replace_Oper(load, OPER_Inherit(new_move(load->oper->dest(), slot.temp), load->oper));
  }

  // Every slot that shares bytes with the member takes its part of the stored value: the same place as a whole, a
  // wider one by a merge, a narrower one by an extract.
  void write(STAT* store) const {
    const VAR* member = store->oper->var();
    VALUE* stored = store->oper->src1();
    OPER* last = nullptr;
    for (const Slot& slot : slots_) {
      if (!slot.overlaps(member)) continue;
      if (last) compute_before(store, last);
      if (slot.size == int64_t(member->size)) {
        last = new_move(slot.temp, stored);
      } else if (slot.size > int64_t(member->size)) {
        // The field is shifted into place logically, which takes an unsigned type.
        const DTYPE bits = DTYPE_Make(BTYPE_I, DTYPE_Width(slot.temp->dtype));
        VALUE* whole = compute_before(store, new_move(IL_New_Temp(bits), slot.temp));
        VALUE* part = compute_before(store, new_move(IL_New_Temp(bits), stored));
        OPER* merge = OPER_New_Binary(field_word(OP_FIELD_MRG, bits, member->offset - slot.offset, member->size),
                                      IL_New_Temp(bits), whole, part);
        last = new_move(slot.temp, compute_before(store, merge));
      } else {
        const DTYPE bits = DTYPE_Make(BTYPE_I, DTYPE_Width(stored->dtype));
        VALUE* whole = compute_before(store, new_move(IL_New_Temp(bits), stored));
        OPER* part = OPER_New_Unary(field_word(OP_FIELD_EXT, bits, slot.offset - member->offset, slot.size),
                                    IL_New_Temp(bits), whole);
        last = new_move(slot.temp, compute_before(store, part));
      }
    }
    if (!last) internal_error("Unexpected get-half/mrg/ext/comb combination.");
    STAT_Replace_Oper(store, OPER_Inherit(last, store->oper));
  }

  VAR* var_;
  POSITION* position_;
  std::vector<Slot> slots_;  // in the order in which their first members are met
};

void promote_in_routine(const RVD_Pins& pins, Edits& edits) {
  std::vector<STAT*> entries, returns;
  const BlockOrder order;
  for (STAT* stat : order.walk(stat_reads::operation)) {
    if (OPER_Is_Entry(stat->oper)) entries.push_back(stat);
    if (OPER_Is_Return(stat->oper)) returns.push_back(stat);
  }

  for (const RegisterGroup& group : RVD_Choose_Groups(nullptr, pins)) {
    const Promotion promotion(group);
    edits.stats = true;
    // The frame holds nothing before the entry or after a return, and parameters are stored after the entry.
    const PACK* pack = group.widest->pack;
    if (pack->alloc == ALLOC_AUTO || pack->parg_block) continue;
    for (STAT* entry : entries) {
      STAT* after = entry;
      for (STAT* load : promotion.new_loads()) after = STAT_Insert_After(after, load);
    }
    if (group.written)
      for (STAT* exit : returns) STAT_Insert_Before(exit, promotion.new_store());
  }
}

std::vector<BBLOCK*> outside_of(const QLOOP* loop, LIST<BBLOCK*> blocks) {
  std::vector<BBLOCK*> outside;
  for (BBLOCK* block : blocks)
    if (!loop->contains(block)) outside.push_back(block);
  return outside;
}

Borders make_borders(const QLOOP* loop, Edits& edits) {
  Borders borders;
  auto split = [&](BBLOCK* from, BBLOCK* to) {
    edits.edges = true;
    return BBLOCK_Split_Edge(from, to);
  };
  for (BBLOCK* exit : BBLOCK_table.members(loop->exits))
    for (BBLOCK* succ : outside_of(loop, exit->succs))
      borders.leaving.push_back(BBLOCK_Only_Pred(succ) ? succ : split(exit, succ));
  for (BBLOCK* entrance : BBLOCK_table.members(loop->entrances))
    for (BBLOCK* pred : outside_of(loop, entrance->preds))
      borders.entering.push_back(BBLOCK_Is_Closed(pred) ? split(pred, entrance) : pred);
  return borders;
}

void promote_in_loop(const QLOOP* loop, const RVD_Pins& pins, Edits& edits) {
  const std::vector<RegisterGroup> groups = RVD_Choose_Groups(loop, pins);
  if (groups.empty()) return;
  edits.stats = true;
  const Borders borders = make_borders(loop, edits);
  for (const RegisterGroup& group : groups) {
    const Promotion promotion(group);
    for (BBLOCK* block : borders.entering)
      for (STAT* load : promotion.new_loads()) BBLOCK_Append_Stat(block, load);
    if (group.written)
      for (BBLOCK* block : borders.leaving) BBLOCK_Prepend_Stat(block, promotion.new_store());
  }
}

}  // namespace

void RVD_Reset() { new_temp_count = 0; }

void RVD_Find_Register_Variables() {
  require_phase_info(INFO_QLOOP_Compute);
  Edits edits;
  const RVD_Pins pins = RVD_Pin_Variables();
  promote_in_routine(pins, edits);
  for (const QLOOP* loop : routine_qloops()) promote_in_loop(loop, pins, edits);
  edits.edges |= BBLOCK_Remove_Empty();
  // The order of the blocks, their dominators and the loops follow the edges, and whether a block holds statements
  // or ends in a branch: the loads and stores go into blocks that hold statements already or that a split made, and
  // end none. So only a split or a removed block spoils them.
  if (edits.edges)
    invalidate_all_infos();
  else if (edits.stats)
    invalidate_data_infos();
  RVD_Clean_Up_Parameters();
}
