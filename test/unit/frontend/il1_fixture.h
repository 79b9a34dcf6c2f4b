// An open routine, and builders for the front end's IL, for tests of IL-1 generation.
#pragma once

#include <string>

#include "../open_routine.h"
#include "il1/emit.h"
#include "intrin/intrin.h"
#include "il1/generate.h"
#include "kit/operations.h"
#include "option/settings.h"
#include "symtab/pack.h"
#include "symtab/internal_variables.h"
#include "symtab/sym_info.h"

class FrontEndTest : public OpenRoutineTest {
 protected:
  void SetUp() override {
    OpenRoutineTest::SetUp();
    reset_settings();
    builtin_table_init();
    // The shared integer types keep templates of the previous test's pools.
    for (int kind = 0; kind < kit::integer_kind_count; ++kind) kit::integer_type_of_kind(kind)->be_info = nullptr;
    SYM_Set_Front_End_Hooks({type_template, field_record, variable_symbol, nullptr, nullptr});
    IL1_Set_Internal_Variable_Hooks({internal_variable, nullptr, dtype_template, dtype_template});
    IL1_Set_Position(nullptr);
  }

  // ---- Types.
  static kit::a_type* integer(int kind) { return kit::integer_type_of_kind(kind); }
  static kit::a_type* int_type() { return integer(kit::ik_int); }
  static kit::a_type* new_type(kit::a_type_kind kind, uint64_t size, kit::a_type* of = nullptr) {
    auto* type = kit::il_new<kit::a_type>();
    type->kind = kind;
    type->size = size;
    type->alignment = uint32_t(size ? size : 1);
    type->type = of;
    return type;
  }
  static kit::a_type* pointer_to(kit::a_type* type) { return new_type(kit::tk_pointer, 8, type); }
  static kit::a_type* array_of(kit::a_type* type, uint64_t count) {
    kit::a_type* array = new_type(kit::tk_array, type->size * count, type);
    array->array.number_of_elements = count;
    return array;
  }

  // ---- Entities.
  static kit::a_variable* variable(kit::a_type* type, const char* name = "v") {
    auto* var = kit::il_new<kit::a_variable>();
    var->type = type;
    var->name = name;
    var->storage_class = kit::sc_auto;
    return var;
  }

  // ---- Expressions.
  static kit::an_expr_node* node(kit::an_expr_node_kind kind, kit::a_type* type) {
    auto* e = kit::il_new<kit::an_expr_node>();
    e->kind = kind;
    e->type = type;
    return e;
  }
  static kit::an_expr_node* ref(kit::a_variable* var, bool lvalue = false) {
    kit::an_expr_node* e = node(kit::enk_variable, var->type);
    e->variable = var;
    e->is_lvalue = lvalue;
    return e;
  }
  static kit::an_expr_node* number(int64_t value, kit::a_type* type = int_type()) {
    auto* constant = kit::il_new<kit::a_constant>();
    constant->kind = kit::ck_integer;
    constant->type = type;
    constant->integer.value = uint64_t(value);
    kit::an_expr_node* e = node(kit::enk_constant, type);
    e->constant = constant;
    return e;
  }
  static kit::an_expr_node* op(kit::an_expr_operator_kind kind, kit::a_type* type, kit::an_expr_node* a,
                               kit::an_expr_node* b = nullptr, kit::an_expr_node* c = nullptr) {
    kit::an_expr_node* e = node(kit::enk_operation, type);
    e->operation.kind = kind;
    e->operation.type_kind = kit::skip_typedefs(a->type)->kind;
    e->operation.operands = a;
    a->next = b;
    if (b) b->next = c;
    return e;
  }

  // ---- Statements.
  static kit::a_statement* statement(kit::a_statement_kind kind, kit::an_expr_node* expr = nullptr) {
    auto* s = kit::il_new<kit::a_statement>();
    s->kind = kind;
    s->expr = expr;
    return s;
  }
  static kit::a_statement* block(std::initializer_list<kit::a_statement*> statements) {
    kit::a_statement* s = statement(kit::stmk_block);
    kit::a_statement** link = &s->block.statements;
    for (kit::a_statement* inner : statements) {
      *link = inner;
      link = &inner->next;
    }
    return s;
  }

  // The groups of the statements of every block, a block a line: "B2: LOOP_BEGIN IF_EQT -> B3 B2".
  static std::string graph() {
    std::string text;
    for (BBLOCK* block : existing_bblocks()) {
      text += "B" + std::to_string(block->number) + ":";
      for (const STAT* stat : block->stats()) text += " " + std::string(stat->oper->group_name());
      if (!block->succs.empty()) text += " ->";
      for (const BBLOCK* succ : block->succs) text += " B" + std::to_string(succ->number);
      text += "\n";
    }
    return text;
  }

  // The statements of all blocks, in block order, that are of the group.
  static std::vector<STAT*> stats_of(operation_group group) {
    std::vector<STAT*> found;
    for (BBLOCK* block : existing_bblocks())
      for (STAT* stat : block->stats())
        if (stat->oper->is(group)) found.push_back(stat);
    return found;
  }

 private:
  static VAR* type_template(fe_entity* entity) {
    kit::a_type* type = kit::skip_typedefs(FE_Type(entity));
    if (!type->be_info) {
      const uint64_t size = type->size ? type->size : 1;
      VAR* var = VAR_Create_Scalar("W.t", size, 0, size, 0, IL1_Type_Dtype(type));
      VAR_Set_Pack(PACK_Create("T.t", PALIGN(8), size, ALLOC_TEMPLATE, LINFO_INTERN), var);
      type->be_info = var;
    }
    return static_cast<VAR*>(type->be_info);
  }

  static VAR* field_record(fe_entity* entity) {
    kit::a_field* field = FE_Field(entity);
    if (!field->be_info) {
      const uint64_t size = field->type->size;
      const int64_t offset = field->is_bit_field ? int64_t(field->offset / size * size) : int64_t(field->offset);
      VAR* var = VAR_Create_Scalar("W.t.f", size, offset, size, 0, IL1_Type_Dtype(field->type));
      VAR_Set_Pack(PACK_Create("T.t", PALIGN(8), 16, ALLOC_TEMPLATE, LINFO_INTERN), var);
      field->be_info = var;
    }
    return static_cast<VAR*>(field->be_info);
  }

  static VAR* dtype_template(DTYPE dtype) {
    const uint64_t size = dtype == DTYPE_REC ? 8 : DTYPE_Bytes(dtype);
    VAR* var = VAR_Create_Scalar("W.d", size, 0, size, 0, dtype);
    VAR_Set_Pack(PACK_Create("T.d", PALIGN(8), size, ALLOC_TEMPLATE, LINFO_INTERN), var);
    return var;
  }

  static VAR* internal_variable(fe_entity* entity) {
    kit::a_type* type = FE_Type(entity);
    VAR* var = VAR_Create_Scalar("V.i", type->size, 0, type->size, 0, IL1_Type_Dtype(type));
    VAR_Set_Pack(PACK_Create("V.i", PALIGN(8), type->size, ALLOC_AUTO, LINFO_INTERN), var);
    return var;
  }

  static VAR* variable_symbol(fe_entity* entity) { return IL1_Pack_Var_Type(FE_Variable(entity)); }
};
