/*
 * Builds the constants whose value depends on where routines, variables and the frame are placed,
 * and turns them into numbers as the layout becomes known. A constant is entered in the list of
 * the current level, and marking it as seen either resolves it or puts it in one of two queues.
 * SYMTAB_Resolve_Ltconsts empties the packet queue first, then settles the stack base and empties
 * the frame size queue. The caches and queues in `levels` and the stack base in routine_frame are
 * shared state, which SYMTAB_Begin_Values must reset before a level is filled.
 */
#include "const/ltconst.h"

#include <unordered_map>
#include <vector>

#include "const/const.h"
#include "option/settings.h"
#include "symtab/frame.h"
#include "symtab/level.h"
#include "symtab/rdecl.h"
#include "symtab/var.h"
#include "util/fatal.h"

namespace {

constexpr int INITIAL_TEMP_CAPACITY = 200;
constexpr int TEMP_GROWTH_PERCENT = 150;

// The maps give each routine or variable one address object per level, so that later requests find
// the first one.
struct LevelConstants {
  std::unordered_map<const RDECL*, LTCONST*> routine_addresses;
  std::unordered_map<const VAR*, LTCONST*> variable_addresses;
  // In the order of their marking, which puts a sum after its left operand.
  std::vector<LTCONST*> waiting_for_packet, waiting_for_frame_size;
};

LevelConstants levels[LEVEL_COUNT];

LevelConstants& current_constants() { return levels[current_pool_level]; }

// The object has no dtype and is in no list until enter runs on it.
LTCONST* new_ltconst(LTCONST_TYPE lttype) {
  LTCONST* ltconst = SYMTAB_New<LTCONST>();
  ltconst->VALUE_type = VALUE_LTCONST;
  ltconst->lttype = lttype;
  return ltconst;
}

// Clears all the resolution flags, so it must come before any attempt to resolve the constant.
void enter(LTCONST* ltconst, DTYPE dtype) {
  ltconst->dtype = dtype;
  ltconst->level = current_pool_level;
  ltconst->seen = ltconst->raddr_seen = ltconst->value_resolved = ltconst->frame_value_resolved = false;
  current_symbol_level().ltconsts.push_front(ltconst);
}

// Spills in the frame keep moving the stack base until the routine's code is complete.
bool stack_base_is_fixed_by_layout() {
  return GLOB_return_address_spill_alloc != ALLOC_AUTO && GLOB_spill_alloc != ALLOC_AUTO;
}

void set_frame_offset(LTCONST* ltconst, int64_t offset) {
  ltconst->frame_offset = offset;
  // A snapshot of the stack base: it must be settled before this runs, as later changes do not
  // reach the constant. value_resolved stays false, because the number holds only relative to the
  // frame.
  ltconst->frame_value = offset + routine_frame.stack_base;
  ltconst->frame_value_resolved = true;
}

// Whether `value` can be read, which for a placed frame variable is so without the flag.
bool has_value(const LTCONST* ltconst) {
  if (ltconst->value_resolved) return true;
  return ltconst->lttype == LTCONST_var && ltconst->var->pack->alloc == ALLOC_AUTO && ltconst->var->pack->allocated;
}

// Only variables in the automatic area or in a template have an offset to resolve to.
void LTCONST_Resolve_Var_Address(LTCONST* ltconst) {
  const VAR* var = ltconst->var;
  require(!PACK_Is_Static(var->pack), "Bad allocation for ltconst resolution.");
  if (var->pack->alloc == ALLOC_AUTO) {
    // The value is stored but value_resolved is left unset; has_value knows this case.
    ltconst->value = var->offset + var->pack->offset;
    return;
  }
  require(var->pack->alloc == ALLOC_TEMPLATE, "Unknown allocation.");
  // In the parameter block the offset counts from the stack base; in other templates it is already
  // the final value.
  if (var->pack->parg_block) return set_frame_offset(ltconst, var->offset);
  ltconst->value = var->offset;
  ltconst->value_resolved = true;
}

// What a sum or difference adds to its left operand; false while that is not known.
bool displacement_of(const LTCONST* sum, int64_t* displacement) {
  const LTCONST* right = VALUE_As_Ltconst(sum->right);
  if (right && !right->value_resolved) return false;
  // Unsigned, so that the negation for a difference wraps instead of overflowing.
  const uint64_t amount = right ? right->value : CONST_Int_Value(sum->right);
  *displacement = sum->lttype == LTCONST_plus ? amount : -amount;
  return true;
}

// A frame variable's value is its offset in the automatic area, which the expansion turns into an offset from the
// frame pointer: a sum on one is no more an address that can stand as a number than the variable is.
bool is_in_frame(const LTCONST* ltconst) {
  const LTCONST* base = LTCONST_Base(ltconst);
  return base->lttype == LTCONST_var && base->var->pack->alloc == ALLOC_AUTO;
}

// Returns without a change while an operand is unknown, so a caller must look at the flags
// afterwards.
void LTCONST_Resolve_Binary(LTCONST* sum) {
  int64_t displacement;
  if (!displacement_of(sum, &displacement)) return;
  // A sum on a frame-relative address is frame-relative too: 8 added to frame offset 16 gives 24,
  // and the stack base is added anew.
  if (sum->left->frame_value_resolved) return set_frame_offset(sum, sum->left->frame_offset + displacement);
  if (!has_value(sum->left)) return;
  sum->value = uint64_t(sum->left->value) + displacement;
  // With a variable at 8 in a pack at 32, adding 4 stores 44, but the flag stays false for such a
  // sum.
  sum->value_resolved = !is_in_frame(sum);
}

// Recording the reason in the constant lets a sum built on it join the same kind of queue.
void wait_for(LtconstWait what, LTCONST* ltconst, int level) {
  ltconst->waits_for = what;
  auto& waiting = what == LtconstWait::Packet ? levels[level].waiting_for_packet : levels[level].waiting_for_frame_size;
  waiting.push_back(ltconst);
}

// Resolves a constant that has just come into use, or arranges for that to be done after the layout.
void resolve_or_wait(LTCONST* ltconst) {
  switch (ltconst->lttype) {
    case LTCONST_var: {
      const PACK* pack = ltconst->var->pack;
      // A static address never becomes a number here and needs no queue.
      if (PACK_Is_Static(pack)) return;
      if (pack->alloc == ALLOC_TEMPLATE) return wait_for(LtconstWait::FrameSize, ltconst, ltconst->level);
      require(pack->alloc == ALLOC_AUTO, "Unknown allocation.");
      // Waits at the level of the pack, which may differ from the level where the address was
      // created.
      return pack->allocated ? LTCONST_Resolve_Var_Address(ltconst)
                             : wait_for(LtconstWait::Packet, ltconst, pack->level);
    }
    case LTCONST_auto_size:
      // Without a fixed stack base the constant simply stays unresolved.
      if (stack_base_is_fixed_by_layout()) wait_for(LtconstWait::FrameSize, ltconst, ltconst->level);
      return;
    case LTCONST_plus:
    case LTCONST_minus:
      // The left operand was marked before the sum, so its waits_for already tells whether the sum
      // can be computed now.
      if (ltconst->left->waits_for == LtconstWait::Nothing) return LTCONST_Resolve_Binary(ltconst);
      return wait_for(ltconst->left->waits_for, ltconst, ltconst->level);
    default: return;
  }
}

void resolve_all(std::vector<LTCONST*>& waiting) {
  for (LTCONST* ltconst : waiting) {
    // Reset so that a sum marked later is resolved at once instead of joining a queue that has
    // already been emptied. Resolving adds nothing to a queue, so the loop may walk the vector
    // directly.
    ltconst->waits_for = LtconstWait::Nothing;
    ltconst_Resolve_Ltconst(ltconst);
  }
  waiting.clear();
}

// Room for one and a half spills of every temp.
int64_t estimated_spill_size() {
  constexpr int VECTOR_BYTES = 3072, MASK_BYTES = 48, SCALAR_BYTES = 12;
  int64_t size = 0;
  // Ten scalar temps and one vector temp give 10 * 12 + 3072 = 3192 bytes.
  for (const TEMP* temp : temp_table)
    size += temp->vector_reg ? VECTOR_BYTES : temp->mask_reg ? MASK_BYTES : SCALAR_BYTES;
  return size;
}

// Gives an upper or lower limit for a constant, exact if it is resolved. For a frame-relative one
// the lower limit is the offset without the stack base and the upper limit includes it. False
// leaves no usable bound.
bool bound_of(const LTCONST* ltconst, bool high, int64_t* bound) {
  if (ltconst->value_resolved || ltconst->frame_value_resolved) {
    *bound = ltconst->value_resolved ? ltconst->value : high ? ltconst->frame_value : ltconst->frame_offset;
    return true;
  }
  int64_t operand, displacement;
  switch (ltconst->lttype) {
    case LTCONST_plus:
    case LTCONST_minus:
      // The displacement is exact, so it moves either bound by the same amount.
      if (!bound_of(ltconst->left, high, &operand) || !displacement_of(ltconst, &displacement)) return false;
      *bound = operand + displacement;
      return true;
    case LTCONST_neg:
      // Negation swaps the bounds: if x lies in 16 to 4112, -x lies in -4112 to -16, so the upper
      // one comes from the lower one of the operand.
      if (!bound_of(ltconst->left, !high, &operand)) return false;
      *bound = -operand;
      return true;
    default: return false;
  }
}

}  // namespace

