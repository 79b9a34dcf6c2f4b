// The handlers of arithmetic, conversions and branches. IL-3 has groups of its own for floating values.
#pragma once

#include "il3/operands.h"

void IL3_Expand_ASSIGN(STAT* stat);
void IL3_Expand_FIX(STAT* stat);
void IL3_Expand_ILFLOAT(STAT* stat);
void IL3_Expand_COMB(STAT* stat);
void IL3_Expand_GETHI(STAT* stat);
void IL3_Expand_GETLO(STAT* stat);
void IL3_Expand_CONV(STAT* stat);

void IL3_Expand_ADD(STAT* stat);
void IL3_Expand_SUB(STAT* stat);
void IL3_Expand_MUL(STAT* stat);
void IL3_Expand_DIV(STAT* stat);
void IL3_Expand_CMP(STAT* stat);
void IL3_Expand_CMOV(STAT* stat);
void IL3_Expand_LSHIFT(STAT* stat);
// The bit operations, and the maximum and minimum: MAX serves MIN, FMAX serves FMIN.
void IL3_Expand_BANDOR(STAT* stat);
void IL3_Expand_BEQVOP(STAT* stat);
void IL3_Expand_MAX(STAT* stat);
void IL3_Expand_FMAX(STAT* stat);
void IL3_Expand_FABS(STAT* stat);
void IL3_Expand_EASM(STAT* stat);

// branch.cpp
void IL3_Expand_IF_EQT(STAT* stat);
void IL3_Expand_IF_REL(STAT* stat);

// vector_arith.cpp; leaves alone a group that it does not know.
void IL3_Expand_Vector_Arith(STAT* stat);
