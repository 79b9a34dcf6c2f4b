/*
 * Turns each request for a directive, label, data value or comment into assembly text, which goes
 * to a capture string if one is set and otherwise to the output file. Frequent lines are put
 * together from pieces, the others go through a printf-style formatter that flushes pending text
 * first, so that lines keep their order. The name of the current section is shared state: a switch
 * to the section already current writes nothing. The functions generated at the end from a table
 * are thin entries to the writers above them.
 */
#include "vom/directives.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdarg>
#include <limits>
#include <string>

#include "const/value_text.h"
#include "option/settings.h"
#include "source_info/position.h"
#include "util/fatal.h"
#include "util/streams.h"
#include "util/text.h"
#include "vom/string_escape.h"

// Null until installed; `VOM_Emit_Loc` requires it to be set once traceback information is asked
// for.
void (*VOM_trace_label_hook)(int file, int line) = nullptr;

namespace {

constexpr int THREAD_SECTION_ALIGN = 16;

// Indexed by CFI_DIRECTIVE. The table and the enumeration are generated from the same .def file,
// so a row's position is its enumerator's value.
constexpr struct {
  const char* name;
  int argument_count;
} cfi_directive_table[] = {
#define CFI_ROW(id, text, arguments) {text, arguments},
#include "vom/cfi_directives.def"
};

// Empty while the section is unknown. No section name that can be written is empty, so the next
// switch is then sure to be written.
std::string current_section;

// A failed write stays in the stream's error flag, which is looked at when the file is closed.
PRINTF_LIKE(1) void emit(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // A capture string takes precedence over the file; with neither, the text is dropped.
  if (asm_capture_text) {
    append_format_list(*asm_capture_text, format, arguments);
  } else if (asm_output_file) {
    // Straight into the stream, which is cheaper than formatting into a string, behind the text already written.
    asm_flush();
    vfprintf(asm_output_file, format, arguments);
  }
  va_end(arguments);
}

// The pieces of a line that `emit_pieces` writes: text, a number in decimal, or one in hexadecimal as "%#x" writes it
// (with "0x" before it unless it is zero).
struct hex_number {
  uint64_t number;
};

// Callers cast their numbers to exactly int64_t or uint64_t, because a plain int would convert
// equally well to either of them or to char and make the call ambiguous.
void append_piece(std::string& line, std::string_view text) { line += text; }
void append_piece(std::string& line, char character) { line += character; }
void append_piece(std::string& line, int64_t number) { append_decimal(line, number); }
void append_piece(std::string& line, uint64_t number) {
  // Only 2^63 and above go on to the code below, as the cast would turn them negative.
  if (number <= uint64_t(std::numeric_limits<int64_t>::max())) return append_decimal(line, int64_t(number));
  // digits10 is 19 here, while the largest value, 18446744073709551615, has 20 digits. No room is
  // needed for a closing zero, since to_chars writes none.
  char digits[std::numeric_limits<uint64_t>::digits10 + 1];
  line.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
}
void append_piece(std::string& line, hex_number piece) {
  if (piece.number != 0) line += "0x";
  // At two hexadecimal digits a byte, 16 characters hold the largest value.
  char digits[2 * sizeof piece.number];
  line.append(digits, std::to_chars(digits, digits + sizeof digits, piece.number, 16).ptr - digits);
}

// One line, put together from its pieces in order. Every datum, label and size of the data sections and every line
// entry takes this form: a format would be parsed again for each of them.
template <typename... Pieces>
void emit_pieces(const Pieces&... pieces) {
  if (!asm_output_is_open()) return;
  static std::string line;  // kept for its capacity
  line.clear();
  std::string& text = asm_line_text(line);
  (append_piece(text, pieces), ...);
  asm_end_line(text, line);
}

void emit_quoted_line(const char* directive, std::string_view bytes) {
  if (!asm_output_is_open()) return;
  std::string line = directive;
  line += '"';
  // The length is passed along, so a zero byte inside the text is escaped like any other control
  // character and does not end it.
  CFEI_Append_String_Chars(line, bytes.data(), bytes.size());
  asm_write(line += "\"\n");
}

void emit_hex_line(const char* directive, uint64_t value) { emit_pieces(directive, hex_number{value}, '\n'); }

void emit_section_line(const char* directive, const char* name, const char* flags) {
  require(VOM_Is_Section_Name(name), "Section name that the assembler cannot read");
  // A blank, tab or comma would end an unquoted name: "my data" has to be written with its quotes.
  // The flags get none here and go out as given, after a comma.
  const char* quote = std::string_view(name).find_first_of(" \t,") != std::string_view::npos ? "\"" : "";
  emit("\t%s %s%s%s%s%s\n", directive, quote, name, quote, flags ? "," : "", flags ? flags : "");
}

// Whether the directive has to be written.
bool enter_section(const char* name) {
  // The name must not be remembered while no output is open: the switch was never written, and
  // recording it would suppress the same switch once output opens.
  if (!asm_output_is_open() || current_section == name) return false;
  current_section = name;
  return true;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

bool VOM_Is_Section_Name(std::string_view name) {
  return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
    // The cast keeps bytes from 0x80 up, which are negative where char is signed, from passing for
    // control characters.
    return c == '"' || static_cast<unsigned char>(c) < ' ' || c == '\x7f';
  });
}