void LTCONST_Reject_Type(LTCONST_TYPE lttype) {
  internal_error(lttype == LTCONST_neg     ? "LTCONST_NEG is not currently supported."
                 : lttype == LTCONST_times ? "LTCONST_TIMES is not currently supported."
                                           : "Unknown load time constant type.");
}

void SYMTAB_Begin_Values() {
  if (PHASE2_compilation_stage == STAGE_IN_ROUTINE) {
    TEMP_Table_Init(INITIAL_TEMP_CAPACITY, TEMP_GROWTH_PERCENT);
    TEMP_Table_Reset();
  }
  // Stays unknown until SYMTAB_Resolve_Ltconsts computes it for the routine.
  routine_frame.stack_base = STACK_BASE_UNKNOWN;
  current_symbol_level().ltconsts = {};
  // Drops caches and queues together with the list; otherwise a lookup could return an address
  // from the previous use of this level.
  current_constants() = {};
}

LTCONST* LTCONST_Rdecl_Address(DTYPE dtype, RDECL* rdecl) {
  // A reference into the map, so the assignment below also fills the cache. The type given at the
  // first request stays; later ones are ignored.
  LTCONST*& address = current_constants().routine_addresses[rdecl];
  if (!address) {
    address = new_ltconst(LTCONST_RDECL);
    address->rdecl = rdecl;
    enter(address, dtype);
  }
  return address;
}

