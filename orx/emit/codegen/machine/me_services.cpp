/*
 * Picks the unit that moves a node's value to or from memory and the generator that feeds its
 * address port, and remembers nodes with elements during a search. Raising a counter outdates the
 * stamps made before it, so no element has to be cleared.
 */
#include "codegen/machine/me_services.h"

#include "codegen/valuenodes/queries.h"
#include "codegen/valuenodes/spill_slots.h"
#include "const/ltconst.h"

namespace {

int mark_generation = 0;
int heap_generation = 0;

ME* unit_by_value(const VN* vn, OPCODE vector, OPCODE mask, OPCODE pair, OPCODE scalar) {
  if (VN_Value_Is_Vector_Temp(vn)) return OC_Find_Unit(vn, vector);
  if (VN_Value_Is_Mask(vn)) return OC_Find_Unit(vn, mask);
  // A 64-bit value still takes the scalar opcode; one of 128 bits takes the pair.
  return OC_Find_Unit(vn, VN_Value_Bits(vn) > 64 ? pair : scalar);
}

}  // namespace

int ME_MARK_Begin() { return ++mark_generation; }

bool ME_MARK_Is_Set(const ME* me, int) { return me->use_stamp == mark_generation; }

void ME_MARK_Set(int, ME* me, VN* vn) {
  me->use_stamp = mark_generation;
  me->holder = vn;
}

int HEAP_Next_Generation() { return ++heap_generation; }

// Before the first generation the counter is 0, like the stamp of a fresh element, which must not
// pass as current.
bool HEAP_Me_Is_Current(const ME* me) { return heap_generation && me->heap_stamp == heap_generation; }

void HEAP_Me_Stamp(ME* me, VN* vn) {
  me->heap_stamp = heap_generation;
  me->heap_entry = vn;
}

ME* OC_Find_Unit(const VN* vn, OPCODE opcode) {
  for (ME* unit : OC_Units(opcode))
    if (ME_Accepts(unit, vn)) return unit;
  return nullptr;
}

ME* VN_Store_Unit(const VN* vn) { return unit_by_value(vn, OC(VST_UC_OT_I64), OC(SVM), OC(ST2_F128), OC(ST2_I64)); }
ME* VN_Load_Unit(const VN* vn) { return unit_by_value(vn, OC(VLD_C_I64), OC(LVM), OC(LD2_ND_F128), OC(LD2_ND_I64)); }

ME* ME_Find_Address_Element(const me_port* port, VALUE* address) {
  // The address must be a load-time constant; it is marked even if no generator is found.
  VALUE_As_Ltconst(address)->raddr_seen = true;
  VN node;
  node.value = address;
  for (ME* generator : ME_Constant_Generators())
    if (ME_Accepts(generator, &node) && ME_Port_Path_Open(generator, port, generator->width)) return generator;
  return nullptr;
}

ME* VN_Spill_Address_Me(const ME* unit, const VN* spill) {
  return ME_Find_Address_Element(unit->ports[1], LOC_Memory_Value(spill->location));
}

// The slot is the location of the restore's first operand.
ME* VN_Restore_Address_Me(const VN* restore, const ME* unit) {
  return ME_Find_Address_Element(unit->ports[0], LOC_Memory_Value(restore->operands[0]->location));
}
