// Sets of registers over all banks, and the sets from which every choice of a register starts.
#pragma once

#include <bitset>

#include "codegen/machine/loc.h"

// By global register index. Combine them with the operators of a bitset.
using LOC_SET = std::bitset<LOC_REGISTER_COUNT>;

// A set's contents are its own to fill; the operations change the target and hand it back.
inline LOC_SET LOC_SET_New() { return LOC_SET(); }
inline LOC_SET& LOC_SET_Fill(LOC_SET& set) { return set.set(); }
inline LOC_SET& LOC_SET_Assign(LOC_SET& target, const LOC_SET& source) { return target = source; }
inline LOC_SET& LOC_SET_Subtract(LOC_SET& target, const LOC_SET& source) { return target &= ~source; }
inline LOC_SET& LOC_SET_Intersect(LOC_SET& target, const LOC_SET& source) { return target &= source; }

inline LOC_SET LOC_SET_New_Full() {
  LOC_SET set = LOC_SET_New();
  return LOC_SET_Fill(set);
}

inline void LOC_SET_Add_Location(LOC_SET& set, LOC loc) {
  for (int i = 0; i < loc.count(); i++) set.set(loc.index() + i);
}

inline void LOC_SET_Remove_Location(LOC_SET& set, LOC loc) {
  for (int i = 0; i < loc.count(); i++) set.reset(loc.index() + i);
}

inline LOC_SET LOC_SET_Of_Location(LOC loc) {
  LOC_SET set;
  LOC_SET_Add_Location(set, loc);
  return set;
}

// Whether all its registers are members.
inline bool REG_Location_Free_In_Set(const LOC_SET& set, LOC loc) {
  for (int i = 0; i < loc.count(); i++)
    if (!set[loc.index() + i]) return false;
  return true;
}

// The first aligned group of `count` members in the bank; or null.
LOC LOC_SET_Find_Group(const LOC_SET& set, const ME* bank, int count);

struct dag_routine_registers {
  // The registers that an ordinary value may be bound to, and those for the stack pointer.
  LOC_SET dag_general_regs;
  LOC_SET dag_stack_pointer_regs;
  // The registers that are neither preserved nor reserved.
  LOC_SET dag_routine_regs;
  // Where a choice of register gathers what the value may take; each choice fills it before it reads it.
  LOC_SET dag_candidate_regs;
};
// Those of the routine in hand.
const dag_routine_registers& DAG_Routine_Registers();
LOC_SET& DAG_Candidate_Regs();
inline const LOC_SET& VN_Current_Routine_Regs() { return DAG_Routine_Registers().dag_routine_regs; }
// The preserved registers that can hold values, in ascending order: the scalar ones, the vector groups, and how many
// there are of both.
Span<const LOC> DAG_Preserved_Registers();
Span<const LOC> DAG_Vector_Preserved_Registers();
int DAG_Preserved_Count();

// Made once, when the machine is known: the reserved registers are left out of both sets. The frame register of a
// realigned frame is left out at each trace start.
void DAG_Build_Reserved_Register_Sets();
// Once per process: the preserved lists, the parameter and inline-assembly queues, the result arrays and the
// routine register set, for the stack alignment of the moment.
void DAG_Register_Lists_Init();
// Works these out for a routine, whose frame may take %s18. Only a routine whose stack alignment differs from that of
// the one before changes the preserved registers.
void DAG_Routine_Tables();

// Registers of the calling convention in the order in which arguments and parameters take them. A call or an entry
// takes from a copy of its own, and the queue stays as it is.
class register_queue {
 public:
  explicit register_queue(Span<const LOC> registers) : registers_(registers) {}
  bool empty() const { return next_ == registers_.size(); }
  LOC front() const { return registers_[next_]; }
  LOC take() { return registers_[next_++]; }

 private:
  Span<const LOC> registers_;
  int next_ = 0;
};
// Made once, from the banks' convention tables: the scalar and vector parameter registers.
register_queue DAG_Param_Queue();
register_queue DAG_Vparam_Queue();
// The registers in which calls give their results, scalar and vector; and those in which a routine returns.
Span<const LOC> DAG_Result_Regs();
Span<const LOC> DAG_Vector_Result_Regs();
Span<const LOC> DAG_Volatile_Regs();
// The scalar registers from the highest down to the first preserved one, in the order in which the operands of
// assembly statements take them; each statement takes from a copy. An output that takes one turns the queue by one,
// so that the next statement starts from another register.
Span<const LOC> DAG_Asm_Queue();
void DAG_Turn_Asm_Queue();
// Moves the register to the back: it holds a value that enters the trace.
void DAG_Postpone_Asm_Register(LOC reg);

// Outlives its trace: a delayed binding that the trace used may be bound much later.
struct dag_trace_record {
  int trace_number = 0;
  LOC_SET allowed_regs = LOC_SET_New_Full();  // what such a binding may still take
};

// That of the trace in hand.
dag_trace_record* DAG_Current_Trace();

void DAG_Trace_Init();
inline void DAG_Trace_Remove_Registers(const LOC_SET& set) { LOC_SET_Subtract(DAG_Current_Trace()->allowed_regs, set); }
inline void DAG_Trace_Remove_Location(LOC loc) { LOC_SET_Remove_Location(DAG_Current_Trace()->allowed_regs, loc); }
