// The generators of the operations, and what they ask of the walk.
//
// A generator places its sources before it takes the register of its result: a temp that is both would otherwise be
// bound to a register without having been loaded.
#pragma once

#include "il/flow_graph.h"

void FCG_Reset_Line_State();
// Makes the statement the one in hand, and generates it.
void FCG_Generate_Statement(const STAT* stat);
const STAT* FCG_Current_Stat();
// The walk makes each statement the current one before it generates it.
void FCG_Set_Current_Stat(const STAT* stat);
// The temps live just before the statement in hand, in a set that the next call overwrites.
const bit_set* FCG_Live_Temps_Before();
// The generator of a statement of the group, or null for a group that the direct generator does not take.
using FCG_Statement_Generator = void (*)(const STAT*);
FCG_Statement_Generator FCG_Generator_Of(operation_word word);

// Returns false, having done nothing, unless instruction_forms.def has the group.
bool FCG_Gen_Plain_Operation(const OPER* op);

void FCG_Gen_Scalar_Access(const OPER* op);
void FCG_Gen_Address(const OPER* op);
void FCG_Gen_Load_Immediate(const OPER* op);
void FCG_Gen_Copy(const OPER* op);
void FCG_Gen_Conversion(const OPER* op);
void FCG_Gen_Byte_Swap(const OPER* op);
void FCG_Gen_Pair(const OPER* op);  // of scalars or masks, like the next
void FCG_Gen_Half(const OPER* op);
void FCG_Gen_Branch(const STAT* stat);

void FCG_Gen_Set_Length(const OPER* op);
void FCG_Gen_Vector_Copy(const OPER* op);
void FCG_Gen_Vector_Store(const OPER* op);
void FCG_Gen_Gather_Or_Scatter(const OPER* op);
void FCG_Gen_Element_Move(const OPER* op);
void FCG_Gen_Set_Mask_Words(const OPER* op);
void FCG_Gen_Get_Mask_Words(const OPER* op);

void FCG_Gen_Entry(const STAT* stat);
void FCG_Gen_Call(const OPER* op);
void FCG_Gen_Vector_Call(const OPER* op);
void FCG_Gen_Return(const OPER* op);

void FCG_Gen_ASM(const STAT* stat);
void FCG_Gen_EASM(const OPER* op);

// Called between the placing of a conditional branch's operands and the branch: makes sure that both successors will
// find their values.
void FCG_Prepare_Successors(const BBLOCK* block);
// Whether no other block of the routine is still to be generated.
bool FCG_In_Last_Block();

// The slots of a one-instruction operation in the order in which its operands are brought into registers.
std::vector<slot_id> FCG_Placement_Order(operation_group group);
