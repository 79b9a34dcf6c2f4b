// Small questions about one value node: its edges, its value, its location and its statement.
#pragma once

#include <vector>

#include "codegen/state.h"
#include "codegen/valuenodes/vn.h"
#include "il/flow_graph.h"

// ---- Edges

inline VN* VN_Get_First_Operand(const VN* vn) { return vn->operands[0]; }
inline VN* VN_Get_First_Reader(const VN* vn) { return vn->reading[0]; }
// The first operand slot, and the last entry of the reading list, that holds `other`; 0 when there is none.
int VN_Find_Operand(const VN* vn, const VN* other);
int VN_Find_Reader(const VN* vn, const VN* other);
// Whether `other` is an operand of `vn`. Either may be null.
bool VN_Reads(const VN* vn, const VN* other);
// Distinct readers and off-live readers.
int VN_Count_Unscheduled_Readers(const VN* vn);
bool VN_Has_Several_Arg_Readers(const VN* vn);
bool VN_Has_Live_Reading(const VN* vn);
inline bool VN_Has_Operands(const VN* vn) { return !vn->operands.empty(); }
inline bool VN_Has_Readers(const VN* vn) { return !vn->reading.empty(); }
inline bool VN_Has_Constraining(const VN* vn) { return !vn->constraining.empty(); }
inline bool VN_Has_Constrained(const VN* vn) { return !vn->constrained.empty(); }
inline bool VN_Has_Off_Live_Readings(const VN* vn) { return !vn->off_live_reading.empty(); }

// Copies for a walk that edits the lists: each clears the vector first. Readers and off-live readers come last entry
// first, as the walks that edit them go.
void VN_Copy_Operands(std::vector<VN*>& copy, const VN* vn);
void VN_Copy_Readers(std::vector<VN*>& copy, const VN* vn);
inline void VN_Copy_Readers_Reverse(std::vector<VN*>& copy, const VN* vn) { VN_Copy_Readers(copy, vn); }
void VN_Copy_Off_Live_Readings(std::vector<VN*>& copy, const VN* vn);
void VN_Copy_Constrained(std::vector<VN*>& copy, const VN* vn);
void VN_Copy_Following_Calls(std::vector<VN*>& copy, const VN* vn);
void VN_Copy_Table(std::vector<VN*>& copy, const slot_table<VN>& table);

inline bool VN_Is_Argument(const VN* vn) { return vn->is(VN_CALL_ARG, VN_ASM_ARG); }
inline bool VN_Is_Call_Result(const VN* vn) { return vn->is(VN_CALL_RV, VN_ASM_RV); }

// The cycles from the issue of its element until the result can be read.
inline int VN_Me_Cycle_Offset(const VN* vn) { return ME_Get_Latency(vn->me); }

// `for (VN* call : VN_Following_Calls(vn))`
inline auto VN_Following_Calls(const VN* vn) { return LinkWalk<VN, &VN::following_call>(vn->following_call); }
inline bool VN_Preceding_Call_Pending(const VN* vn) { return vn->preceding_call && !vn->preceding_call->scheduled; }

// ---- Its value

inline bool VN_Has_Temp_Value(const VN* vn) { return VALUE_Is_Temp(vn->value); }
// Not said of a load-time constant.
inline bool VN_Has_Constant_Value(const VN* vn) { return VALUE_Is_Const(vn->value); }
// Null unless the value is one.
inline TEMP* VN_Temp(const VN* vn) { return VALUE_As_Temp(vn->value); }
int VN_Value_Bits(const VN* vn);

inline bool VN_Value_Is_Vector_Temp(const VN* vn) { return VALUE_Is_Vector_Temp(vn->value); }
inline bool VN_Value_Is_Mask(const VN* vn) { return VALUE_Is_Mask_Temp(vn->value); }
// Of a node whose value is known to be a temp.
inline const TEMP& VN_Value_Temp(const VN* vn) { return *VALUE_As_Temp(vn->value); }
inline bool VN_Value_Is_Frame_Pointer(const VN* vn) { return VN_Value_Temp(vn).frame_ptr; }
inline bool VN_Value_Is_Stack_Pointer(const VN* vn) { return VN_Value_Temp(vn).stack_ptr; }
inline bool VN_Value_Is_Linkage_Pointer(const VN* vn) { return VN_Value_Temp(vn).linkage_reg; }
inline bool VN_Value_Is_Parameter_Reg(const VN* vn) { return VN_Value_Temp(vn).parameter_reg; }
inline bool VN_Value_Is_Argument_Pointer(const VN* vn) { return VN_Value_Temp(vn).argument_reg; }
inline bool VN_Value_Is_Call_Pointer(const VN* vn) { return VN_Value_Temp(vn).func_ptr; }
inline bool VN_Value_Is_Real(const VN* vn) { return VN_Value_Temp(vn).real; }
inline bool VN_Value_Is_Imaginary(const VN* vn) { return VN_Value_Temp(vn).imaginary; }
inline bool VN_Value_Is_Gfp(const VN* vn) { return VN_Value_Temp(vn).global_frame_ptr; }

