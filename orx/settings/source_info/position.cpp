#include "source_info/position.h"

#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "option/settings.h"
#include "util/fatal.h"
#include "util/text.h"

namespace {

std::deque<POSITION> positions;
std::deque<POSITION_FILE> files;
std::deque<std::string> file_names;                     // what `files` and `file_ids` point at
std::unordered_map<std::string_view, uint32_t> file_ids;  // so that a name is looked up without a copy
// The check looks a reference up here and never reads through it: it may point at a record already released.
std::unordered_set<const POSITION*> registered;

// All fields of the unknown position read as zero.
const POSITION& record_of(const POSITION* p) {
  static constexpr POSITION nowhere{};
  if (POSITION_Is_Unknown(p)) return nowhere;
  POSITION_Check(p);
  return *p;
}

}  // namespace

POSITION* POSITION_Create(uint32_t column, uint32_t line, std::string_view file_name) {
  return POSITION_Create(column, line, file_name, line);
}

POSITION* POSITION_Create(uint32_t column, uint32_t line, std::string_view file_name, uint32_t listed_line) {
  const uint32_t id = positions.size() + 1;
  POSITION* position = &positions.emplace_back(
      POSITION{id, column, line, POSITION_Find_Or_Add_File(file_name)->id, nullptr, 0, listed_line});
  registered.insert(position);
  return position;
}

void POSITION_Clear_All() {
  registered.clear();
  positions.clear();
  files.clear();
  file_ids.clear();
  file_names.clear();
}

const POSITION_FILE* POSITION_Find_Or_Add_File(std::string_view name) {
  if (const auto known = file_ids.find(name); known != file_ids.end()) return POSITION_Get_File(known->second);
  const std::string& copy = file_names.emplace_back(name);
  const POSITION_FILE& file = files.emplace_back(POSITION_FILE{uint32_t(files.size() + 1), copy.c_str()});
  file_ids.emplace(copy, file.id);
  return &file;
}

uint32_t POSITION_File_Count() { return files.size(); }

const POSITION_FILE* POSITION_Get_File(uint32_t id) { return &files[id - 1]; }

bool POSITION_Id_Valid(uint32_t id) { return id >= 1 && id <= positions.size(); }

POSITION* POSITION_By_Id(uint32_t id) { return POSITION_Id_Valid(id) ? &positions[id - 1] : UNKNOWN_POSITION; }

void POSITION_Check(const POSITION* p) {
  if (!registered.count(p)) internal_error("Illegal POSITION detected");
}

uint32_t POSITION_Get_Id(const POSITION* p) { return record_of(p).id; }
uint32_t POSITION_Get_Column(const POSITION* p) { return record_of(p).column_num; }
uint32_t POSITION_Get_Line(const POSITION* p) { return record_of(p).line_num; }
uint32_t POSITION_Get_File_Id(const POSITION* p) { return record_of(p).file_id; }
uint32_t POSITION_Get_Listed_Line(const POSITION* p) { return record_of(p).listed_line; }
diagnostic_node* POSITION_Get_Messages(const POSITION* p) { return record_of(p).msgs; }

const char* POSITION_Get_File_Name(const POSITION* p) {
  return POSITION_Is_Known(p) ? POSITION_Get_File(POSITION_Get_File_Id(p))->name : "";
}

const char* POSITION_File_Base_Name(const POSITION* p) {
  const char* name = POSITION_Get_File_Name(p);
  const char* slash = strrchr(name, '/');
  return slash ? slash + 1 : name;
}

POSITION_LOCATION POSITION_Get_Location(const POSITION* p) {
  return {POSITION_Get_Line(p), POSITION_Get_File_Id(p), POSITION_Get_File_Name(p)};
}

uint32_t* POSITION_Get_Flags(POSITION* p) {
  if (POSITION_Is_Unknown(p)) return nullptr;
  POSITION_Check(p);
  return &p->flags;
}

void POSITION_Dump(const POSITION* p) {
  if (POSITION_Is_Unknown(p)) {
    fputs("POSITION is UNKNOWN_POSITION", info_output_file);
    return;
  }
  const char* file_name = POSITION_Get_File_Name(p);
  fprintf(info_output_file, "POSITION(%p): id(seq)=%u, column_num=%u, line_num=%u, file_id=%u(%s), msgs=%p",
          static_cast<const void*>(p), p->id, p->column_num, p->line_num, p->file_id, file_name,
          static_cast<void*>(p->msgs));
}

void POSITION_Dump_All() {
  for (const POSITION& position : positions) POSITION_Dump(&position);
}

char* POSITION_Append_Id(char* at, char* end, const POSITION* p) {
  if (!DGOPT_show_position) return at;
  if (POSITION_Is_Unknown(p)) return buf_append_string(at, end, p ? "(unknown)" : "(NULL)");
  return buf_printf(at, end, "(%u)", POSITION_Get_Id(p));
}
