// The one place through which directives, labels, comments and instruction lines reach the assembly file.
// While `asm_output_file` is not open, nothing is written and no section switch is remembered.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

struct VALUE;

struct loc_item {
  const char* keyword;
  int value;
};

enum LABEL_CLASS { LABEL_GLOBAL, LABEL_STATIC, LABEL_LOCAL };
enum DEFINE_CLASS { DEFINE_GLOBAL, DEFINE_LOCAL, DEFINE_COMMON };

// Each directive's interface function and its writer (vom/directive_layers.def says which they are).
#define VOM_LAYER(interface, writer, parameters, arguments) \
  void interface parameters;                                \
  void writer parameters;
#include "vom/directive_layers.def"
#undef VOM_LAYER

// The assembler's file directives of the source files that positions name, through VOM_File.
void POSITION_Emit_File_Directives();

// The interface's default arguments.
void VOM_Section(const char* name, const char* flags = nullptr);
void VOM_Push_Section(const char* name, const char* flags = nullptr);
void VOM_Set_Value(const char* name, uint64_t value, const char* comment = nullptr);
void VOM_Loc(int file, int line, int column, std::initializer_list<loc_item> items = {});

// Whether a section of this name can be written: the assembler takes any text but a quote or a control character,
// quoted where it holds a blank or a comma.
bool VOM_Is_Section_Name(std::string_view name);

// For use after text that may have switched sections on its own, and for a new file: the next switch is written.
void VOM_Forget_Section();

// Called after each VOM_Loc under P3OPT_emit_traceback_info; installed by the code generator.
extern void (*VOM_trace_label_hook)(int file, int line);

enum CFI_DIRECTIVE {
#define CFI_ROW(id, text, arguments) id,
#include "vom/cfi_directives.def"
};

// Writes as many of the arguments as the directive takes.
void VOM_Emit_Cfi(CFI_DIRECTIVE directive, int first = 0, int second = 0);
void VOM_Emit_Cfi_Sections(const char* kind);

void VOM_Emit_Text_Number(const char* text, int number);
// As it stands: no tab, no newline.
void VOM_Text(std::string_view text);

void VOM_Emit_Comm_Short(const char* name, int alignment, int unread, int size);
