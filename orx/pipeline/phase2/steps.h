// What the life cycle and the phase sequence call of one another.
#pragma once

#include "util/text.h"

// Writes to the information stream under P2OPT_show_major_states.
void trace_major_state(const std::string& text);
// The flow graph under its heading, if `wanted`.
void show_graph(bool wanted, const std::string& point);

void PHASE2_Run_Routine_Phases();

// Lowers the settings for a routine that is too large to optimise; end_routine puts them back.
void check_routine_size_limits();

void PHASE2_Layout_Symbols();
void PHASE2_Print_Begin_Banner();

// Both stop with an internal error at the first malformed record.
void PHASE2_Verify_Symbol_Table();
void PHASE2_Verify_Flow_Graph();

bool instrumentation_is_wanted();
void declare_instrumentation_routines();
void insert_function_instrumentation();
