// The texts of types and values: the debug form for dumps and traces, and the form in which the assembler takes them.
#pragma once

#include <string>

#include "const/value.h"
#include "kit/floats.h"

struct LTCONST;

// "SI32", "P64", "string", "REC".
void DTYPE_Append(std::string& text, DTYPE dtype);

// Debug form: "t12(SI32)", "-1=0xff(SI8)", "addr(V.x)(P64)". A missing value prints as an error text.
void VALUE_Append(std::string& text, const VALUE* value);
void TEMP_Append(std::string& text, const TEMP* temp);
void TEMP_Append_Name(std::string& text, const TEMP* temp);
void CONST_Append(std::string& text, const VALUE* constant);
void LTCONST_Append(std::string& text, const LTCONST* ltconst);

// Assembly form: "-1", "0x3ff0000000000000", "(x + 8)".
void VALUE_Append_Asm(std::string& text, const VALUE* value);
// With `prefer_mask_form`, a value that has one is written as a mask immediate.
void CONST_Append_Value(std::string& text, const VALUE* constant, bool prefer_mask_form);
// "(32)0".
void CONST_Append_Bit_Sequence(std::string& text, const VALUE* constant);
void LTCONST_Append_Asm(std::string& text, const LTCONST* ltconst);
// The same into a bounded buffer (text.h), returning the new end: what fits is written, and a full buffer gives its
// end.
#define VALUE_TEXT_APPENDERS(X)                                                                                  \
  X(DTYPE_Append, DTYPE)                                                                                         \
  X(VALUE_Append, const VALUE*)                                                                                  \
  X(TEMP_Append, const TEMP*)                                                                                    \
  X(TEMP_Append_Name, const TEMP*)                                                                               \
  X(CONST_Append, const VALUE*)                                                                                  \
  X(LTCONST_Append, const LTCONST*)                                                                              \
  X(VALUE_Append_Asm, const VALUE*)                                                                              \
  X(CONST_Append_Bit_Sequence, const VALUE*)                                                                     \
  X(LTCONST_Append_Asm, const LTCONST*)
#define VALUE_TEXT_DECLARE_BOUNDED(name, type) char* name(char* buffer, char* end, type argument);
VALUE_TEXT_APPENDERS(VALUE_TEXT_DECLARE_BOUNDED)
#undef VALUE_TEXT_DECLARE_BOUNDED
char* CONST_Append_Value(char* buffer, char* end, const VALUE* constant, bool prefer_mask_form);

// The same, as texts of their own.
std::string DTYPE_Text(DTYPE dtype);
std::string VALUE_Text(const VALUE* value);
std::string VALUE_Asm_Text(const VALUE* value);

std::string CONST_Format_Signed(int64_t value);
std::string CONST_Format_Unsigned(uint64_t value);
// The low `width` bits of `value`; the low 64 of 128.
std::string CONST_Format_Hex(uint64_t value, int width);
// Decimal, "+Inf", "-Inf" or "NaN".
std::string CONST_Format_Float(kit::FloatValue value, kit::FloatKind kind);
std::string CONST_Format_Float32(kit::FloatValue value);
std::string CONST_Format_Float64(kit::FloatValue value);
std::string CONST_Format_Float128(kit::FloatValue value);
// The bit pattern; a comma parts the halves of 16 bytes.
std::string CONST_Format_Float_Hex(kit::FloatValue value, int bytes);
