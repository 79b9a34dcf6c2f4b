// The direct code generator. It writes each statement as it comes to it on one walk of the flow graph, and keeps every
// temp in a register or in a spill slot of its own.
//
//   walk_graph     the order of the blocks, and what stays in registers between them
//   top_level      line markers, and the choice of a generator for each statement
//   generators.h   the generators: scalar_ops, vector_ops, plain_ops, subroutine_linkage, inline_asm
//   temp_movement  brings operands into the form that an instruction takes
//   registers      where each temp is, and who gives way when a bank is full
#pragma once

// The hooks that the code-generation driver calls when it does not schedule traces.
void FCG_Process_Begin();
void FCG_Process_End();
void FCG_Module_Begin();
void FCG_Module_End();
void FCG_Routine_Begin();
// Generates the routine in hand, which is in IL-3.
void FCG_Routine_End();
