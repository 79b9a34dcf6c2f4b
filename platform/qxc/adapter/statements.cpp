// Clang's statements as the kit's: loops, blocks and switches with their directive records, `break` and `continue` as
// gotos, local declarations as init, decl and VLA statements. The pragmas before each statement are bound to it as it
// is met, in source order.

#include "clang/AST/StmtCXX.h"
#include "converter.h"
#include "directive/statement_directives.h"
#include "kit/operations.h"
#include "cfei/pragma_omp_split.h"
#include "pragma_queue.h"

namespace qxc {

using namespace clang;

namespace {

bool endsControl(const kit::a_statement* statement) {
  return statement && (statement->kind == kit::stmk_goto || statement->kind == kit::stmk_return);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Statement lists

void StatementList::append(kit::a_statement* statement) {
  if (!statement) return;
  (last ? last->next : first) = statement;
  last = statement;
  while (last->next) last = last->next;
}

kit::a_statement* Converter::newStatement(kit::a_statement_kind kind, const Stmt* source, kit::a_statement* parent) {
  auto* statement = kit::il_new<kit::a_statement>();
  statement->kind = kind;
  statement->parent = parent;
  if (source) {
    statement->position = position(source->getBeginLoc());
    statement->end_position = position(source->getEndLoc());
  }
  if (kind == kit::stmk_block || kit::is_loop(kind)) statement->directives = new_statement_directive_set();
  return statement;
}

// A statement that the pragmas before it may bind to.
kit::a_statement* Converter::beginStatement(kit::a_statement_kind kind, const Stmt* source, kit::a_statement* parent) {
  kit::a_statement* statement = newStatement(kind, source, parent);
  pragmas_.beginConstruct(source->getBeginLoc(),
                          kind == kit::stmk_empty ? PragmaQueue::Construct::empty_statement
                                                  : PragmaQueue::Construct::statement,
                          statement);
  return statement;
}

kit::a_statement* Converter::statement(const Stmt* source, kit::a_statement* parent) {
  StatementList list;
  convertInto(list, source, parent);
  if (list.first == list.last) {
    if (!list.first) return newStatement(kit::stmk_empty, source, parent);
    return list.first;
  }
  kit::a_statement* block = newStatement(kit::stmk_block, source, parent);
  block->block.statements = list.first;
  for (kit::a_statement* s = list.first; s; s = s->next) s->parent = block;
  return block;
}

kit::a_statement* Converter::expressionStatement(kit::an_expr_node* expression, const Stmt* source,
                                                 kit::a_statement* parent) {
  kit::a_statement* statement = newStatement(kit::stmk_expr, source, parent);
  statement->expr = expression;
  if (expression) expression->result_is_not_used = true;
  return statement;
}

// The value that a condition tests: a complex value is true when either part is, which its comparison with zero says.
kit::an_expr_node* Converter::condition(const Expr* test) {
  if (!test) return nullptr;
  if (!test->getType()->isAnyComplexType()) return wideTruth(test);
  return nonzero(rvalue(test), test);
}

kit::a_statement* Converter::labelStatement(kit::a_label* label, kit::a_statement* parent) {
  kit::a_statement* statement = newStatement(kit::stmk_label, nullptr, parent);
  statement->label = label;
  label->statement = statement;
  return statement;
}

// ---------------------------------------------------------------------------------------------------------------
// Statements

void Converter::convertInto(StatementList& list, const Stmt* source, kit::a_statement* parent) {
  if (!source) return;
  if (const auto* e = dyn_cast<Expr>(source)) {
    kit::a_statement* statement = beginStatement(kit::stmk_expr, source, parent);
    statement->expr = expr(e);
    if (statement->expr) statement->expr->result_is_not_used = true;
    list.append(statement);
    return;
  }
  switch (source->getStmtClass()) {
    case Stmt::CompoundStmtClass: list.append(block(cast<CompoundStmt>(source), parent, nullptr)); return;
    case Stmt::DeclStmtClass: declarations(list, cast<DeclStmt>(source), parent); return;
    case Stmt::NullStmtClass: {
      kit::a_statement* empty = beginStatement(kit::stmk_empty, source, parent);
      list.append(empty);
      return;
    }
    case Stmt::IfStmtClass: {
      const auto* if_stmt = cast<IfStmt>(source);
      kit::a_statement* statement = beginStatement(kit::stmk_if, source, parent);
      statement->expr = condition(if_stmt->getCond());
      statement->if_stmt.then_statement = this->statement(if_stmt->getThen(), statement);
      if (if_stmt->getElse()) statement->if_stmt.else_statement = this->statement(if_stmt->getElse(), statement);
      list.append(statement);
      return;
    }
    case Stmt::WhileStmtClass: {
      const auto* loop = cast<WhileStmt>(source);
      kit::a_statement* statement = beginStatement(kit::stmk_while, source, parent);
      statement->expr = condition(loop->getCond());
      loopBody(statement, loop->getBody(), /*is_loop=*/true);
      list.append(statement);
      appendBreakLabel(list, parent);
      return;
    }
    case Stmt::DoStmtClass: {
      const auto* loop = cast<DoStmt>(source);
      kit::a_statement* statement = beginStatement(kit::stmk_end_test_while, source, parent);
      loopBody(statement, loop->getBody(), /*is_loop=*/true);
      statement->expr = condition(loop->getCond());
      list.append(statement);
      appendBreakLabel(list, parent);
      return;
    }
    case Stmt::ForStmtClass: forStatement(list, cast<ForStmt>(source), parent); return;
    case Stmt::SwitchStmtClass: switchStatement(list, cast<SwitchStmt>(source), parent); return;
    case Stmt::CaseStmtClass:
    case Stmt::DefaultStmtClass: switchCase(list, cast<SwitchCase>(source), parent); return;
    case Stmt::LabelStmtClass: {
      const auto* labelled = cast<LabelStmt>(source);
      kit::a_statement* statement = labelStatement(label(labelled->getDecl()), parent);
      statement->position = position(source->getBeginLoc());
      list.append(statement);
      convertInto(list, labelled->getSubStmt(), parent);
      return;
    }
    case Stmt::AttributedStmtClass: convertInto(list, cast<AttributedStmt>(source)->getSubStmt(), parent); return;
    case Stmt::GotoStmtClass: {
      kit::a_statement* statement = beginStatement(kit::stmk_goto, source, parent);
      statement->label = label(cast<GotoStmt>(source)->getLabel());
      list.append(statement);
      return;
    }
    case Stmt::BreakStmtClass:
    case Stmt::ContinueStmtClass: {
      const bool is_break = isa<BreakStmt>(source);
      JumpTargets* targets = nullptr;
      for (auto it = jumps_.rbegin(); it != jumps_.rend() && !targets; ++it)
        if (is_break || (*it)->is_loop) targets = *it;
      if (!targets) break;
      kit::a_label*& target = is_break ? targets->break_label : targets->continue_label;
      if (!target) target = generatedLabel(is_break ? "break" : "continue");
      kit::a_statement* statement = beginStatement(kit::stmk_goto, source, parent);
      statement->label = target;
      list.append(statement);
      return;
    }
    case Stmt::ReturnStmtClass: {
      kit::a_statement* statement = beginStatement(kit::stmk_return, source, parent);
      statement->expr = rvalue(cast<ReturnStmt>(source)->getRetValue());
      list.append(statement);
      return;
    }
    case Stmt::GCCAsmStmtClass: {
      kit::a_statement* statement = beginStatement(kit::stmk_asm, source, parent);
      statement->asm_entry = asmEntry(cast<GCCAsmStmt>(source));
      list.append(statement);
      return;
    }
    case Stmt::IndirectGotoStmtClass: {
      kit::a_statement* statement = beginStatement(kit::stmk_assigned_goto, source, parent);
      statement->expr = rvalue(cast<IndirectGotoStmt>(source)->getTarget());
      list.append(statement);
      return;
    }
    default: break;
  }
  unsupported(source->getBeginLoc(), llvm::Twine("a statement of kind ") + source->getStmtClassName() +
                                         " is not supported");
}

kit::a_statement* Converter::block(const CompoundStmt* compound, kit::a_statement* parent, kit::a_scope* scope) {
  kit::a_statement* statement = beginStatement(kit::stmk_block, compound, parent);
  const bool declares = llvm::any_of(compound->body(), [](const Stmt* s) { return isa<DeclStmt>(s); });
  kit::a_scope* saved = routine_state_.scope;
  if (!scope && declares) scope = newBlockScope();
  if (scope) {
    statement->block.assoc_scope = scope;
    if (!scope->assoc_block) scope->assoc_block = statement;
    routine_state_.scope = scope;
    pragmas_.enterScope(scope);
  }
  StatementList list;
  for (const Stmt* child : compound->body()) convertInto(list, child, statement);
  pragmas_.tokenWithoutConstruct(compound->getRBracLoc());
  statement->block.statements = list.first;
  if (scope) {
    pragmas_.leaveScope();
    routine_state_.scope = saved;
  }
  return statement;
}

kit::a_scope* Converter::newBlockScope() {
  auto* scope = kit::il_new<kit::a_scope>();
  scope->kind = kit::sck_block;
  scope->number = routine_state_.function_scope->number;
  scope->parent = routine_state_.scope;
  scope->routine = routine_state_.routine;
  kit::a_scope** sibling = &routine_state_.scope->nested_scopes;
  while (*sibling) sibling = &(*sibling)->next;
  *sibling = scope;
  return scope;
}

// The body of a loop or switch, with the label that `continue` jumps to at its end.
void Converter::loopBody(kit::a_statement* loop, const Stmt* body, bool is_loop) {
  auto targets = std::make_unique<JumpTargets>();
  targets->is_loop = is_loop;
  jumps_.push_back(targets.get());
  kit::a_statement* converted = statement(body, loop);
  jumps_.pop_back();
  if (targets->continue_label) {
    if (converted->kind != kit::stmk_block) {
      kit::a_statement* wrapper = newStatement(kit::stmk_block, body, loop);
      wrapper->block.statements = converted;
      converted->parent = wrapper;
      converted = wrapper;
    }
    StatementList list;
    list.first = converted->block.statements;
    for (list.last = list.first; list.last && list.last->next;) list.last = list.last->next;
    list.append(labelStatement(targets->continue_label, converted));
    converted->block.statements = list.first;
  }
  if (is_loop) loop->loop.statement = converted;
  else loop->switch_stmt.body = converted;
  pending_break_ = targets->break_label;
}

void Converter::appendBreakLabel(StatementList& list, kit::a_statement* parent) {
  if (!pending_break_) return;
  list.append(labelStatement(pending_break_, parent));
  pending_break_ = nullptr;
}

// A declaration in the initialisation has a scope of its own around the loop. A loop that pragmas are bound to keeps
// the declarations as its initialisation, for the front end's lowering, which moves them and the pragmas where they
// belong; any other loop is built in that form at once, with its scalar initialisations as assignments. Either way
// the block around the loop has no source position, which marks it as the front end's: a directive before it
// reaches the loop, not the loops that a block of the user's would give it.
void Converter::forStatement(StatementList& list, const ForStmt* loop, kit::a_statement* parent) {
  kit::a_statement* statement = beginStatement(kit::stmk_for, loop, parent);
  const bool lowered_later = statement->pragmas != nullptr;
  kit::a_statement* outer = nullptr;
  kit::a_scope* saved = routine_state_.scope;
  const auto* decls = dyn_cast_or_null<DeclStmt>(loop->getInit());
  if (decls) {
    kit::a_statement* holder = newStatement(kit::stmk_block, lowered_later ? decls : nullptr,
                                            lowered_later ? statement : parent);
    holder->block.assoc_scope = newBlockScope();
    holder->block.assoc_scope->assoc_block = holder;
    routine_state_.scope = holder->block.assoc_scope;
    pragmas_.enterScope(routine_state_.scope);
    if (lowered_later) {
      StatementList init_list;
      declarations(init_list, decls, holder);
      holder->block.statements = init_list.first;
      statement->loop.init = holder;
    } else {
      outer = holder;
      statement->parent = outer;
    }
  }
  if (const Stmt* init = loop->getInit(); init && !statement->loop.init) {
    StatementList init_list;
    if (decls) declarations(init_list, decls, statement, /*as_assignments=*/true);
    else init_list.append(expressionStatement(expr(cast<Expr>(init)), init, statement));
    statement->loop.init = init_list.first;
    if (init_list.first && init_list.first != init_list.last) {
      kit::a_statement* block = newStatement(kit::stmk_block, init, statement);
      block->block.statements = init_list.first;
      for (kit::a_statement* s = init_list.first; s; s = s->next) s->parent = block;
      statement->loop.init = block;
    }
  }
  statement->expr = condition(loop->getCond());
  if (const Expr* increment = loop->getInc()) {
    statement->loop.increment = expr(increment);
    if (statement->loop.increment) statement->loop.increment->result_is_not_used = true;
  }
  loopBody(statement, loop->getBody(), /*is_loop=*/true);
  kit::a_label* break_label = pending_break_;
  pending_break_ = nullptr;
  if (decls) {
    pragmas_.leaveScope();
    routine_state_.scope = saved;
  }
  if (lowered_later) lower_c99_for_statement(statement);

  StatementList inner;
  StatementList* into = outer ? &inner : &list;
  into->append(statement);
  if (break_label) into->append(labelStatement(break_label, outer ? outer : parent));
  if (outer) {
    outer->block.statements = inner.first;
    list.append(outer);
  }
}

void Converter::switchStatement(StatementList& list, const SwitchStmt* switch_stmt, kit::a_statement* parent) {
  kit::a_statement* statement = beginStatement(kit::stmk_switch, switch_stmt, parent);
  if (context_.getTypeSize(switch_stmt->getCond()->getType()) > 64)
    unsupported(switch_stmt->getCond()->getExprLoc(), "a switch on a 128-bit integer is not supported");
  statement->expr = rvalue(switch_stmt->getCond());
  statement->switch_stmt.info = kit::il_new<kit::a_switch_stmt_entry>();
  switches_.push_back({statement->switch_stmt.info, statement->expr ? statement->expr->type : nullptr, nullptr});
  loopBody(statement, switch_stmt->getBody(), /*is_loop=*/false);
  switches_.pop_back();
  kit::a_statement*& body = statement->switch_stmt.body;
  if (body->kind != kit::stmk_block) {
    kit::a_statement* wrapper = newStatement(kit::stmk_block, switch_stmt->getBody(), statement);
    wrapper->block.statements = body;
    body->parent = wrapper;
    body = wrapper;
  }
  // Control enters the body's first statement only through the switch's tests.
  if (kit::a_statement* first = body->block.statements; first && first->kind == kit::stmk_switch_case)
    first->case_entry->control_falls_into = false;
  list.append(statement);
  appendBreakLabel(list, parent);
}

void Converter::switchCase(StatementList& list, const SwitchCase* source, kit::a_statement* parent) {
  if (switches_.empty()) return;
  SwitchState& state = switches_.back();
  auto* entry = kit::il_new<kit::a_switch_case_entry>();
  kit::a_statement* statement = newStatement(kit::stmk_switch_case, source, parent);
  statement->case_entry = entry;
  entry->assoc_statement = statement;
  entry->control_falls_into = !endsControl(list.last);
  if (const auto* case_stmt = dyn_cast<CaseStmt>(source)) {
    // The cases of a switch on a 128-bit integer, which is refused, keep their low bits, so that the rest of the
    // unit is still read.
    auto value = [&](const Expr* bound) {
      return integerConstant(state.value_type, bound->EvaluateKnownConstInt(context_).extOrTrunc(64).getExtValue());
    };
    entry->case_value = value(case_stmt->getLHS());
    if (const Expr* high = case_stmt->getRHS()) entry->case_value_range_end = value(high);
    (state.last_case ? state.last_case->next : state.info->case_list) = entry;
    state.last_case = entry;
  } else {
    state.info->default_case = entry;
  }
  list.append(statement);
  convertInto(list, source->getSubStmt(), parent);
}

// ---------------------------------------------------------------------------------------------------------------
// Statement expressions

kit::an_expr_node* Converter::statementExpr(const CompoundStmt* compound, const Expr* source) {
  if (!routine_state_.routine) {
    unsupported(source->getExprLoc(), "a statement expression outside a routine is not supported");
    return errorNode(type(source->getType()), source);
  }
  kit::a_statement* body = block(compound, current_statement_, nullptr);
  // The value is that of the last statement, when it is an expression.
  kit::a_statement* last = body->block.statements;
  while (last && last->next) last = last->next;
  if (last && last->kind == kit::stmk_expr && !source->getType()->isVoidType()) {
    last->kind = kit::stmk_stmt_expr_result;
    if (last->expr) {
      last->expr->result_is_not_used = false;
      last->expr = toRvalue(last->expr);
    }
  }
  kit::an_expr_node* result = node(kit::enk_statement, type(source->getType()), source);
  result->statement = body;
  return result;
}

}  // namespace qxc
