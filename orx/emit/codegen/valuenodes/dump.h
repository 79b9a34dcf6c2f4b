// Value nodes as text. What is printed goes to the information file.
#pragma once

#include <string>

#include "codegen/valuenodes/loc_set.h"
#include "codegen/valuenodes/vn.h"

struct trace_dag;

// "UNKNOWN" for a kind beyond the table.
const char* VN_Type_Name(const VN* vn);
const char* VN_Reason_Name(REASON_SPILL_RESTORE_TYPE reason);
const char* SPILL_Type_Name(SPILL_TYPE type);

std::string ME_Text(const ME* me);
// One JSON object, followed by a comma and a new line.
std::string VN_Dump_Json(const VN* vn);
void VN_Print_Json(const VN* vn);

// To the information file unless a file is named.
void SCH_Print_Scheduled_Components(const trace_dag& dag, const char* file_name = nullptr);

// ---- Pieces

std::string MESET_Text(ME_SET set);
std::string LOCSET_Entries_Text(LIST<LOC> locations);
std::string LOCSET_Text(LIST<LOC> locations);
// The long form, and for a register also the short one.
std::string LOC_Both_Texts(LOC location);
// Of a copy.
std::string VN_Source_Location_Text(const VN* vn);
// The numbers, one blank between them; of edges each as "(number kind)".
std::string VN_List_Numbers_Text(Span<VN* const> nodes);
std::string VN_Tagged_List_Text(Span<const VN_EDGE> edges);

// ---- For a debugger to call

void VN_Print_Json_By_Number(int number);
void VN_Print_Location_Occupants(const VN* vn);
void VN_Print_Operand_Tree(const VN* vn, int depth);
void VN_Print_Reader_Tree(const VN* vn, int depth);
void VN_Dump_All_Json(const char* file_name);

// Each prints and returns DOT lines for the nodes that operand edges connect with `vn`.
std::string VN_Graph_Edges_Dot(const VN* vn);
std::string VN_Graph_Nodes_Dot(const VN* vn);

void VN_Location_Json(const VN* vn, const std::string& id, const char* file, int line, const char* function);
// These print only under P3OPT_set_open and P3OPT_set_location; VN_Set_Open and VN_Set_Location call them.
void VN_Trace_Set_Open(const VN* vn, int n, const char* file, int line, const char* function);
void VN_Trace_Set_Location(const VN* vn, int n, const char* file, int line, const char* function);

void DAG_Record_Dump_Of_Value(const VALUE* value);
void DAG_Record_Dump(const dag_record* record);
void DAG_Locations_Dump(LIST<LOC> locations);
void LOC_SET_Dump(const LOC_SET* set);

int dag_PrintVn(const VN* vn);
int dag_PrintVnNumber(int number);
// Reads node numbers from the terminal until it reads "q".
int dag_DebugPrompt();

// A place for a breakpoint: it is called when the trace whose number dag_debug_trace names is about to get its units.
void dag_DebugTraceHook();