void VOM_Section_Text() {
  if (enter_section(".text")) emit("\t.text\n");
}

void VOM_Section_Data() {
  if (enter_section(".data")) emit("\t.data\n");
}

void VOM_Section_Bss() {
  if (enter_section(".bss")) emit("\t.section\t.bss\n");
}

void VOM_Section_Named(const char* name, const char* flags) {
  if (!enter_section(name)) return;
  emit_section_line(".section", name, flags);
  // Matched by prefix, so a name such as ".tdata.x" counts too. The alignment goes out only
  // together with a written switch, because of the return above.
  if (starts_with(name, ".tdata") || starts_with(name, ".tbss")) VOM_Balign(THREAD_SECTION_ALIGN);
}

// The remembered section is left as it is, since the matching `.popsection` brings the assembler
// back to it.
void VOM_Emit_Pushsection(const char* name, const char* flags) { emit_section_line(".pushsection", name, flags); }
void POSITION_Emit_File_Directives() { POSITION_Emit_File_Directives(VOM_File); }

void VOM_Emit_Popsection() { emit("\t.popsection\n"); }
void VOM_Forget_Section() { current_section.clear(); }

void VOM_Emit_Label(const char* name, LABEL_CLASS label_class) {
  require(!asm_output_is_open() || (label_class >= LABEL_GLOBAL && label_class <= LABEL_LOCAL), "Bad label class");
  // Only a global label gets a line before it; static and local ones are written alike.
  if (label_class == LABEL_GLOBAL) emit_pieces("\t.globl ", name, '\n');
  emit_pieces(name, ":\n");
}

void VOM_Emit_Local_Label(const char* name) { VOM_Label(name, LABEL_LOCAL); }
void VOM_Emit_Globl(const char* name) { emit_pieces("\t.globl\t", name, '\n'); }
void VOM_Emit_Local(const char* name) { emit("\t.local\t%s\n", name); }
void VOM_Emit_Weak(const char* name) { emit("\t.weak %s\n", name); }
void VOM_Emit_Hidden(const char* name) { emit("\t.hidden %s\n", name); }
void VOM_Emit_Protected(const char* name) { emit("\t.protected %s\n", name); }
void VOM_Emit_Internal(const char* name) { emit("\t.internal %s\n", name); }
void VOM_Emit_Type_Object(const char* name) { emit_pieces("\t.type\t", name, ",@object\n"); }
void VOM_Emit_Type_Function(const char* name) { emit_pieces("\t.type\t", name, ",@function\n"); }
void VOM_Emit_Size(const char* name, uint64_t size) { emit_pieces("\t.size\t", name, ',', size, '\n'); }
// `.-name` is the distance from the label to the current place, so this has to come right after
// the object's last byte and in the label's section.
void VOM_Emit_Size_To_Here(const char* name) { emit("\t.size\t%s,\t.-%s\n", name, name); }
void VOM_Emit_Set_Symbol(const char* name, const char* value) { emit_pieces("\t.set\t", name, ',', value, '\n'); }

void VOM_Emit_Comm(const char* name, uint64_t size, int alignment) {
  emit(".comm %s,%" PRIu64 ",%d\n", name, size, alignment);
}

