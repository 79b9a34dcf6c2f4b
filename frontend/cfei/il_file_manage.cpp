// Writes the program's entries around the front end's IL file, and reads them back from the IL files of a list.

#include "cfei/il_file_manage.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <utility>

#include "kit/operations.h"
#include "option/settings.h"
#include "util/fatal.h"

namespace {

// The kit's messages, and the program's.
enum il_file_message {
  MSG_INVALID_IL_FILE = 190,
  MSG_CANNOT_OPEN_IL_FILE = 573,
  MSG_INCOMPATIBLE_LANGUAGE = 3175,
};

// The front end's source dialects.
enum source_dialect { DIALECT_C_CPLUSPLUS = 0, DIALECT_PCC = 1 };

// The text is stored in the IL file and compared on reading, so changing it makes files written
// before count as another language.
const char* language_of(source_dialect dialect) { return dialect == DIALECT_PCC ? "PCC" : "C/C++"; }

// The stand-in front end reads standard C.
source_dialect unit_dialect() { return DIALECT_C_CPLUSPLUS; }

// What is known of the unit while its IL file is written. The name lists come from
// generate_primary_routine_informations, the texts and the length from
// CFEI_Write_Header_Special_Entries, and CFEI_Update_Header_Special_Entries uses them all.
// CFEI_Delete_IL_File_Entry_Data resets the whole.
struct written_unit {
  std::vector<std::string> defined;
  std::vector<std::string> undefined_called;
  std::string relative_path;
  std::string language;
  uint64_t special_length = 0;  // what follows the special entries' length field
  bool generated = false;
} unit;

// One entry for each path of the list, under the same index; CFEI_Setup_IL_File_List sizes it.
std::vector<il_file_entry> files;

std::string working_directory() { return std::filesystem::current_path().string(); }

[[noreturn]] void write_error(const char* what) {
  fatal_exit("Could not write the IL file", what, GLOB_source_file_name, errno);
}

// Writes the eight bytes in the machine's own order, so the reader must run with the same byte
// order. The count may be null for fields that no length covers.
void put_number(FILE* file, uint64_t value, uint64_t* count) {
  if (fwrite(&value, sizeof value, 1, file) != 1) write_error("intermediate language (1)");
  if (count) *count += sizeof value;
}

// The length comes first and no terminator follows: "C/C++" takes 8 + 5 = 13 bytes, and an empty
// text takes the 8 bytes of its length.
void put_text(FILE* file, const std::string& text, uint64_t* count) {
  put_number(file, text.size(), count);
  if (!text.empty() && fwrite(text.data(), 1, text.size(), file) != text.size())
    write_error("intermediate language (1)");
  if (count) *count += text.size();
}

void seek(FILE* file, long offset, int whence) {
  if (fseek(file, offset, whence) != 0) write_error("intermediate language (1)");
}

// Collects the routines visible to other units. It appends to the lists, so both must be empty on
// entry; a caller that needs their old contents has to save them first.
void generate_primary_routine_informations() {
  if (!unit.defined.empty() || !unit.undefined_called.empty())
    kit::kit_assertion_failed(__FILE__, __LINE__, "generate_primary_routine_informations");
  const kit::a_scope* scope = kit::il_header().primary_scope;
  for (const kit::a_routine* routine = scope ? scope->routines : nullptr; routine; routine = routine->next) {
    // Static routines and those of other storage classes stay out, since another unit cannot refer
    // to them by name.
    if (routine->storage_class != kit::sc_unspecified && routine->storage_class != kit::sc_extern) continue;
    if (!routine->name || routine->compiler_generated) continue;
    // A routine that is declared but neither defined nor called goes into neither list.
    if (routine->defined)
      unit.defined.emplace_back(routine->name);
    else if (routine->called)
      unit.undefined_called.emplace_back(routine->name);
  }
  IL_File_Sort_Names(unit.defined);
  IL_File_Sort_Names(unit.undefined_called);
}

constexpr kit::a_message il_file_messages[] = {
    {MSG_INVALID_IL_FILE, "bad_il_file", "invalid intermediate language file"},
    {MSG_CANNOT_OPEN_IL_FILE, "cannot_open_il_file", "could not open IL file %s"},
};

// The reading side diagnoses at the unit's start; the IL files have no position of their own in it. A file that is
// not there or of another language is passed over; a damaged one is an error.
void diagnose(int number, const char* argument = nullptr) {
  const kit::a_diag_severity severity = number == MSG_INVALID_IL_FILE ? kit::es_error : kit::es_warning;
  kit::pos_diagnostic(severity, number, kit::a_source_position{}, argument);
}

// False at the end of the file or on a short read; the value is then not to be used.
bool get_number(FILE* file, uint64_t* value) { return fread(value, sizeof *value, 1, file) == 1; }

// A text of a length that the file itself gives: it must lie inside the file.
bool get_text(FILE* file, long file_size, std::string* text) {
  uint64_t length;
  // The length is checked before the text is resized, so a damaged file that claims 500 bytes with
  // 20 left is refused without allocating for it.
  if (!get_number(file, &length) || length > uint64_t(file_size - ftell(file))) return false;
  text->resize(length);
  return length == 0 || fread(text->data(), 1, length, file) == length;
}

// Measures by seeking to the end and then goes back, so the caller's reading position is kept.
long size_of(FILE* file) {
  const long here = ftell(file);
  fseek(file, 0, SEEK_END);
  const long size = ftell(file);
  fseek(file, here, SEEK_SET);
  return size;
}

bool read_names(FILE* file, long file_size, std::vector<std::string>* names) {
  uint64_t count;
  // Each name takes at least the 8 bytes of its length, so a file of 80 bytes cannot hold more
  // than 10 names. The bound keeps a damaged count from causing a huge resize.
  if (!get_number(file, &count) || count > uint64_t(file_size) / sizeof count) return false;
  names->resize(count);
  for (std::string& name : *names)
    if (!get_text(file, file_size, &name)) return false;
  return true;
}

// Gives the file the routines that it calls without defining them; each file has one such list.
void register_undefined_routines(int index, std::vector<std::string>&& names) {
  il_file_entry& entry = files[index];
  if (!entry.called.empty()) kit::kit_assertion_failed(__FILE__, __LINE__, "register_undefined_routines");
  entry.called = std::move(names);
}

// Reads the block that CFEI_Update_Header_Special_Entries appended: a length, the defined names,
// then the called ones. The position is put back on success and on failure alike. After a failure
// entry.defined may hold part of the names, while entry.called is left alone.
bool read_routine_information(FILE* file, int index) {
  il_file_entry& entry = files[index];
  const long here = ftell(file), file_size = size_of(file);
  uint64_t length;
  std::vector<std::string> called;
  // The steps depend on their order: the offset is checked before the seek, and the length is read
  // before it is compared with what remains of the file.
  const bool ok = entry.routine_information > 0 && entry.routine_information < file_size &&
                  fseek(file, entry.routine_information, SEEK_SET) == 0 && get_number(file, &length) &&
                  length <= uint64_t(file_size - ftell(file)) && read_names(file, file_size, &entry.defined) &&
                  read_names(file, file_size, &called);
  if (ok) register_undefined_routines(index, std::move(called));
  fseek(file, here, SEEK_SET);
  return ok;
}

}  // namespace

