/*
 * Answers questions about a value node by reading its edge lists, temp flags, location and
 * statement, and changes no edge on the way. Questions about a statement's operands go through one
 * slot walk, whose order ties a slot to a position in the node's operand list. Questions about
 * fixed registers go through one table of temp flags and locations. Two pieces of state outlive a
 * call: the memo marks used for counting readers, and the buffer behind VN_Slot_Operands.
 */
#include "codegen/valuenodes/queries.h"

#include <algorithm>

#include "codegen/scheduler/registers.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/loc_set.h"
#include "codegen/valuenodes/search.h"
#include "codegen/valuenodes/spill_slots.h"
#include "const/const.h"
#include "const/ltconst.h"
#include "symtab/routine_state.h"

namespace {

// Null for a node of any other value, and for a part of a complex temp.
const TEMP* whole_temp(const VN* vn) {
  const TEMP* temp = VN_Temp(vn);
  return temp && !temp->real && !temp->imaginary ? temp : nullptr;
}

// An omitted mask or vector length still yields a value, so it keeps its position in the walk;
// other empty scalar slots yield null and take none.
VALUE* value_or_default(const OPER* op, slot_id slot) {
  if (VALUE* value = op->value_in(slot)) return value;
  if (slot == SLOT_mask) return CONST_No_Mask();
  return slot == SLOT_vector_length ? CONST_Int(DTYPE_SI32, GLOB_max_vector_length) : nullptr;
}

// The order of visits is a contract: VN_Operand_In turns the count of visits into an index into
// the node's operands. Array elements are visited one by one, even null ones, whereas a null
// scalar is skipped. A callee is visited only if it is a temp, and OP_EASM has no visits at all.
template <class Visit>
void for_each_slot_operand(const OPER* op, Visit visit) {
  auto visit_slot = [&](slot_id slot) {
    if (slot_places[slot].is_array()) {
      for (VALUE* value : op->array<VALUE*>(slot)) visit(slot, value);
    } else if (VALUE* value = value_or_default(op, slot)) {
      visit(slot, value);
    }
  };
  if (OPER_Is_Call(op)) {
    if (VALUE_Is_Temp(op->callee())) visit_slot(SLOT_callee);
    if (op->has(SLOT_vector_length)) visit_slot(SLOT_vector_length), visit_slot(SLOT_mask);
  } else if (OPER_Is_Return(op)) {
    visit_slot(SLOT_stack_pointer);
    visit_slot(SLOT_frame_size);
  } else if (!op->is(OP_EASM)) {
    for (slot_id slot : op->properties().used)
      if (slot != SLOT_dest) visit_slot(slot);
  }
}

}  // namespace

// Slot 0 and "not found" look alike, so a caller that must tell them apart asks VN_Reads first, as
// destination_of does.
int VN_Find_Operand(const VN* vn, const VN* other) {
  for (int slot = 0; slot < vn->operands.size(); slot++)
    if (vn->operands[slot] == other) return slot;
  return 0;
}

int VN_Find_Reader(const VN* vn, const VN* other) {
  // Index 0 needs no test, since 0 is the answer whether it matches or not.
  for (int i = vn->reading.size() - 1; i > 0; i--)
    if (vn->reading[i] == other) return i;
  return 0;
}

// Whichever list is the shorter is searched.
bool VN_Reads(const VN* vn, const VN* other) {
  if (!vn || !other) return false;
  // An edge is recorded in both lists, so either can answer. Code that edits edges must keep the
  // two in step, or the result would depend on which list is shorter.
  if (vn->operands.size() < other->reading.size()) return vn->operands.contains(const_cast<VN*>(other));
  for (const VN* reader : other->reading.reversed())
    if (reader == vn) return true;
  return false;
}

int VN_Count_Unscheduled_Readers(const VN* vn) {
  // The fresh generation makes old marks stale without clearing them. A reader is marked when
  // first counted, so unscheduled readers A, A, B give 2, even if B is also in the off-live list.
  const int generation = ++VN_Store().VN_memo_generation;
  int count = 0;
  for (const vn_list<VN*>* list : {&vn->reading, &vn->off_live_reading})
    for (VN* reader : list->reversed())
      count += !reader->scheduled && std::exchange(reader->memo_key, generation) != generation;
  return count;
}

// Counts entries of the list, not distinct nodes.
bool VN_Has_Several_Arg_Readers(const VN* vn) {
  return std::count_if(vn->reading.begin(), vn->reading.end(), VN_Is_Argument) > 1;
}

bool VN_Has_Live_Reading(const VN* vn) {
  return std::any_of(vn->reading.begin(), vn->reading.end(), [](const VN* reader) { return !reader->dead; });
}

int VN_Value_Bits(const VN* vn) { return vn->value ? DTYPE_Width(vn->value->dtype) : 0; }

namespace {

// The fixed registers of the pointer temps, in the order in which they are tested.
struct special_register {
  bool TEMP::*flag;
  LOC location;
  // Asked at each query, because whether the global frame pointer has its fixed register depends
  // on the current routine.
  bool (*counts)();
};
bool always() { return true; }
const special_register special_registers[] = {
    {&TEMP::stack_ptr, LOC_sp, always},
    {&TEMP::frame_ptr, LOC_fp, always},
    {&TEMP::linkage_reg, LOC_lr, always},
    {&TEMP::global_frame_ptr, LOC_gfp, routine_realigns_frame},
};

template <class Test>
bool any_special_register(const VN* vn, Test test) {
  const TEMP* temp = whole_temp(vn);
  return temp &&
         std::any_of(std::begin(special_registers), std::end(special_registers), [&](const special_register& each) {
           return temp->*each.flag && each.counts() && test(each.location);
         });
}

}  // namespace

