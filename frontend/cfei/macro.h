// Writes the macro definitions and removals that the front end processes as preprocessor lines, so that the macro
// environment of a compilation can be read back (-Zoutput_defined_macros; with -Zoutput_macro_definitions the lines
// carry the parameters and replacement texts).
#pragma once

#include <cstdio>

#include "kit/macros.h"

// Where the report goes; standard output unless set.
extern FILE* macro_report_file;

void print_defined_macro(const kit::a_macro* macro);
void CFEI_Report_Predefined_Macros();
void CFEI_Report_Command_Line_Marker();
void CFEI_Report_Undef(const char* name);
// "#line 1 \"<name>\"".
void write_macro_marker(const char* name);

// Fills the kit's macro hooks; before the source is read.
void CFEI_Install_Macro_Hooks();
