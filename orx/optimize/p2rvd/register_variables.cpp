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

class Promotion {
 public:
  explicit Promotion(const RegisterGroup& group)
      : var_(group.widest),
        temp_(TEMP_Create(var_->dtype, SYMTAB_Make_Qualified_Name(var_->name, "rvd", ++new_temp_count))),
        position_(group.accesses.front()->oper->position) {
    for (STAT* access : group.accesses)
      STAT_Replace_Oper(access, OPER_Inherit(OPER_Is_Store(access->oper) ? write(access) : read(access), access->oper));
  }

  STAT* new_load() const {
    return placed(OPER_New_Load({base() ? OP_STLOAD : OP_SLOAD, VALUE_Type_Code(temp_)}, temp_, address()));
  }
  STAT* new_store() const {
    return placed(OPER_New_Store({base() ? OP_STSTORE : OP_SSTORE, VALUE_Type_Code(temp_)}, temp_, address()));
  }

 private:
  TEMP* base() const { return RVD_Base_Pointer(var_); }
  memory_address address() const { return memory_address(var_, base()); }

  STAT* placed(OPER* op) const {
    op->position = position_;
    return new_stat(op);
  }

  static VALUE* compute_before(STAT* stat, OPER* op) {
    return STAT_Insert_Before(stat, new_stat(OPER_Inherit(op, stat->oper)))->oper->dest();
  }

  operation_word field_word(operation_group group, const VAR* member) const {
    return operation_word(group)
        .with_is_unsigned(DTYPE_Is_Unsigned(temp_->dtype))
        .with_field_offset((member->offset - var_->offset) * byte_bits)
        .with_field_width(member->size * byte_bits);
  }

  OPER* read(STAT* load) const {
    const VAR* member = load->oper->var();
    VALUE* value = temp_;
    if (member->size < var_->size)
      value = compute_before(load, OPER_New_Unary(field_word(OP_FIELD_EXT, member), IL_New_Temp(temp_->dtype), temp_));
    return new_move(load->oper->dest(), value);
  }

  OPER* write(STAT* store) const {
    const VAR* member = store->oper->var();
    if (member->size == var_->size) return new_move(temp_, store->oper->src1());
    // The field is shifted into place logically, which takes an unsigned type.
    const DTYPE bits = DTYPE_Make(BTYPE_I, DTYPE_Width(temp_->dtype));
    VALUE* whole = compute_before(store, new_move(IL_New_Temp(bits), temp_));
    VALUE* part = compute_before(store, new_move(IL_New_Temp(bits), store->oper->src1()));
    OPER* merge = OPER_New_Binary(field_word(OP_FIELD_MRG, member), IL_New_Temp(bits), whole, part);
    return new_move(temp_, compute_before(store, merge));
  }

  VAR* var_;
  TEMP* temp_;
  POSITION* position_;
};

void promote_in_routine(Edits& edits) {
  std::vector<STAT*> entries, returns;
  const BlockOrder order;
  for (STAT* stat : order.walk(stat_reads::operation)) {
    if (OPER_Is_Entry(stat->oper)) entries.push_back(stat);
    if (OPER_Is_Return(stat->oper)) returns.push_back(stat);
  }

  for (const RegisterGroup& group : RVD_Choose_Groups(nullptr)) {
    const Promotion promotion(group);
    edits.stats = true;
    // The frame holds nothing before the entry or after a return, and parameters are stored after the entry.
    const PACK* pack = group.widest->pack;
    if (pack->alloc == ALLOC_AUTO || pack->parg_block) continue;
    for (STAT* entry : entries) STAT_Insert_After(entry, promotion.new_load());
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
    return split_flow_edge(from, to);
  };
  for (BBLOCK* exit : BBLOCK_table.members(loop->exits))
    for (BBLOCK* succ : outside_of(loop, exit->succs))
      borders.leaving.push_back(BBLOCK_Only_Pred(succ) ? succ : split(exit, succ));
  for (BBLOCK* entrance : BBLOCK_table.members(loop->entrances))
    for (BBLOCK* pred : outside_of(loop, entrance->preds))
      borders.entering.push_back(BBLOCK_Is_Closed(pred) ? split(pred, entrance) : pred);
  return borders;
}

void promote_in_loop(const QLOOP* loop, Edits& edits) {
  const std::vector<RegisterGroup> groups = RVD_Choose_Groups(loop);
  if (groups.empty()) return;
  edits.stats = true;
  const Borders borders = make_borders(loop, edits);
  for (const RegisterGroup& group : groups) {
    const Promotion promotion(group);
    for (BBLOCK* block : borders.entering) BBLOCK_Append_Stat(block, promotion.new_load());
    if (group.written)
      for (BBLOCK* block : borders.leaving) BBLOCK_Prepend_Stat(block, promotion.new_store());
  }
}

}  // namespace

void RVD_Reset() { new_temp_count = 0; }

void RVD_Find_Register_Variables() {
  require_phase_info(INFO_QLOOP_Compute);
  Edits edits;
  promote_in_routine(edits);
  for (const QLOOP* loop : routine_qloops()) promote_in_loop(loop, edits);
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
