// The expanders of scalar arithmetic. Each folds what is constant, and otherwise leaves operations of IL-2.
#pragma once

struct STAT;

// Conversions (convert.cpp). Between integers and floating values there remain only the machine's: SI32 with F32 and
// F64, and SI64 with F64.
void IL2_Expand_Conv(STAT* stat);
void IL2_Expand_Fix(STAT* stat);
void IL2_Expand_Ilfloat(STAT* stat);
void IL2_Expand_Comb(STAT* stat);
void IL2_Expand_Gethi(STAT* stat);
void IL2_Expand_Getlo(STAT* stat);

// N-ary operations (nary.cpp). The first four leave steps of two operands, still of the n-ary group, for the others.
void IL2_Expand_Gadd_Chain(STAT* stat);
void IL2_Expand_Gimul_Chain(STAT* stat);
void IL2_Expand_Gfmul_Chain(STAT* stat);
void IL2_Check_Gbxorop(STAT* stat);
void IL2_Expand_Gadd(STAT* stat);
void IL2_Expand_Gimul(STAT* stat);
void IL2_Expand_Gfmul(STAT* stat);
void IL2_Expand_Gandor(STAT* stat);
void IL2_Expand_Gbandor(STAT* stat);
void IL2_Expand_Gbxorop(STAT* stat);

// Single operations (arith.cpp).
void IL2_Expand_Neg(STAT* stat);
void IL2_Expand_Div(STAT* stat);
void IL2_Expand_Recip(STAT* stat);
void IL2_Expand_Shift(STAT* stat);
void IL2_Expand_Fabs(STAT* stat);
void IL2_Check_Fsqrt(STAT* stat);

// Comparisons and selections (select.cpp). The first two leave a selection, which is still IL-1.
void IL2_Expand_Eqt(STAT* stat);
void IL2_Expand_Rel(STAT* stat);
void IL2_Expand_Slct_Eqt(STAT* stat);
void IL2_Expand_Slct_Rel(STAT* stat);
void IL2_Expand_If_Eqt(STAT* stat);
void IL2_Expand_If_Rel(STAT* stat);
void IL2_Expand_Fmax(STAT* stat);
void IL2_Expand_Fmin(STAT* stat);
