// Which nodes are calls, which registers they destroy, and whether a value has to survive one.
#pragma once

#include "codegen/valuenodes/loc_set.h"
#include "codegen/valuenodes/vn.h"

struct RDECL;
struct VALUE;

// A call, an assembly statement, or the computation of a thread-local address.
bool VN_Is_Call_Like(const VN* vn);
bool VN_Is_Tls_Address(const VN* vn);
// The operand that holds a call's routine, when it is a value: its address, or the temp of an indirect call.
VALUE* VN_Stat_Operand(const VN* vn);
// The routine that a call names; null for any other node.
RDECL* VN_Stat_Target_Symbol(const VN* vn);

// Some library routines are known to destroy only a few registers.
struct intrinsic_registers;
// The registers that the called intrinsic uses; null for any other call.
const intrinsic_registers* VN_Call_Register_Usage(const VN* vn);
bool VN_Is_Intrinsic_Call_With_Usage(const VN* vn);
inline bool VN_Call_Without_Usage_Row(const VN* vn) { return !VN_Is_Intrinsic_Call_With_Usage(vn); }

// Whether a call-like node overwrites a register of the location. The results of a call, and the operands of an
// assembly statement, count; and so do the preserved registers that the latter names.
bool VN_Call_Destroys(const VN* call, LOC location);
// Every register that VN_Call_Destroys names, in one set.
LOC_SET VN_Call_Destroyed_Registers(const VN* call);

// Whether a reader lies beyond the node's next call.
bool VN_Readers_Cross_Call(const VN* vn);
void VN_Mark_Need_Preserved(VN* vn);
bool VN_Location_Unsafe_Across_Call(const VN* vn, LOC location);
// Whether a spill of the node should only vacate its scalar register.
bool VN_Is_Scalar_Register_Result(const VN* vn);

// Whether a call between the node and that reader, or any reader, destroys the location.
bool VN_Location_Conflicts_Call(const VN* vn, const VN* reader, LOC location);
bool VN_Location_Conflicts_Later_Call(const VN* vn, LOC location);

bool VN_Calls_Between_Lack_Usage(const VN* vn, const VN* reader);
bool VN_Readers_Calls_Lack_Usage(const VN* vn);
// Whether the first reader lies before, or is, every call that follows the node.
bool VN_First_Reader_Call_Chain_Test(const VN* vn);
bool VN_Readers_Past_Calls_Ok(const VN* vn);
