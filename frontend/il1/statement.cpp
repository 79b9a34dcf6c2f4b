// Turns the body of one routine of the front end's IL into a flow graph of IL-1: each statement kind decides which
// blocks exist, in which order they are made and which edges join them; expressions fill the blocks.
//
// Every conditional branch gets its edges in one order: first to the block reached when the condition fails, then to
// the one reached when it holds (add_flow_edge puts the newest edge first, which makes that the taken one).

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "const/const.h"
#include "il/flow_graph.h"
#include "il1/arith.h"
#include "il1/call.h"
#include "il1/emit.h"
#include "il1/generate.h"
#include "il1/generation_parts.h"
#include "il1/temps.h"
#include "il1/vector_support.h"
#include "kit/operations.h"
#include "oper/construct.h"
#include "oper/operation_word.h"
#include "source_info/position.h"
#include "symtab/routine_state.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"
#include "util/fatal.h"

namespace {

struct generation_state {
  kit::a_scope* scope = nullptr;
  kit::a_statement* statement = nullptr;
  VALUE* vector_mask = nullptr;    // null until first asked: the shared "no mask"
  VALUE* vector_length = nullptr;  // null: the machine's
  VALUE* assigned_goto_target = nullptr;
  // The run-time bound of each variable-length level, by its array type.
  std::unordered_map<const kit::a_type*, VALUE*> vla_bounds;
  // The address of each variable-length array's storage.
  std::unordered_map<const kit::a_variable*, VALUE*> vla_bases;
  // The stack pointer before each allocation of a variable-length array, innermost last.
  std::vector<VALUE*> vla_stack_marks;
  // The number of marks, from the outermost, that an alloca since then has made unusable for giving space back.
  size_t vla_marks_kept = 0;
};

generation_state state;

// The symbol tables give each label of the routine its record when the routine begins.
sym_label_record* record_of(kit::a_label* label) {
  if (!label->be_info) label->be_info = SYM_New_Label_Record();
  return SYM_Label_Record(label);
}

void add_pending_goto(kit::a_label* label, BBLOCK* block) {
  if (!block) return;
  sym_label_record* record = record_of(label);
  auto* cell = static_cast<sym_label_pending*>(IL1_Alloc(sizeof(sym_label_pending)));
  *cell = sym_label_pending{block, record->pending};
  record->pending = cell;
}

bool has_edge(const BBLOCK* from, const BBLOCK* to) {
  for (const BBLOCK* succ : from->succs)
    if (succ == to) return true;
  return false;
}

POSITION* position_of(kit::a_source_position position) {
  if (!position.seq) return UNKNOWN_POSITION;
  kit::a_source_file* file = nullptr;
  uint32_t line = 0;
  kit::conv_seq_to_file_and_line(position.seq, &file, &line);
  return file ? POSITION_Create(position.column, line, file->full_name) : UNKNOWN_POSITION;
}

BBLOCK* ensure_current_block() { return IL1_Current_Bblock() ? IL1_Current_Bblock() : IL1_New_Current_Bblock(); }

// After a jump: the code that follows, if any, starts a block that nothing reaches yet.
void after_jump(const kit::a_statement* statement) {
  if (statement->next)
    IL1_New_Current_Bblock();
  else
    IL1_Clear_Current_Bblock();
}

void add_branch_edges(BBLOCK* from, BBLOCK* if_false, BBLOCK* if_true) {
  add_flow_edge(from, if_false);
  add_flow_edge(from, if_true);
}

// `if (condition != 0) goto body; else goto exit;` at the end of the current block.
void IL1_Gen_Loop_Test(kit::an_expr_node* condition, BBLOCK* body, BBLOCK* exit) {
  VALUE* value = condition ? IL1_Gen_Expression(condition) : CONST_Int(DTYPE_SI32, 1);
  IL1_Emit(IL1_New_If_Eqt(value, CONST_Make_Truth(value->dtype, false), CMP_NE, BRANCH_SLIGHTLY_UNLIKELY));
  add_branch_edges(IL1_Current_Bblock(), exit, body);
}

comparison_code counted_predicate(kit::an_expr_operator_kind op, bool swapped) {
  require(op >= kit::eok_eq && op <= kit::eok_le, "A counted loop is tested with a relation.");
  const comparison_code predicate = IL1_Compare_Predicate(op);
  return swapped ? OPER_Comp_Swap(predicate) : predicate;
}

void IL1_Gen_Counted_Loop_Test(kit::an_expr_node* condition, kit::an_expr_node* induction, VALUE* limit, BBLOCK* body,
                               BBLOCK* exit) {
  VALUE* value = IL1_Gen_Expression(induction);
  const kit::an_expr_operator_kind op = condition->operation.kind;
  const bool swapped = condition->operation.operands != induction;
  const comparison_code predicate = counted_predicate(op, swapped);
  const bool equality = op == kit::eok_eq || op == kit::eok_ne;
  IL1_Emit(equality ? IL1_New_If_Eqt(value, limit, predicate, BRANCH_SLIGHTLY_LIKELY)
                    : IL1_New_If_Rel(value, limit, predicate, BRANCH_SLIGHTLY_LIKELY));
  add_branch_edges(IL1_Current_Bblock(), exit, body);
}

void IL1_Gen_If(kit::a_statement* statement) {
  VALUE* condition = IL1_Gen_Expression(statement->expr);
  IL1_Gen_Test_Nonzero(condition);
  BBLOCK* test = IL1_Current_Bblock();
  BBLOCK* join = IL1_New_Current_Bblock();
  auto arm = [&](kit::a_statement* arm_statement) {
    if (!arm_statement) return join;
    BBLOCK* first = IL1_New_Current_Bblock();
    IL1_Gen_Statement(arm_statement);
    add_flow_edge(IL1_Current_Bblock(), join);
    return first;
  };
  BBLOCK* then_block = arm(statement->if_stmt.then_statement);
  BBLOCK* else_block = arm(statement->if_stmt.else_statement);
  add_branch_edges(test, else_block, then_block);
  IL1_Set_Current_Bblock(join);
}

// Under a vector condition both arms run, each under its mask.
void IL1_Gen_Vector_If(kit::a_statement* statement) {
  VALUE* condition = IL1_Gen_Expression(statement->expr);
  VALUE* saved = current_vector_mask();
  if (kit::a_statement* then_statement = statement->if_stmt.then_statement) {
    set_current_vector_mask(condition);
    IL1_Gen_Statement(then_statement);
  }
  if (kit::a_statement* else_statement = statement->if_stmt.else_statement) {
    VALUE* negated = IL1_New_Mask_Temp();
    IL1_Emit_Mneg(negated, condition);
    VALUE* mask = negated;
    if (saved != CONST_No_Mask()) {
      mask = IL1_New_Mask_Temp();
      IL1_Emit_Mand(mask, saved, negated);
    }
    set_current_vector_mask(mask);
    IL1_Gen_Statement(else_statement);
  }
  set_current_vector_mask(saved);
}

bool is_vector_condition(const kit::an_expr_node* condition) {
  return condition->kind == kit::enk_operation && condition->operation.type_kind == kit::tk_vector;
}

// The body of a rotated loop, which ends in the test that repeats it.
void gen_rotated_body(kit::a_statement* statement, BBLOCK* body, BBLOCK* exit, int flag) {
  IL1_Set_Current_Bblock(body);
  IL1_New_Loop_Begin(statement, flag);
  IL1_Gen_Statement(statement->loop.statement);
  ensure_current_block();
  IL1_Gen_Loop_Test(statement->expr, body, exit);
  IL1_Set_Current_Bblock(exit);
}

// Tested before it is entered, and again at the bottom of the body.
void IL1_Gen_While(kit::a_statement* statement) {
  IL1_Convert_Directive_Lists(statement);
  BBLOCK* before = IL1_Current_Bblock();
  BBLOCK* body = new_bblock();
  BBLOCK* exit = new_bblock();
  IL1_Set_Current_Bblock(before);
  IL1_Gen_Loop_Test(statement->expr, body, exit);
  gen_rotated_body(statement, body, exit, 1);
}

void IL1_Gen_End_Test_While(kit::a_statement* statement) {
  IL1_Convert_Directive_Lists(statement);
  BBLOCK* before = IL1_Current_Bblock();
  BBLOCK* body = new_bblock();
  BBLOCK* exit = new_bblock();
  add_flow_edge(before, body);
  gen_rotated_body(statement, body, exit, 0);
}

struct for_blocks {
  BBLOCK* test;
  BBLOCK* body;
  BBLOCK* exit;
};

for_blocks enter_for(kit::a_statement* statement) {
  IL1_Gen_Statement(statement->loop.init);
  BBLOCK* before = ensure_current_block();
  for_blocks blocks{new_bblock(), new_bblock(), new_bblock()};
  add_flow_edge(before, blocks.test);
  IL1_Set_Current_Bblock(blocks.test);
  return blocks;
}

void gen_for_body(kit::a_statement* statement, const for_blocks& blocks) {
  IL1_Set_Current_Bblock(blocks.body);
  IL1_New_Loop_Begin(statement, 1);
  IL1_Gen_Statement(statement->loop.statement);
  if (statement->loop.increment) {
    ensure_current_block();
    IL1_Gen_Expression(statement->loop.increment);
  }
  ensure_current_block();
}

// A loop with one simple induction variable reads its bound once, before it is entered.
bool IL1_Gen_Counted_For(kit::a_statement* statement) {
  kit::an_expr_node *induction, *update, *bound;
  if (!IL1_Find_Loop_Induction(statement, &induction, &update, &bound)) return false;
  const for_blocks blocks = enter_for(statement);
  VALUE* limit = IL1_Gen_Expression(bound);
  IL1_Gen_Counted_Loop_Test(statement->expr, induction, limit, blocks.body, blocks.exit);
  gen_for_body(statement, blocks);
  IL1_Gen_Counted_Loop_Test(statement->expr, induction, limit, blocks.body, blocks.exit);
  IL1_Set_Current_Bblock(blocks.exit);
  return true;
}

void IL1_Gen_For(kit::a_statement* statement) {
  IL1_Convert_Directive_Lists(statement);
  if (IL1_Gen_Counted_For(statement)) return;
  const for_blocks blocks = enter_for(statement);
  IL1_Gen_Loop_Test(statement->expr, blocks.body, blocks.exit);
  gen_for_body(statement, blocks);
  IL1_Gen_Loop_Test(statement->expr, blocks.body, blocks.exit);
  IL1_Set_Current_Bblock(blocks.exit);
}

void IL1_Gen_Goto(kit::a_statement* statement) {
  add_pending_goto(statement->label, IL1_Current_Bblock());
  after_jump(statement);
}

void IL1_Gen_Label(kit::a_statement* statement) {
  BBLOCK* previous = IL1_Current_Bblock();
  BBLOCK* block = IL1_New_Current_Bblock();
  IL1_Edge_To_Current(previous);
  record_of(statement->label)->block = block;
}

void IL1_Gen_Return_Stat(kit::a_statement* statement) {
  ensure_current_block();
  IL1_Gen_Return(statement->expr);
  after_jump(statement);
}

VALUE* IL1_Gen_Block(kit::a_statement* statement) {
  if (!statement->block.statements) return nullptr;
  ensure_current_block();
  const bool has_pragmas = statement->pragmas != nullptr;
  if (has_pragmas) IL1_Apply_Region_Pragmas(statement);
  kit::a_scope* saved_scope = state.scope;
  if (statement->block.assoc_scope) state.scope = statement->block.assoc_scope;
  VALUE* last = nullptr;
  const size_t stack_marks = state.vla_stack_marks.size();
  for (kit::a_statement* inner = statement->block.statements; inner; inner = inner->next) {
    // Code after a jump still gets a block, so that a label or case later on can be reached into it.
    if (inner->kind != kit::stmk_switch_case && inner->kind != kit::stmk_label) ensure_current_block();
    last = IL1_Gen_Statement(inner);
  }
  // The variable-length arrays of the block give their space back where it ends, unless an alloca since would go too.
  if (state.vla_stack_marks.size() > stack_marks) {
    const bool kept = state.vla_marks_kept > stack_marks;
    if (IL1_Current_Bblock() && !kept) IL1_Emit(IL1_Gen_Stack_Restore_Call(state.vla_stack_marks[stack_marks]));
    state.vla_stack_marks.resize(stack_marks);
    state.vla_marks_kept = std::min(state.vla_marks_kept, stack_marks);
  }
  if (statement->next && !IL1_Current_Bblock()) IL1_New_Current_Bblock();
  state.scope = saved_scope;
  if (has_pragmas) IL1_Restore_Region_Pragmas(statement);
  return last;
}

// The value of a case label, in the type of the value switched on.
VALUE* case_value(kit::a_constant* constant, VALUE* switched) {
  return IL1_Convert(switched->dtype, IL1_Const_Of_Initializer(constant));
}

VALUE* case_test(kit::a_switch_case_entry* entry, VALUE* switched) {
  VALUE* lower = case_value(entry->case_value, switched);
  VALUE* holds = IL1_New_Temp(DTYPE_SI32);
  if (!entry->case_value_range_end) {
    IL1_Gen_Eqt(holds, switched, lower, CMP_EQ);
    return holds;
  }
  VALUE* above = IL1_New_Temp(DTYPE_SI32);
  IL1_Gen_Rel(above, switched, lower, CMP_GE);
  VALUE* below = IL1_New_Temp(DTYPE_SI32);
  IL1_Gen_Rel(below, switched, case_value(entry->case_value_range_end, switched), CMP_LE);
  IL1_Gen_Andor(holds, above, below, LOGIC_AND);
  return holds;
}

BBLOCK* case_block(kit::a_switch_case_entry* entry) { return static_cast<BBLOCK*>(entry->be_block); }

void IL1_Gen_Switch(kit::a_statement* statement) {
  kit::a_switch_stmt_entry* info = statement->switch_stmt.info;
  for (kit::a_switch_case_entry* entry = info->case_list; entry; entry = entry->next) entry->be_block = nullptr;
  if (info->default_case) info->default_case->be_block = nullptr;
  VALUE* switched = IL1_Gen_Expression(statement->expr);
  BBLOCK* test = ensure_current_block();

  // The body: its statements when it is a block, else the one statement.
  IL1_Clear_Current_Bblock();
  kit::a_statement* body = statement->switch_stmt.body;
  const bool is_block = body && body->kind == kit::stmk_block;
  for (kit::a_statement* inner = is_block ? body->block.statements : body; inner;
       inner = is_block ? inner->next : nullptr) {
    if (inner->kind != kit::stmk_switch_case && inner->kind != kit::stmk_label) ensure_current_block();
    IL1_Gen_Statement(inner);
  }
  BBLOCK* last = IL1_Current_Bblock();
  BBLOCK* exit = IL1_New_Current_Bblock();
  IL1_Edge_To_Current(last);

  IL1_Set_Current_Bblock(test);
  for (kit::a_switch_case_entry* entry = info->case_list; entry; entry = entry->next) {
    IL1_Gen_Test_Nonzero(case_test(entry, switched));
    BBLOCK* from = IL1_Current_Bblock();
    BBLOCK* next = IL1_New_Current_Bblock();
    add_branch_edges(from, next, case_block(entry));
  }
  add_flow_edge(IL1_Current_Bblock(), info->default_case ? case_block(info->default_case) : exit);
  IL1_Set_Current_Bblock(exit);
}

void IL1_Gen_Switch_Case(kit::a_statement* statement) {
  kit::a_switch_case_entry* entry = statement->case_entry;
  BBLOCK* previous = IL1_Current_Bblock();
  BBLOCK* block = IL1_New_Current_Bblock();
  entry->be_block = block;
  if (entry->control_falls_into) add_flow_edge(previous, block);
}

void IL1_Gen_Init(kit::a_statement* statement) {
  kit::a_dynamic_init* init = statement->init;
  kit::a_variable* variable = init->variable;
  // A vector or mask variable is stored whole, with the store of its type; a scalar store knows no vector bank.
  if (vector_gen::is_vector_type(variable->type)) {
    if (init->kind == kit::dik_expression) {
      VALUE* address = IL1_Gen_Var_Address(variable);
      IL1_Gen_Vector_Store(variable->type, address, IL1_Gen_Expression(init->expression));
    } else {
      IL1_Gen_Vector_Init(variable, init->kind == kit::dik_constant ? init->constant : nullptr);
    }
    return;
  }
  VALUE* value = nullptr;
  switch (init->kind) {
    case kit::dik_zero: value = CONST_Make(IL1_Type_Dtype(variable->type), 0); break;
    case kit::dik_constant: {
      kit::a_constant* constant = init->constant;
      if (constant->kind == kit::ck_string) return IL1_Gen_Var_String_Init(variable, constant);
      if (constant->kind == kit::ck_aggregate) return IL1_Gen_Initializer(variable, constant);
      value = IL1_Const_Of_Initializer(constant);
      break;
    }
    case kit::dik_expression: value = IL1_Gen_Expression(init->expression); break;
    default: internal_error("Unknown dynamic initialization.");
  }
  VALUE* address = IL1_Gen_Var_Address(variable);
  IL1_Gen_Var_Store(variable->type, address, IL1_Convert_To_Type(variable->type, value));
}

bool is_automatic(const kit::a_variable* variable) {
  switch (variable->storage_class) {
    case kit::sc_auto:
    case kit::sc_register: return true;
    case kit::sc_unspecified: return variable->is_local_to_function;
    default: return false;
  }
}

// Automatic variables that the language sets to zero. A block-scope static is zero once, as static data.
void IL1_Gen_Decl(kit::a_statement* statement) {
  for (uint32_t i = 0; i < statement->decl.count; ++i) {
    kit::a_variable* variable = statement->decl_entities[i];
    if (!variable || variable->init_kind != kit::initk_zero || !is_automatic(variable)) continue;
    kit::a_type* type = kit::skip_typedefs(variable->type);
    VALUE* address = IL1_Gen_Var_Address(variable);
    if (type->kind == kit::tk_array) {
      IL1_Emit(IL1_Gen_Memset_Call(address, CONST_Int(DTYPE_SI32, 0), IL1_Type_Size_Value(type)));
    } else {
      const bool record = kit::is_class_struct_union_type(type);
      IL1_Gen_Var_Store(type, address, record ? CONST_Record_Zero() : CONST_Make(IL1_Type_Dtype(type), 0));
    }
  }
}

// The bound of a variable-length level, computed where the declaration stands, is kept for the allocation and for
// every size that depends on it.
void IL1_Gen_Set_Vla_Size(kit::a_statement* statement) {
  VALUE* bound = IL1_Convert(DTYPE_SI64, IL1_Gen_Expression(statement->expr));
  VALUE* copy = IL1_New_Temp(DTYPE_SI64);
  IL1_Emit_Assign(copy, bound);
  state.vla_bounds[kit::skip_typedefs(statement->vla_type)] = copy;
}

// The storage of a variable-length array comes from the stack; the variable holds its address. The stack keeps only
// its own alignment, so an array aligned beyond it takes that much more and starts at the next aligned address.
void IL1_Gen_Vla_Decl(kit::a_statement* statement) {
  kit::a_variable* variable = statement->vla_variable;
  if (!variable || !variable->is_vla) return;
  VALUE* mark = IL1_New_Temp(DTYPE_P64);
  IL1_Emit(IL1_Gen_Stack_Save_Call(mark));
  state.vla_stack_marks.push_back(mark);
  const int64_t alignment = variable->alignment ? variable->alignment : kit::skip_typedefs(variable->type)->alignment;
  VALUE* size = IL1_Convert(DTYPE_I64, IL1_Type_Size_Value(variable->type));
  VALUE* slack = alignment > DEFAULT_STACK_ALIGN ? CONST_Int(DTYPE_I64, alignment - 1) : nullptr;
  VALUE* base = IL1_New_Temp(DTYPE_P64);
  IL1_Emit(IL1_Gen_Alloca_Call(base, slack ? IL1_Gen_Add(DTYPE_I64, size, slack) : size));
  if (slack) {
    VALUE* padded = IL1_Gen_Add(DTYPE_I64, IL1_Convert(DTYPE_I64, base), slack);
    base = IL1_Convert(DTYPE_P64, IL1_Gen_Bit_And(DTYPE_I64, padded, CONST_Int(DTYPE_I64, -alignment)));
  }
  IL1_Set_VLA_Base(variable, base);
}

void IL1_Gen_Assigned_Goto(kit::a_statement* statement);

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

VALUE* current_vector_mask() {
  if (!state.vector_mask) state.vector_mask = CONST_No_Mask();
  return state.vector_mask;
}
void set_current_vector_mask(VALUE* mask) { state.vector_mask = mask; }
VALUE* current_vector_length() { return state.vector_length; }
void set_current_vector_length(VALUE* length) { state.vector_length = length; }
kit::a_statement* IL1_Current_Statement() { return state.statement; }
kit::a_scope* IL1_Current_Scope() { return state.scope; }

VALUE* IL1_VLA_Bound(const kit::a_type* array_type) {
  auto found = state.vla_bounds.find(kit::skip_typedefs(array_type));
  return found == state.vla_bounds.end() ? nullptr : found->second;
}

VALUE* IL1_Type_Size_Value(kit::a_type* type) {
  type = kit::skip_typedefs(type);
  if (!kit::is_vla_type(type)) return IL1_Type_Size_Constant(DTYPE_SI64, type);
  // Only arrays have variable-length levels; the element's size follows from the levels below.
  VALUE* elements = type->array.is_variable_length ? IL1_VLA_Bound(type)
                                                   : CONST_Int(DTYPE_SI64, int64_t(type->array.number_of_elements));
  require(elements != nullptr, "The bound of a variable-length array is not known.");
  return IL1_Gen_Mul(DTYPE_SI64, elements, IL1_Type_Size_Value(type->type));
}

void IL1_Set_VLA_Base(kit::a_variable* variable, VALUE* base) { state.vla_bases[variable] = base; }

VALUE* IL1_VLA_Base(const kit::a_variable* variable) {
  auto found = state.vla_bases.find(variable);
  return found == state.vla_bases.end() ? nullptr : found->second;
}

void IL1_Note_Alloca_Call() { state.vla_marks_kept = state.vla_stack_marks.size(); }

static VALUE* gen_statement(kit::a_statement* statement) {
  kit::a_statement* saved = state.statement;
  state.statement = statement;
  IL1_Set_Position(position_of(statement->position));
  VALUE* result = nullptr;
  switch (statement->kind) {
    case kit::stmk_expr:
    case kit::stmk_stmt_expr_result: result = IL1_Gen_Expression(statement->expr); break;
    case kit::stmk_if:
      if (is_vector_condition(statement->expr))
        IL1_Gen_Vector_If(statement);
      else
        IL1_Gen_If(statement);
      break;
    case kit::stmk_while: IL1_Gen_While(statement); break;
    case kit::stmk_goto: IL1_Gen_Goto(statement); break;
    case kit::stmk_label: IL1_Gen_Label(statement); break;
    case kit::stmk_return: IL1_Gen_Return_Stat(statement); break;
    case kit::stmk_block: result = IL1_Gen_Block(statement); break;
    case kit::stmk_end_test_while: IL1_Gen_End_Test_While(statement); break;
    case kit::stmk_for: IL1_Gen_For(statement); break;
    case kit::stmk_switch_case: IL1_Gen_Switch_Case(statement); break;
    case kit::stmk_switch: IL1_Gen_Switch(statement); break;
    case kit::stmk_init: IL1_Gen_Init(statement); break;
    case kit::stmk_asm: IL1_Gen_Asm(statement); break;
    case kit::stmk_decl: IL1_Gen_Decl(statement); break;
    case kit::stmk_set_vla_size: IL1_Gen_Set_Vla_Size(statement); break;
    case kit::stmk_vla_decl: IL1_Gen_Vla_Decl(statement); break;
    case kit::stmk_assigned_goto: IL1_Gen_Assigned_Goto(statement); break;
    case kit::stmk_empty: break;
    default: internal_error("Unknown statement kind.");
  }
  state.statement = saved;
  if (saved) IL1_Set_Position(position_of(saved->position));
  return result;
}

VALUE* IL1_Gen_Statement(kit::a_statement* statement) {
  if (!statement) return nullptr;
  if (statement->pragmas && IL1_Has_Omp_Construct(statement)) return IL1_Gen_Omp_Construct(statement, gen_statement);
  return gen_statement(statement);
}

namespace {

void resolve_label(void* entry, kit::an_il_entry_kind kind) {
  if (kind != kit::iek_label) return;
  auto* label = static_cast<kit::a_label*>(entry);
  const sym_label_record* record = SYM_Label_Record(label);
  if (!record || !record->block) return;
  for (const sym_label_pending* cell = record->pending; cell; cell = cell->next)
    if (!has_edge(cell->block, record->block)) add_flow_edge(cell->block, record->block);
}

bool ends_in_return(const BBLOCK* block) { return block->last_stat && OPER_Is_Return(block->last_stat->oper); }

// A block that leads nowhere returns, even one that nothing reaches (later phases drop those); then a block that
// holds nothing and is joined to nothing goes.
void finish_blocks() {
  for (BBLOCK* block : existing_bblocks()) {
    if (block->succs.empty() && !ends_in_return(block)) {
      IL1_Set_Current_Bblock(block);
      IL1_Gen_Return(nullptr);
    }
  }
  for (BBLOCK* block : existing_bblocks())
    if (BBLOCK_Is_Empty(block) && block->preds.empty() && block->succs.empty()) delete_bblock(block);
  IL1_Clear_Current_Bblock();
}

struct assigned_goto_walk {
  VALUE* target;
} assigned_goto;

void test_label_address(void* entry, kit::an_il_entry_kind kind) {
  if (kind != kit::iek_label) return;
  auto* label = static_cast<kit::a_label*>(entry);
  if (!(label->flags & kit::label_address_taken) || !label->referenced_by) return;
  BBLOCK* test = IL1_Current_Bblock();
  VALUE* address = CONST_Int(DTYPE_SI64, record_of(label)->number);
  IL1_Emit(IL1_New_If_Eqt(assigned_goto.target, address, CMP_NE, BRANCH_SLIGHTLY_UNLIKELY));
  // Not equal: on to the next label's test. Equal: to a block that jumps to the label.
  BBLOCK* jump = new_bblock();
  add_pending_goto(label, jump);
  BBLOCK* next = new_bblock();
  add_branch_edges(test, jump, next);
  IL1_Set_Current_Bblock(next);
}

void IL1_Gen_Assigned_Goto(kit::a_statement* statement) {
  state.assigned_goto_target = IL1_Gen_Expression(statement->expr);
  assigned_goto.target = state.assigned_goto_target;
  kit::walk_routine_scope_il(state.scope->number, test_label_address, nullptr, nullptr, nullptr, nullptr, 0);
  state.assigned_goto_target = nullptr;
}

}  // namespace

void IL1_Gen_Routine() {
  kit::a_scope* scope = kit::current_routine_scope();
  require(scope && scope->kind == kit::sck_function, "No routine is current.");
  state = generation_state{};
  state.scope = scope;
  kit::a_statement* body = scope->assoc_block;
  state.statement = body;
  IL1_Set_Position(body ? position_of(body->position) : UNKNOWN_POSITION);

  IL1_Begin_Flow_Graph();
  IL1_Gen_Entry(scope->routine);
  IL1_Gen_Statement(body);

  kit::walk_routine_scope_il(scope->number, resolve_label, nullptr, nullptr, nullptr, nullptr, 0);
  IL1_Name_Variable_Accesses();
  IL1_Name_Restricted_Accesses();
  finish_blocks();
  state.statement = nullptr;
}