LOC VN_Special_Register(const VN* vn) {
  LOC found;
  // The test accepts whatever it is given, so the first row that applies wins: a temp flagged both
  // stack_ptr and frame_ptr gives LOC_sp.
  any_special_register(vn, [&](LOC location) { return found = location, true; });
  return found;
}

bool VN_Value_Is_Special_Register_Temp(const VN* vn) {
  // A parameter_reg temp counts here although VN_Special_Register gives null for it.
  return VN_Special_Register(vn) || (whole_temp(vn) && whole_temp(vn)->parameter_reg);
}

bool VN_Same_Preceding_Branch(const VN* vn, const VN* other) {
  return vn->preceding_call == other->preceding_call || VN_Value_Is_Special_Register_Temp(vn);
}

bool VN_Special_Register_Bank(const VN* vn, const ME* bank) {
  return bank && any_special_register(vn, [&](LOC location) { return LOC_Bank(location) == bank; });
}

bool VN_Special_Register_Location(const VN* vn, LOC location) {
  return location && any_special_register(vn, [&](LOC fixed) { return LOC_Equal(location, fixed); });
}

bool VN_Has_Memory_Location_Choice(const VN* vn) {
  return std::any_of(vn->locations.begin(), vn->locations.end(), LOC_Is_Memory);
}

ME* VN_Get_Holding_Me(const VN* vn) { return ME_Is_Constant_Generator(vn->me) ? vn->me : LOC_Bank(vn->location); }

// Stops at the first node that is no added copy; a copy that has a statement of its own ends the
// chain.
VN* VN_Copy_Source(VN* vn) {
  while (VN_Is_Added_Copy(vn)) vn = vn->operands[0];
  return vn;
}

RDECL* VN_Stat_Result_Symbol(const VN* vn) {
  const OPER* op = VN_Oper(vn);
  if (!op) return nullptr;
  if (OPER_Is_Call(op)) return OPER_Get_Callee(op);
  // This refills the shared buffer, so a span that the caller got earlier from VN_Slot_Operands is
  // no longer valid.
  const Span<const slot_operand> operands = VN_Slot_Operands(op);
  const LTCONST* address = operands.empty() ? nullptr : VALUE_As_Ltconst(operands[0].value);
  return address && address->lttype == LTCONST_RDECL ? address->rdecl : nullptr;
}

VAR* VN_Location_Symbol(const VN* vn) { return LOC_Memory_Slot(vn->location)->slot; }

bool VN_Location_Free_In_Routine_Set(const VN*, LOC location) {
  return REG_Location_Free_In_Set(VN_Current_Routine_Regs(), location);
}

// A call whose results arrive by the end of the value's life takes the register then, if it may use it. So does one
// that is known to destroy it, whatever the routine's registers are.
int VN_Register_Free_Cycle(const VN* vn) {
  const int r = vn->final_register_cycle;
  const LOC location = vn->location;
  if (!LOC_Is_Register(location)) return r;
  for (const VN* call : VN_Following_Calls(vn)) {
    // The first unscheduled call ends the search, and calls after it are not looked at.
    if (!call->scheduled) return r;
    const bool may_use = !REG_Location_Has_Preserved(location) && VN_Location_Free_In_Routine_Set(call, location);
    // The register is given up one cycle before the call takes it: with r = 20 and a call whose
    // register_cycle is 18, the result is 17. A call at 21 is passed over.
    if (call->register_cycle <= r && (may_use || VN_Call_Destroys(call, location))) return call->register_cycle - 1;
  }
  return r;
}

Span<const slot_operand> VN_Slot_Operands(const OPER* op) {
  static std::vector<slot_operand> operands;  // kept for its capacity: this runs for every statement of every trace
  operands.clear();
  for_each_slot_operand(op, [&](slot_id slot, VALUE* value) { operands.push_back({slot, value}); });
  return operands;
}

VN* VN_Operand_In(const VN* vn, slot_id wanted) {
  const OPER* op = VN_Oper(vn);
  if (!op) return nullptr;
  int count = 0, found = -1;
  // Walks the slots itself, leaving the buffer of VN_Slot_Operands untouched. For an array slot
  // the first element is the one found.
  for_each_slot_operand(op, [&](slot_id slot, VALUE*) {
    if (slot == wanted && found < 0) found = count;
    count++;
  });
  // The old destination follows the slot operands: after three of them it is operand 3. Without
  // the property, SLOT_dest gives null.
  if (wanted == SLOT_dest && op->has(OPER_PROP_UPDATES_DEST)) found = count;
  return found >= 0 && found < vn->operands.size() ? vn->operands[found] : nullptr;
}

void VN_Copy_Operands(std::vector<VN*>& copy, const VN* vn) { copy.assign(vn->operands.begin(), vn->operands.end()); }

void VN_Copy_Readers(std::vector<VN*>& copy, const VN* vn) {
  copy.assign(vn->reading.reversed().begin(), vn->reading.reversed().end());
}

void VN_Copy_Off_Live_Readings(std::vector<VN*>& copy, const VN* vn) {
  copy.assign(vn->off_live_reading.reversed().begin(), vn->off_live_reading.reversed().end());
}

void VN_Copy_Constrained(std::vector<VN*>& copy, const VN* vn) {
  copy.clear();
  // The edges carry a tag besides the node; the copy holds plain nodes, so the tag is lost.
  for (VN_EDGE edge : vn->constrained) copy.push_back(VN_Untag(edge));
}

void VN_Copy_Following_Calls(std::vector<VN*>& copy, const VN* vn) {
  copy.clear();
  for (VN* call : VN_Following_Calls(vn)) copy.push_back(call);
}

void VN_Copy_Table(std::vector<VN*>& copy, const slot_table<VN>& table) {
  copy.clear();
  for (VN* vn : table) copy.push_back(vn);
}
