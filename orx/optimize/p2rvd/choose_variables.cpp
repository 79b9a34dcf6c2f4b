// Decides which variables nothing but their own loads and stores can touch within a region.

#include <algorithm>
#include <unordered_map>

#include "disamb/alias.h"
#include "oper/construct.h"
#include "option/settings.h"
#include "p2mem/levels.h"
#include "p2rvd/rvd.h"
#include "symtab/rdecl.h"
#include "tdu/block_order.h"
#include "util/fatal.h"

namespace {

constexpr uint64_t register_bytes = 8;

// What the region does to one variable.
struct Usage {
  VAR* var;
  bool loaded = false;
  bool written = false;
  bool address_of = false;
  bool alias_conflict = false;
  bool irregular = false;  // accessed in a way that a copy cannot replace
  std::vector<STAT*> accesses = {};
};

// What the region does to memory at large.
struct Effects {
  bool has_call = false;
  bool call_may_write = false;
  bool call_may_read = false;
  bool indirect_load = false;
  bool indirect_store = false;
};

bool is_candidate(const PACK* pack) {
  if (pack->local_parg_copy || (pack->weak && pack->linfo == LINFO_EXTERN)) return false;  // the latter may not exist
  for (const VAR* var : PACK_All_Vars(pack))
    if (var->is_bit_field || var->has_unknown_alias || (var->is_union && !var->ftn_common)) return false;
  return true;
}

// A template stands for many objects, unless it is that of the incoming arguments or has a pointer of its own.
bool names_one_object(const VAR* var) {
  return var->pack && (var->pack->alloc != ALLOC_TEMPLATE || var->pack->parg_block || RVD_Base_Pointer(var));
}

// The types that a temp of a group's slot can have.
bool has_slot_type(DTYPE dtype) {
  switch (dtype) {
    case DTYPE_SI8:
    case DTYPE_I8:
    case DTYPE_SI16:
    case DTYPE_I16:
    case DTYPE_SI32:
    case DTYPE_I32:
    case DTYPE_F32:
    case DTYPE_F64:
    case DTYPE_SI64:
    case DTYPE_I64:
    case DTYPE_P64: return true;
    default: return false;
  }
}

bool fits_a_temp(const VAR* var) {
  const VAR* outermost = VAR_Outermost(var);
  if (outermost->reg_bank != REG_BANK_NONE || outermost->reg_temp_is_valid) return false;
  if (!VAR_Is_Scalar(var) || VAR_Is_In_Array(var) || var->parg_block_var || var->size > register_bytes ||
      !has_slot_type(var->dtype))
    return false;
  switch (var->size) {
    case 1:
    case 2:
    case 4:
    case 8: return true;
    default: internal_error("Bad undimensioned scalar size.");
  }
}

enum access_kind { DIRECT_LOAD, DIRECT_STORE, TEMPLATE_LOAD, TEMPLATE_STORE, OTHER_ACCESS };

// The scalar memory groups: loads and stores of a variable, or of an element, directly or through a template.
access_kind access_kind_of(const OPER* op) {
  if (op->group() > OP_ATSTORE) return OTHER_ACCESS;
  if (op->has(SLOT_base)) {
    switch (op->group()) {
      case OP_STLOAD:
      case OP_ATLOAD: return TEMPLATE_LOAD;
      case OP_STSTORE:
      case OP_ATSTORE: return TEMPLATE_STORE;
      default: internal_error("Unexpected template mem_ref group.");
    }
  }
  switch (op->group()) {
    case OP_SLOAD:
    case OP_ALOAD: return DIRECT_LOAD;
    case OP_SSTORE:
    case OP_ASTORE: return DIRECT_STORE;
    default: internal_error("Unexpected non-template mem_ref group.");
  }
}

bool is_plain_access(const OPER* op) {
  if (!op->is(OP_SLOAD, OP_SSTORE, OP_STLOAD, OP_STSTORE) || OPER_Is_Volatile(op)) return false;
  if (op->value_in(SLOT_base) != RVD_Base_Pointer(op->var())) return false;
  const DTYPE moved = (OPER_Is_Store(op) ? op->src1() : op->dest())->dtype, held = op->var()->dtype;
  return DTYPE_Width(moved) == DTYPE_Width(held) && DTYPE_Is_Float(moved) == DTYPE_Is_Float(held);
}

// Code outside the routine may have taken the address of whatever it can see.
bool is_marked_taken(const VAR* var) {
  if (!P2OPT_compute_address_taken || var->pack->linfo != LINFO_INTERN || var->pack->level != current_pool_level)
    return true;
  for (; var; var = var->parent)
    if (var->address_taken) return true;
  return false;
}

// The bytes of the packet that an access to the variable may touch.
struct Extent {
  int64_t start;
  int64_t end;
};

Extent extent_of(const VAR* var) {
  const VAR* reach = var;
  for (; var; var = var->parent)
    if (VAR_Is_Array(var)) reach = var;
  const bool open_ended = reach->size == SIZE_UNKNOWN || reach->size == 0;
  return {reach->offset, open_ended ? INT64_MAX : reach->offset + int64_t(reach->size)};
}


// A narrower member is a bit field of the widest, and there are such only in integers of 32 bits or more.
bool can_live_in(const VAR* widest, const VAR* member) {
  const int64_t place = member->offset - widest->offset;
  if (place < 0 || place % member->size != 0 || place + member->size > widest->size) return false;
  if (DTYPE_Is_Float(widest->dtype) || DTYPE_Is_Float(member->dtype)) return member->dtype == widest->dtype;
  return member->size == widest->size || (DTYPE_Is_Integer(widest->dtype) && DTYPE_Width(widest->dtype) >= 32);
}

class Region {
 public:
  // The whole routine's statements by the gathered order, asking for each operation some statements ahead, as a long
  // routine's lie far apart.
  explicit Region(const QLOOP* loop) : is_whole_routine_(!loop) {
    if (loop) {
      for (const BBLOCK* block : loop->blocks())
        for (STAT* stat : block->stats()) scan(stat);
      return;
    }
    const BlockOrder order;
    for (STAT* stat : order.walk(stat_reads::operation)) scan(stat);
  }