LTCONST* LTCONST_New_Var_Address() { return new_ltconst(LTCONST_var); }

void LTCONST_Init_Var_Address(LTCONST* ltconst, DTYPE dtype, VAR* var) {
  const PACK* pack = var->pack;
  require(pack && pack->alloc <= ALLOC_TEMPLATE, "Unknown allocation.");
  ltconst->var = var;
  enter(ltconst, dtype);
  // Replaces an address already cached for the variable, so later lookups return this one.
  current_constants().variable_addresses[var] = ltconst;
  // Resolves at once where the place is already known. Other frame addresses wait until they are
  // marked as seen.
  if ((pack->alloc == ALLOC_AUTO && pack->allocated) || (pack->alloc == ALLOC_TEMPLATE && !pack->parg_block))
    LTCONST_Resolve_Var_Address(ltconst);
}

void LTCONST_Init_Var_Address_Taken(LTCONST* ltconst, DTYPE dtype, VAR* var) {
  LTCONST_Init_Var_Address(ltconst, dtype, var);
  if (P2OPT_compute_address_taken) var->address_directly_taken = true;
}

LTCONST* LTCONST_Var_Address(DTYPE dtype, VAR* var) {
  // The lookup may insert a null entry, which the initialization below fills.
  if (LTCONST* existing = current_constants().variable_addresses[var]) return existing;
  LTCONST* address = LTCONST_New_Var_Address();
  LTCONST_Init_Var_Address(address, dtype, var);
  return address;
}

LTCONST* LTCONST_Var_Address_Taken(DTYPE dtype, VAR* var) {
  // Must look at the cache before the next call, which fills it and would make the second
  // condition true every time.
  if (P2OPT_compute_address_taken || current_constants().variable_addresses[var]) var->address_directly_taken = true;
  return LTCONST_Var_Address(dtype, var);
}

LTCONST* LTCONST_New_Pack_Address(DTYPE dtype) {
  LTCONST* ltconst = new_ltconst(LTCONST_auto_size);
  enter(ltconst, dtype);
  // After the layout the stack base is settled, so offset 0 can be recorded without waiting. Each
  // call makes a new object, as nothing is cached.
  if (stack_base_is_fixed_by_layout() && current_symbol_level().frame_laid_out) set_frame_offset(ltconst, 0);
  return ltconst;
}

