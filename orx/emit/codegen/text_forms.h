// The IL's printers as strings for the code generator's dumps, each cut where its text would leave a dump's column,
// and the two small texts of the code generator itself.
#pragma once

#include <string>

#include "codegen/machine/loc.h"

struct OPER;
struct LTCONST;
struct VAR;
struct TEMP;
struct POSITION;

std::string Format_IL_Value(const VALUE* value);
std::string Format_IL_Operation(const OPER* op);
std::string Format_Ltconst(const LTCONST* ltconst);
std::string Format_Constant(const VALUE* constant);
std::string Format_Ltconst_Asm(const LTCONST* ltconst);
std::string Format_Opcode_Name(operation_group group);
std::string Format_IL_Symbol(const VAR* var);
std::string Format_Temp(const TEMP* temp);

// Empty for no position, the unknown one and one without a file.
std::string Position_File_Name(const POSITION* position);
// "[ " and the location's text, resolved, and " ]".
std::string LOC_Format_Bracketed(LOC loc);

// A branch to the label of a compact mi.
void TS_Emit_Long_Branch(const std::string& label);
