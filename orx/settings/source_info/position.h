// Places in the user's source. Operations, statements and diagnostics refer to one by pointer; positions live until the
// end of the compilation and never move.

#pragma once

#include <cstdint>
#include <string_view>

struct diagnostic_node;

enum position_flag : uint32_t {
  POSITION_KEEP = 0x10,  // its statements are not fused into a multiply-add
  POSITION_VGT = 0x20,
};

struct POSITION {
  uint32_t id;  // from 1, in order of creation
  uint32_t column_num;
  uint32_t line_num;
  uint32_t file_id;
  diagnostic_node* msgs;  // raised here, the latest first
  uint32_t flags;         // position_flag
  // The line that shows this code in the listing of the routine that holds it: its own line, or for code inlined into
  // the routine that of the outermost call. 0 when it lies outside the routine's file.
  uint32_t listed_line;
};

struct POSITION_FILE {
  uint32_t id;  // from 1; the module's main file is registered first
  const char* name;
};

// Null is unknown too, and every accessor takes both. They differ to the diagnostics: one raised at null is kept for
// line 0, one raised here is dropped.
inline POSITION* const UNKNOWN_POSITION = reinterpret_cast<POSITION*>(~uintptr_t{0});

inline bool POSITION_Is_Unknown(const POSITION* p) { return p == nullptr || p == UNKNOWN_POSITION; }
inline bool POSITION_Is_Known(const POSITION* p) { return !POSITION_Is_Unknown(p); }

// A new record every time, listed at its own line. The file's name is copied.
POSITION* POSITION_Create(uint32_t column, uint32_t line, std::string_view file_name);
POSITION* POSITION_Create(uint32_t column, uint32_t line, std::string_view file_name, uint32_t listed_line);
void POSITION_Clear_All();

const POSITION_FILE* POSITION_Find_Or_Add_File(std::string_view name);
// The same, as the IL building registers the module's main source file (first, so that it has number 1) and the others.
inline const POSITION_FILE* POSITION_Register_Module_File(std::string_view name) {
  return POSITION_Find_Or_Add_File(name);
}
inline const POSITION_FILE* POSITION_Register_File(std::string_view name) { return POSITION_Find_Or_Add_File(name); }
uint32_t POSITION_File_Count();
const POSITION_FILE* POSITION_Get_File(uint32_t id);

// Calls visit(id, name) in order of id.
template <typename Visit>
void POSITION_For_Each_File(Visit visit) {
  for (uint32_t id = 1; id <= POSITION_File_Count(); ++id) visit(id, POSITION_Get_File(id)->name);
}

// `write_file` is the assembly writer's VOM_File(number, name); number 0 is the unnumbered form.
template <typename WriteFile>
void POSITION_Emit_File_Directives(WriteFile write_file) {
  POSITION_For_Each_File([&](uint32_t id, const char* name) {
    if (id == 1) write_file(0, name);
    write_file(id, name);
  });
}

// For an unknown position: 0, the empty text or null.
uint32_t POSITION_Get_Id(const POSITION* p);
uint32_t POSITION_Get_Column(const POSITION* p);
uint32_t POSITION_Get_Line(const POSITION* p);
uint32_t POSITION_Get_File_Id(const POSITION* p);
uint32_t POSITION_Get_Listed_Line(const POSITION* p);
const char* POSITION_Get_File_Name(const POSITION* p);
const char* POSITION_File_Base_Name(const POSITION* p);  // without its folders
diagnostic_node* POSITION_Get_Messages(const POSITION* p);
uint32_t* POSITION_Get_Flags(POSITION* p);

struct POSITION_LOCATION {
  uint32_t line;
  uint32_t file_id;
  const char* file_name;
};
POSITION_LOCATION POSITION_Get_Location(const POSITION* p);

inline void POSITION_Set_Messages(POSITION* p, diagnostic_node* head) { p->msgs = head; }

bool POSITION_Id_Valid(uint32_t id);
POSITION* POSITION_By_Id(uint32_t id);  // UNKNOWN_POSITION for an invalid id

// Stops with an internal error unless POSITION_Create made `p`.
void POSITION_Check(const POSITION* p);

// To the information stream, without a newline.
void POSITION_Dump(const POSITION* p);
void POSITION_Dump_All();

// Under DGOPT_show_position, appends "(<id>)" to a bounded text buffer.
char* POSITION_Append_Id(char* at, char* end, const POSITION* p);
