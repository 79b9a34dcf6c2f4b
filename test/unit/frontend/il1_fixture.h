// An open module and routine of an empty translation unit, and builders for the front end's IL, for tests of the
// IL-1 that statements and expressions become.
#pragma once

#include <string>
#include <vector>

#include "../routine_fixture.h"
#include "il1/emit.h"
#include "il1/generate.h"
#include "intrin/intrin.h"
#include "kit/builder.h"
#include "kit/operations.h"
#include "option/settings.h"

class FrontEndTest : public RoutineTest {
 protected:
  // The front end's unit comes first, so that the tests' members can be its entities.
  FrontEndTest() {
    kit::start_front_end();
    kit::begin_translation_unit();
    routine = kit::builder::routine("f", kit::builder::routine_type(int_type(), {}));
    scope = routine->assoc_scope;
  }

  void SetUp() override {
    RoutineTest::SetUp();
    builtin_table_init();
    GLOB_routine_name = "f";
    SYM_Begin_Module();
    IL1_Set_Position(nullptr);
  }
  void TearDown() override {
    GLOB_routine_name = nullptr;
    RoutineTest::TearDown();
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
  static kit::a_type* pointer_to(kit::a_type* type) { return kit::make_pointer_type(type); }
  static kit::a_type* array_of(kit::a_type* type, uint64_t count) { return kit::builder::array_type(type, count); }

  // ---- Entities: locals of the routine.
  kit::a_variable* variable(kit::a_type* type, const char* name = "v") {
    return kit::builder::variable(scope, name, type, kit::sc_auto);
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
    return kit::builder::integer(type, value);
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
    return block(std::vector<kit::a_statement*>(statements));
  }
  static kit::a_statement* block(const std::vector<kit::a_statement*>& statements) {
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

  // The groups of a block's statements.
  static std::string outline(const BBLOCK* block) {
    std::string text;
    for (const STAT* stat : block->stats()) text += (text.empty() ? "" : " ") + std::string(stat->oper->group_name());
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

  kit::a_routine* routine = nullptr;
  kit::a_scope* scope = nullptr;
};
