// The one place through which directives, labels, comments and instruction lines reach the assembly file.
// While `asm_output_file` is not open, nothing is written and no section switch is remembered.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

struct VALUE;

// Sections. A switch to the current section writes nothing; `flags` may be null.

void VOM_Text_Section();
void VOM_Data_Section();
void VOM_Data_Section_B();
void VOM_Bss_Section();
void VOM_Section(const char* name, const char* flags = nullptr);
void VOM_Push_Section(const char* name, const char* flags = nullptr);
void VOM_Pop_Section();
// For use after text that may have switched sections on its own, and for a new file: the next switch is written.
void VOM_Forget_Section();

// Symbols and labels.

enum LABEL_CLASS { LABEL_GLOBAL, LABEL_STATIC, LABEL_LOCAL };

void VOM_Label(const char* name, LABEL_CLASS label_class);
void VOM_Local_Label(const char* name);
void VOM_Globl(const char* name);
void VOM_Local(const char* name);
void VOM_Weak(const char* name);
void VOM_Hidden(const char* name);
void VOM_Protected(const char* name);
void VOM_Internal(const char* name);
void VOM_Type_Object(const char* name);
void VOM_Type_Function(const char* name);
void VOM_Size(const char* name, uint64_t size);
void VOM_Size_To_Here(const char* name);
void VOM_Comm(const char* name, uint64_t size, int alignment);
void VOM_Tls_Common(const char* name, uint64_t size, int alignment);
void VOM_Set_Symbol(const char* name, const char* value);
void VOM_Set_Value(const char* name, uint64_t value, const char* comment = nullptr);

// Alignment and data.

void VOM_Balign(int alignment);
void VOM_Balign_Unindented(int alignment);
// In decimal; a long has 8 bytes.
void VOM_Byte(uint8_t value);
void VOM_Short(uint16_t value);
void VOM_Int(uint32_t value);
void VOM_Long(uint64_t value);
void VOM_Long_Symbol(const char* expression);
void VOM_Long_Symbol_B(const char* expression);
// In hexadecimal.
void VOM_Data1(uint64_t value);
void VOM_Data2(uint64_t value);
void VOM_Data4(uint64_t value);
void VOM_Data8(uint64_t value);
void VOM_Data4_Symbol(const char* expression);
void VOM_Data8_Symbol(const char* expression);
void VOM_Uleb128(uint64_t value);
void VOM_Sleb128(int64_t value);
void VOM_Zero(uint64_t bytes);
void VOM_Rept(uint64_t count);
void VOM_Endr();
// Exactly `length` bytes.
void VOM_String(const char* bytes, uint64_t length);
// The text and a zero byte.
void VOM_Asciz(std::string_view text);

// Source files, lines and call frames.

struct loc_item {
  const char* keyword;
  int value;
};

// File 0 is written without a number.
void VOM_File(int number, const char* path);
void VOM_Loc(int file, int line, int column, std::initializer_list<loc_item> items = {});
void VOM_Ident(const char* text);

// Called after each VOM_Loc under P3OPT_emit_traceback_info; installed by the code generator.
extern void (*VOM_trace_label_hook)(int file, int line);

enum CFI_DIRECTIVE {
#define CFI_ROW(id, text, arguments) id,
#include "vom/cfi_directives.def"
};

// Writes as many of the arguments as the directive takes.
void VOM_Emit_Cfi(CFI_DIRECTIVE directive, int first = 0, int second = 0);
void VOM_Emit_Cfi_Sections(const char* kind);

// Comments and free text.

void VOM_Comment(std::string_view text);
// One line, indented by a tab.
void VOM_Instruction(std::string_view text);
void VOM_Emit_Text_Number(const char* text, int number);
// As it stands: no tab, no newline.
void VOM_Text(std::string_view text);

// The second dialect of directives.

enum DEFINE_CLASS { DEFINE_GLOBAL, DEFINE_LOCAL, DEFINE_COMMON };

