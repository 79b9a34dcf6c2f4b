// Load-time constants: addresses, and sums of an address and an integer. Those of static data and routines stay
// symbolic until the program is linked; those in the frame get a value when the frame is laid out.
#pragma once

#include <cstdint>

#include "const/value.h"

struct RDECL;
struct VAR;

enum LTCONST_TYPE : int32_t {
  LTCONST_RDECL,      // address of a routine
  LTCONST_var,        // address of a variable
  LTCONST_auto_size,  // the routine's stack base, written as its auto-size label
  LTCONST_neg,        // not supported
  LTCONST_plus,
  LTCONST_minus,
  LTCONST_times,  // not supported
};

// What a constant that is in use still waits for before it can be resolved.
enum class LtconstWait : uint8_t { Nothing, Packet, FrameSize };

struct LTCONST : VALUE {
  LTCONST_TYPE lttype = LTCONST_RDECL;
  RDECL* rdecl = nullptr;   // LTCONST_RDECL
  VAR* var = nullptr;       // LTCONST_var
  LTCONST* left = nullptr;  // LTCONST_plus, LTCONST_minus
  VALUE* right = nullptr;   // a constant; in a difference also a load-time constant

  // Valid if `value_resolved`. A frame variable gets its offset here once its packet is placed, but not the flag.
  int64_t value = 0;
  // Valid if `frame_value_resolved`: an offset from the stack base, and their sum.
  int64_t frame_offset = 0;
  int64_t frame_value = 0;

  LTCONST* next = nullptr;  // in the level's list, newest first
  int32_t level = 0;
  LtconstWait waits_for = LtconstWait::Nothing;
  bool seen = false;
  bool raddr_seen = false;
  bool value_resolved = false;
  bool frame_value_resolved = false;
};

// Null for a value of another kind, and for none.
inline LTCONST* VALUE_As_Ltconst(VALUE* value) {
  return VALUE_Is_Ltconst(value) ? static_cast<LTCONST*>(value) : nullptr;
}
inline const LTCONST* VALUE_As_Ltconst(const VALUE* value) { return VALUE_As_Ltconst(const_cast<VALUE*>(value)); }

// Forgets the current level's load-time constants and, in a routine, starts its temp table.
void SYMTAB_Begin_Values();

// One record per target and level, in the type that was first asked for.
LTCONST* LTCONST_Rdecl_Address(DTYPE dtype, RDECL* rdecl);
LTCONST* LTCONST_Var_Address(DTYPE dtype, VAR* var);
// Also notes that the program takes the variable's address.
LTCONST* LTCONST_Var_Address_Taken(DTYPE dtype, VAR* var);

LTCONST* LTCONST_New_Var_Address();
void LTCONST_Init_Var_Address(LTCONST* ltconst, DTYPE dtype, VAR* var);
void LTCONST_Init_Var_Address_Taken(LTCONST* ltconst, DTYPE dtype, VAR* var);

// A new LTCONST_auto_size.
LTCONST* LTCONST_New_Pack_Address(DTYPE dtype);

LTCONST* LTCONST_Create_Binary(DTYPE dtype, LTCONST_TYPE lttype, LTCONST* left, VALUE* right);
LTCONST* LTCONST_Binary_Stub_Create(LTCONST_TYPE lttype);
void LTCONST_Init_Binary(LTCONST* ltconst, DTYPE dtype, LTCONST* left, VALUE* right);

// The address under any sums and differences.
const LTCONST* LTCONST_Base(const LTCONST* ltconst);

// Marks the constant and what it refers to as used; `raddr` says that the address serves as data, not just as a callee.
void LTCONST_Mark_Seen(LTCONST* ltconst, bool raddr);

void ltconst_Resolve_Ltconst(LTCONST* ltconst);
// Resolves the constants of the current level that waited for the layout.
void SYMTAB_Resolve_Ltconsts();

// False when the bound is not known.
bool LTCONST_Bound_High(const LTCONST* ltconst, int64_t* bound);
bool LTCONST_Bound_Low(const LTCONST* ltconst, int64_t* bound);

// Stops on a type of load-time constant that is not supported or does not exist.
[[noreturn]] void LTCONST_Reject_Type(LTCONST_TYPE lttype);
