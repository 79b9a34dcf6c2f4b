// Writes the line marker of a statement and hands it to its generator.

#include "fcg/generators.h"
#include "fcg/temp_movement.h"
#include "source_info/position.h"
#include "util/fatal.h"
#include "vom/directives.h"
#include "vom/instructions.h"

namespace {

// The line of the latest statement that had a position, and the line of the latest marker. They carry over from one
// routine to the next unless line directives are on, when each routine's first statement gets a marker.
int fcg_current_line = 0, fcg_current_file = 0;
int fcg_last_line = 0, fcg_last_file = 0;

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

void generate(const STAT* stat) {
  const OPER* op = stat->oper;
  switch (op->group()) {
    case OP_LD2:
    case OP_ST2: return FCG_Gen_Scalar_Access(op);
    case OP_LEA: return FCG_Gen_Address(op);
    case OP_LI: return FCG_Gen_Load_Immediate(op);
    case OP_ASSIGN: return FCG_Gen_Copy(op);
    case OP_FCNV:
    case OP_FIX:
    case OP_ILFLOAT: return FCG_Gen_Conversion(op);
    case OP_BSWP: return FCG_Gen_Byte_Swap(op);
    case OP_COMB:
    case OP_MCOMB: return FCG_Gen_Pair(op);
    case OP_GETHI:
    case OP_GETLO:
    case OP_MGETHI:
    case OP_MGETLO: return FCG_Gen_Half(op);
    case OP_IF_EQT:
    case OP_IF_REL:
    case OP_IF_CMPZ: return FCG_Gen_Branch(stat);

    case OP_LVL: return FCG_Gen_Set_Length(op);
    case OP_VASSIGN: return FCG_Gen_Vector_Copy(op);
    case OP_VST:
    case OP_VST2D:
    case OP_PVST: return FCG_Gen_Vector_Store(op);
    case OP_VGT:
    case OP_VSC: return FCG_Gen_Gather_Or_Scatter(op);
    case OP_LSV:
    case OP_LVS: return FCG_Gen_Element_Move(op);
    case OP_LVM: return FCG_Gen_Set_Mask_Words(op);
    case OP_SVM: return FCG_Gen_Get_Mask_Words(op);

    case OP_LENTRY_AU: return FCG_Gen_Entry(stat);
    case OP_LCALL_AU: return FCG_Gen_Call(op);
    case OP_LCALL_AU_V: return FCG_Gen_Vector_Call(op);
    case OP_LRET_AU: return FCG_Gen_Return(op);
    case OP_ASM: return FCG_Gen_ASM(stat);
    case OP_EASM: return FCG_Gen_EASM(op);
    default: require(FCG_Gen_Plain_Operation(op), "Unexpected IL-2");
  }
}

}  // namespace

void FCG_Reset_Line_State() {
  if (!P3OPT_emit_line_numbers) return;
  constexpr int NO_LINE = -1, NO_MARKER = -2;
  fcg_current_line = fcg_current_file = NO_LINE;
  fcg_last_line = fcg_last_file = NO_MARKER;
}

void FCG_Generate_Statement(const STAT* stat) {
  const OPER* op = stat->oper;
  mark_line(op->position);
  if (OPER_Is_Pseudo(op)) return;

  FCG_Lock_Operands(op);
  if (!OPER_Is_Entry(op)) FCG_Bind_Fixed_Registers(op);
  generate(stat);
  FCG_Unlock_Operands(op);
  for (const VALUE* result : op->defs())
    if (VOM_Vector_Length_Is(result)) VOM_Reset_Vector_Length();
}
