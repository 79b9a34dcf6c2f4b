// Clang's expressions as the kit's lowered expression trees (see converter.h for the shapes).

#include "cfei/vector_builtins.h"
#include "clang/AST/Attr.h"
#include "clang/AST/RecordLayout.h"
#include "clang/Basic/Builtins.h"
#include "converter.h"
#include "intrin/builtin.h"
#include "kit/operations.h"
#include "region.h"

namespace qxc {

using namespace clang;

namespace {

bool isRealNumber(QualType type) { return type->isIntegerType() || type->isRealFloatingType(); }

// The operands that clang's folding of `e` needs the values of, all of them: where one of them does not fold, `e` does
// not either. None where that does not hold or is not known.
SmallVector<const Expr*, 2> neededOperands(const Expr* e) {
  if (const auto* paren = dyn_cast<ParenExpr>(e)) return {paren->getSubExpr()};
  if (const auto* cast = dyn_cast<ImplicitCastExpr>(e)) {
    switch (cast->getCastKind()) {
      case CK_NoOp:
      case CK_IntegralCast:
      case CK_IntegralToFloating:
      case CK_FloatingToIntegral:
      case CK_FloatingCast: return {cast->getSubExpr()};
      default: return {};
    }
  }
  const auto* binary = dyn_cast<BinaryOperator>(e);
  if (!binary || !isRealNumber(binary->getType()) || !isRealNumber(binary->getLHS()->getType()) ||
      !isRealNumber(binary->getRHS()->getType()))
    return {};
  if (binary->isMultiplicativeOp() || binary->isAdditiveOp() || binary->isShiftOp() || binary->isBitwiseOp() ||
      binary->isComparisonOp())
    return {binary->getLHS(), binary->getRHS()};
  return {};
}

// An array is const when its elements are.
bool isConstObject(QualType type) {
  while (const auto* array = dyn_cast<ArrayType>(type.getCanonicalType().getTypePtr())) type = array->getElementType();
  return type.isConstQualified();
}

// A read of a variable that is not const has no value to fold; nor has a read of an element of such an array, or of
// an element through a pointer that is such a variable, whatever the index.
bool readsVariable(const Expr* e) {
  const auto* read = dyn_cast<ImplicitCastExpr>(e);
  if (!read || read->getCastKind() != CK_LValueToRValue) return false;
  const Expr* object = read->getSubExpr()->IgnoreParens();
  while (const auto* element = dyn_cast<ArraySubscriptExpr>(object)) {
    const Expr* base = element->getBase()->IgnoreParens();
    const auto* decay = dyn_cast<ImplicitCastExpr>(base);
    if (!decay || decay->getCastKind() != CK_ArrayToPointerDecay) return readsVariable(base);
    object = decay->getSubExpr()->IgnoreParens();
  }
  const auto* ref = dyn_cast<DeclRefExpr>(object);
  const auto* variable = ref ? dyn_cast<VarDecl>(ref->getDecl()) : nullptr;
  return variable && !isConstObject(variable->getType()) && !variable->isConstexpr();
}

// What alloca's memory is aligned to: the stack pointer's alignment, which QX's calling convention keeps.
constexpr uint64_t kStackAlignment = 16;

kit::a_type_kind kindOf(const kit::a_type* type) {
  const kit::a_type* skipped = kit::skip_typedefs(type);
  return skipped ? skipped->kind : kit::tk_error;
}

bool isLvalueForm(const kit::an_expr_node* node) {
  if (node->kind == kit::enk_variable) return true;
  if (node->kind != kit::enk_operation) return false;
  switch (node->operation.kind) {
    case kit::eok_indirect:
    case kit::eok_subscript:
    case kit::eok_dot_field:
    case kit::eok_points_to_field:
    case kit::eok_real_part:
    case kit::eok_imag_part:
    case kit::eok_vector_subscript: return true;
    default: return false;
  }
}

kit::an_expr_operator_kind binaryOperator(BinaryOperatorKind opcode) {
  switch (opcode) {
    case BO_Mul: return kit::eok_multiply;
    case BO_Div: return kit::eok_divide;
    case BO_Rem: return kit::eok_remainder;
    case BO_Add: return kit::eok_add;
    case BO_Sub: return kit::eok_subtract;
    case BO_Shl: return kit::eok_shiftl;
    case BO_Shr: return kit::eok_shiftr;
    case BO_LT: return kit::eok_lt;
    case BO_GT: return kit::eok_gt;
    case BO_LE: return kit::eok_le;
    case BO_GE: return kit::eok_ge;
    case BO_EQ: return kit::eok_eq;
    case BO_NE: return kit::eok_ne;
    case BO_And: return kit::eok_and;
    case BO_Xor: return kit::eok_xor;
    case BO_Or: return kit::eok_or;
    case BO_LAnd: return kit::eok_land;
    case BO_LOr: return kit::eok_lor;
    case BO_Assign: return kit::eok_assign;
    case BO_MulAssign: return kit::eok_multiply_assign;
    case BO_DivAssign: return kit::eok_divide_assign;
    case BO_RemAssign: return kit::eok_remainder_assign;
    case BO_AddAssign: return kit::eok_add_assign;
    case BO_SubAssign: return kit::eok_subtract_assign;
    case BO_ShlAssign: return kit::eok_shiftl_assign;
    case BO_ShrAssign: return kit::eok_shiftr_assign;
    case BO_AndAssign: return kit::eok_and_assign;
    case BO_XorAssign: return kit::eok_xor_assign;
    case BO_OrAssign: return kit::eok_or_assign;
    case BO_Comma: return kit::eok_comma;
    default: return kit::eok_error;
  }
}

// The comparison of vectors, lane by lane.
kit::an_expr_operator_kind vectorComparison(kit::an_expr_operator_kind kind) {
  switch (kind) {
    case kit::eok_eq: return kit::eok_vector_eq;
    case kit::eok_ne: return kit::eok_vector_ne;
    case kit::eok_gt: return kit::eok_vector_gt;
    case kit::eok_lt: return kit::eok_vector_lt;
    case kit::eok_ge: return kit::eok_vector_ge;
    default: return kit::eok_vector_le;
  }
}

// The builtins that are the library's routine under another name.
bool isLibraryBuiltin(ASTContext& context, unsigned id, llvm::StringRef& library_name) {
  const llvm::StringRef name = context.BuiltinInfo.getName(id);
  if (!name.startswith("__builtin_")) return false;
  library_name = name.drop_front(strlen("__builtin_"));
  const unsigned plain = context.Idents.get(library_name).getBuiltinID();
  return plain && context.BuiltinInfo.isPredefinedLibFunction(plain);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Nodes

kit::an_expr_node* Converter::node(kit::an_expr_node_kind kind, kit::a_type* type, const Expr* source) {
  auto* node = kit::il_new<kit::an_expr_node>();
  node->kind = kind;
  node->type = type;
  if (source) node->position = position(source->getExprLoc());
  return node;
}

kit::an_expr_node* Converter::operation(kit::an_expr_operator_kind kind, kit::a_type* type,
                                        std::initializer_list<kit::an_expr_node*> operands, const Expr* source) {
  kit::an_expr_node* result = node(kit::enk_operation, type, source);
  result->operation.kind = kind;
  kit::an_expr_node** tail = &result->operation.operands;
  for (kit::an_expr_node* operand : operands) {
    if (!operand) return errorNode(type, source);
    *tail = operand;
    tail = &operand->next;
  }
  if (result->operation.operands) result->operation.type_kind = kindOf(result->operation.operands->type);
  if (!result->position.seq && result->operation.operands) result->position = result->operation.operands->position;
  return result;
}

kit::an_expr_node* Converter::errorNode(kit::a_type* type, const Expr*) {
  failed_ = true;
  auto* node = kit::il_new<kit::an_expr_node>();
  node->kind = kit::enk_error;
  node->type = type;
  return node;
}

kit::an_expr_node* Converter::constantNode(kit::a_constant* constant, const Expr* source) {
  kit::an_expr_node* result = node(kit::enk_constant, constant->type, source);
  result->constant = constant;
  return result;
}

kit::an_expr_node* Converter::variableNode(kit::a_variable* variable, const Expr* source) {
  kit::an_expr_node* result = node(kit::enk_variable, variable->type, source);
  result->variable = variable;
  result->is_lvalue = true;
  return result;
}

kit::an_expr_node* Converter::castNode(kit::a_type* to, kit::an_expr_node* operand, const Expr* source) {
  if (!operand) return errorNode(to, source);
  return operation(kit::eok_cast, to, {operand}, source);
}

kit::an_expr_node* Converter::toRvalue(kit::an_expr_node* node) {
  if (!node || !node->is_lvalue) return node;
  if (isLvalueForm(node)) {
    node->is_lvalue = false;
    return node;
  }
  if (node->kind == kit::enk_statement) {
    // The value of the statement expression's result.
    kit::a_statement* block = node->statement;
    kit::a_statement* last = block->block.statements;
    while (last && last->next) last = last->next;
    if (last && last->kind == kit::stmk_stmt_expr_result) last->expr = toRvalue(last->expr);
    node->is_lvalue = false;
    return node;
  }
  kit::an_expr_node* address = operation(kit::eok_address_of, kit::make_pointer_type(node->type), {node}, nullptr);
  return operation(kit::eok_indirect, node->type, {address}, nullptr);
}

kit::an_expr_node* Converter::rvalue(const Expr* expression) { return toRvalue(expr(expression)); }

kit::an_expr_node* Converter::zeroOf(kit::a_type* type, const Expr* source) {
  return constantNode(zeroConstantOf(type), source);
}

// A comparison with zero, for a conversion to _Bool and for a test of a complex value.
kit::an_expr_node* Converter::nonzero(kit::an_expr_node* value, const Expr* source) {
  kit::a_type* int_type = kit::integer_type_of_kind(kit::ik_int);
  if (!value) return errorNode(int_type, source);
  return operation(kit::eok_ne, int_type, {value, zeroOf(value->type, source)}, source);
}

// ---------------------------------------------------------------------------------------------------------------
// Expressions

kit::an_expr_node* Converter::expr(const Expr* expression) {
  if (!expression) return nullptr;
  kit::an_expr_node* result = convertExpr(expression);
  if (result && result->kind != kit::enk_error) result->is_lvalue = expression->isGLValue();
  return result;
}

// Whether clang's folding certainly fails on `e`, known without asking it. Asked of every link of a long chain of
// arithmetic, clang would evaluate the chain again from each link, down to the variable that stops it; the answers
// here are kept, and each link asks only its own operands.
bool Converter::cannotFold(const Expr* e) {
  SmallVector<const Expr*, 16> work{e};
  while (!work.empty()) {
    const Expr* at = work.back();
    if (cannot_fold_.count(at)) {
      work.pop_back();
      continue;
    }
    const SmallVector<const Expr*, 2> operands = neededOperands(at);
    bool asked = true, fails = readsVariable(at);
    for (const Expr* operand : operands) {
      auto known = cannot_fold_.find(operand);
      if (known == cannot_fold_.end()) {
        work.push_back(operand);
        asked = false;
      } else {
        fails |= known->second;
      }
    }
    if (!asked) continue;
    cannot_fold_[at] = fails;
    work.pop_back();
  }
  return cannot_fold_.lookup(e);
}

kit::an_expr_node* Converter::convertExpr(const Expr* e) {
  here_ = e->getExprLoc();
  kit::a_type* result_type = type(e->getType());
  if (!result_type) return errorNode(nullptr, e);
  if (kit::an_expr_node* wide = wideIntegerExpr(e, result_type)) return wide;

  // Arithmetic that clang can fold is a constant, as the front end's own folding would leave it.
  if (!e->isGLValue() && (e->getType()->isArithmeticType()) && !isa<IntegerLiteral>(e) && !isa<FloatingLiteral>(e) &&
      !e->isValueDependent() && !cannotFold(e)) {
    Expr::EvalResult folded;
    if (e->EvaluateAsRValue(folded, context_) && !folded.HasSideEffects) {
      if (kit::a_constant* constant = constantFromValue(e->getType(), folded.Val, e)) return constantNode(constant, e);
    }
  }

  switch (e->getStmtClass()) {
    case Stmt::IntegerLiteralClass:
      return constantNode(integerConstant(e->getType(), llvm::APSInt(cast<IntegerLiteral>(e)->getValue(),
                                                                      e->getType()->isUnsignedIntegerType())),
                          e);
    case Stmt::CharacterLiteralClass:
      return constantNode(integerConstant(result_type, cast<CharacterLiteral>(e)->getValue()), e);
    case Stmt::FloatingLiteralClass:
      return constantNode(floatConstant(e->getType(), cast<FloatingLiteral>(e)->getValue()), e);
    case Stmt::StringLiteralClass: {
      const auto* literal = cast<StringLiteral>(e);
      return constantNode(stringConstant(literal, result_type->size), e);
    }
    case Stmt::PredefinedExprClass:
      return convertExpr(cast<PredefinedExpr>(e)->getFunctionName());
    case Stmt::ParenExprClass: {
      kit::an_expr_node* inner = expr(cast<ParenExpr>(e)->getSubExpr());
      if (inner) inner->is_parenthesized = true;
      return inner;
    }
    case Stmt::ConstantExprClass: return expr(cast<ConstantExpr>(e)->getSubExpr());
    case Stmt::DeclRefExprClass: return declRef(cast<DeclRefExpr>(e));
    case Stmt::ImplicitCastExprClass: return castExpr(cast<CastExpr>(e), result_type);
    case Stmt::CStyleCastExprClass:
      return afterSizeEffects(e->getType(), [&] { return castExpr(cast<CastExpr>(e), result_type); }, e);
    case Stmt::UnaryOperatorClass: return unaryExpr(cast<UnaryOperator>(e), result_type);
    case Stmt::BinaryOperatorClass:
    case Stmt::CompoundAssignOperatorClass: return binaryExpr(cast<BinaryOperator>(e), result_type);
    case Stmt::ArraySubscriptExprClass: {
      const auto* subscript = cast<ArraySubscriptExpr>(e);
      if (subscript->getBase()->getType()->isVectorType())
        return operation(kit::eok_vector_subscript, result_type, {expr(subscript->getBase()), rvalue(subscript->getIdx())},
                         e);
      return operation(kit::eok_subscript, result_type, {rvalue(subscript->getBase()), rvalue(subscript->getIdx())},
                       e);
    }
    case Stmt::MemberExprClass: return memberExpr(cast<MemberExpr>(e), result_type);
    case Stmt::CallExprClass: return callExpr(cast<CallExpr>(e), result_type);
    case Stmt::ConditionalOperatorClass: {
      const auto* conditional = cast<ConditionalOperator>(e);
      return operation(kit::eok_question, result_type,
                       {rvalue(conditional->getCond()), rvalue(conditional->getTrueExpr()),
                        rvalue(conditional->getFalseExpr())},
                       e);
    }
    case Stmt::BinaryConditionalOperatorClass:
      return binaryConditional(cast<BinaryConditionalOperator>(e), result_type);
    case Stmt::OpaqueValueExprClass: {
      kit::a_variable* held = opaque_values_.lookup(cast<OpaqueValueExpr>(e));
      if (!held) break;
      return toRvalue(variableNode(held, e));
    }
    case Stmt::StmtExprClass: return statementExpr(cast<StmtExpr>(e)->getSubStmt(), e);
    case Stmt::AtomicExprClass: return atomicExpr(cast<AtomicExpr>(e), result_type);
    case Stmt::CompoundLiteralExprClass: return compoundLiteral(cast<CompoundLiteralExpr>(e), result_type);
    case Stmt::GenericSelectionExprClass: return expr(cast<GenericSelectionExpr>(e)->getResultExpr());
    case Stmt::ChooseExprClass: return expr(cast<ChooseExpr>(e)->getChosenSubExpr());
    case Stmt::ImplicitValueInitExprClass: return zeroOf(result_type, e);
    case Stmt::VAArgExprClass: {
      const auto* va_arg = cast<VAArgExpr>(e);
      return afterSizeEffects(
          va_arg->getWrittenTypeInfo()->getType(),
          [&] { return operation(kit::eok_va_arg, result_type, {expr(va_arg->getSubExpr())}, e); }, e);
    }
    case Stmt::UnaryExprOrTypeTraitExprClass: return sizeofExpr(cast<UnaryExprOrTypeTraitExpr>(e), result_type);
    case Stmt::OffsetOfExprClass: return offsetOf(cast<OffsetOfExpr>(e), result_type);
    case Stmt::AddrLabelExprClass: return constantNode(labelAddress(cast<AddrLabelExpr>(e)->getLabel(), result_type), e);
    case Stmt::SourceLocExprClass: {
      // __builtin_FILE, __builtin_FUNCTION, __builtin_LINE and __builtin_COLUMN: clang knows the place they stand in,
      // and what they give there is a constant.
      const APValue value = cast<SourceLocExpr>(e)->EvaluateInContext(context_, nullptr);
      if (kit::a_constant* constant = constantFromValue(e->getType(), value, e)) return constantNode(constant, e);
      break;
    }
    case Stmt::ImaginaryLiteralClass:
    default: break;
  }
  unsupported(e->getExprLoc(), llvm::Twine("an expression of kind ") + e->getStmtClassName() + " is not supported");
  return errorNode(result_type, e);
}

kit::an_expr_node* Converter::declRef(const DeclRefExpr* reference) {
  const ValueDecl* decl = reference->getDecl();
  if (const auto* var = dyn_cast<VarDecl>(decl)) return variableNode(variable(var), reference);
  if (const auto* enumerator = dyn_cast<EnumConstantDecl>(decl)) {
    if (kit::a_constant* constant = enumerators_.lookup(enumerator)) return constantNode(constant, reference);
    return constantNode(integerConstant(reference->getType(), enumerator->getInitVal()), reference);
  }
  if (const auto* function = dyn_cast<FunctionDecl>(decl)) {
    kit::a_type* routine_type = type(function->getType());
    kit::an_expr_node* result = node(kit::enk_routine, routine_type, reference);
    result->routine = routine(function);
    // Calls of a builtin come another way: this is the routine's address, which must be the library's.
    keepLibraryRoutine(result->routine);
    return result;
  }
  unsupported(reference->getLocation(), "a reference to this kind of declaration is not supported");
  return errorNode(type(reference->getType()), reference);
}

kit::an_expr_node* Converter::castExpr(const CastExpr* cast_expr, kit::a_type* to) {
  const Expr* operand = cast_expr->getSubExpr();
  switch (cast_expr->getCastKind()) {
    case CK_LValueToRValue: return rvalue(operand);
    case CK_AtomicToNonAtomic:
      // Reading an _Atomic object is an atomic load.
      if (const auto* read = dyn_cast<ImplicitCastExpr>(operand->IgnoreParens());
          read && read->getCastKind() == CK_LValueToRValue)
        return atomicLoad(read->getSubExpr(), to, cast_expr);
      return rvalue(operand);
    case CK_NonAtomicToAtomic: return rvalue(operand);
    case CK_ToUnion: {
      // A union that holds the value in the member of its type: (held.member = value, held).
      if (!routine_state_.routine) break;
      kit::a_variable* held = generatedVariable(to, "union");
      kit::an_expr_node* member = memberOf(variableNode(held, cast_expr), cast_expr->getTargetUnionField(), cast_expr);
      kit::an_expr_node* fill = operation(kit::eok_assign, member->type, {member, rvalue(operand)}, cast_expr);
      return operation(kit::eok_comma, to, {fill, toRvalue(variableNode(held, cast_expr))}, cast_expr);
    }
    case CK_NoOp: return expr(operand);
    case CK_ToVoid: return castNode(to, expr(operand), cast_expr);
    case CK_ArrayToPointerDecay: {
      // The decayed array's address escapes, as if taken with &.
      kit::an_expr_node* array = expr(operand);
      markAddressTaken(array);
      return operation(kit::eok_array_to_pointer, to, {array}, cast_expr);
    }
    case CK_FunctionToPointerDecay: {
      const Expr* function = operand->IgnoreParens();
      if (const auto* deref = dyn_cast<UnaryOperator>(function); deref && deref->getOpcode() == UO_Deref)
        return rvalue(deref->getSubExpr());
      kit::an_expr_node* designator = expr(operand);
      if (designator && designator->kind == kit::enk_routine) {
        designator->type = to;
        designator->is_lvalue = false;
        return designator;
      }
      return operation(kit::eok_address_of, to, {designator}, cast_expr);
    }
    case CK_IntegralCast:
    case CK_IntegralToFloating:
    case CK_FloatingToIntegral:
    case CK_FloatingCast:
    case CK_IntegralToPointer:
    case CK_PointerToIntegral:
    case CK_NullToPointer:
    case CK_BitCast:
    case CK_FloatingComplexCast: {
      kit::an_expr_node* value = rvalue(operand);
      if (value && value->type == to) return value;
      return castNode(to, value, cast_expr);
    }
    case CK_IntegralToBoolean:
    case CK_FloatingToBoolean:
    case CK_PointerToBoolean: return castNode(to, nonzero(rvalue(operand), cast_expr), cast_expr);
    case CK_VectorSplat: {
      kit::an_expr_node* broadcast = operation(kit::eok_vector_broadcast, to, {rvalue(operand)}, cast_expr);
      broadcast->operation.type_kind = kit::tk_vector;
      return broadcast;
    }
    case CK_FloatingComplexToBoolean: return castNode(to, nonzero(rvalue(operand), cast_expr), cast_expr);
    case CK_FloatingComplexToReal: {
      kit::an_expr_node* value = rvalue(operand);
      kit::a_type* part = type(operand->getType()->castAs<ComplexType>()->getElementType());
      kit::an_expr_node* real = operation(kit::eok_real_part, part, {value}, cast_expr);
      return part == to ? real : castNode(to, real, cast_expr);
    }
    case CK_FloatingRealToComplex: {
      kit::a_type* part = type(cast_expr->getType()->castAs<ComplexType>()->getElementType());
      kit::an_expr_node* real = rvalue(operand);
      if (real && real->type != part) real = castNode(part, real, cast_expr);
      kit::an_expr_node* complex = node(kit::enk_builtin_operation, to, cast_expr);
      complex->builtin_operation_kind = kit::bok_make_complex;
      complex->operation.operands = real;
      if (real) real->next = zeroOf(part, cast_expr);
      return complex;
    }
    default: break;
  }
  unsupported(cast_expr->getExprLoc(),
              llvm::Twine("the conversion '") + cast_expr->getCastKindName() + "' is not supported");
  return errorNode(to, cast_expr);
}

kit::an_expr_node* Converter::unaryExpr(const UnaryOperator* unary, kit::a_type* result_type) {
  const Expr* operand = unary->getSubExpr();
  auto simple = [&](kit::an_expr_operator_kind kind) { return operation(kind, result_type, {rvalue(operand)}, unary); };
  auto increment = [&](kit::an_expr_operator_kind kind) {
    if (operand->getType()->isBooleanType()) {
      unsupported(unary->getExprLoc(), "incrementing or decrementing a _Bool is not supported");
      return errorNode(result_type, unary);
    }
    if (operand->getType()->isAtomicType()) {
      const bool down = kind == kit::eok_pre_decr || kind == kit::eok_post_decr;
      const bool pointer = operand->getType()->getAs<AtomicType>()->getValueType()->isPointerType();
      const kit::an_expr_operator_kind step = pointer ? (down ? kit::eok_psubtract : kit::eok_padd)
                                                      : (down ? kit::eok_subtract : kit::eok_add);
      return atomicUpdate(unary, operand, step, nullptr, kind == kit::eok_post_incr || kind == kit::eok_post_decr,
                          result_type);
    }
    return operation(kind, result_type, {expr(operand)}, unary);
  };
  switch (unary->getOpcode()) {
    case UO_AddrOf: {
      kit::an_expr_node* object = expr(operand);
      if (object && object->kind == kit::enk_routine) {
        object->type = result_type;
        object->is_lvalue = false;
        return object;
      }
      // C makes `v` and `*p` of unqualified void values, not designators; `&` still takes the object's address.
      if (object && operand->getType()->isVoidType()) object->is_lvalue = true;
      markAddressTaken(object);
      return operation(kit::eok_address_of, result_type, {object}, unary);
    }
    case UO_Deref: return operation(kit::eok_indirect, result_type, {rvalue(operand)}, unary);
    case UO_Plus: return simple(kit::eok_unary_plus);
    case UO_Minus: return simple(kit::eok_negate);
    case UO_Not: return simple(operand->getType()->isAnyComplexType() ? kit::eok_xconj : kit::eok_complement);
    case UO_LNot: return simple(kit::eok_not);
    case UO_PreInc: return increment(kit::eok_pre_incr);
    case UO_PreDec: return increment(kit::eok_pre_decr);
    case UO_PostInc: return increment(kit::eok_post_incr);
    case UO_PostDec: return increment(kit::eok_post_decr);
    case UO_Real:
    case UO_Imag:
      if (!operand->getType()->isAnyComplexType()) {
        // Of a real operand, the real part is the operand and the imaginary part zero, once the operand is evaluated.
        if (unary->getOpcode() == UO_Real) return expr(operand);
        if (unary->isGLValue()) break;
        return operation(kit::eok_comma, result_type, {rvalue(operand), zeroOf(result_type, unary)}, unary);
      }
      return operation(unary->getOpcode() == UO_Real ? kit::eok_real_part : kit::eok_imag_part, result_type,
                       {expr(operand)}, unary);
    case UO_Extension: return expr(operand);
    default: break;
  }
  unsupported(unary->getExprLoc(), llvm::Twine("the operator '") + UnaryOperator::getOpcodeStr(unary->getOpcode()) +
                                       "' is not supported here");
  return errorNode(result_type, unary);
}

kit::an_expr_node* Converter::binaryExpr(const BinaryOperator* binary, kit::a_type* result_type) {
  const BinaryOperatorKind opcode = binary->getOpcode();
  const Expr* left = binary->getLHS();
  const Expr* right = binary->getRHS();
  const bool left_pointer = left->getType()->isPointerType();
  const bool right_pointer = right->getType()->isPointerType();

  if (binary->isAssignmentOp()) {
    if (left->getType()->isBooleanType() && opcode != BO_Assign) {
      unsupported(binary->getOperatorLoc(), "a compound assignment to a _Bool is not supported");
      return errorNode(result_type, binary);
    }
    if (left->getType()->isAtomicType()) {
      if (opcode == BO_Assign) return atomicStore(binary, result_type);
      const BinaryOperatorKind computed = BinaryOperator::getOpForCompoundAssignment(opcode);
      const bool pointer = left->getType()->getAs<AtomicType>()->getValueType()->isPointerType();
      kit::an_expr_operator_kind kind = binaryOperator(computed);
      if (pointer) kind = computed == BO_Add ? kit::eok_padd : kit::eok_psubtract;
      return atomicUpdate(binary, left, kind, right, false, result_type);
    }
    kit::an_expr_operator_kind kind = binaryOperator(opcode);
    if (left_pointer && opcode == BO_AddAssign) kind = kit::eok_padd_assign;
    if (left_pointer && opcode == BO_SubAssign) kind = kit::eok_psubtract_assign;
    kit::an_expr_node* result = operation(kind, result_type, {expr(left), rvalue(right)}, binary);
    if (kind == kit::eok_padd_assign || kind == kit::eok_psubtract_assign) result->operation.type_kind = kit::tk_pointer;
    return result;
  }
  if (opcode == BO_Add && (left_pointer || right_pointer)) {
    kit::an_expr_node* result = operation(kit::eok_padd, result_type, {rvalue(left), rvalue(right)}, binary);
    result->operation.type_kind = kit::tk_pointer;
    result->operation.pointer_operand_is_second = right_pointer;
    return result;
  }
  if (opcode == BO_Sub && left_pointer) {
    kit::an_expr_node* result = operation(right_pointer ? kit::eok_pdiff : kit::eok_psubtract, result_type,
                                          {rvalue(left), rvalue(right)}, binary);
    result->operation.type_kind = kit::tk_pointer;
    return result;
  }
  if (opcode == BO_Comma) return operation(kit::eok_comma, result_type, {expr(left), rvalue(right)}, binary);
  kit::an_expr_operator_kind kind = binaryOperator(opcode);
  if (binary->isComparisonOp() && left->getType()->isVectorType()) kind = vectorComparison(kind);
  if (kind == kit::eok_error) {
    unsupported(binary->getOperatorLoc(), "this operator is not supported");
    return errorNode(result_type, binary);
  }
  return operation(kind, result_type, {rvalue(left), rvalue(right)}, binary);
}

kit::an_expr_node* Converter::memberExpr(const MemberExpr* member, kit::a_type* result_type) {
  const auto* field_decl = dyn_cast<FieldDecl>(member->getMemberDecl());
  if (!field_decl) {
    unsupported(member->getMemberLoc(), "a member that is not a field is not supported");
    return errorNode(result_type, member);
  }
  kit::an_expr_node* field_node = node(kit::enk_field, type(field_decl->getType()), member);
  field_node->field = field(field_decl);
  if (member->isArrow())
    return operation(kit::eok_points_to_field, result_type, {rvalue(member->getBase()), field_node}, member);
  return operation(kit::eok_dot_field, result_type, {expr(member->getBase()), field_node}, member);
}

kit::an_expr_node* Converter::callExpr(const CallExpr* call, kit::a_type* result_type) {
  if (const unsigned builtin = call->getBuiltinCallee()) return builtinCall(call, builtin, result_type);
  return callWith(rvalue(call->getCallee()), call, result_type);
}

kit::an_expr_node* Converter::routineCall(kit::a_routine* routine, const CallExpr* call, kit::a_type* result_type) {
  kit::an_expr_node* callee = node(kit::enk_routine, kit::make_pointer_type(routine->type), call);
  callee->routine = routine;
  return callWith(callee, call, result_type);
}

kit::an_expr_node* Converter::callWith(kit::an_expr_node* callee, const CallExpr* call, kit::a_type* result_type) {
  kit::an_expr_node* result = operation(kit::eok_call, result_type, {callee}, call);
  if (result->kind == kit::enk_error) return result;
  kit::an_expr_node** tail = &callee->next;
  for (const Expr* argument : call->arguments()) {
    kit::an_expr_node* value = rvalue(argument);
    if (!value) return errorNode(result_type, call);
    *tail = value;
    tail = &value->next;
  }
  if (callee->kind == kit::enk_routine) callee->routine->called = true;
  return result;
}

kit::an_expr_node* Converter::builtinCall(const CallExpr* call, unsigned builtin, kit::a_type* result_type) {
  auto argument = [&](unsigned index) { return call->getArg(index); };
  switch (builtin) {
    case Builtin::BI__builtin_va_start:
    case Builtin::BI__va_start:
      return operation(kit::eok_va_start, result_type, {expr(argument(0)), expr(argument(1))}, call);
    case Builtin::BI__builtin_va_end:
      // Ending a va_list does nothing here, but the argument's side effects happen.
      if (argument(0)->HasSideEffects(context_))
        return castNode(result_type, operation(kit::eok_address_of, kit::make_pointer_type(type(argument(0)->getType())),
                                               {expr(argument(0))}, call),
                        call);
      return operation(kit::eok_va_end, result_type, {expr(argument(0))}, call);
    case Builtin::BI__builtin_va_copy:
      return operation(kit::eok_va_copy, result_type, {expr(argument(0)), expr(argument(1))}, call);
    case Builtin::BI__builtin_expect:
    case Builtin::BI__builtin_expect_with_probability:
    case Builtin::BI__builtin_assume_aligned: {
      // The value of the first argument; the others only for their side effects.
      kit::an_expr_node* value = rvalue(argument(0));
      for (unsigned i = call->getNumArgs(); i-- > 1;)
        if (argument(i)->HasSideEffects(context_))
          value = operation(kit::eok_comma, result_type, {rvalue(argument(i)), value}, call);
      return value;
    }
    case Builtin::BI__builtin_constant_p: {
      // The language's own rules decide: a number that folds, a null pointer or the start of a string literal is a
      // constant; an address of an object is not, though it folds. What they leave open is not a constant here.
      Expr::EvalResult folded;
      const bool constant = call->EvaluateAsInt(folded, context_) && folded.Val.getInt().getBoolValue();
      return constantNode(integerConstant(result_type, constant ? 1 : 0), call);
    }
    case Builtin::BI__builtin_add_overflow:
    case Builtin::BI__builtin_sadd_overflow:
    case Builtin::BI__builtin_uadd_overflow:
    case Builtin::BI__builtin_saddl_overflow:
    case Builtin::BI__builtin_saddll_overflow:
    case Builtin::BI__builtin_uaddl_overflow:
    case Builtin::BI__builtin_uaddll_overflow: return arithmeticWithOverflow(call, kit::eok_add, result_type);
    case Builtin::BI__builtin_sub_overflow:
    case Builtin::BI__builtin_ssub_overflow:
    case Builtin::BI__builtin_usub_overflow:
    case Builtin::BI__builtin_ssubl_overflow:
    case Builtin::BI__builtin_ssubll_overflow:
    case Builtin::BI__builtin_usubl_overflow:
    case Builtin::BI__builtin_usubll_overflow: return arithmeticWithOverflow(call, kit::eok_subtract, result_type);
    case Builtin::BI__builtin_mul_overflow:
    case Builtin::BI__builtin_smul_overflow:
    case Builtin::BI__builtin_umul_overflow:
    case Builtin::BI__builtin_smull_overflow:
    case Builtin::BI__builtin_smulll_overflow:
    case Builtin::BI__builtin_umull_overflow:
    case Builtin::BI__builtin_umulll_overflow: return arithmeticWithOverflow(call, kit::eok_multiply, result_type);
    case Builtin::BI__builtin_addcb:
    case Builtin::BI__builtin_addcs:
    case Builtin::BI__builtin_addc:
    case Builtin::BI__builtin_addcl:
    case Builtin::BI__builtin_addcll: return arithmeticWithCarry(call, kit::eok_add, result_type);
    case Builtin::BI__builtin_subcb:
    case Builtin::BI__builtin_subcs:
    case Builtin::BI__builtin_subc:
    case Builtin::BI__builtin_subcl:
    case Builtin::BI__builtin_subcll: return arithmeticWithCarry(call, kit::eok_subtract, result_type);
    case Builtin::BI__builtin_bitreverse8:
    case Builtin::BI__builtin_bitreverse16:
    case Builtin::BI__builtin_bitreverse32:
    case Builtin::BI__builtin_bitreverse64: return bitReversal(call, result_type);
    case Builtin::BI__builtin_prefetch: {
      // A hint that this processor does without: only the arguments' side effects remain.
      kit::an_expr_node* effects = zeroOf(kit::integer_type_of_kind(kit::ik_int), call);
      for (unsigned i = call->getNumArgs(); i-- > 0;)
        if (argument(i)->HasSideEffects(context_))
          effects = operation(kit::eok_comma, effects->type, {rvalue(argument(i)), effects}, call);
      return castNode(result_type, effects, call);
    }
    case Builtin::BI__builtin_unreachable:
      return castNode(result_type, zeroOf(kit::integer_type_of_kind(kit::ik_int), call), call);
    case Builtin::BI__builtin_isnormal:
      if (routine_state_.routine) return isNormal(call, result_type);
      break;
    case Builtin::BI__builtin_alloca_with_align: return allocaWithAlign(call, result_type);
    default: break;
  }

  // The library's routines that clang knows are called as any other routine. What the back end knows by its name it
  // calls by that name; the others with a prefix are the library's routines under their plain name.
  const FunctionDecl* declared = call->getDirectCallee();
  const llvm::StringRef name = context_.BuiltinInfo.getName(builtin);
  if (!name.startswith("__builtin_") && (!declared->isImplicit() || context_.BuiltinInfo.isPredefinedLibFunction(builtin)))
    return routineCall(routine(declared), call, result_type);
  if (builtin_lookup(std::string_view(name.data(), name.size())) != bfk_none) {
    kit::a_routine* routine = this->routine(declared);
    routine->builtin_function_kind = uint16_t(builtin_lookup(std::string_view(name.data(), name.size())));
    return sizedBuiltinCall(routine, call, result_type);
  }
  llvm::StringRef library_name;
  if (!isLibraryBuiltin(context_, builtin, library_name)) {
    unsupported(call->getExprLoc(), llvm::Twine("the builtin '") + name + "' is not supported");
    return errorNode(result_type, call);
  }
  return routineCall(libraryRoutine(library_name, declared), call, result_type);
}

// clang types a call of an overloaded __sync builtin as the object that it updates, while the sized routine that it
// calls gives the signed integer of that size, extended by its sign. Typed as an unsigned object narrower than a
// register, the result would be taken as already extended by zeros: the call is typed as the routine gives and then
// converted.
kit::an_expr_node* Converter::sizedBuiltinCall(kit::a_routine* routine, const CallExpr* call,
                                               kit::a_type* result_type) {
  const QualType given = call->getDirectCallee()->getReturnType();
  if (given->isVoidType() || context_.hasSameUnqualifiedType(given, call->getType()))
    return routineCall(routine, call, result_type);
  return castNode(result_type, routineCall(routine, call, type(given)), call);
}

// The library's routine of that name: the unit's own declaration, or one made from the builtin's type.
kit::a_routine* Converter::libraryRoutine(llvm::StringRef name, const FunctionDecl* builtin) {
  for (const NamedDecl* found : context_.getTranslationUnitDecl()->lookup(&context_.Idents.get(name)))
    if (const auto* function = dyn_cast<FunctionDecl>(found)) return routine(function);
  return externalRoutine(name, builtin->getType());
}

// A routine of the library that the unit does not declare, made once.
kit::a_routine* Converter::externalRoutine(llvm::StringRef name, QualType routine_type) {
  kit::a_routine*& made = library_routines_[name];
  if (made) return made;
  RegionScope file_scope(kit::file_scope_region);
  made = kit::il_new<kit::a_routine>();
  made->name = kit::il_string(name.str().c_str());
  made->type = type(routine_type);
  made->storage_class = kit::sc_extern;
  made->name_linkage = kit::nlk_external;
  appendRoutine(made);
  return made;
}

// The library reverses the bits of a signed value, as the back end's other producer calls it, and so gives a result
// that is extended by its sign: the call is of the signed type, converted to the builtin's unsigned one.
kit::an_expr_node* Converter::bitReversal(const CallExpr* call, kit::a_type* result_type) {
  const llvm::StringRef name = context_.BuiltinInfo.getName(call->getBuiltinCallee());
  const auto* prototype = call->getDirectCallee()->getType()->castAs<FunctionProtoType>();
  const QualType result = context_.getCorrespondingSignedType(prototype->getReturnType());
  kit::a_routine* routine =
      externalRoutine(name, context_.getFunctionType(result, prototype->getParamTypes(), prototype->getExtProtoInfo()));
  routine->builtin_function_kind = uint16_t(builtin_lookup(std::string_view(name.data(), name.size())));
  return castNode(result_type, routineCall(routine, call, type(result)), call);
}

// The back end knows alloca alone, which gives what the stack pointer's alignment gives. A stricter alignment, which
// clang has made sure is a constant power of two, is had by asking for that much more and rounding the address up:
//     (void*)(((unsigned long)__builtin_alloca(size + (A - 1)) + (A - 1)) & -A)
kit::an_expr_node* Converter::allocaWithAlign(const CallExpr* call, kit::a_type* result_type) {
  kit::a_type* bytes = kit::integer_type_of_kind(kit::ik_unsigned_long);
  const uint64_t alignment = call->getArg(1)->EvaluateKnownConstInt(context_).getZExtValue() / context_.getCharWidth();
  auto constant = [&](uint64_t value) { return constantNode(integerConstant(bytes, value), call); };
  kit::an_expr_node* size = castNode(bytes, rvalue(call->getArg(0)), call);
  if (alignment <= kStackAlignment) return atomicCall("__builtin_alloca", result_type, {size}, call);
  kit::an_expr_node* padded = operation(kit::eok_add, bytes, {size, constant(alignment - 1)}, call);
  kit::an_expr_node* memory = castNode(bytes, atomicCall("__builtin_alloca", result_type, {padded}, call), call);
  kit::an_expr_node* raised = operation(kit::eok_add, bytes, {memory, constant(alignment - 1)}, call);
  return castNode(result_type, operation(kit::eok_and, bytes, {raised, constant(-alignment)}, call), call);
}

// An offset that is not constant, as one of its subscripts is not: the offsets of its members as the record is laid
// out, plus each subscript times the size of its element.
kit::an_expr_node* Converter::offsetOf(const OffsetOfExpr* offset, kit::a_type* result_type) {
  QualType level = offset->getTypeSourceInfo()->getType();
  uint64_t members = 0;
  kit::an_expr_node* subscripts = nullptr;
  for (unsigned i = 0; i < offset->getNumComponents(); ++i) {
    const OffsetOfNode& component = offset->getComponent(i);
    if (component.getKind() == OffsetOfNode::Field) {
      const FieldDecl* member = component.getField();
      const ASTRecordLayout& layout = context_.getASTRecordLayout(member->getParent());
      members += uint64_t(context_.toCharUnitsFromBits(int64_t(layout.getFieldOffset(member->getFieldIndex())))
                              .getQuantity());
      level = member->getType();
    } else if (component.getKind() == OffsetOfNode::Array) {
      const QualType element = context_.getAsArrayType(level)->getElementType();
      const uint64_t size = uint64_t(context_.getTypeSizeInChars(element).getQuantity());
      const Expr* index = offset->getIndexExpr(component.getArrayExprIndex());
      kit::an_expr_node* step =
          operation(kit::eok_multiply, result_type,
                    {castNode(result_type, rvalue(index), index), constantNode(integerConstant(result_type, size), index)},
                    offset);
      subscripts = subscripts ? operation(kit::eok_add, result_type, {subscripts, step}, offset) : step;
      level = element;
    } else {
      unsupported(offset->getExprLoc(), "this offsetof is not supported");
      return errorNode(result_type, offset);
    }
  }
  kit::an_expr_node* fixed = constantNode(integerConstant(result_type, members), offset);
  return subscripts ? operation(kit::eok_add, result_type, {fixed, subscripts}, offset) : fixed;
}

// Whether a floating value is normal, which the back end does not compute and the library does not define: its
// magnitude is at least the least normal number and below infinity, which a NaN fails as any comparison. Both bounds
// are exact in every width, so the C output means the same on a host whose long double is another.
//     (__normal = x, (__normal >= MIN && __normal < INF) || (__normal <= -MIN && __normal > -INF))
kit::an_expr_node* Converter::isNormal(const CallExpr* call, kit::a_type* result_type) {
  const QualType tested = call->getArg(0)->getType().getUnqualifiedType();
  const llvm::fltSemantics& semantics = context_.getFloatTypeSemantics(tested);
  kit::a_type* int_type = kit::integer_type_of_kind(kit::ik_int);
  kit::a_variable* held = generatedVariable(type(tested), "normal");
  auto compared = [&](kit::an_expr_operator_kind kind, const llvm::APFloat& bound) {
    return operation(kind, int_type,
                     {toRvalue(variableNode(held, call)), constantNode(floatConstant(tested, bound), call)}, call);
  };
  auto within = [&](bool negative) {
    const llvm::APFloat least = llvm::APFloat::getSmallestNormalized(semantics, negative);
    const llvm::APFloat infinity = llvm::APFloat::getInf(semantics, negative);
    const auto outward = negative ? kit::eok_le : kit::eok_ge, inward = negative ? kit::eok_gt : kit::eok_lt;
    return operation(kit::eok_land, int_type, {compared(outward, least), compared(inward, infinity)}, call);
  };
  kit::an_expr_node* fill =
      operation(kit::eok_assign, type(tested), {variableNode(held, call), rvalue(call->getArg(0))}, call);
  kit::an_expr_node* test = operation(kit::eok_lor, int_type, {within(false), within(true)}, call);
  return castNode(result_type, operation(kit::eok_comma, int_type, {fill, test}, call), call);
}

// a + b, a - b or a * b in as many bits as it takes, stored into *result wrapped to its type; the value is whether
// the wrapped result differs. For operands and results of at most 32 bits the 64-bit result is exact (a product of two
// unsigned operands as an unsigned one):
//     (__exact = (W)a op (W)b, *result = (T)__exact, (W)(T)__exact != __exact)
kit::an_expr_node* Converter::arithmeticWithOverflow(const CallExpr* call, kit::an_expr_operator_kind kind,
                                                     kit::a_type* result_type) {
  const QualType a = call->getArg(0)->getType(), b = call->getArg(1)->getType();
  const QualType stored = call->getArg(2)->getType()->getPointeeType();
  const bool narrow = context_.getTypeSize(a) <= 32 && context_.getTypeSize(b) <= 32 &&
                      context_.getTypeSize(stored) <= 32 && !stored->isBooleanType();
  const bool same_wide = context_.hasSameUnqualifiedType(a, b) && context_.hasSameUnqualifiedType(a, stored) &&
                         a->isIntegerType() && !a->isBooleanType() && context_.getTypeSize(a) == 64;
  if (context_.getTypeSize(a) > 64 || context_.getTypeSize(b) > 64 || context_.getTypeSize(stored) > 64) {
    unsupported(call->getExprLoc(), "arithmetic with overflow on 128-bit integers is not supported");
    return errorNode(result_type, call);
  }
  if (!routine_state_.routine || stored->isBooleanType()) {
    unsupported(call->getExprLoc(), "arithmetic with overflow is supported in routines, into integers other than _Bool");
    return errorNode(result_type, call);
  }
  if (same_wide) return wideArithmeticWithOverflow(call, kind, result_type);
  if (!narrow) return mixedArithmeticWithOverflow(call, kind, result_type);
  const bool both_unsigned = a->isUnsignedIntegerType() && b->isUnsignedIntegerType();
  kit::a_type* wide = kit::integer_type_of_kind(kind == kit::eok_multiply && both_unsigned ? kit::ik_unsigned_long
                                                                                           : kit::ik_long);
  kit::a_type* target = type(stored.getUnqualifiedType());
  kit::a_variable* exact = generatedVariable(wide, "exact");
  auto exactValue = [&] { return toRvalue(variableNode(exact, call)); };
  kit::an_expr_node* computed =
      operation(kind, wide, {castNode(wide, rvalue(call->getArg(0)), call), castNode(wide, rvalue(call->getArg(1)), call)},
                call);
  kit::an_expr_node* keep = operation(kit::eok_assign, wide, {variableNode(exact, call), computed}, call);
  kit::an_expr_node* destination =
      operation(kit::eok_indirect, target, {rvalue(call->getArg(2))}, call);
  destination->is_lvalue = true;
  kit::an_expr_node* store =
      operation(kit::eok_assign, target, {destination, castNode(target, exactValue(), call)}, call);
  kit::an_expr_node* differs = operation(kit::eok_ne, kit::integer_type_of_kind(kit::ik_int),
                                         {castNode(wide, castNode(target, exactValue(), call), call), exactValue()}, call);
  kit::an_expr_node* flag = castNode(result_type, differs, call);
  return operation(kit::eok_comma, result_type, {keep, operation(kit::eok_comma, result_type, {store, flag}, call)},
                   call);
}

// The same for operands and a result of one 64-bit type T, where no wider type holds the exact value. The operation
// wraps in the unsigned type U, and the flag comes from the operands and the wrapped result R:
//     unsigned: a + b: R < a;  a - b: a < b;  a * b: a != 0 && R / a != b
//     signed:   a + b: ((a ^ R) & (b ^ R)) < 0;  a - b: ((a ^ b) & (a ^ R)) < 0;
//               a * b: a == -1 ? b == MIN : a != 0 && R / a != b  (MIN / -1 is never computed)
kit::an_expr_node* Converter::wideArithmeticWithOverflow(const CallExpr* call, kit::an_expr_operator_kind kind,
                                                         kit::a_type* result_type) {
  const QualType operand_type = call->getArg(0)->getType().getUnqualifiedType();
  const bool is_signed = operand_type->isSignedIntegerType();
  kit::a_type* target = type(operand_type);
  kit::a_type* wrapped = kit::integer_type_of_kind(kit::ik_unsigned_long_long);
  kit::a_type* flag_type = kit::integer_type_of_kind(kit::ik_int);
  kit::a_variable* left = generatedVariable(target, "left");
  kit::a_variable* right = generatedVariable(target, "right");
  kit::a_variable* exact = generatedVariable(target, "wrapped");
  auto value = [&](kit::a_variable* variable) { return toRvalue(variableNode(variable, call)); };
  auto assign = [&](kit::a_variable* variable, kit::an_expr_node* node) {
    return operation(kit::eok_assign, target, {variableNode(variable, call), node}, call);
  };
  auto constant = [&](uint64_t number) { return constantNode(integerConstant(target, number), call); };
  auto binary = [&](kit::an_expr_operator_kind op, kit::a_type* type, kit::an_expr_node* x, kit::an_expr_node* y) {
    return operation(op, type, {x, y}, call);
  };

  kit::an_expr_node* computed =
      castNode(target,
               binary(kind, wrapped, castNode(wrapped, value(left), call), castNode(wrapped, value(right), call)), call);
  kit::an_expr_node* flag = nullptr;
  auto quotient_differs = [&] {
    return binary(kit::eok_land, flag_type, binary(kit::eok_ne, flag_type, value(left), constant(0)),
                  binary(kit::eok_ne, flag_type, binary(kit::eok_divide, target, value(exact), value(left)),
                         value(right)));
  };
  if (!is_signed) {
    if (kind == kit::eok_add) flag = binary(kit::eok_lt, flag_type, value(exact), value(left));
    if (kind == kit::eok_subtract) flag = binary(kit::eok_lt, flag_type, value(left), value(right));
    if (kind == kit::eok_multiply) flag = quotient_differs();
  } else if (kind == kit::eok_multiply) {
    const uint64_t minimum = uint64_t(1) << 63;
    flag = operation(kit::eok_question, flag_type,
                     {binary(kit::eok_eq, flag_type, value(left), constant(~uint64_t(0))),
                      binary(kit::eok_eq, flag_type, value(right), constant(minimum)), quotient_differs()},
                     call);
  } else {
    kit::an_expr_node* other = kind == kit::eok_add ? binary(kit::eok_xor, target, value(right), value(exact))
                                                    : binary(kit::eok_xor, target, value(left), value(right));
    kit::an_expr_node* both = binary(kit::eok_and, target, binary(kit::eok_xor, target, value(left), value(exact)), other);
    flag = binary(kit::eok_lt, flag_type, both, constant(0));
  }

  kit::an_expr_node* destination = operation(kit::eok_indirect, target, {rvalue(call->getArg(2))}, call);
  destination->is_lvalue = true;
  kit::an_expr_node* steps[] = {assign(left, castNode(target, rvalue(call->getArg(0)), call)),
                                assign(right, castNode(target, rvalue(call->getArg(1)), call)),
                                assign(exact, computed),
                                operation(kit::eok_assign, target, {destination, value(exact)}, call)};
  kit::an_expr_node* result = castNode(result_type, flag, call);
  for (size_t i = std::size(steps); i-- > 0;)
    result = operation(kit::eok_comma, result_type, {steps[i], result}, call);
  return result;
}

// a + b + carry or a - b - carry in the unsigned type T of all three, stored wrapped; *carry_out is 1 when either
// step wrapped:
//     (__left = a, __right = b, __carry = carry, __part = (T)(__left op __right), __sum = (T)(__part op __carry),
//      *carry_out = (add ? __part < __left : __left < __right) | (add ? __sum < __part : __part < __carry), __sum)
kit::an_expr_node* Converter::arithmeticWithCarry(const CallExpr* call, kit::an_expr_operator_kind kind,
                                                  kit::a_type* result_type) {
  kit::a_type* target = type(call->getArg(0)->getType().getUnqualifiedType());
  kit::a_type* flag_type = kit::integer_type_of_kind(kit::ik_int);
  const bool adds = kind == kit::eok_add;
  kit::a_variable* left = generatedVariable(target, "left");
  kit::a_variable* right = generatedVariable(target, "right");
  kit::a_variable* carry = generatedVariable(target, "carry");
  kit::a_variable* part = generatedVariable(target, "part");
  kit::a_variable* sum = generatedVariable(target, "sum");
  auto value = [&](kit::a_variable* variable) { return toRvalue(variableNode(variable, call)); };
  auto assign = [&](kit::a_variable* variable, kit::an_expr_node* node) {
    return operation(kit::eok_assign, target, {variableNode(variable, call), castNode(target, node, call)}, call);
  };
  auto below = [&](kit::a_variable* x, kit::a_variable* y) {
    return operation(kit::eok_lt, flag_type, {value(x), value(y)}, call);
  };
  kit::an_expr_node* wrapped =
      operation(kit::eok_or, flag_type,
                {adds ? below(part, left) : below(left, right), adds ? below(sum, part) : below(part, carry)}, call);
  kit::an_expr_node* carry_out = operation(kit::eok_indirect, target, {rvalue(call->getArg(3))}, call);
  carry_out->is_lvalue = true;
  kit::an_expr_node* steps[] = {assign(left, rvalue(call->getArg(0))),
                                assign(right, rvalue(call->getArg(1))),
                                assign(carry, rvalue(call->getArg(2))),
                                assign(part, operation(kind, target, {value(left), value(right)}, call)),
                                assign(sum, operation(kind, target, {value(part), value(carry)}, call)),
                                operation(kit::eok_assign, target, {carry_out, castNode(target, wrapped, call)}, call)};
  kit::an_expr_node* result = castNode(result_type, value(sum), call);
  for (size_t i = std::size(steps); i-- > 0;) result = operation(kit::eok_comma, result_type, {steps[i], result}, call);
  return result;
}

// The same for operands and a result of any integer types, some of 64 bits. Each operand, extended to 64 bits, is
// the low word A of a two-word value whose high word is -1 for a negative operand and 0 otherwise. The exact result
// is computed as two words, high H (signed) and low L, and fits the result type T when H is the extension of L and
// L is that of (T)L:
//     a + b: L = A + B, H = (L < A) - neg(a) - neg(b)
//     a - b: L = A - B, H = neg(b) - neg(a) - (A < B)
//     a * b: from the magnitudes, P = |a| * |b|; L = P or -P by the signs, H = -1 when that is negative and P is not
//            0; a product that needs more than 64 bits never fits.
kit::an_expr_node* Converter::mixedArithmeticWithOverflow(const CallExpr* call, kit::an_expr_operator_kind kind,
                                                          kit::a_type* result_type) {
  const QualType stored = call->getArg(2)->getType()->getPointeeType();
  kit::a_type* target = type(stored.getUnqualifiedType());
  kit::a_type* word = kit::integer_type_of_kind(kit::ik_unsigned_long_long);
  kit::a_type* high_word = kit::integer_type_of_kind(kit::ik_long_long);
  kit::a_type* flag_type = kit::integer_type_of_kind(kit::ik_int);
  auto value = [&](kit::a_variable* variable) { return toRvalue(variableNode(variable, call)); };
  auto binary = [&](kit::an_expr_operator_kind op, kit::a_type* type, kit::an_expr_node* x, kit::an_expr_node* y) {
    return operation(op, type, {x, y}, call);
  };
  auto zero = [&](kit::a_type* type) { return constantNode(integerConstant(type, 0), call); };
  auto as = [&](kit::a_type* type, kit::an_expr_node* node) { return castNode(type, node, call); };
  std::vector<kit::an_expr_node*> steps;
  auto keep = [&](kit::a_variable* variable, kit::an_expr_node* node) {
    steps.push_back(operation(kit::eok_assign, variable->type, {variableNode(variable, call), node}, call));
    return variable;
  };

  kit::a_variable* operands[2];
  kit::a_variable* negative[2];
  for (unsigned i = 0; i < 2; ++i) {
    const Expr* operand = call->getArg(i);
    kit::a_variable* held = generatedVariable(word, "operand");
    operands[i] = keep(held, as(word, rvalue(operand)));
    negative[i] = keep(generatedVariable(flag_type, "negative"),
                       operand->getType()->isSignedIntegerOrEnumerationType()
                           ? binary(kit::eok_lt, flag_type, as(high_word, value(operands[i])), zero(high_word))
                           : zero(flag_type));
  }
  kit::a_variable* low = generatedVariable(word, "low");
  kit::a_variable* high = generatedVariable(high_word, "high");
  auto neg = [&](unsigned i) { return as(high_word, value(negative[i])); };
  kit::an_expr_node* too_wide = nullptr;
  if (kind == kit::eok_add) {
    keep(low, binary(kit::eok_add, word, value(operands[0]), value(operands[1])));
    kit::an_expr_node* carry = as(high_word, binary(kit::eok_lt, flag_type, value(low), value(operands[0])));
    keep(high, binary(kit::eok_subtract, high_word, binary(kit::eok_subtract, high_word, carry, neg(0)), neg(1)));
  } else if (kind == kit::eok_subtract) {
    keep(low, binary(kit::eok_subtract, word, value(operands[0]), value(operands[1])));
    kit::an_expr_node* borrow = as(high_word, binary(kit::eok_lt, flag_type, value(operands[0]), value(operands[1])));
    keep(high, binary(kit::eok_subtract, high_word, binary(kit::eok_subtract, high_word, neg(1), neg(0)), borrow));
  } else {
    kit::a_variable* magnitudes[2];
    for (unsigned i = 0; i < 2; ++i)
      magnitudes[i] = keep(generatedVariable(word, "magnitude"),
                           operation(kit::eok_question, word,
                                     {value(negative[i]), operation(kit::eok_negate, word, {value(operands[i])}, call),
                                      value(operands[i])},
                                     call));
    kit::a_variable* product =
        keep(generatedVariable(word, "product"), binary(kit::eok_multiply, word, value(magnitudes[0]), value(magnitudes[1])));
    kit::a_variable* sign = keep(generatedVariable(flag_type, "sign"),
                                 binary(kit::eok_ne, flag_type, value(negative[0]), value(negative[1])));
    keep(low, operation(kit::eok_question, word,
                        {value(sign), operation(kit::eok_negate, word, {value(product)}, call), value(product)}, call));
    keep(high, as(high_word, operation(kit::eok_negate, flag_type,
                                       {binary(kit::eok_land, flag_type, value(sign),
                                               binary(kit::eok_ne, flag_type, value(product), zero(word)))},
                                       call)));
    too_wide = binary(kit::eok_land, flag_type, binary(kit::eok_ne, flag_type, value(magnitudes[0]), zero(word)),
                      binary(kit::eok_ne, flag_type, binary(kit::eok_divide, word, value(product), value(magnitudes[0])),
                             value(magnitudes[1])));
  }

  kit::an_expr_node* destination = operation(kit::eok_indirect, target, {rvalue(call->getArg(2))}, call);
  destination->is_lvalue = true;
  steps.push_back(operation(kit::eok_assign, target, {destination, as(target, value(low))}, call));

  // Whether L is the extension of (T)L and H that of L.
  kit::an_expr_node* fits;
  if (stored->isSignedIntegerOrEnumerationType()) {
    kit::an_expr_node* signed_low = as(high_word, value(low));
    kit::an_expr_node* extension =
        as(high_word, operation(kit::eok_negate, flag_type,
                                {binary(kit::eok_lt, flag_type, as(high_word, value(low)), zero(high_word))}, call));
    fits = binary(kit::eok_land, flag_type,
                  binary(kit::eok_eq, flag_type, as(high_word, as(target, value(low))), signed_low),
                  binary(kit::eok_eq, flag_type, value(high), extension));
  } else {
    fits = binary(kit::eok_land, flag_type, binary(kit::eok_eq, flag_type, as(word, as(target, value(low))), value(low)),
                  binary(kit::eok_eq, flag_type, value(high), zero(high_word)));
  }
  kit::an_expr_node* flag = operation(kit::eok_not, flag_type, {fits}, call);
  if (too_wide) flag = binary(kit::eok_lor, flag_type, too_wide, flag);
  kit::an_expr_node* result = castNode(result_type, flag, call);
  for (size_t i = steps.size(); i-- > 0;) result = operation(kit::eok_comma, result_type, {steps[i], result}, call);
  return result;
}

kit::an_expr_node* Converter::sizeofExpr(const UnaryExprOrTypeTraitExpr* trait, kit::a_type* result_type) {
  // A constant size has been folded; what is left is the size of a variable-length array.
  if (trait->getKind() != UETT_SizeOf) {
    unsupported(trait->getExprLoc(), "this type trait is not supported");
    return errorNode(result_type, trait);
  }
  // An operand of variable-length type is evaluated, for its effects alone: the bounds of its type were set where
  // the type was written.
  const QualType measured = trait->getTypeOfArgument();
  if (trait->isArgumentType())
    return afterSizeEffects(measured, [&] { return vlaSize(measured, result_type, trait); }, trait);
  // A named array has nothing to run. Any other operand comes first, as the type it measures may be one it writes.
  const Expr* operand = trait->getArgumentExpr();
  if (isa<DeclRefExpr>(operand->IgnoreParens())) return vlaSize(measured, result_type, trait);
  kit::an_expr_node* effects = expr(operand);
  return operation(kit::eok_comma, result_type, {effects, vlaSize(measured, result_type, trait)}, trait);
}

kit::an_expr_node* Converter::binaryConditional(const BinaryConditionalOperator* conditional,
                                                kit::a_type* result_type) {
  if (!routine_state_.routine) {
    unsupported(conditional->getExprLoc(), "'?:' without its middle operand is supported in routines only");
    return errorNode(result_type, conditional);
  }
  const Expr* common = conditional->getCommon();
  kit::a_variable* held = generatedVariable(type(common->getType().getUnqualifiedType()), "common");
  opaque_values_[conditional->getOpaqueValue()] = held;
  kit::an_expr_node* store = operation(kit::eok_assign, held->type, {variableNode(held, conditional), rvalue(common)},
                                       conditional);
  kit::an_expr_node* choice =
      operation(kit::eok_question, result_type,
                {wideTruth(conditional->getCond()), rvalue(conditional->getTrueExpr()),
                 rvalue(conditional->getFalseExpr())},
                conditional);
  return operation(kit::eok_comma, result_type, {store, choice}, conditional);
}

// A vector builtin or an argument pack has no routine of a library: it stays the back end's, to be expanded where it
// is called.
void Converter::keepLibraryRoutine(kit::a_routine* routine) {
  const builtin_kind builtin = builtin_kind(routine->builtin_function_kind);
  const bool back_ends = builtin == BFK_alloca || builtin == BFK_va_arg_pack || builtin == BFK_va_arg_pack_len;
  if (!back_ends && !CFEI_Is_Vector_Builtin(builtin)) routine->builtin_function_kind = uint16_t(bfk_none);
}

void Converter::markAddressTaken(kit::an_expr_node* object) {
  while (object && object->kind == kit::enk_operation &&
         (object->operation.kind == kit::eok_dot_field || object->operation.kind == kit::eok_subscript))
    object = object->operation.operands;
  if (object && object->kind == kit::enk_variable) object->variable->address_taken = true;
}

}  // namespace qxc
