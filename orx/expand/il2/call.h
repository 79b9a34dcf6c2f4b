// Entries, calls and returns reach IL-2 by way of a transitional group, which no level accepts:
//
//   ENTRY          TENTRY_XA   LENTRY_XA
//   CALL, PCALL    TCALL       LCALL_XA      (and likewise CALL_V)
//   RET            TRET        LRET
#pragma once

#include "intrin/builtin.h"
#include "oper/construct.h"

void IL2_New_Tentry_Xa(STAT* stat);
void IL2_New_Lentry_Xa(STAT* stat);
void IL2_New_Tcall(STAT* stat);
void IL2_New_Lcall_Xa(STAT* stat);
void IL2_New_Tret(STAT* stat);
void IL2_New_Lret(STAT* stat);

// The builtin that the statement calls; bfk_none for any other callee.
builtin_kind IL2_Called_Builtin(const STAT* stat);

VALUE* IL2_Runtime_Address(builtin_kind routine);

// An LCALL_XA with its arguments in registers, or an LCALL_XA_V if it is given a length. `result` may be null.
OPER* IL2_New_Call(VALUE* callee, VALUE* result, Span<VALUE* const> arguments, vector_lanes lanes = {});
inline OPER* IL2_New_Call(builtin_kind routine, VALUE* result, Span<VALUE* const> arguments, vector_lanes lanes = {}) {
  return IL2_New_Call(IL2_Runtime_Address(routine), result, arguments, lanes);
}
