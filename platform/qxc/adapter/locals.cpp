// Declarations inside a routine: their initialisation as init and decl statements, variable-length arrays, and the
// compound literals of expressions.

#include "clang/AST/DeclCXX.h"
#include "clang/Basic/TargetInfo.h"
#include "converter.h"
#include "kit/operations.h"
#include "pragma_queue.h"
#include "region.h"

namespace qxc {

using namespace clang;

void Converter::declarations(StatementList& list, const DeclStmt* source, kit::a_statement* parent,
                             bool as_assignments) {
  pragmas_.beginConstruct(source->getBeginLoc(), PragmaQueue::Construct::declaration, nullptr);
  declaration_ = source;
  for (const Decl* decl : source->decls()) {
    if (const auto* var = dyn_cast<VarDecl>(decl)) {
      const bool automatic = var->isLocalVarDecl() && !var->isStaticLocal() && !var->hasExternalStorage();
      if (automatic && var->getType()->isVariablyModifiedType()) {
        variableLengthArray(list, var, parent, as_assignments);
        continue;
      }
      kit::a_variable* variable = this->variable(var);
      if (const_cast<VarDecl*>(var)->isLocalExternDecl()) declareExtern(var);
      if (!automatic) continue;
      if (const Expr* init = var->getInit()) localInit(list, var, variable, init, parent, as_assignments);
    } else if (const auto* function = dyn_cast<FunctionDecl>(decl)) {
      declare(routine(function), nullptr);
    } else if (const auto* typedef_decl = dyn_cast<TypedefNameDecl>(decl)) {
      // The bounds of a variably modified type are those at its declaration, whatever changes after it.
      if (typedef_decl->getUnderlyingType()->isVariablyModifiedType() &&
          !vlaBounds(list, typedef_decl->getUnderlyingType(), decl->getLocation(), parent))
        continue;
      type(context_.getTypedefType(typedef_decl));
    } else if (const auto* type_decl = dyn_cast<TypeDecl>(decl)) {
      if (const Type* declared = type_decl->getTypeForDecl()) type(QualType(declared, 0));
    } else if (isa<LabelDecl>(decl)) {
      // A local label is made where a statement first names it, as any other; being keyed by its declaration, it is
      // kept apart from the labels of the same name in other blocks.
    } else if (!isa<StaticAssertDecl>(decl)) {
      unsupported(decl->getLocation(), llvm::Twine("a local declaration of kind ") + decl->getDeclKindName() +
                                           " is not supported");
    }
  }
}

// Only the debugging information tells of a block-scope declaration of a routine or of an extern variable: it makes
// no statement, so the pragmas before it and the loops after it see the code as they would without it.
void Converter::declare(kit::a_routine* routine, kit::a_variable* variable) {
  auto* declaration = kit::il_new<kit::a_block_declaration>();
  declaration->routine = routine;
  declaration->variable = variable;
  kit::a_block_declaration** last = &routine_state_.scope->block_declarations;
  while (*last) last = &(*last)->next;
  *last = declaration;
}

// The block's own entry for an extern declaration, which the code never names: uses name the file scope's variable.
// It is no entry of the region, so that the walks that give each variable of a routine its symbol do not see it.
void Converter::declareExtern(const VarDecl* decl) {
  auto* local = new (kit::il_allocate(sizeof(kit::a_variable))) kit::a_variable();
  if (decl->getIdentifier()) local->name = kit::il_string(decl->getName().str().c_str());
  local->decl_position = position(decl->getLocation());
  local->type = type(decl->getType());
  local->storage_class = kit::sc_extern;
  local->parent_scope = routine_state_.scope;
  declare(nullptr, local);
}

kit::a_statement* Converter::initStatement(kit::a_variable* variable, kit::a_dynamic_init_kind kind,
                                           const Stmt* source, kit::a_statement* parent) {
  auto* init = kit::il_new<kit::a_dynamic_init>();
  init->kind = kind;
  init->variable = variable;
  variable->init_kind = kit::initk_dynamic;
  variable->dynamic_init = init;
  kit::a_statement* statement = newStatement(kit::stmk_init, source, parent);
  statement->init = init;
  return statement;
}

kit::a_statement* Converter::zeroDeclStatement(kit::a_variable* variable, const Stmt* source,
                                               kit::a_statement* parent) {
  variable->init_kind = kit::initk_zero;
  kit::a_statement* statement = newStatement(kit::stmk_decl, source, parent);
  statement->decl.variables = variable;
  statement->decl.count = 1;
  statement->decl_entities = static_cast<kit::a_variable**>(kit::il_allocate(sizeof(kit::a_variable*)));
  statement->decl_entities[0] = variable;
  return statement;
}

void Converter::localInit(StatementList& list, const VarDecl* decl, kit::a_variable* variable, const Expr* init,
                          kit::a_statement* parent, bool as_assignment) {
  const QualType clang_type = decl->getType();
  const bool aggregate = clang_type->isArrayType() || clang_type->isRecordType();
  const Expr* value = init->IgnoreParens();
  if (const auto* list_expr = dyn_cast<InitListExpr>(value); list_expr && !aggregate && list_expr->getNumInits() == 1)
    value = list_expr->getInit(0);

  if (!aggregate || (!isa<InitListExpr>(value) && !isa<StringLiteral>(value))) {
    kit::an_expr_node* computed = rvalue(value);
    if (!computed) return;
    if (as_assignment) {
      kit::an_expr_node* target = variableNode(variable, init);
      list.append(expressionStatement(operation(kit::eok_assign, variable->type, {target, computed}, init), declaration_, parent));
      return;
    }
    const bool constant = computed->kind == kit::enk_constant;
    kit::a_statement* statement =
        initStatement(variable, constant ? kit::dik_constant : kit::dik_expression, declaration_, parent);
    if (constant) statement->init->constant = computed->constant;
    else statement->init->expression = computed;
    list.append(statement);
    return;
  }

  aggregateInit(list, variable, clang_type, value, decl, declaration_, parent);
}

// A constant aggregate is copied from its constant, or zeroed when it is all zeros. One with elements that only run
// time knows is zeroed, and then those elements are assigned one by one.
void Converter::aggregateInit(StatementList& list, kit::a_variable* variable, QualType clang_type, const Expr* init,
                              const VarDecl* decl, const Stmt* source, kit::a_statement* parent) {
  if (init->isConstantInitializer(context_, false)) {
    kit::a_constant* constant = staticInitializer(clang_type, init, decl);
    if (!constant) return;
    if (isZeroConstant(constant)) {
      list.append(zeroDeclStatement(variable, source, parent));
      return;
    }
    kit::a_statement* statement = initStatement(variable, kit::dik_constant, source, parent);
    statement->init->constant = constant;
    list.append(statement);
    return;
  }
  list.append(zeroDeclStatement(variable, source, parent));
  assignElements(list, [&] { return variableNode(variable, init); }, clang_type, init, parent);
}

void Converter::assignElements(StatementList& list, const std::function<kit::an_expr_node*()>& object,
                               QualType clang_type, const Expr* init, kit::a_statement* parent) {
  init = init->IgnoreParens();
  if (isa<ImplicitValueInitExpr>(init)) return;
  const auto* list_expr = dyn_cast<InitListExpr>(init);
  // A scalar in braces takes its one initialiser; with none it keeps the zero that it has.
  if (list_expr && clang_type->isScalarType() && !clang_type->isAnyComplexType() && list_expr->getNumInits() <= 1) {
    if (!list_expr->getNumInits()) return;
    return assignElements(list, object, clang_type, list_expr->getInit(0), parent);
  }
  if (!list_expr || (!clang_type->isArrayType() && !clang_type->isRecordType())) {
    if (const auto* literal = dyn_cast<StringLiteral>(init); literal && clang_type->isArrayType()) {
      // A string into a character array: its characters, one by one.
      const QualType element_type = context_.getAsArrayType(clang_type)->getElementType();
      kit::a_type* element = type(element_type);
      for (uint32_t i = 0; i < literal->getLength(); ++i) {
        if (!literal->getCodeUnit(i)) continue;
        kit::an_expr_node* target = elementOf(object(), element, i, init);
        kit::an_expr_node* value = constantNode(integerConstant(element, literal->getCodeUnit(i)), init);
        list.append(expressionStatement(operation(kit::eok_assign, element, {target, value}, init), nullptr, parent));
      }
      return;
    }
    kit::an_expr_node* value = rvalue(init);
    if (!value) return;
    if (value->kind == kit::enk_constant && isZeroConstant(value->constant)) return;
    kit::an_expr_node* target = object();
    list.append(expressionStatement(operation(kit::eok_assign, target->type, {target, value}, init), nullptr, parent));
    return;
  }
  if (const ArrayType* array = context_.getAsArrayType(clang_type)) {
    const QualType element_type = array->getElementType();
    kit::a_type* element = type(element_type);
    uint64_t count = list_expr->getNumInits();
    if (const auto* constant = dyn_cast<ConstantArrayType>(array)) {
      const uint64_t size = constant->getSize().getZExtValue();
      count = std::min(count, size);
      if (list_expr->hasArrayFiller() && !isa<ImplicitValueInitExpr>(list_expr->getArrayFiller()))
        for (uint64_t i = count; i < size; ++i)
          assignElements(list, [&] { return elementOf(object(), element, i, init); }, element_type,
                         list_expr->getArrayFiller(), parent);
    }
    for (uint64_t i = 0; i < count; ++i)
      assignElements(list, [&] { return elementOf(object(), element, i, init); }, element_type, list_expr->getInit(i),
                     parent);
    return;
  }
  const RecordDecl* record = clang_type->castAs<RecordType>()->getDecl();
  if (record->isUnion()) {
    if (const FieldDecl* member = list_expr->getInitializedFieldInUnion(); member && list_expr->getNumInits())
      assignElements(list, [&] { return memberOf(object(), member, init); }, member->getType(), list_expr->getInit(0),
                     parent);
    return;
  }
  unsigned index = 0;
  for (const FieldDecl* member : record->fields()) {
    if (member->isUnnamedBitfield()) continue;
    if (index >= list_expr->getNumInits()) break;
    assignElements(list, [&] { return memberOf(object(), member, init); }, member->getType(),
                   list_expr->getInit(index++), parent);
  }
}

kit::an_expr_node* Converter::elementOf(kit::an_expr_node* array, kit::a_type* element, uint64_t index,
                                        const Expr* source) {
  markAddressTaken(array);
  kit::an_expr_node* pointer =
      operation(kit::eok_array_to_pointer, kit::make_pointer_type(element), {array}, source);
  kit::an_expr_node* subscript = operation(
      kit::eok_subscript, element,
      {pointer, constantNode(integerConstant(kit::integer_type_of_kind(kit::ik_long), index), source)}, source);
  subscript->is_lvalue = true;
  return subscript;
}

kit::an_expr_node* Converter::memberOf(kit::an_expr_node* record, const FieldDecl* member, const Expr* source) {
  kit::an_expr_node* field_node = node(kit::enk_field, type(member->getType()), source);
  field_node->field = field(member);
  kit::an_expr_node* selection = operation(kit::eok_dot_field, field_node->type, {record, field_node}, source);
  selection->is_lvalue = true;
  return selection;
}

// ---------------------------------------------------------------------------------------------------------------
// Variable-length arrays

// Each variable bound gets a variable that holds it, set where the array is declared; the array is then allocated.
// The variables that hold the bounds come before the variable in its scope, as its declaration needs them.
void Converter::variableLengthArray(StatementList& list, const VarDecl* decl, kit::a_statement* parent,
                                    bool as_assignment) {
  const bool allocated = decl->getType()->isVariableArrayType();
  // Only the array itself cannot be initialised; a pointer to one is initialised as any other variable, once the
  // bounds its type names are set.
  if (allocated && decl->getInit()) {
    unsupported(decl->getLocation(), "a variable-length array cannot be initialised");
    return;
  }
  const bool bounded = vlaBounds(list, decl->getType(), decl->getLocation(), parent);
  kit::a_variable* variable = this->variable(decl);
  if (!bounded) return;
  if (!allocated) {
    if (const Expr* init = decl->getInit()) localInit(list, decl, variable, init, parent, as_assignment);
    return;
  }
  kit::a_statement* statement = newStatement(kit::stmk_vla_decl, declaration_, parent);
  statement->vla_variable = variable;
  list.append(statement);
}

// Sets the bound of every variable-length level of a type, outermost first, through pointers too.
bool Converter::vlaBounds(StatementList& list, QualType level, SourceLocation where, kit::a_statement* parent) {
  llvm::SmallVector<SizeEffect, 2> effects;
  if (!sizeEffects(level, where, effects)) return false;
  appendSizeEffects(list, effects, declaration_, parent);
  return true;
}

// A bound is set by a statement of its own, which tells the routine's code where the array type gets its length.
void Converter::appendSizeEffects(StatementList& list, llvm::ArrayRef<SizeEffect> effects, const Stmt* source,
                                  kit::a_statement* parent) {
  for (const SizeEffect& effect : effects) {
    if (!effect.vla_type) {
      list.append(expressionStatement(effect.expr, effect.source, parent));
      continue;
    }
    kit::a_statement* statement = newStatement(kit::stmk_set_vla_size, source, parent);
    statement->position = position(effect.source->getExprLoc());
    statement->expr = effect.expr;
    statement->vla_type = effect.vla_type;
    list.append(statement);
  }
}

// What writing a variably modified type evaluates, in order: the assignment of each variable-length level's bound to
// the variable that holds it, and the operand of a typeof, whose own types set their bounds as it runs. A typedef's
// bounds are set where it is declared.
bool Converter::sizeEffects(QualType level, SourceLocation where, llvm::SmallVectorImpl<SizeEffect>& effects) {
  kit::a_type* long_type = kit::integer_type_of_kind(kit::ik_long);
  while (level->isVariablyModifiedType()) {
    level = level.IgnoreParens();
    if (isa<TypedefType>(level.getTypePtr())) return true;
    if (const auto* of_expr = dyn_cast<TypeOfExprType>(level.getTypePtr())) {
      const Expr* operand = of_expr->getUnderlyingExpr();
      effects.push_back({expr(operand), nullptr, operand});
      return true;
    }
    if (const auto* pointer = level->getAs<PointerType>()) {
      level = pointer->getPointeeType();
      continue;
    }
    const ArrayType* array = context_.getAsArrayType(level);
    if (!array) {
      unsupported(where, "this variably modified type is not supported");
      return false;
    }
    if (const auto* variable_array = dyn_cast<VariableArrayType>(array)) {
      kit::a_type* array_type = type(level);
      kit::a_variable* bound = generatedVariable(long_type, "vla_bound");
      kit::skip_typedefs(array_type)->array.vla_size_variable = bound;
      const Expr* size_expr = variable_array->getSizeExpr();
      kit::an_expr_node* size = size_expr ? rvalue(size_expr) : nullptr;
      if (!size) {
        unsupported(where, "a variable-length array of unspecified size is not supported");
        return false;
      }
      if (size->type != long_type) size = castNode(long_type, size, size_expr);
      effects.push_back(
          {operation(kit::eok_assign, long_type, {variableNode(bound, size_expr), size}, size_expr), array_type,
           size_expr});
    }
    level = array->getElementType();
  }
  return true;
}

// A value whose type is written in the expression, as a cast's or va_arg's, is a statement expression: the type's
// size effects come first, and the value, which may need the bounds they set, is converted after them.
kit::an_expr_node* Converter::afterSizeEffects(QualType written, const std::function<kit::an_expr_node*()>& convert,
                                               const Expr* source) {
  if (!written->isVariablyModifiedType() || !routine_state_.routine) return convert();
  llvm::SmallVector<SizeEffect, 2> effects;
  if (!sizeEffects(written, source->getExprLoc(), effects)) return errorNode(type(source->getType()), source);
  if (effects.empty()) return convert();
  auto* block = newStatement(kit::stmk_block, nullptr, current_statement_);
  StatementList list;
  appendSizeEffects(list, effects, source, block);
  kit::an_expr_node* value = convert();
  kit::a_statement* result = newStatement(kit::stmk_stmt_expr_result, nullptr, block);
  result->expr = value;
  list.append(result);
  block->block.statements = list.first;
  kit::an_expr_node* node = this->node(kit::enk_statement, value->type, source);
  node->statement = block;
  return node;
}

// The number of bytes of a variable-length array type: its bound times the size of its element, which may be one
// itself.
kit::an_expr_node* Converter::vlaSize(QualType measured, kit::a_type* result_type, const Expr* source) {
  const auto* array = dyn_cast_or_null<VariableArrayType>(context_.getAsArrayType(measured));
  if (!array) {
    const uint64_t size = uint64_t(context_.getTypeSizeInChars(measured).getQuantity());
    return constantNode(integerConstant(result_type, size), source);
  }
  kit::a_variable* bound = kit::skip_typedefs(type(measured))->array.vla_size_variable;
  if (!bound) {
    unsupported(source->getExprLoc(), "the size of a variable-length type that declares no object is not supported");
    return errorNode(result_type, source);
  }
  kit::an_expr_node* count = castNode(result_type, toRvalue(variableNode(bound, source)), source);
  return operation(kit::eok_multiply, result_type, {count, vlaSize(array->getElementType(), result_type, source)},
                   source);
}

// ---------------------------------------------------------------------------------------------------------------
// Compound literals

// Inside a routine a compound literal is an unnamed local variable, initialised where the literal stands: the
// expression becomes a statement expression whose result is the variable. A variably modified type that the literal
// writes sets its bounds first, as a cast's does, since arithmetic on the literal needs them. The literal that passes
// an argument of a transparent union is a value, not an object: the result is then the variable's value.
kit::an_expr_node* Converter::compoundLiteral(const CompoundLiteralExpr* literal, kit::a_type* result_type) {
  if (literal->isFileScope() || !routine_state_.routine)
    return variableNode(staticCompoundLiteral(literal), literal);
  kit::a_variable* variable = generatedVariable(result_type, "compound_literal");
  auto* block = newStatement(kit::stmk_block, nullptr, current_statement_);
  StatementList list;
  const QualType written = literal->getTypeSourceInfo()->getType();
  if (written->isVariablyModifiedType()) {
    llvm::SmallVector<SizeEffect, 2> effects;
    if (!sizeEffects(written, literal->getExprLoc(), effects)) return errorNode(result_type, literal);
    appendSizeEffects(list, effects, literal, block);
  }
  aggregateInit(list, variable, literal->getType(), literal->getInitializer(), nullptr, literal, block);
  kit::a_statement* result = newStatement(kit::stmk_stmt_expr_result, nullptr, block);
  result->expr = variableNode(variable, literal);
  if (!literal->isGLValue()) result->expr = toRvalue(result->expr);
  list.append(result);
  block->block.statements = list.first;
  kit::an_expr_node* node = this->node(kit::enk_statement, result_type, literal);
  node->statement = block;
  return node;
}

}  // namespace qxc