void VOM_Emit_Comm_Short(const char* name, int alignment, int size);
void VOM_Lcomm(const char* name, bool global);
void VOM_Define_Symbol(const char* name, DEFINE_CLASS define_class, int value);
void VOM_Define_Offset_Symbol(const char* name, const char* base, int offset);
void VOM_Pad(int bytes);
void VOM_Skip(int bytes);
void VOM_Target(int clusters, int memory_cards, int memory_banks, int reference_alignment);
void VOM_Basic_Type(const VALUE* constant, int count);

// The writers behind the functions above, each of the same arguments as its function, which only forwards to it. A
// few callers use a writer directly.

void VOM_Section_Text();
void VOM_Section_Data();
void VOM_Section_Data_Alt();
void VOM_Section_Bss();
void VOM_Section_Named(const char* name, const char* flags);
void VOM_Emit_Pushsection(const char* name, const char* flags);
void VOM_Emit_Popsection();
void VOM_Emit_Label(const char* name, LABEL_CLASS label_class);
void VOM_Emit_Local_Label(const char* name);
void VOM_Emit_Globl(const char* name);
void VOM_Emit_Local(const char* name);
void VOM_Emit_Weak(const char* name);
void VOM_Emit_Hidden(const char* name);
void VOM_Emit_Protected(const char* name);
void VOM_Emit_Internal(const char* name);
void VOM_Emit_Type_Object(const char* name);
void VOM_Emit_Type_Function(const char* name);
void VOM_Emit_Size(const char* name, uint64_t size);
void VOM_Emit_Size_To_Here(const char* name);
void VOM_Emit_Comm(const char* name, uint64_t size, int alignment);
void VOM_Emit_Tls_Common(const char* name, uint64_t size, int alignment);
void VOM_Emit_Set_Symbol(const char* name, const char* value);
void VOM_Emit_Set_Value(const char* name, uint64_t value, const char* comment);
void VOM_Emit_Balign(int alignment);
void VOM_Emit_Balign_Plain(int alignment);
void VOM_Emit_Byte(uint8_t value);
void VOM_Emit_Short(uint16_t value);
void VOM_Emit_Int(uint32_t value);
void VOM_Emit_Long(uint64_t value);
void VOM_Emit_Long_Symbol(const char* expression);
void VOM_Emit_Long_Symbol_Alt(const char* expression);
void VOM_Emit_Data1(uint64_t value);
void VOM_Emit_Data2(uint64_t value);
void VOM_Emit_Data4(uint64_t value);
void VOM_Emit_Data8(uint64_t value);
void VOM_Emit_Data4_Symbol(const char* expression);
void VOM_Emit_Data8_Symbol(const char* expression);
void VOM_Emit_Uleb128(uint64_t value);
void VOM_Emit_Sleb128(int64_t value);
void VOM_Emit_Zero(uint64_t bytes);
void VOM_Emit_Rept(uint64_t count);
void VOM_Emit_Endr();
void VOM_Emit_String(const char* bytes, uint64_t length);
void VOM_Emit_Asciz(std::string_view text);
void VOM_Emit_File(int number, const char* path);
void VOM_Emit_Loc(int file, int line, int column, std::initializer_list<loc_item> items);
void VOM_Emit_Ident(const char* text);
void VOM_Emit_Comment(std::string_view text);
void VOM_Emit_Instruction_Text(std::string_view text);
void VOM_Emit_Lcomm(const char* name, bool global);
void VOM_Emit_Define(const char* name, DEFINE_CLASS define_class, int value);
void VOM_Emit_Define_Offset(const char* name, const char* base, int offset);
void VOM_Emit_Pad(int bytes);
void VOM_Emit_Skip(int bytes);
void VOM_Emit_Target_Line(int clusters, int memory_cards, int memory_banks, int reference_alignment);
void VOM_Emit_Data_Value(const VALUE* constant, int count);