LTCONST* LTCONST_Binary_Stub_Create(LTCONST_TYPE lttype) {
  // Relies on the order of the enumeration: plus and minus come first among the binary kinds, and
  // whatever follows minus is rejected.
  require(lttype >= LTCONST_plus, "Bad lttype in call to LTCONST_Binary_Stub_Create.");
  if (lttype > LTCONST_minus) LTCONST_Reject_Type(lttype);
  return new_ltconst(lttype);
}

void LTCONST_Init_Binary(LTCONST* ltconst, DTYPE dtype, LTCONST* left, VALUE* right) {
  require(ltconst->lttype == LTCONST_plus || ltconst->lttype == LTCONST_minus, "Unexpected or unknown lttype.");
  ltconst->left = left;
  ltconst->right = right;
  enter(ltconst, dtype);
  // A left operand that is unresolved, or known only relative to the frame, is left to
  // LTCONST_Mark_Seen.
  if (left->value_resolved) LTCONST_Resolve_Binary(ltconst);
}

LTCONST* LTCONST_Create_Binary(DTYPE dtype, LTCONST_TYPE lttype, LTCONST* left, VALUE* right) {
  LTCONST* ltconst = LTCONST_Binary_Stub_Create(lttype);
  LTCONST_Init_Binary(ltconst, dtype, left, right);
  return ltconst;
}

// Follows left operands only, down to the first constant without one; whatever stands on the right
// does not count.
const LTCONST* LTCONST_Base(const LTCONST* ltconst) {
  while (ltconst->left) ltconst = ltconst->left;
  return ltconst;
}

void LTCONST_Mark_Seen(LTCONST* ltconst, bool raddr) {
  // A constant is processed at most twice: on its first use and, if that was without `raddr`, on
  // the first use with it. The second pass hands the flag down to the operands.
  if (ltconst->seen && (ltconst->raddr_seen || !raddr)) return;
  const bool first_use = !ltconst->seen;
  ltconst->seen = true;
  ltconst->raddr_seen |= raddr;

  switch (ltconst->lttype) {
    case LTCONST_RDECL: RDECL_Mark_Seen(ltconst->rdecl, raddr); break;
    case LTCONST_var: PACK_Mark_Seen(ltconst->var->pack, raddr); break;
    case LTCONST_auto_size: break;
    case LTCONST_plus:
    case LTCONST_minus:
      LTCONST_Mark_Seen(ltconst->left, raddr);
      if (LTCONST* right = VALUE_As_Ltconst(ltconst->right)) LTCONST_Mark_Seen(right, raddr);
      break;
    default: LTCONST_Reject_Type(ltconst->lttype);
  }
  // Comes after the operands are marked, since a sum needs their state, and only on the first use,
  // so that no constant is queued twice.
  if (first_use && !ltconst->value_resolved) resolve_or_wait(ltconst);
}

// A routine address must never get here, as it has no number to resolve to.
void ltconst_Resolve_Ltconst(LTCONST* ltconst) {
  switch (ltconst->lttype) {
    case LTCONST_RDECL: internal_error("Bad lttype in call to ltconst_Resolve_Ltconst.");
    case LTCONST_var: return LTCONST_Resolve_Var_Address(ltconst);
    case LTCONST_auto_size: return set_frame_offset(ltconst, 0);
    case LTCONST_plus:
    case LTCONST_minus: return LTCONST_Resolve_Binary(ltconst);
    default: LTCONST_Reject_Type(ltconst->lttype);
  }
}

void SYMTAB_Resolve_Ltconsts() {
  // These need only the places of the packs, not the stack base, so they can be resolved before
  // the frame is laid out.
  resolve_all(current_constants().waiting_for_packet);
  if (!current_symbol_level().frame_laid_out) return;
  if (current_pool_level == ROUTINE_LEVEL) {
    // A nonzero setting overrides the estimate.
    const int64_t spill_size = GLOB_spill_size != 0 ? GLOB_spill_size : estimated_spill_size();
    // Must precede the second queue, whose constants copy the stack base. With offset 100, spills
    // of 120 and alignment 16, 220 is rounded up to 224.
    routine_frame.stack_base = PALIGN_Align_Up(routine_frame.offset + spill_size, GLOB_auto_align);
  }
  resolve_all(current_constants().waiting_for_frame_size);
}

bool LTCONST_Bound_High(const LTCONST* ltconst, int64_t* bound) { return bound_of(ltconst, true, bound); }
bool LTCONST_Bound_Low(const LTCONST* ltconst, int64_t* bound) { return bound_of(ltconst, false, bound); }
