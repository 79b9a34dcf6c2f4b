// The two debugging outputs of the front end's IL: its display on standard output, and the unit written back as C.

#include "cfei/il_output.h"

#include <cstdio>

#include "kit/c_output.h"
#include "kit/display.h"
#include "kit/operations.h"
#include "vom/string_escape.h"

void CFEI_Display_IL() {
  const kit::an_il_header& header = kit::il_header();
  const char* name = header.primary_source_file ? header.primary_source_file->file_name : "";
  printf("Display of IL produced by the compilation of \"%s\"\n", name);
  kit::kit_display_file_scope_il();
  for (int region = kit::file_scope_region + 1; region <= header.region_count; ++region) {
    const kit::a_scope* scope = header.region_scopes[region];
    if (scope && scope->kind == kit::sck_function) kit::kit_display_routine_region_il(region);
  }
  fflush(stdout);
}

void CFEI_Set_Input_File(const char* suffix) {
  kit::c_output_suffix() = suffix;
  // The C generator's settings, which the assembly writer's strings share from now on.
  string_escape_options.escape_question_mark = true;
  string_escape_options.no_alert_escape = true;
  kit::kit_generate_c_output();
}