  std::vector<RegisterGroup> choose_groups() {
    std::vector<RegisterGroup> groups;
    for (std::vector<const Usage*>& members : usages_by_pack())
      if (is_candidate(members[0]->var->pack)) choose_in_pack(members, groups);
    return groups;
  }

 private:
  void scan(STAT* stat) {
    const OPER* op = stat->oper;
    if (OPER_Is_Call(op) || op->is(OP_ASM, OP_EASM) || op->volatility() == SUPER_VOL) note_call(OPER_Get_Callee(op));
    VAR* var = OPER_Get_Memory_Variable(op);
    if (!var) return;
    if (names_one_object(var)) note_reference(stat, usage_of(var));
    if (!op->has(SLOT_base)) return;
    const access_kind kind = access_kind_of(op);
    effects_.indirect_load |= kind == TEMPLATE_LOAD || (kind == OTHER_ACCESS && OPER_Is_Load(op));
    effects_.indirect_store |= kind == TEMPLATE_STORE || (kind == OTHER_ACCESS && OPER_Is_Store(op));
  }

  void note_call(const RDECL* callee) {
    effects_.has_call = true;
    effects_.call_may_write |= !callee || !callee->nse;
    effects_.call_may_read |= !callee || !callee->nse || !callee->dr;
  }

  void note_reference(STAT* stat, Usage& usage) {
    const OPER* op = stat->oper;
    if (!OPER_Is_Memref(op)) {
      usage.address_of = true;
      return;
    }
    (OPER_Is_Store(op) ? usage.written : usage.loaded) = true;
    usage.irregular |= !is_plain_access(op);
    usage.accesses.push_back(stat);
  }

  Usage& usage_of(VAR* var) {
    const auto [place, is_new] = usage_index_.try_emplace(var, usages_.size());
    if (!is_new) return usages_[place->second];
    usages_.push_back({var});
    usages_.back().alias_conflict = var->is_block_copied;
    if (ALIAS_Group_Id(var) != ALIAS_NO_GROUP) {
      const auto [first, is_first] = first_of_alias_group_.try_emplace(ALIAS_Group_Id(var), place->second);
      if (!is_first) usages_[first->second].alias_conflict = usages_.back().alias_conflict = true;
    }
    return usages_.back();
  }

  // Those that are loaded or stored, each packet's by offset.
  std::vector<std::vector<const Usage*>> usages_by_pack() const {
    std::vector<std::vector<const Usage*>> packs;
    std::unordered_map<const PACK*, size_t> index;
    for (const Usage& usage : usages_) {
      if (usage.accesses.empty()) continue;
      const auto [place, is_new] = index.try_emplace(usage.var->pack, packs.size());
      if (is_new) packs.emplace_back();
      packs[place->second].push_back(&usage);
    }
    auto starts_earlier = [](const Usage* a, const Usage* b) {
      return extent_of(a->var).start < extent_of(b->var).start;
    };
    for (auto& members : packs) std::stable_sort(members.begin(), members.end(), starts_earlier);
    return packs;
  }