// Writes a length, the source path, the language, and the offset of the routine information.
// Length and offset are not known yet and go out as 0, to be filled in by
// CFEI_Update_Header_Special_Entries. The length does not count itself: for the path a.c and the
// language C/C++ it is 8 + 3 + 8 + 5 + 8 = 32.
void CFEI_Write_Header_Special_Entries(FILE* file) {
  unit.relative_path = IL_File_Relative_Path(GLOB_source_file_name, working_directory());
  unit.language = language_of(unit_dialect());
  unit.special_length = 0;
  put_number(file, 0, nullptr);
  put_text(file, unit.relative_path, &unit.special_length);
  put_text(file, unit.language, &unit.special_length);
  put_number(file, 0, &unit.special_length);
}

// The header text must be exactly IL_FILE_HEADER_SIZE bytes long, because the update seeks to that
// offset and the reader takes that many bytes. A null file is ignored.
void start_il_file(FILE* file) {
  if (!file) return;
  const std::string header = IL_File_Header_Text();
  if (fwrite(header.data(), 1, header.size(), file) != header.size()) write_error("intermediate language (1)");
  CFEI_Write_Header_Special_Entries(file);
}

// Runs after everything else is in the file: it fills in the length, appends the routine
// information at the end, and then goes back to store where that begins. It relies on unit still
// holding the path, the language and the length from the writing of the header.
void CFEI_Update_Header_Special_Entries(FILE* file) {
  seek(file, IL_FILE_HEADER_SIZE, SEEK_SET);
  put_number(file, unit.special_length, nullptr);
  seek(file, 0, SEEK_END);
  const long information = ftell(file);
  uint64_t length = 0;
  // Holds the place of the block's length, which is known only once the names are out. The length
  // leaves itself out: with main as the one defined routine and none called it is 8 + 8 + 4 + 8 =
  // 28.
  put_number(file, 0, nullptr);
  put_number(file, unit.defined.size(), &length);
  for (const std::string& name : unit.defined) put_text(file, name, &length);
  put_number(file, unit.undefined_called.size(), &length);
  for (const std::string& name : unit.undefined_called) put_text(file, name, &length);
  seek(file, information, SEEK_SET);
  put_number(file, length, nullptr);
  // The 16 stands for the two length numbers before the texts. With the path a.c and the language
  // C/C++ the offset field lies 16 + 3 + 5 = 24 bytes past IL_FILE_SPECIAL_ENTRIES. A field added
  // before it in the header has to be counted here too.
  const long offset_field = IL_FILE_SPECIAL_ENTRIES + 16 + long(unit.relative_path.size() + unit.language.size());
  seek(file, offset_field, SEEK_SET);
  put_number(file, uint64_t(information), nullptr);
}

