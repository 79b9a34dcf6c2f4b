// The table of source lines that hold code: the statements on each line, the loop nesting there and a picture of the
// loop brackets. The listings and diagnostics find their lines in it. It is built once for a translation unit; until
// then it is empty and every lookup finds nothing.
#pragma once

#include <cstdint>

#include "kit/il.h"
#include "report/listing.h"

// What stands on a line, in the order met.
struct source_line_item {
  source_line_item* next;
  kit::an_il_entry_kind kind;  // iek_routine for the routine's header line, iek_statement
  void* entity;
};

enum source_line_flag : uint8_t {
  LINE_ROUTINE_HEADER = 0x01,
  LINE_ROUTINE_LAST = 0x02,
  LINE_BLOCK_BEGINS = 0x04,
  LINE_BLOCK_ENDS = 0x08,
  LINE_LOOP_BEGINS = 0x10,
  LINE_LOOP_ENDS = 0x20,
};

constexpr int SOURCE_LINE_FORMAT_WIDTH = 8;

struct source_line_record {
  source_line_item* items;
  kit::a_source_file* file;
  kit::a_routine* routine;
  int32_t line;
  int32_t sequence;                       // of the first entity placed on the line
  int32_t depth;                          // of loop nesting
  int32_t loop_ends;                      // the number of loops that end here
  uint8_t flags;                          // source_line_flag
  char format[SOURCE_LINE_FORMAT_WIDTH];  // the loop brackets: "|+----->"
};

// Where a statement's line lies in the table.
struct source_line_position {
  int32_t line_index = 0;
};

// Builds the table for every routine of the translation unit, and dumps it under -Zshow_stmt_info. The result carries
// no information.
int CFEI_Gen_Source_Line_Information();
// `line_codes` writes the diagnostic codes of the table's line `index`.
int CFEI_Dump_Source_Line_Information(void (*line_codes)(int index) = REPORT_Line_Message_Codes);

int32_t CFEI_Source_Line_Count();
const source_line_record* CFEI_Source_Line(int32_t index);

// The index of the line whose sequence number is `sequence`; otherwise, and for 0, the last index found. The context
// and the second number are not read.
int32_t CFEI_Find_Source_Line_Index(void* context, int32_t sequence, int32_t same_sequence);
// The first and the last line of a routine: 1 when both were found.
int CFEI_Get_Routine_Source_Line_Range(kit::a_routine* routine, int32_t* first, int32_t* last);
void CFEI_Set_Source_Line_Position(kit::a_source_file* file, kit::a_routine* routine, int32_t index,
                                   source_line_position* position);
void CFEI_Next_Source_Line_Position(source_line_position* position);
