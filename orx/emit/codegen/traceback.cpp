/*
 * Collects the file and line of each label placed in a routine's code, then writes one entry per
 * routine to the .trace section. A routine is begun, given its labels and ended, which moves its
 * record to the finished list; the section is written from that list. The file snapshot is shared
 * and replaced at each begin, so all entries list the files of the latest one.
 */
#include "codegen/traceback.h"

#include "codegen/source_files.h"
#include "option/settings.h"
#include "vom/directives.h"
#include "vom/linkage.h"

namespace {

constexpr int ENTRY_ALIGN = 8;

struct source_line {
  int file;
  int line;
};

struct traced_routine {
  std::string name;
  std::string end_label;
  std::vector<source_line> lines;  // by label number

  // For a routine foo, the first code label is .Ltb.foo.0, while the letters s and e mark the
  // bounds of its entry.
  std::string label(const std::string& which) const { return ".Ltb." + name + "." + which; }
};

struct {
  traced_routine current;
  std::vector<traced_routine> finished;
  source_file_snapshot files;
} traceback;

void write_difference(const std::string& a, const std::string& b) { VOM_Long_Symbol((a + "-" + b).c_str()); }

void write_counted(const std::string& name) {
  // The count leaves out the terminating zero that follows the text: foo counts 3 but takes 4
  // bytes.
  VOM_Int(name.size());
  VOM_Asciz(name);
}

// The count is of the files filled in; an entry that no file filled is left out.
void write_files() {
  VOM_Long(traceback.files.filled);
  for (const source_file_entry& file : traceback.files.entries) {
    if (file.name_length == 0) continue;
    VOM_Int(file.id);
    write_counted(file.name);
  }
}

void write_entry(const traced_routine& routine) {
  const std::string start = routine.label("s"), end = routine.label("e");
  VOM_Local_Label(start.c_str());
  VOM_Long_Symbol(routine.name.c_str());
  VOM_Long_Symbol(routine.end_label.c_str());
  // Includes the padding, since the end label comes after the last alignment.
  write_difference(end, start);
  VOM_Long(routine.lines.size());
  int number = 0;
  for (const source_line& place : routine.lines) {
    write_difference(routine.label(std::to_string(number++)), routine.name);
    VOM_Int(place.file);
    VOM_Int(place.line);
  }
  write_counted(routine.name);
  VOM_Balign_Unindented(ENTRY_ALIGN);
  write_files();
  VOM_Balign_Unindented(ENTRY_ALIGN);
  VOM_Local_Label(end.c_str());
}

}  // namespace

// The routine's statements are built before its code, so the files they name are registered by now.
void TSCG_Begin_Routine_Trace_Labels() {
  traceback.current = {GLOB_routine_name, VOM_Routine_End_Label(), {}};
  traceback.files = copy_source_file_table();
}

void TSCG_Emit_Trace_Label(int file, int line) {
  traced_routine& routine = traceback.current;
  // The size before the push is the new label's number, so label n belongs to lines[n], as
  // write_entry assumes when it counts from 0.
  VOM_Local_Label(routine.label(std::to_string(routine.lines.size())).c_str());
  routine.lines.push_back({file, line});
}

void TSCG_End_Routine_Trace_Labels() { traceback.finished.push_back(std::move(traceback.current)); }

void TSCG_Emit_Trace_Section() {
  VOM_Section(".trace", "\"a\"");
  for (const traced_routine& routine : traceback.finished) write_entry(routine);
  traceback.finished.clear();
}
