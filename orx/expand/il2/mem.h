// IL-1 names memory by variable and subscripts. IL-2 names it by address, and keeps the variable for alias analysis.
#pragma once

#include "il/flow_graph.h"
#include "oper/construct.h"

// The base and the offset of a variable's storage. What they need is inserted before the statement.
memory_address IL2_Var_Address_Parts(VAR* var, STAT* stat);
// The sum of index times stride over the statement's subscripts, likewise.
VALUE* IL2_Linear_Subscript_Offset(STAT* stat);

// The value in `dtype`. A conversion goes before the statement, or at the end of the block.
VALUE* IL2_Convert_Before(DTYPE dtype, VALUE* value, STAT* stat);
VALUE* IL2_Convert_At_End(DTYPE dtype, VALUE* value, STAT* stat, BBLOCK* block);

void IL2_Expand_Sload(STAT* stat);
void IL2_Expand_Sstore(STAT* stat);
void IL2_Expand_Aload(STAT* stat);
void IL2_Expand_Astore(STAT* stat);
void IL2_Expand_Saddr(STAT* stat);
void IL2_Expand_Aaddr(STAT* stat);
void IL2_Expand_Field_Ext(STAT* stat);
void IL2_Expand_Field_Mrg(STAT* stat);

void IL2_Expand_Intermediate_Access(STAT* stat);

void IL2_Expand_Vload(STAT* stat);
void IL2_Expand_Vstore(STAT* stat);
void IL2_Expand_Pvload(STAT* stat);
void IL2_Expand_Pvstore(STAT* stat);
