// What the later phases ask about the symbols of the IL's producer.
#pragma once

#include "symtab/internal_variables.h"
#include "symtab/sym_info.h"

inline VAR* Internal_Variable_Template(DTYPE dtype) { return IL1_Generate_Internal_Variable_Template(dtype); }
inline VAR* Internal_Vector_Template(DTYPE dtype) { return IL1_Generate_Internal_Vector_Template(dtype); }
VAR* String_Literal_Symbol(const char* text);

// Each null when the symbol has none: a parameter's local copy, the pointer that the symbol is reached through, and
// what a pointer symbol points to.
inline VAR* Param_Copy_Var_Of(const VAR* symbol) { return SYM_Param_Copy_Var(symbol); }
inline VAR* Base_Symbol_Of(const VAR* symbol) { return SYM_Base_Symbol(symbol); }
inline VAR* Pointee_Symbol_Of(const VAR* symbol) { return SYM_Pointee_Symbol(symbol); }

// Where a variable of the producer lies in the frame.
struct symbol_location {
  static constexpr int64_t kUnknown = 1;  // the variable has no place

  int64_t offset = kUnknown;
  VAR* symbol = nullptr;
};
symbol_location PACK_Symbol_Address_Offset(fe_entity* variable);

// Null when the variable has no packet.
const char* PACK_Symbol_Packet_Name(fe_entity* variable);