inline bool VN_Is_Frame_Pointer_Temp(const VN* vn) { return VN_Temp(vn) && VN_Temp(vn)->frame_ptr; }
inline bool VN_Is_Stack_Pointer_Temp(const VN* vn) { return VN_Temp(vn) && VN_Temp(vn)->stack_ptr; }
inline bool VN_Is_Linkage_Pointer_Temp(const VN* vn) { return VN_Temp(vn) && VN_Temp(vn)->linkage_reg; }
inline bool VN_Is_Gfp_Temp(const VN* vn) { return VN_Temp(vn) && VN_Temp(vn)->global_frame_ptr; }

inline bool VN_Is_Vreg_Value(const VN* vn) {
  return CG_Routine().REG_vregs_preassigned && VN_Temp(vn) && VN_Temp(vn)->vreg;
}

// Temps that live in one fixed register: the stack, frame and linkage pointers.
bool VN_Value_Is_Special_Register_Temp(const VN* vn);
// Whether the two lie after the same call; a value in a fixed register is in its place across any call.
bool VN_Same_Preceding_Branch(const VN* vn, const VN* other);
LOC VN_Special_Register(const VN* vn);  // null for any other value
bool VN_Special_Register_Bank(const VN* vn, const ME* bank);
bool VN_Special_Register_Location(const VN* vn, LOC location);

// ---- Its location

inline bool VN_Location_Is_Memory(const VN* vn) { return LOC_Is_Memory(vn->location); }
inline bool VN_Is_Memory_Copy(const VN* vn) { return vn->is(VN_COPY) && VN_Location_Is_Memory(vn); }
inline bool VN_Is_Copy_From_Memory(const VN* vn) { return vn->is(VN_COPY) && VN_Location_Is_Memory(vn->operands[0]); }
inline bool VN_Is_Added_Copy(const VN* vn) { return vn->is(VN_COPY) && !vn->trace_stat; }
bool VN_Has_Memory_Location_Choice(const VN* vn);
// Its constant generator, or else the bank of its register; or null.
ME* VN_Get_Holding_Me(const VN* vn);
// The node from which a chain of added copies starts.
VN* VN_Copy_Source(VN* vn);
// The spill slot of a node in memory, and of one whose operand is.
VAR* VN_Location_Symbol(const VN* vn);
inline VAR* VN_Operand_Location_Symbol(const VN* vn) { return VN_Location_Symbol(vn->operands[0]); }
// Whether every register of the location is one that the routine neither preserves nor reserves; the node is not asked.
bool VN_Location_Free_In_Routine_Set(const VN* vn, LOC location);
// Its final_register_cycle, or the cycle of a scheduled call that destroys the register.
int VN_Register_Free_Cycle(const VN* vn);

// ---- Its statement. These give null or false for a node that has none.

inline STAT* VN_Get_Stat(const VN* vn) { return vn->trace_stat ? vn->trace_stat->stat : nullptr; }
inline bool VN_Has_Stat(const VN* vn) { return VN_Get_Stat(vn) != nullptr; }
inline OPER* VN_Oper(const VN* vn) { return VN_Get_Stat(vn) ? VN_Get_Stat(vn)->oper : nullptr; }
inline bool VN_Has_Property(const VN* vn, OPER_property property) { return VN_Oper(vn) && VN_Oper(vn)->has(property); }
template <class... Groups>
bool VN_Is_Group(const VN* vn, Groups... groups) {
  return VN_Oper(vn) && VN_Oper(vn)->is(groups...);
}
// The operation group of its statement, which the caller knows it has.
inline operation_group VN_Il_Opcode(const VN* vn) { return VN_Oper(vn)->group(); }
// The routine that the first operand of its statement addresses, which for a call is the callee; null when that
// operand is no routine's address.
RDECL* VN_Stat_Result_Symbol(const VN* vn);
inline bool VN_Is_Inverted(const VN* vn) { return vn->trace_stat && TSTAT_Is_Invert(vn->trace_stat); }

// The values that a node for the operation reads, apart from its old destination and its arguments; valid until the
// next call.
struct slot_operand {
  slot_id slot;
  VALUE* value;
};
Span<const slot_operand> VN_Slot_Operands(const OPER* op);
// The operand that stands for a slot of its operation; null when the slot is empty or is no operand. SLOT_dest gives
// the old value that a merging operation keeps, if it has to.
VN* VN_Operand_In(const VN* vn, slot_id slot);