// Must not run twice without CFEI_Delete_IL_File_Entry_Data in between, as the collecting asserts
// that the lists are empty.
void CFEI_Generate_IL_File_Entry_Data() {
  if (!P1OPT_output_il_file) kit::kit_assertion_failed(__FILE__, __LINE__, "CFEI_Generate_IL_File_Entry_Data");
  generate_primary_routine_informations();
  unit.generated = true;
}

void CFEI_Delete_IL_File_Entry_Data() {
  if (!P1OPT_output_il_file) kit::kit_assertion_failed(__FILE__, __LINE__, "CFEI_Delete_IL_File_Entry_Data");
  unit = {};
}

// The front end's body holds no entries of its own: the routines are read from their source again.
void CFEI_Write_IL_File(const char* path) {
  // An existing file is emptied. The update later seeks back and overwrites fields, which an
  // append mode would not allow.
  FILE* file = fopen(path, "w+b");
  if (!file) fatal_exit("Could not open the IL file", "fopen", path, errno);
  // A caller may have collected the names earlier; collecting them again would fail the assertion
  // on filled lists.
  if (!unit.generated) CFEI_Generate_IL_File_Entry_Data();
  start_il_file(file);
  CFEI_Update_Header_Special_Entries(file);
  // Buffered output may fail only when it is flushed, so both this call and the closing are
  // checked.
  if (fflush(file) != 0) write_error("intermediate language (2)");
  CFEI_Delete_IL_File_Entry_Data();
  if (fclose(file) != 0) write_error("intermediate language (2)");
}

// Returns the number of paths and gives each a blank entry in files. The paths point into the
// static copy, so a second call makes those of the first invalid.
int CFEI_Setup_IL_File_List(std::vector<char*>* paths) {
  kit::register_messages(il_file_messages, std::size(il_file_messages));
  // The setting may be the command line's own text: split a copy, which the paths point into.
  static std::string list;
  list = P1OPT_il_file_list ? P1OPT_il_file_list : "";
  *paths = IL_File_Split_List(list.data());
  files.assign(paths->size(), il_file_entry{});
  return int(paths->size());
}

