#include "il1/symbol.h"

#include "il1/support_symbols.h"
#include "symtab/frame.h"
#include "symtab/var.h"

VAR* String_Literal_Symbol(const char* text) { return IL1_Pack_String_Literal(text); }

symbol_location PACK_Symbol_Address_Offset(fe_entity* variable) {
  VAR* symbol = SYM_Hook_Symbol_Of(variable);
  if (!symbol || !symbol->pack || !symbol->frame_offset_used) return {symbol_location::kUnknown, symbol};
  const PACK* pack = symbol->pack;
  const bool in_callers_frame = pack->local_parg_copy || pack->parg_block;
  return {pack->offset + symbol->offset - (in_callers_frame ? 0 : routine_frame.il3_size), symbol};
}

const char* PACK_Symbol_Packet_Name(fe_entity* variable) {
  const VAR* symbol = SYM_Hook_Symbol_Of(variable);
  return symbol && symbol->pack ? symbol->pack->name : nullptr;
}