void VOM_Emit_Tls_Common(const char* name, uint64_t size, int alignment) {
  emit("\t.tls_common %s,%" PRIu64 ",%d\n", name, size, alignment);
}

// The comment shares the line with the directive, so it must not hold a line break.
void VOM_Emit_Set_Value(const char* name, uint64_t value, const char* comment) {
  emit("\t.set\t%s,\t0x%" PRIx64 "%s%s\n", name, value, comment ? "\t# " : "", comment ? comment : "");
}

void VOM_Emit_Balign(int alignment) { emit_pieces("\t.balign ", int64_t{alignment}, '\n'); }
void VOM_Emit_Balign_Plain(int alignment) { emit(".balign %d\n", alignment); }
// The cast keeps the low 8 bits and drops the sign, so -1 is written as 255. `VOM_Emit_Short` does
// the same with 16 bits, where -1 becomes 65535.
void VOM_Emit_Byte(int value) { emit_pieces("\t.byte\t", uint64_t{uint8_t(value)}, '\n'); }
void VOM_Emit_Short(int value) { emit_pieces("\t.short\t", uint64_t{uint16_t(value)}, '\n'); }
void VOM_Emit_Int(uint32_t value) { emit_pieces("\t.int\t", uint64_t{value}, '\n'); }
void VOM_Emit_Long(uint64_t value) { emit_pieces("\t.long\t", value, '\n'); }
void VOM_Emit_Long_Symbol(const char* expression) { emit_pieces("\t.long\t", expression, '\n'); }
// Here and in the three functions below, the value is not cut to the width of the directive,
// unlike in `VOM_Emit_Byte`.
void VOM_Emit_Data1(uint64_t value) { emit_hex_line("\t.byte\t", value); }
void VOM_Emit_Data2(uint64_t value) { emit_hex_line("\t.2byte\t", value); }
void VOM_Emit_Data4(uint64_t value) { emit_hex_line("\t.4byte\t", value); }
void VOM_Emit_Data8(uint64_t value) { emit_hex_line("\t.8byte\t", value); }
void VOM_Emit_Data4_Symbol(const char* expression) { emit("\t.4byte\t%s\n", expression); }
void VOM_Emit_Data8_Symbol(const char* expression) { emit("\t.8byte\t%s\n", expression); }
void VOM_Emit_Uleb128(uint64_t value) { emit_hex_line("\t.uleb128 ", value); }
// Written in decimal with its sign, since the hexadecimal form of a negative number would read as
// a large positive one.
void VOM_Emit_Sleb128(int64_t value) { emit("\t.sleb128 %" PRId64 "\n", value); }
void VOM_Emit_Zero(uint64_t bytes) { emit_pieces("\t.zero\t", bytes, '\n'); }
// Repeats the lines up to the matching `.endr`, so each call needs a later `VOM_Emit_Endr`.
void VOM_Emit_Rept(uint64_t count) { emit("\t.rept\t%" PRIu64 "\n", count); }
void VOM_Emit_Endr() { emit("\t.endr\n"); }

// .string adds a zero byte, so it can stand only for bytes that end in one.
void VOM_Emit_String(const char* bytes, uint64_t length) {
  // The four bytes of "abc" with its zero become `.string "abc"`, and the three bytes without it
  // `.ascii "abc"`. A length of 0 takes the second form, and the test for it keeps the index from
  // running below the start.
  if (length > 0 && bytes[length - 1] == '\0')
    emit_quoted_line("\t.string\t", {bytes, length - 1});
  else
    emit_quoted_line("\t.ascii\t", {bytes, length});
}

void VOM_Emit_Asciz(std::string_view text) { emit_quoted_line("\t.asciz\t", text); }

void VOM_Emit_File(int number, const char* path) {
  // Number 0 gives the form without a number, `.file "a.c"`, and 2 gives `.file 2 "a.c"`. The
  // temporary string lives until the end of the full expression, so its pointer holds for the
  // whole call.
  emit_quoted_line(number == 0 ? "\t.file " : format_text("\t.file %d ", number).c_str(), path);
}

