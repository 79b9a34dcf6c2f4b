// Gives loads and stores the machine's address: a base register, a 32-bit displacement and an index.
#pragma once

struct STAT;

void IL3_Expand_LD(STAT* stat);
void IL3_Expand_ST(STAT* stat);
void IL3_Expand_ALD2(STAT* stat);
void IL3_Expand_AST2(STAT* stat);
void IL3_Expand_LEA(STAT* stat);

// Strided accesses, gathers, scatters and prefetches: the type filled in, the stride legal.
void IL3_Expand_Vector_Access(STAT* stat);
void IL3_Expand_VLD(STAT* stat);
void IL3_Expand_VST(STAT* stat);
void IL3_Expand_VGT(STAT* stat);
void IL3_Expand_VSC(STAT* stat);
void IL3_Expand_PVLD(STAT* stat);
void IL3_Expand_PVST(STAT* stat);

// For an LD2 or ST2 whose three parts are any values.
void IL3_Legalize_Address(STAT* stat);
