// Writes the line marker of a statement and hands it to its generator.

#include "fcg/generators.h"
#include "fcg/temp_movement.h"
#include "source_info/position.h"
#include "util/fatal.h"
#include "vom/directives.h"
#include "vom/instruction_forms.h"
#include "vom/instructions.h"

namespace {

// The line of the latest statement that had a position, and the line of the latest marker. They carry over from one
// routine to the next unless line directives are on, when each routine's first statement gets a marker.
int fcg_current_line = 0, fcg_current_file = 0;
int fcg_last_line = 0, fcg_last_file = 0;

const STAT* fcg_current_stat = nullptr;

// A statement without a position is on the line of the one before it.
void mark_line(const POSITION* position) {
  if (!POSITION_Is_Unknown(position)) {
    const POSITION_LOCATION location = POSITION_Get_Location(position);
    fcg_current_line = int(location.line);
    fcg_current_file = int(location.file_id);
  }
  const bool new_line = fcg_current_line != fcg_last_line && fcg_current_line != 0;
  const bool new_file = fcg_current_file != fcg_last_file && fcg_current_file != 0;
  if (!new_line && !new_file) return;
  fcg_last_line = fcg_current_line;
  fcg_last_file = fcg_current_file;
  VOM_Emit_Text_Number("# line ", fcg_current_line);
  if (P3OPT_emit_line_numbers) VOM_Loc(fcg_current_file, fcg_current_line, 0);
}

// Most generators need only the operation; those of the linkage, branches and plain inline assembly also its place.
template <void (*GENERATE)(const OPER*)>
void of_operation(const STAT* stat) {
  GENERATE(stat->oper);
}

void no_code(const STAT*) {}

void plain_operation(const STAT* stat) { FCG_Gen_Plain_Operation(stat->oper); }

// One row of fcg/generators.def.
struct statement_generator_row {
  operation_group group;
  FCG_Statement_Generator generator;
};
constexpr statement_generator_row STATEMENT_GENERATORS[] = {
#define GENERATOR(group, generator) {OP_##group, generator},
#include "fcg/generators.def"
};

}  // namespace

void FCG_Reset_Line_State() {
  if (!P3OPT_emit_line_numbers) return;
  constexpr int NO_LINE = -1, NO_MARKER = -2;
  fcg_current_line = fcg_current_file = NO_LINE;
  fcg_last_line = fcg_last_file = NO_MARKER;
}

FCG_Statement_Generator FCG_Generator_Of(operation_word word) {
  for (const statement_generator_row& row : STATEMENT_GENERATORS)
    if (word.is(row.group)) return row.generator;
  return VOM_Instruction_Form(word.group()) ? plain_operation : nullptr;
}

const STAT* FCG_Current_Stat() { return fcg_current_stat; }

void FCG_Set_Current_Stat(const STAT* stat) { fcg_current_stat = stat; }

void FCG_Generate_Statement(const STAT* stat) {
  const OPER* op = stat->oper;
  mark_line(op->position);
  const FCG_Statement_Generator generate = FCG_Generator_Of(*op);
  require(generate, "Unexpected IL-2");
  if (generate == no_code) return;

  FCG_Lock_Operands(op);
  if (!OPER_Is_Entry(op)) FCG_Bind_Fixed_Registers(op);
  generate(stat);
  FCG_Unlock_Operands(op);
  for (const VALUE* result : op->defs())
    if (VOM_Vector_Length_Is(result)) VOM_Reset_Vector_Length();
}
