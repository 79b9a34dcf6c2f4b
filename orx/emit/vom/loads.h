// The sequences that put constants and addresses into scalar registers, and the calls that are built on them.
#pragma once

#include <cstdint>
#include <optional>

#include "vom/convention.h"

struct LTCONST;
struct OPER;

// In the fewest instructions, or always in the three of a 64-bit constant, its sixteen hexadecimal digits masked and
// shifted by the assembler: the scheduled generator loads a half of a 128-bit constant so.
enum bits_load_form { LOAD_SHORTEST, LOAD_THREE_LINES };
void VOM_Emit_Load_Bits(int reg, int64_t bits, bits_load_form form = LOAD_SHORTEST);
// A 128-bit constant goes to the pair from `reg` on.
void VOM_Emit_Load_Constant(int reg, const VALUE* constant);

bool VOM_Is_Thread_Local(const VALUE* address);

// Absolute or position independent, as the options say; the latter may overwrite %lr.
// A thread-local address takes a call: `reg` must be 0, and the routine gets the frame of one that calls.
void VOM_Emit_Load_Address(int reg, const LTCONST* address);

// Of a constant or load-time constant callee. The branch names the callee in a comment: after two tabs in the code of
// the direct generator, after one in that of the trace scheduler.
enum call_comment : int { CALL_COMMENT_DIRECT, CALL_COMMENT_SCHEDULED };
void VOM_Emit_Call(const VALUE* callee, bool call_relocation = true, call_comment comment = CALL_COMMENT_DIRECT);
void VOM_Emit_Indirect_Call(int reg);

// Where a vector call passes its mask, if it does. Without a mask operand it passes all lanes.
std::optional<machine_register> VOM_Mask_Argument(const OPER* call);
