// Where each temp is, and which register the next one gets.
//
// Whatever a statement mentions is locked, and whatever it borrows is reserved, until the statement ends. So a register
// that a generator has obtained stays valid while it obtains others.
#pragma once

#include <optional>
#include <vector>

#include "vom/convention.h"

struct OPER;
struct bit_set;
struct VAR;
struct VALUE;

// The values show in the trace of a failed spill.
enum binding_state : uint32_t { FCG_BOUND_IN_REGISTER = 0xAA, FCG_BOUND_IN_MEMORY = 0xBB, FCG_UNBOUND = 0xDD };

struct fcg_binding {
  binding_state state = FCG_UNBOUND;
  machine_register reg;    // its bank and count never change; the number holds while it is in a register
  int width = 0;           // of the value as its generator records it: 32 for a 32-bit scalar, 128 for a pair
  VAR* slot = nullptr;     // made when first needed
  bool dedicated = false;  // it is another name for %fp, %sp or the like, and never leaves that register

  bool in_register() const { return state == FCG_BOUND_IN_REGISTER; }
};

// Full: every register is free, and no preserved register has been used, as at the start of a routine. Otherwise
// what a call has destroyed: the temps that it held have no value there any more.
void FCG_Init_Registers(bool full);
// Begins the code of an entry: a full reset, except that a preserved register written for an earlier entry stays
// written. No temp may hold a register.
void FCG_Init_Entry_Registers();
// Begins a routine: no temp has a value, and none is live after a statement.
void FCG_Init_Bindings();
// Whether the temp's value is needed after the statement in hand. The walk sets it statement by statement and gives
// back what it was.
bool FCG_Is_Live_After(const TEMP* temp);
bool FCG_Set_Live_After(const TEMP* temp, bool live);
// Whether the operation in hand names the temp, however many temps it has.
bool FCG_Is_Locked(const TEMP* temp);
// Whether a call leaves the temp's register as it was.
bool FCG_Survives_Calls(const TEMP* temp);
// Begins a block that is entered by a branch: every register is free, and no temp has a value.
void FCG_Forget_Bindings();

fcg_binding& FCG_Binding(const TEMP* temp);
TEMP* FCG_Holder(machine_register reg);
// Scalars first, each bank by register number.
std::vector<TEMP*> FCG_Temps_In_Registers();
// Whether the routine's code so far may have written the register.
bool FCG_Register_Is_Used(int scalar);

// These three write no code. The register must be free, or the temp's own.
void FCG_Set_Binding(TEMP* temp, int reg);
void FCG_Set_In_Memory(TEMP* temp);
void FCG_Set_Unbound(TEMP* temp);
// The width of the temp's value from now on; a register's shape follows from the temp's type, not from this.
void FCG_Record_Width(TEMP* temp, int width);
// Frees the register, or the pair at a width of 128, and leaves the binding as it is.
void FCG_Release_Register(REG_BANK bank, int reg, int width, const TEMP* temp);

// The temp's slot.
VAR* FCG_Spill_Slot(TEMP* temp);
// Stores a temp from the register of the bank that holds it, a pair whole; with `mark` it is in memory only and leaves
// the register.
void FCG_Spill_Temp(int reg, REG_BANK bank, TEMP* temp, bool mark);
// Frees a register or pair, after storing what is still needed of its holders.
void FCG_Evict_Register(machine_register reg);

// Stores the temp that the register holds, and frees what the temp held. A width of 128 names a pair.
void FCG_Spill_Salu_Register(REG_BANK bank, int reg, int width);
void FCG_Spill_Valu_Register(REG_BANK bank, int reg, int width);
void FCG_Spill_Vmask_Register(REG_BANK bank, int reg, int width);
// Stores the temps of the pair that starts at `reg`, one 128-bit temp as a whole.
void FCG_Evict_Scalar_Pair(REG_BANK bank, int reg);
// A vector register alone; a mask pair as a scalar pair.
void FCG_Evict_Vector_Or_Mask(REG_BANK bank, int reg);
// Empties a register or pair before the allocator hands it out again.
void FCG_Clear_Salu_Pair(int reg);
void FCG_Clear_Valu_Register(int reg);
void FCG_Clear_Vmask_Pair(int reg);

// The scalar register that the program has tied the value to, if it is a temp and has one.
std::optional<machine_register> FCG_Fixed_Register(const VALUE* value);
// Gives the temp the register that the program has tied it to. A value that another temp keeps there moves to a
// register of its own; a pair leaves for its slot. One the temp holds already stays.
machine_register FCG_Bind_Fixed_Register(REG_BANK bank, int width, VALUE* value, int reg);
// Stores the caller's value of a preserved register that is about to be written for the first time.
void FCG_Save_Before_First_Write(int reg);

void FCG_Lock_Operands(const OPER* op);
// Keeps the allocator away from the register.
void FCG_Reserve_Register(machine_register reg);
// Keeps the scalar allocator away from the registers that an asm statement clobbers, while its operands are placed.
void FCG_Exclude_Scalar_Register(int reg);
void FCG_Clear_Excluded_Registers();
// Undoes both.
void FCG_Unlock_Operands(const OPER* op);

// What the register searches give when they find nothing.
constexpr int FCG_NO_REGISTER = -2;
// Frees the registers of the bank whose temps are not live before the current statement, other than those it locks, and
// gives one of them that can take a value of the width, or FCG_NO_REGISTER.
int FCG_Free_Dead_Registers(REG_BANK bank, int width);
// Frees every register whose holder is not in the set, and leaves those temps without a value: at the end of a block
// with its live-out set, and before a call, a return or the call that finds a thread-local address with the set of
// temps live before it.
void FCG_Free_Registers_Not_Live(const bit_set* live);

// 128 for a pair, else 64; and from a bank and a width, the shape of a register, numbered 0.
int FCG_Register_Width(machine_register reg);
machine_register FCG_Register_Shape(REG_BANK bank, int width);
// A register of the bank, or a pair at a width of 128, for the temp, which becomes its holder; the caller binds it.
machine_register FCG_Allocate_Register(REG_BANK bank, int width, const TEMP* temp);
// A free register of that shape, reserved and bound to nothing.
machine_register FCG_Get_Scratch_Register(machine_register shape);
// The scalar register that receives a constant operand: the highest free one, a preserved one that the routine has not
// written among them. Bound to nothing and left free, so the next request may get it again.
machine_register FCG_Get_Scratch_Salu(int width);

inline REG_BANK FCG_Salu_Bank() { return REG_BANK_SCALAR; }

// The free registers of each pool. A preserved register that the routine has not written counts as free, the old frame
// pointer of an aligned frame does not.
int FCG_regs_left_salu();
int FCG_regs_left_valu();
int FCG_regs_left_vmask();
// The register of the bank that receives a result: a constant's is a scratch register, a temp's its fixed register,
// the one it holds, or a new one. The caller binds the temp to it.
machine_register FCG_Get_Register(REG_BANK bank, int width, VALUE* value);

// To standard output, for the debugger.
void FCG_Dump_Salu_Registers();
void FCG_Dump_Valu_Registers();
void FCG_Dump_Vmask_Registers();