// Fills the entry's path, source, language and offset, and returns whether the file can be a
// candidate. It starts from the beginning of the file and, on success, leaves it just after the
// special entries.
bool read_header_special_entries(FILE* file, const char* path, int index) {
  if (!P1OPT_in_crossfile_inlining) kit::kit_assertion_failed(__FILE__, __LINE__, "read_header_special_entries");
  il_file_entry& entry = files[index];
  entry.path = path;
  char header[IL_FILE_HEADER_SIZE];
  // A file that is too short or has another header is passed over without a message; damage after
  // a matching header is diagnosed.
  if (fseek(file, 0, SEEK_SET) != 0 || fread(header, 1, sizeof header, file) != sizeof header ||
      std::string(header, sizeof header) != IL_File_Header_Text()) {
    entry.need_to_read = 0;
    return false;
  }
  const long file_size = size_of(file);
  uint64_t special_length, offset;
  // The two texts, each after its length, then the offset: three numbers in all.
  const uint64_t numbers_length = 3 * sizeof special_length;
  // Reads the fields in the order they were written, and a failed step stops the rest, so no later
  // test sees an unread number. The stored length must equal the 24 bytes of numbers plus both
  // texts, and the offset must lie inside the file.
  const bool ok = get_number(file, &special_length) && get_text(file, file_size, &entry.original_path) &&
                  get_text(file, file_size, &entry.language) && get_number(file, &offset) &&
                  special_length == numbers_length + entry.original_path.size() + entry.language.size() &&
                  offset < uint64_t(file_size);
  if (!ok) {
    diagnose(MSG_INVALID_IL_FILE);
    entry.need_to_read = 0;
    return false;
  }
  entry.routine_information = long(offset);
  entry.need_to_read = 1;
  return true;
}

// Decides for each file whether it is to be read, and returns how many are. files must already
// have an entry for each path, from CFEI_Setup_IL_File_List. Each rejection leaves need_to_read at
// 0 and the loop goes on with the next file.
int CFEI_Read_IL_File_Headers(const std::vector<char*>& paths) {
  const std::string own_path = IL_File_Relative_Path(GLOB_source_file_name, working_directory());
  const std::string own_language = language_of(unit_dialect());
  int candidates = 0;
  for (size_t j = 0; j < paths.size(); ++j) {
    il_file_entry& entry = files[j];
    FILE* file = fopen(paths[j], "rb");
    if (!file) {
      diagnose(MSG_CANNOT_OPEN_IL_FILE, paths[j]);
      entry.path = paths[j];
      entry.need_to_read = 0;
      continue;
    }
    bool candidate = read_header_special_entries(file, paths[j], int(j));
    if (candidate && entry.language != own_language) {
      diagnose(MSG_INCOMPATIBLE_LANGUAGE, paths[j]);
      candidate = false;
    }
    // The unit's own IL file is left out silently, since its routines are already here.
    candidate = candidate && entry.original_path != own_path;
    // Of several files made from one source only the first in the list can stay. The comparison
    // covers all earlier entries, whether or not they are candidates themselves.
    for (size_t earlier = 0; candidate && earlier < j; ++earlier)
      candidate = files[earlier].original_path != entry.original_path;
    if (candidate && !read_routine_information(file, int(j))) {
      diagnose(MSG_INVALID_IL_FILE);
      candidate = false;
    }
    // Replaces the provisional 1 that read_header_special_entries set with the outcome of all the
    // tests.
    entry.need_to_read = candidate;
    candidates += candidate;
    fclose(file);
  }
  if (candidates > 0 && P1OPT_automatic_inlining) {
    for (il_file_entry& entry : files) IL_File_Sort_Names(entry.defined);
    // The collecting below needs empty lists, while unit may hold names meant for an IL file still
    // to be written. They are saved here and restored after the selection.
    const std::vector<std::string> saved_defined = unit.defined, saved_called = unit.undefined_called;
    unit.defined.clear();
    unit.undefined_called.clear();
    generate_primary_routine_informations();
    // Narrows the candidates starting from the routines this unit calls without defining, within
    // the given depth. Without the setting all candidates stay.
    if (P1OPT_resolve_inlinable_il_files)
      IL_File_Select(files, unit.undefined_called, P1OPT_crossfile_inlining_max_depth);
    // Counted again because the selection may have changed which entries are to be read.
    candidates = int(std::count_if(files.begin(), files.end(), [](const il_file_entry& e) { return e.need_to_read; }));
    unit.defined = saved_defined;
    unit.undefined_called = saved_called;
  }
  // The names served only the selection. The path, the source, the language and the mark remain
  // for the calls that follow.
  for (il_file_entry& entry : files) {
    entry.defined.clear();
    entry.called.clear();
  }
  return candidates;
}

