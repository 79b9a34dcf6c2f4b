// The macro report: a marker line before the predefined macros and another before those of the command line, then
// one #define or #undef line for each definition or removal in the order the front end meets them.

#include "cfei/macro.h"

#include "option/settings.h"

FILE* macro_report_file = nullptr;

namespace {

FILE* out() { return macro_report_file ? macro_report_file : stdout; }

// "(a, b)" as "(a,b)".
void write_parameters(const char* parameters) {
  for (const char* c = parameters; *c; ++c)
    if (*c != ' ' && *c != '\t') fputc(*c, out());
}

}  // namespace

void write_macro_marker(const char* name) {
  const kit::a_preprocessing_output_mode& mode = kit::preprocessing_output_mode();
  const bool short_markers = mode.old_c || mode.old_style_preprocessing;
  fprintf(out(), "%s 1 \"<%s>\"\n", short_markers ? "#" : "#line", name);
}

void print_defined_macro(const kit::a_macro* macro) {
  // The macros whose value the front end computes (__LINE__, __FILE__) have no replacement text.
  if (!macro->body) return;
  fprintf(out(), "#define %s", macro->name);
  if (P1OPT_output_macro_definitions) {
    if (macro->parameters) write_parameters(macro->parameters);
    fprintf(out(), " %s", macro->body);
  }
  fputc('\n', out());
}

void CFEI_Report_Command_Line_Marker() {
  if (P1OPT_output_defined_macros) write_macro_marker("command-line");
}

void CFEI_Report_Undef(const char* name) {
  if (P1OPT_output_defined_macros && name) fprintf(out(), "#undef %s\n", name);
}
