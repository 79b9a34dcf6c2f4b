// Prints the IL and the symbols to the information stream. The DGOPT_show_ settings choose what is included, and the
// caller writes the heading. A dump changes nothing, and reports an inconsistency as an "ERROR:" line.
#pragma once

#include <cstdint>

#include "const/dtype.h"
#include "disamb/derivation.h"
#include "disamb/disamb.h"
#include "symtab/palign.h"

struct QLOOP;
struct TUSE;
struct asm_operand_flags;

// Whole lines.
void dump_flow_graph();
void dump_flow_graph_dot(const char* graph_name);
void dump_stat(const STAT* stat);
void dump_oper_line(const OPER* op);
void dump_address_factor(int indent, const SUM* sum);
void dump_symbol_record();  // of the current level
void dump_variable_record(const VAR* var, const PACK* pack, int indent);  // `pack` holds it
void dump_temps();
void dump_newline();

// Parts of a line.
void dump_tdef(const TDEF* tdef);
void dump_tuse(const TUSE* tuse);
void dump_value(const VALUE* value);
void dump_dtype(DTYPE dtype);
void dump_size(uint64_t size);
// A value-modulo-modulus pair, such as an alignment: "residue MOD modulus".
void dump_mod_value(PALIGN value);
void dump_qloop_header(const QLOOP* qloop);
void dump_assertion_type(ASSRT_TYPE type);
const char* dis_answer_name(DIS_ANSWER answer);

// The operands of an extended asm statement, to standard error.
void IL1_Dump_Asm_Operands(const STAT* stat);
void IL1_Dump_Asm_Flags(int position, asm_operand_flags flags);
