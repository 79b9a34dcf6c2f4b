// Marks that the vectoriser leaves on statements for later phases. They are kept in the source position, so that they
// survive the rewriting of an operation; a statement without a position cannot be marked.
#pragma once

struct STAT;

// The statement is not to be fused with others.
void STAT_Set_Keep_Flag(STAT* stat);
bool STAT_Has_Keep_Flag(const STAT* stat);

// A gather whose address vector may be shared with others.
void STAT_Set_Vgt_Flag(STAT* stat);
bool STAT_Has_Vgt_Flag(const STAT* stat);
