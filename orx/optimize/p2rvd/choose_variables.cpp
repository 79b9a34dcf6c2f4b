// Decides which variables nothing but their own loads and stores can touch within a region.
//
// Every member of a candidate packet moves through the states below as the region's accesses are seen: unknown until
// it is accessed, then wanted while every access allows a temp, refused at the first that does not, aggregate when it
// has dimensions, and promoted once its group is formed. Groups are formed widest first, so that a member is gathered
// by the widest wanted member that it overlaps.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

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

// The sizes whose wanted members are gathered into groups, in the order in which they are.
constexpr uint64_t list_sizes[] = {16, 8, 4, 2, 1};
constexpr size_t list_count = sizeof list_sizes / sizeof list_sizes[0];

enum rvd_state { RVD_UNKNOWN = 1, RVD_WANTED, RVD_REFUSED, RVD_AGGREGATE, RVD_PROMOTED };

// What the region has done to one member so far.
struct WorkRecord {
  rvd_state state = RVD_UNKNOWN;
  bool written = false;
  bool address_of = false;
  bool alias_conflict = false;
  bool pinned = false;
  std::vector<STAT*> accesses = {};
};

// What the region does to memory at large.
struct Effects {
  bool has_call = false;
  bool call_not_nse = false;         // may write anything
  bool call_not_dr_and_nse = false;  // may read anything
  bool template_load = false;
  bool template_store = false;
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

// A variable bound to a register, an argument in memory, a wider one or one whose type no slot has is read and written
// where it lies.
bool fits_a_temp(const VAR* var) {
  const VAR* outermost = VAR_Outermost(var);
  if (outermost->reg_bank != REG_BANK_NONE || outermost->reg_temp_is_valid) return false;
  return var->size <= register_bytes && !var->parg_block_var && has_slot_type(var->dtype);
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

// An access that a copy from or to the temp can stand for: of the whole variable, through its own pointer, moving a
// value of its width and kind.
bool is_plain_access(const OPER* op) {
  if (!op->is(OP_SLOAD, OP_SSTORE, OP_STLOAD, OP_STSTORE)) return false;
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

// A narrower member is a bit field of the widest, and there are such only in integers of 32 bits or more.
bool can_live_in(const VAR* widest, const VAR* member) {
  const int64_t place = member->offset - widest->offset;
  if (place < 0 || place % member->size != 0 || place + member->size > widest->size) return false;
  if (DTYPE_Is_Float(widest->dtype) || DTYPE_Is_Float(member->dtype)) return member->dtype == widest->dtype;
  return member->size == widest->size || (DTYPE_Is_Integer(widest->dtype) && DTYPE_Width(widest->dtype) >= 32);
}

bool overlaps(const VAR* var, int64_t offset, int64_t size) {
  return var->offset < offset + size && offset < var->offset + int64_t(var->size);
}

class Region {
 public:
  // The whole routine's statements by the gathered order, asking for each operation some statements ahead, as a long
  // routine's lie far apart.
  Region(const QLOOP* loop, const RVD_Pins& pins) : is_whole_routine_(!loop), pins_(pins) {
    if (loop) {
      for (const BBLOCK* block : loop->blocks())
        for (STAT* stat : block->stats()) scan(stat);
    } else {
      const BlockOrder order;
      for (STAT* stat : order.walk(stat_reads::operation)) scan(stat);
    }
    for (STAT* stat : accesses_) visit(stat);
  }

  std::vector<RegisterGroup> choose_groups() {
    std::vector<RegisterGroup> groups;
    for (const PACK* pack : packs_) {
      std::vector<VAR*> lists[list_count];
      collect(pack, lists);
      for (const std::vector<VAR*>& list : lists)
        for (VAR* var : list)
          if (record(var).state == RVD_WANTED) promote(var, groups);
    }
    return groups;
  }

 private:
  // Notes what the statement does to memory at large and to the variable that it names.
  void scan(STAT* stat) {
    const OPER* op = stat->oper;
    if (OPER_Is_Call(op) || op->is(OP_ASM, OP_EASM) || op->volatility() == SUPER_VOL) note_call(OPER_Get_Callee(op));
    VAR* var = OPER_Get_Memory_Variable(op);
    if (var && names_one_object(var)) note_alias_group(var);
    if (var && names_one_object(var) && is_candidate(var->pack)) note_variable(stat, var);
    if (!OPER_Is_Memref(op) || !op->has(SLOT_base)) return;
    const access_kind kind = access_kind_of(op);
    effects_.template_load |= kind == TEMPLATE_LOAD || (kind == OTHER_ACCESS && OPER_Is_Load(op));
    effects_.template_store |= kind == TEMPLATE_STORE || (kind == OTHER_ACCESS && OPER_Is_Store(op));
  }

  void note_call(const RDECL* callee) {
    effects_.has_call = true;
    effects_.call_not_nse |= !callee || !callee->nse;
    effects_.call_not_dr_and_nse |= !callee || !callee->nse || !callee->dr;
  }

  // The first variable met of an alias group conflicts with every later one, whether or not their packets are
  // candidates.
  void note_alias_group(VAR* var) {
    const int group = ALIAS_Group_Id(var);
    if (group < 0) return;
    const auto [first, is_first] = first_of_alias_group_.try_emplace(group, var);
    if (!is_first && first->second != var) alias_conflicts_.insert({first->second, var});
  }

  // Any operation that names a variable but neither loads nor stores it works with its address, as those of the
  // address groups do.
  void note_variable(STAT* stat, VAR* var) {
    WorkRecord& rec = record(var);
    if (!OPER_Is_Memref(stat->oper)) rec.address_of = true;
    if (var->is_block_copied) rec.alias_conflict = true;
    if (OPER_Is_Memref(stat->oper)) accesses_.push_back(stat);
  }

  // Every member of a packet gets its record when the packet is first met.
  WorkRecord& record(VAR* var) {
    const auto found = records_.find(var);
    if (found != records_.end()) return found->second;
    const PACK* pack = var->pack;
    packs_.push_back(pack);
    const bool all_flags = pack->local_parg_copy;
    for (VAR* member : PACK_All_Vars(pack)) {
      WorkRecord& rec = records_[member];
      rec.pinned = all_flags || pins_.is_pinned(member);
      rec.written = rec.address_of = all_flags;
      rec.alias_conflict = all_flags;
    }
    return records_.at(var);
  }

  // A member that cannot live in a temp is refused at its first access, so that no member that shares its bytes is
  // kept in a temp either.
  void visit(STAT* stat) {
    const OPER* op = stat->oper;
    VAR* var = op->var();
    WorkRecord& rec = record(var);
    const bool is_store = access_kind_of(op) == DIRECT_STORE || access_kind_of(op) == TEMPLATE_STORE;
    rec.accesses.push_back(stat);
    rec.written |= is_store;
    if (rec.state != RVD_REFUSED) {
      const bool accepted = !OPER_Is_Volatile(op) && is_plain_access(op) && VAR_Is_Scalar(var) && fits_a_temp(var) &&
                            decide(var, rec, is_store);
      rec.state = accepted ? RVD_WANTED : RVD_REFUSED;
    }
    for (VAR* outer = var->parent; outer; outer = outer->parent)
      if (record(outer).state == RVD_UNKNOWN) record(outer).state = RVD_WANTED;
  }

  bool has_alias_conflict(const VAR* var, const WorkRecord& rec) const {
    return rec.alias_conflict || alias_conflicts_.count(var);
  }

  // Whether the region names the address of the variable or of a record around it.
  bool is_addressed(VAR* var) {
    for (; var; var = var->parent)
      if (record(var).address_of) return true;
    return false;
  }

  bool is_pinned(VAR* var) {
    for (; var; var = var->parent)
      if (record(var).pinned) return true;
    return false;
  }

  bool decide(VAR* var, const WorkRecord& rec, bool is_store) {
    if (var->is_unnamed && var->argument_number >= GLOB_argument_regs) return false;
    // The temp is stored back even if no store ran, which a constant or another thread would not bear.
    if (is_store && var->pack->alloc != ALLOC_AUTO && (var->pack->rodata || GLOB_parallel)) return false;
    if (effects_.has_call && !survives_calls(var, rec, is_store)) return false;
    if (has_alias_conflict(var, rec)) return false;
    const bool taken = is_taken(var);
    if (var->pack->alloc == ALLOC_KSTATIC) return true;
    if (!taken && var->pack->linfo == LINFO_INTERN) return true;
    if (var->rvd_safe) return true;
    if (taken && var->is_unnamed) return false;
    if (!P2OPT_rvd_indirect_check_alias_exists || taken)
      return !effects_.template_store && !(is_store && effects_.template_load);
    return true;
  }

  bool survives_calls(VAR* var, const WorkRecord& rec, bool is_store) {
    if (var->in_namelist || has_alias_conflict(var, rec)) return false;
    const bool taken = !P2OPT_rvd_address_taken_across_func && P2OPT_rvd_use_var_info_address_taken
                           ? is_taken(var) || is_pinned(var)
                           : is_marked_taken(var);
    const bool clobber = effects_.call_not_nse || (is_store && effects_.call_not_dr_and_nse);
    switch (var->pack->alloc) {
      case ALLOC_KSTATIC: return true;
      case ALLOC_STATIC:
      case ALLOC_ESTATIC: break;
      case ALLOC_AUTO:
      case ALLOC_TEMPLATE: return !(taken && clobber);
      default: internal_error("Unknown allocation.");
    }
    // A callee may come back to this routine, and a call that may write memory may reach it: its own statics stay
    // in a temp across such a call only where nothing in the routine writes them.
    const bool own_static = var->pack->linfo == LINFO_INTERN && var->pack->level == current_pool_level;
    if (own_static && !taken && is_whole_routine_ && !is_store) return true;
    return !clobber && GLOB_non_recursive;
  }

  // A template with its own pointer is taken where the region names its address or that of a record around it, or
  // where a record around it is marked taken; its own mark says nothing, as every template's is set. The routine may
  // name a member's address outside the region too.
  bool is_taken(VAR* var) {
    if (!P2OPT_rvd_use_var_info_address_taken) return is_marked_taken(var);
    if (!RVD_Base_Pointer(var)) return is_marked_taken(var) || is_addressed(var);
    for (const VAR* member : PACK_All_Vars(var->pack))
      if (member->address_directly_taken) return true;
    for (const VAR* outer = var->parent; outer; outer = outer->parent)
      if (outer->address_taken) return true;
    return is_addressed(var);
  }

  // The wanted scalars of the packet by size; those with dimensions are aggregates.
  void collect(const PACK* pack, std::vector<VAR*> (&lists)[list_count]) {
    for (VAR* var : PACK_All_Vars(pack)) {
      WorkRecord& rec = record(var);
      if (rec.state != RVD_WANTED) continue;
      if (VAR_Is_Array(var) || VAR_Is_In_Array(var)) {
        rec.state = RVD_AGGREGATE;
        continue;
      }
      if (!VAR_Is_Scalar(var)) continue;
      const auto place = std::find(std::begin(list_sizes), std::end(list_sizes), var->size);
      if (place == std::end(list_sizes)) internal_error("Bad undimensioned scalar size.");
      lists[place - std::begin(list_sizes)].push_back(var);
    }
  }

  // Gathers the wanted members that share bytes with the variable into one group, or refuses them all.
  void promote(VAR* var, std::vector<RegisterGroup>& groups) {
    const int64_t offset = var->offset, size = int64_t(var->size);
    RegisterGroup group{var, false, {}, {}};
    bool refused = false;
    for (VAR* member : PACK_All_Vars(var->pack)) {
      const WorkRecord& rec = record(member);
      if (!overlaps(member, offset, size) || rec.state == RVD_UNKNOWN || rec.state == RVD_PROMOTED) continue;
      if (rec.state == RVD_REFUSED || rec.state == RVD_AGGREGATE) refused = true;
      if (!VAR_Is_Scalar(member) || rec.state != RVD_WANTED) continue;
      if ((member->offset - offset) % int64_t(member->size) != 0) refused = true;
      if (std::pair(member->size, RVD_Rank(member)) > std::pair(group.widest->size, RVD_Rank(group.widest)))
        group.widest = member;
      group.members.push_back(member);
    }
    for (const VAR* member : group.members) refused |= !can_live_in(group.widest, member);
    for (VAR* member : group.members) {
      WorkRecord& rec = record(member);
      rec.state = refused ? RVD_REFUSED : RVD_PROMOTED;
      group.written |= rec.written;
      group.accesses.insert(group.accesses.end(), rec.accesses.begin(), rec.accesses.end());
    }
    if (!refused) groups.push_back(std::move(group));
  }

  bool is_whole_routine_;
  const RVD_Pins& pins_;
  Effects effects_;
  std::vector<STAT*> accesses_;     // the loads and stores of members, in the region's order
  std::vector<const PACK*> packs_;  // the candidate packets, in the order in which they are met
  std::unordered_map<const VAR*, WorkRecord> records_;
  std::unordered_map<int, VAR*> first_of_alias_group_;
  std::unordered_set<const VAR*> alias_conflicts_;
};

}  // namespace

bool RVD_Pins::is_pinned(const VAR* var) const {
  if (var->pack->alloc == ALLOC_STATIC || var->pack->alloc == ALLOC_ESTATIC) return true;
  for (; var; var = var->parent)
    if (addressed.count(var)) return true;
  return false;
}

RVD_Pins RVD_Pin_Variables() {
  RVD_Pins pins;
  for (const STAT* stat : routine_stats())
    if (stat->oper->is(OP_SADDR, OP_AADDR)) pins.addressed.insert(stat->oper->var());
  return pins;
}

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

std::vector<RegisterGroup> RVD_Choose_Groups(const QLOOP* loop, const RVD_Pins& pins) {
  return Region(loop, pins).choose_groups();
}