  void choose_in_pack(const std::vector<const Usage*>& members, std::vector<RegisterGroup>& groups) const {
    for (size_t first = 0, last; first < members.size(); first = last) {
      int64_t end = extent_of(members[first]->var).end;
      for (last = first + 1; last < members.size() && extent_of(members[last]->var).start < end; ++last)
        end = std::max(end, extent_of(members[last]->var).end);
      choose_overlapping({&members[first], last - first}, groups);
    }
  }

  void choose_overlapping(Span<const Usage* const> members, std::vector<RegisterGroup>& groups) const {
    RegisterGroup group{members[0]->var, false, {}, {}};
    for (const Usage* usage : members) {
      if (!is_wanted(*usage)) return;
      if (std::pair(usage->var->size, RVD_Rank(usage->var)) > std::pair(group.widest->size, RVD_Rank(group.widest)))
        group.widest = usage->var;
      group.written |= usage->written;
      group.members.push_back(usage->var);
      group.accesses.insert(group.accesses.end(), usage->accesses.begin(), usage->accesses.end());
    }
    for (const Usage* usage : members)
      if (!can_live_in(group.widest, usage->var)) return;
    groups.push_back(std::move(group));
  }

  bool is_wanted(const Usage& usage) const {
    const VAR* var = usage.var;
    if (usage.irregular || usage.alias_conflict || !fits_a_temp(var)) return false;
    if (var->is_unnamed && var->argument_number >= GLOB_argument_regs) return false;
    // The temp is stored back even if no store ran, which a constant or another thread would not bear.
    if (usage.written && var->pack->alloc != ALLOC_AUTO && (var->pack->rodata || GLOB_parallel)) return false;
    if (var->pack->alloc == ALLOC_KSTATIC) return !(effects_.has_call && var->in_namelist);
    return (!effects_.has_call || is_safe_from_calls(usage)) && is_safe_from_pointers(usage);
  }

  // Templates are all marked as taken, so for one with its own pointer only the routine's own doings count.
  static bool is_taken(const Usage& usage) {
    if (!RVD_Base_Pointer(usage.var) || !P2OPT_rvd_use_var_info_address_taken) return is_marked_taken(usage.var);
    for (const VAR* var : PACK_All_Vars(usage.var->pack))
      if (var->address_directly_taken) return true;
    return usage.address_of;
  }

  bool is_safe_from_calls(const Usage& usage) const {
    const VAR* var = usage.var;
    if (var->in_namelist) return false;
    const bool taken = P2OPT_rvd_address_taken_across_func ? is_marked_taken(var) : is_taken(usage);
    const bool clobbered = effects_.call_may_write || (usage.written && effects_.call_may_read);
    switch (var->pack->alloc) {
      case ALLOC_KSTATIC:
      case ALLOC_STATIC:
      case ALLOC_ESTATIC: break;
      case ALLOC_AUTO:
      case ALLOC_TEMPLATE: return !(taken && clobbered);
      default: internal_error("Unknown allocation.");
    }
    // A callee may come back to this routine, so its own statics are safe only if it never writes them.
    return (!taken && is_whole_routine_ && !usage.written) || (!clobbered && GLOB_non_recursive);
  }

  bool is_safe_from_pointers(const Usage& usage) const {
    const bool taken = is_taken(usage);
    if (usage.var->rvd_safe || (!taken && usage.var->pack->linfo == LINFO_INTERN)) return true;
    if (taken && usage.var->is_unnamed) return false;
    if (!taken && P2OPT_rvd_indirect_check_alias_exists) return true;
    return !effects_.indirect_store && !(usage.written && effects_.indirect_load);
  }

  bool is_whole_routine_;
  Effects effects_;
  std::vector<Usage> usages_;  // in the order in which they are met
  std::unordered_map<const VAR*, size_t> usage_index_;
  std::unordered_map<int, size_t> first_of_alias_group_;
};

}  // namespace

int RVD_Rank(const VAR* var) {
  switch (DTYPE_Btype(var->dtype)) {
    case BTYPE_F: return 0;
    case BTYPE_SI: return 1;
    case BTYPE_I: return 2;
    case BTYPE_P: return 3;
    default: internal_error("Unrecognized BTYPE.");
  }
}

TEMP* RVD_Base_Pointer(const VAR* var) {
  if (!P2OPT_rvd_use_var_info_base_pointer || GLOB_parallel || !VAR_Outermost(var)->pointed_to_by) return nullptr;
  const pack_entry* entry = PACK_Entry_Of(var->pack);
  return entry && entry->only_way_in && !entry->base_escapes ? entry->base : nullptr;
}

std::vector<RegisterGroup> RVD_Choose_Groups(const QLOOP* loop) { return Region(loop).choose_groups(); }