void VOM_Emit_Loc(int file, int line, int column, std::initializer_list<loc_item> items) {
  // The line stays open until the newline below, so nothing else may be written in between.
  emit_pieces("\t.loc\t", int64_t{file}, ' ', int64_t{line}, ' ', int64_t{column});
  for (const loc_item& item : items) emit_pieces(' ', item.keyword, ' ', int64_t{item.value});
  emit_pieces('\n');
  if (!P3OPT_emit_traceback_info) return;
  require(VOM_trace_label_hook, "No writer of trace labels is installed.");
  // Called after the line has been ended, so that whatever the hook writes starts on a fresh line.
  // It is called even when no output is open.
  VOM_trace_label_hook(file, line);
}

void VOM_Emit_Ident(const char* text) { emit_quoted_line("\t.ident ", text); }

void VOM_Emit_Cfi(CFI_DIRECTIVE directive, int first, int second) {
  const auto& row = cfi_directive_table[directive];
  emit("\t%s", row.name);
  if (row.argument_count >= 1) emit("\t%d", first);
  if (row.argument_count >= 2) emit(",%d", second);
  emit("\n");
}

void VOM_Emit_Cfi_Sections(const char* kind) { emit("\t%s\t%s\n", cfi_directive_table[CFI_SECTIONS].name, kind); }

void VOM_Emit_Comment(std::string_view text) { emit_pieces("# ", text, '\n'); }
void VOM_Emit_Instruction_Text(std::string_view text) { emit_pieces('\t', text, '\n'); }
void VOM_Emit_Text_Number(const char* text, int number) { emit("%s%d\n", text, number); }
void VOM_Text(std::string_view text) { asm_write(text); }

// The directive takes the size before the alignment, the reverse of the order of the parameters.
void VOM_Emit_Comm_Short(const char* name, int alignment, int /*unread*/, int size) {
  emit(".comm %s, %d, %d\n", name, size, alignment);
}

void VOM_Emit_Lcomm(const char* name, int /*unread*/, bool global) {
  emit(".lcomm\t%s\n", name);
  if (global) emit(".globl\t%s\n", name);
}

void VOM_Emit_Define(const char* name, DEFINE_CLASS define_class, int value) {
  switch (define_class) {
    case DEFINE_GLOBAL: return emit("%s := 0x%x;\n", name, value);
    case DEFINE_LOCAL: return emit("%s = 0x%x;\n", name, value);
    case DEFINE_COMMON: return emit("%s ::= 0x%x;\n", name, value);
    // With no output open, a bad class does no harm, as nothing would be written anyway.
    default: require(!asm_output_is_open(), "Bad define class");
  }
}

void VOM_Emit_Define_Offset(const char* name, const char* base, int offset) {
  emit("%s = (%s + 0x%x);\n", name, base, offset);
}

void VOM_Emit_Pad(int bytes) { emit("    pad 0x%x;\n", bytes); }
void VOM_Emit_Skip(int bytes) { emit("\t.skip\t0x%x;\n", bytes); }

// No newline is written, so the next text continues this line.
void VOM_Emit_Target_Line(int clusters, int memory_cards, int memory_banks, int reference_alignment) {
  emit("target clusters(%d),memcards(%d),membanks(%d),refalign(%d);", clusters, memory_cards, memory_banks,
       reference_alignment);
}

void VOM_Emit_Data_Value(const VALUE* constant, int count) {
  // A 128-bit constant writes nothing at all, not even the newline.
  if (!asm_output_is_open() || DTYPE_Width(constant->dtype) == 128) return;
  require(DTYPE_Has_Machine_Width(constant->dtype), "Unknown basic type.");
  const std::string text = VALUE_Asm_Text(constant);
  VOM_Text(text);
  // Only operands are written, so the directive must already stand on the line: the text "7" with
  // a count of 3 gives "7,7,7". The value is written once even if the count is below 1.
  for (int copy = 1; copy < count; ++copy) emit(",%s", text.c_str());
  emit("\n");
}

// Two entry points with one effect each.
void VOM_Section_Data_Alt() { VOM_Section_Data(); }
void VOM_Emit_Long_Symbol_Alt(const char* expression) { VOM_Emit_Long_Symbol(expression); }

// The interface that the other subsystems call: each function forwards to its writer.
#define VOM_LAYER(interface, writer, parameters, arguments) \
  void interface parameters { writer arguments; }
#include "vom/directive_layers.def"
#undef VOM_LAYER
