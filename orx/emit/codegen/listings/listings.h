// What the trace scheduler can tell about a routine that it has compiled.
#pragma once

#include <cstdint>
#include <string>

struct POSITION;
struct QLOOP;

void dumpPhase3Options();

// Writes the listings and graphs that the settings ask for. The routine's code has been written.
void TSCG_Write_Routine_Listings();

// Null when nothing in or near the loop has one.
const POSITION* QLOOP_Source_Position(const QLOOP* loop);

// ---- costs.cpp

// The count, and the members as in "[s0-s2 s7]".
std::string REGLIST_Format_Set(uint64_t registers, const char* prefix);
// The registers and the frame, and then each loop with its cycles, spills, restores and transfers.
std::string TSCG_Code_Generation_Listing();
// Every operation, with its block and the reason for a spill.
std::string MOPLIST_Spill_Restore();
// A line for each operation, with its block and loop.
std::string MOPLIST_Blocks_And_Loops();

// ---- graphs.cpp. A loop goes by the number of its header.

std::string BBLOCK_Dump_Graph_Dot();
std::string BBLOCK_Dump_Loops_Json();
std::string QLOOP_Dump_Json();
std::string QLOOP_Dump_Tree_Dot();
std::string QLOOP_Dump_Clusters_Dot();
