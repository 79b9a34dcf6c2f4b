// IL files for inlining across files. The front end's IL of a unit is wrapped in entries of the program's own: a
// header with the unit's source path and language before the front end's body, and at the end the routines that the
// unit defines and those that it calls without defining. A later compilation reads only these to decide which IL
// files are worth reading in full.
//
// Layout (integers 64-bit, in the host's byte order; texts without their zero):
//   0                header text and its zero
//   21               length of the special entries that follow: 8 + P + 8 + L + 8
//   29               P, the source path relative to the working directory, then its P bytes
//   37 + P           L, the language name ("C/C++" or "PCC"), then its L bytes
//   45 + P + L       the offset of the routine information
//   53 + P + L       the front end's body
//   routine info     its length; D, D names; U, U names (a name: its length, then its bytes), each list sorted
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr const char* IL_FILE_HEADER_FORMAT = "ORX IL file (v%s)\f\f";
constexpr const char* IL_FILE_FRONT_END_VERSION = "6.0";
constexpr long IL_FILE_HEADER_SIZE = 21;
constexpr long IL_FILE_SPECIAL_ENTRIES = IL_FILE_HEADER_SIZE + 8;

// The header text for `version`, with its zero: IL_FILE_HEADER_SIZE bytes for the front end's version.
std::string IL_File_Header_Text(const char* version = IL_FILE_FRONT_END_VERSION);

// `path` relative to `directory` ("../src/a.c"); empty when `path` is null or cannot be opened for reading.
std::string IL_File_Relative_Path(const char* path, const std::string& directory);

// Splits `list` at ':' in place; empty items are skipped.
std::vector<char*> IL_File_Split_List(char* list);

// Sorted byte-wise, each name once.
void IL_File_Sort_Names(std::vector<std::string>& names);

// One IL file of the list, as its header describes it.
struct il_file_entry {
  std::string path;           // as the list names it
  std::string original_path;  // of the source it was made from
  std::string language;
  int32_t need_to_read = 1;
  long routine_information = 0;  // its offset
  std::vector<std::string> defined;
  std::vector<std::string> called;
};

// Clears the need-to-read flag of every candidate that defines nothing the unit reaches through `max_depth` levels
// of calls, starting from the routines that the unit calls without defining. Defined lists must be sorted.
void IL_File_Select(std::vector<il_file_entry>& files, const std::vector<std::string>& unit_undefined_called,
                    int max_depth);

// The writing side, while the unit's IL file is written.
void start_il_file(FILE* file);
void CFEI_Write_Header_Special_Entries(FILE* file);
// Puts the lengths and the routine information in place; the stream is left after the special entries.
void CFEI_Update_Header_Special_Entries(FILE* file);
void CFEI_Generate_IL_File_Entry_Data();
void CFEI_Delete_IL_File_Entry_Data();
// Writes the unit's IL file.
void CFEI_Write_IL_File(const char* path);

// The reading side.
int CFEI_Setup_IL_File_List(std::vector<char*>* paths);
// The number of IL files still to be read.
int CFEI_Read_IL_File_Headers(const std::vector<char*>& paths);
bool read_header_special_entries(FILE* file, const char* path, int index);
bool CFEI_Is_IL_File_Read_Target(int index);
const il_file_entry& CFEI_IL_File_Entry(int index);
void CFEI_Report_IL_File_Reading(const char* path, int index);
// For a reader positioned after the header text, and at the routine information.
bool CFEI_Skip_Header_Special_Entries(FILE* file);
bool CFEI_Skip_Routine_Information(FILE* file);
void CFEI_Free_IL_File_Entries();
void CFEI_Dump_IL_File_Entries(FILE* out);

// The IL files of a compilation, once its IL is complete: its own under -mgenerate-il-file (named after the source,
// in the current directory), and the headers of those that -mread-il-file lists, with a line for each to be read.
void CFEI_Process_IL_Files();