// Valid between CFEI_Setup_IL_File_List and CFEI_Free_IL_File_Entries; the index must be below the
// number of paths.
bool CFEI_Is_IL_File_Read_Target(int index) {
  if (files.empty()) kit::kit_assertion_failed(__FILE__, __LINE__, "CFEI_Is_IL_File_Read_Target");
  return files[index].need_to_read;
}

const il_file_entry& CFEI_IL_File_Entry(int index) { return files[index]; }

void CFEI_Report_IL_File_Reading(const char* path, int index) {
  const il_file_entry& entry = files[index];
  fprintf(stderr, "Reading: IL file of %s\n", entry.original_path.c_str());
  if (kit::debug_state().level > 0) fprintf(kit::debug_state().output, "  %s written in %s\n", path, entry.language.c_str());
}

// The file must stand at a length field. It is moved past the field and the bytes counted there; a
// failure is diagnosed and gives false.
bool CFEI_Skip_Header_Special_Entries(FILE* file) {
  uint64_t length;
  if (get_number(file, &length) && length <= uint64_t(size_of(file)) && fseek(file, long(length), SEEK_CUR) == 0)
    return true;
  diagnose(MSG_INVALID_IL_FILE);
  return false;
}

// Both blocks begin with a length that leaves itself out, so the same skipping serves for either.
bool CFEI_Skip_Routine_Information(FILE* file) { return CFEI_Skip_Header_Special_Entries(file); }

void CFEI_Free_IL_File_Entries() { files.clear(); }

// Prints whatever the lists hold at the time. CFEI_Read_IL_File_Headers empties the files' name
// lists before it returns, so after it only their headings and the header data appear.
void CFEI_Dump_IL_File_Entries(FILE* out) {
  fputs("routines undefined but called:\n", out);
  for (const std::string& name : unit.undefined_called) fprintf(out, "  %s\n", name.c_str());
  fputs("routines defined:\n", out);
  for (const std::string& name : unit.defined) fprintf(out, "  %s\n", name.c_str());
  for (size_t index = 0; index < files.size(); ++index) {
    const il_file_entry& entry = files[index];
    for (const std::string& name : entry.defined) fprintf(out, "%s defined in il-file[%zu]\n", name.c_str(), index);
    fprintf(out, "il-file[%zu] call:\n", index);
    for (const std::string& name : entry.called) fprintf(out, "  %s\n", name.c_str());
    fprintf(out, "il-file[%zu]:\n", index);
    fprintf(out, "  il file:       %s\n", entry.path.c_str());
    fprintf(out, "  original file: %s\n", entry.original_path.c_str());
    fprintf(out, "  language:      %s\n", entry.language.c_str());
    fprintf(out, "  need to read:  %s", entry.need_to_read ? "TRUE\n" : "FALSE\n");
  }
}

// Writes this unit's IL file if asked, then goes through the listed files if cross-file inlining
// is on. The paths, the entries and their indexes belong together until the entries are freed at
// the end.
void CFEI_Process_IL_Files() {
  if (P1OPT_output_il_file) {
    std::string name = GLOB_source_file_name ? GLOB_source_file_name : "";
    // Without a slash the search gives npos, and adding 1 wraps to 0, which keeps the whole name.
    // Only the last suffix is cut: src/a.b.c becomes a.b.il, in the working directory.
    name = name.substr(name.find_last_of('/') + 1);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos) name.erase(dot);
    CFEI_Write_IL_File((name + ".il").c_str());
  }
  if (!P1OPT_in_crossfile_inlining) return;
  std::vector<char*> paths;
  CFEI_Setup_IL_File_List(&paths);
  CFEI_Read_IL_File_Headers(paths);
  for (size_t index = 0; index < paths.size(); ++index)
    if (CFEI_Is_IL_File_Read_Target(int(index))) CFEI_Report_IL_File_Reading(paths[index], int(index));
  CFEI_Free_IL_File_Entries();
}
