// What is written around a routine's code: its data, its banners, and the sizes that are known only at its end.

#include <cstring>

#include "option/settings.h"
#include "phase2/life_cycle.h"
#include "phase2/steps.h"
#include "pipeline_phases.h"
#include "symtab/data_output.h"
#include "symtab/frame.h"
#include "symtab/level.h"
#include "symtab/routine_state.h"
#include "util/fatal.h"
#include "util/numeric.h"
#include "util/text.h"
#include "vom/directives.h"

namespace {

// The banner is built in a buffer of fixed size, and names that do not fit in it stop the compilation.
void write_banner(const char* event) {
  constexpr size_t BANNER_BYTES = 4096;
  char text[BANNER_BYTES];
  char* const end = text + sizeof text;
  char* position = buf_printf(text, end, "============ %s ", event);
  position = PHASE2_Append_Routine_Names(position, end);
  position = buf_printf(position, end, " ============");
  if (position == end) limit_exit("Internal buffer overflow.");
  VOM_Comment(text);
}

int64_t frame_size() {
  int64_t size = routine_frame.offset;
  for (const PACK* pack : {routine_frame.spill_pack, routine_frame.argument_area})
    if (pack) size += pack->size;
  if (PHASE2_routine_has_calls) size += PHASE2_register_save_area_size;
  return round_up(size, DEFAULT_STACK_ALIGN);
}

// Padded with zeros, so that the code after it stays aligned.
void write_name_in_text() {
  constexpr int INSTRUCTION_BYTES = 8;
  std::string name = GLOB_demangled_routine_name ? GLOB_demangled_routine_name
                     : GLOB_routine_name         ? GLOB_routine_name
                                                 : compile_list.back().name;
  name.resize(round_up(name.size() + 1, INSTRUCTION_BYTES));
  VOM_Local_Label(format_text(".L_FE.%d", PHASE2_module_routine_count).c_str());
  VOM_String(name.data(), name.size());
}

}  // namespace

void PHASE2_Print_Begin_Banner() { write_banner("Begin"); }

void PHASE2_Layout_Symbols() {
  SYMTAB_Resolve_Delayed_Packs();
  {
    module_level_scope module_level;
    PACK_Layout_Level(/*fix_frame=*/false);
    SYMTAB_Finish_Level();
  }
  PACK_Layout_Level(/*fix_frame=*/true);
  SYMTAB_Finish_Level();
}

void PHASE2_Mark_Routine_End() {
  int64_t size = frame_size();
  VOM_Set_Value(routine_frame.auto_size_name, -size, format_text("%ld Bytes", size).c_str());
  VOM_Size_To_Here(compile_list.back().name);
  if (GLOB_emit_func_name_in_text) write_name_in_text();
  write_banner("End");
}
