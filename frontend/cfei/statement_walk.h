// Walks over the statements of a routine body without recursion, in source order.
#pragma once

#include <vector>

#include "kit/il.h"

// The statements directly inside one: the branches of an if, the body of a loop or a switch, the statements of a
// block. A for loop's initialisation is not inside it.
template <typename Visit>
void for_each_inner_statement(kit::a_statement* statement, Visit visit) {
  switch (statement->kind) {
    case kit::stmk_if:
      if (statement->if_stmt.then_statement) visit(statement->if_stmt.then_statement);
      if (statement->if_stmt.else_statement) visit(statement->if_stmt.else_statement);
      break;
    case kit::stmk_while:
    case kit::stmk_end_test_while:
    case kit::stmk_for:
      if (statement->loop.statement) visit(statement->loop.statement);
      break;
    case kit::stmk_switch:
      if (statement->switch_stmt.body) visit(statement->switch_stmt.body);
      break;
    case kit::stmk_block:
      for (kit::a_statement* inner = statement->block.statements; inner; inner = inner->next) visit(inner);
      break;
    default: break;
  }
}

// Every statement at any depth, each before the statements inside it; a for loop's initialisation before its body.
template <typename Visit>
void for_each_statement(kit::a_statement* root, Visit visit) {
  std::vector<kit::a_statement*> work{root};
  std::vector<kit::a_statement*> inner;
  while (!work.empty()) {
    kit::a_statement* statement = work.back();
    work.pop_back();
    visit(statement);
    inner.clear();
    if (statement->kind == kit::stmk_for && statement->loop.init) inner.push_back(statement->loop.init);
    for_each_inner_statement(statement, [&](kit::a_statement* s) { inner.push_back(s); });
    for (auto it = inner.rbegin(); it != inner.rend(); ++it) work.push_back(*it);
  }
}

// Every node of an expression, each before its operands.
template <typename Visit>
void for_each_node(kit::an_expr_node* root, Visit visit) {
  std::vector<kit::an_expr_node*> work;
  if (root) work.push_back(root);
  std::vector<kit::an_expr_node*> operands;
  while (!work.empty()) {
    kit::an_expr_node* node = work.back();
    work.pop_back();
    visit(node);
    if (node->kind != kit::enk_operation && node->kind != kit::enk_builtin_operation &&
        node->kind != kit::enk_builtin_choose)
      continue;
    operands.clear();
    for (kit::an_expr_node* operand = node->operation.operands; operand; operand = operand->next)
      operands.push_back(operand);
    for (auto it = operands.rbegin(); it != operands.rend(); ++it) work.push_back(*it);
  }
}

// The expressions that one statement holds itself, not those of the statements inside it.
template <typename Visit>
void for_each_statement_expression(kit::a_statement* statement, Visit visit) {
  if (statement->expr) visit(statement->expr);
  switch (statement->kind) {
    case kit::stmk_for:
      if (statement->loop.increment) visit(statement->loop.increment);
      break;
    case kit::stmk_init:
      for (kit::a_dynamic_init* init = statement->init; init; init = init->next)
        if (init->expression) visit(init->expression);
      break;
    case kit::stmk_asm:
      if (statement->asm_entry)
        for (kit::an_asm_operand* operand = statement->asm_entry->operands; operand; operand = operand->next)
          if (operand->expression) visit(operand->expression);
      break;
    default: break;
  }
}

// Every expression node of a statement and of the statements inside it.
template <typename Visit>
void for_each_node_in_statement(kit::a_statement* root, Visit visit) {
  for_each_statement(root, [&](kit::a_statement* statement) {
    for_each_statement_expression(statement, [&](kit::an_expr_node* expression) { for_each_node(expression, visit); });
  });
}
