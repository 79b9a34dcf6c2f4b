// What the trace scheduler can tell about a routine that it has compiled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct POSITION;
struct QLOOP;

// The settings of the code generator, one a line, to the information stream.
void dumpPhase3Options();
// The integer settings that print in hexadecimal.
extern const std::vector<std::string> hexDumpSettingNames;
// The lines of the dump: the name in its column, " = " and the value.
std::string dumpSettingName(const std::string& name);
std::string dumpSettingIntLine(const std::string& name, int32_t value);
std::string dumpSettingBoolLine(const std::string& name, bool value);
std::string dumpSettingHexLine(const std::string& name, int32_t value);
std::string dumpSettingInt(const std::string& name, int32_t value);
// Its low 32 bits, as a signed number.
std::string dumpSettingUnsigned(const std::string& name, uint64_t value);
std::string dumpSettingBool(const std::string& name, bool value);

// Writes the listings and graphs that the settings ask for. The routine's code has been written.
void TSCG_Write_Routine_Listings();

// The loop's begin statement's own position, which may be null or have no line, when nothing in or near the loop
// has a line.
const POSITION* QLOOP_Source_Position(const QLOOP* loop);
// The line of a known position, else 0.
uint32_t POSITION_Line_Or_Zero(const POSITION* position);
// The file's name without its folders where the position has a line, else empty.
const char* POSITION_Listed_File_Name(const POSITION* position);

// ---- costs.cpp

// The count, and the members as in "[s0-s2 s7]".
std::string REGLIST_Format_Set(uint64_t registers, const char* prefix);
// The sections of the listing: the registers that the code uses, the frame's parts, and what the frame leaves out.
std::string REGLIST_Hardware_Registers();
std::string REGLIST_Routine_Stack();
std::string REGLIST_Stack_Note();
// The registers and the frame, and then each loop with its cycles, spills, restores and transfers.
std::string TSCG_Code_Generation_Listing();
// The loop listing's figures: one a line, the " : " ending in column 58 where the label leaves room.
struct LOOPLIST_Traffic {
  int total = 0;
  int across_calls = 0;
  int for_registers = 0;
  int over_blocks = 0;
  int others = 0;
};
struct MOP;
int LOOPLIST_Label_Width(int n);
std::string LOOPLIST_Value_Line(const std::string& heading, const std::string& indent, int value);
std::string LOOPLIST_Traffic_Lines(const std::string& heading, const std::string& indent,
                                   const LOOPLIST_Traffic& traffic);
void LOOPLIST_Count_Operation(const MOP* mop, LOOPLIST_Traffic& traffic);
// Each outermost loop's nest: begin line, figures, the nests of its children, end line.
std::string LOOPLIST_Build();
struct QLOOP;
std::string LOOPLIST_Begin_Line(const QLOOP* loop);
std::string LOOPLIST_End_Line(const QLOOP* loop);
// The figures of the operations that lie in the loop and in none of its inner loops; LOOPLIST_Build attributes them.
std::string LOOPLIST_Loop_Counts(const QLOOP* loop);
// Of a loop at that depth, from its spills, restores and transfers and its last cycle.
std::string LOOPLIST_Count_Block(int depth, const std::vector<const MOP*>& operations, int cycles);
// Every operation, with its block and the reason for a spill.
std::string MOPLIST_Spill_Restore();

// ---- graphs.cpp. A loop goes by the number of its header.

std::string BBLOCK_Dump_Graph_Dot();
std::string BBLOCK_Dump_Loops_Json();
std::string QLOOP_Dump_Json();
std::string QLOOP_Dump_Tree_Dot();
// A line for each emitted operation with its block and loop, then the blocks clustered by loop.
std::string QLOOP_Dump_Clusters_Dot();
