// The conversion of clang's syntax tree of a C translation unit into the kit's IL, in the lowered form that IL-1
// generation reads:
//
// - Every expression node has its type and `is_lvalue`. An lvalue node stands for its object's address; clang's
//   lvalue-to-rvalue conversion clears the mark (a variable, subscript, indirection or field selection then yields its
//   value), or else becomes `*&e`. Implicit conversions are `eok_cast`; a conversion to _Bool compares with zero first.
//   Arithmetic that clang folds is a constant.
// - Arrays decay through `eok_array_to_pointer`, `&x` is `eok_address_of`, `a[i]` is `eok_subscript` with the pointer
//   first. Pointer arithmetic is `eok_padd`, `eok_psubtract` and `eok_pdiff` (operand type kind tk_pointer);
//   `pointer_operand_is_second` tells which operand of a `padd` is the pointer.
// - `s.f` and `p->f` are `eok_dot_field` and `eok_points_to_field` whose second operand is an `enk_field` node.
// - A call is `eok_call` whose first operand is the callee, a pointer to a routine (`enk_routine` for a direct call),
//   followed by the arguments. `va_start`, `va_arg`, `va_copy` and `va_end` take the va_list object as an lvalue;
//   `va_start` also takes the last named parameter.
// - `break` and `continue` are gotos to generated labels: the continue label ends the loop's body, the break label
//   follows the loop or switch. They exist only when something jumps to them.
// - A local initialiser is an init statement; an aggregate that is not constant is zeroed by a decl statement and its
//   other elements are assigned one by one. An aggregate initialised to zero is a decl statement.
// - Static initialisers are constants of the kit's kinds: aggregates list their elements up to the last that is not
//   zero (a record whose flexible array member has elements lists all its members), runs of equal array elements are
//   repeats, and a union member other than the first is named by a designator whose value is also the element after
//   it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "clang/AST/ASTContext.h"
#include "clang/AST/Decl.h"
#include "clang/AST/Expr.h"
#include "clang/AST/Mangle.h"
#include "clang/AST/Stmt.h"
#include "intrin/builtin.h"
#include "kit/il.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/StringMap.h"

namespace clang {
class SectionAttr;
}

namespace qxc {

class Sources;
class PragmaQueue;

// Statements in order, appended one after another.
struct StatementList {
  kit::a_statement* first = nullptr;
  kit::a_statement* last = nullptr;
  void append(kit::a_statement* statement);
};

// One evaluation that writing a variably modified type makes: the setting of a bound when `vla_type` is the array
// type that it bounds, otherwise the operand of a typeof.
struct SizeEffect {
  kit::an_expr_node* expr;
  kit::a_type* vla_type;
  const clang::Expr* source;
};

class Converter {
 public:
  Converter(clang::ASTContext& context, Sources& sources, PragmaQueue& pragmas)
      : context_(context), sources_(sources), pragmas_(pragmas) {}

  // Fills kit::il_header() from the translation unit. False when something could not be converted; each such
  // construct has been reported.
  bool convertTranslationUnit(const clang::TranslationUnitDecl* unit);

  kit::a_type* type(clang::QualType type);
  kit::a_variable* variable(const clang::VarDecl* variable);
  kit::a_routine* routine(const clang::FunctionDecl* function);

 private:
  // types.cpp
  kit::a_type* unqualifiedType(const clang::Type* type);
  kit::a_type* newType(kit::a_type_kind kind, clang::QualType sized_as);
  kit::a_type* builtinType(const clang::BuiltinType* builtin);
  kit::a_type* typedefType(const clang::TypedefType* typedef_type);
  kit::a_type* recordType(const clang::RecordType* record);
  void completeRecord(kit::a_type* type, const clang::RecordDecl* definition);
  kit::a_field* field(const clang::FieldDecl* field);
  kit::a_type* enumType(const clang::EnumType* enumeration);
  kit::a_type* routineType(const clang::FunctionType* function);
  kit::a_type* arrayType(const clang::ArrayType* array);
  kit::a_type* vectorType(const clang::VectorType* vector);
  void addToFileScope(kit::a_type* type);

  // declarations.cpp
  bool isPredeclaredBuiltin(const clang::Decl* decl) const;
  bool takesArgumentCount(const clang::FunctionDecl* decl);
  void convertFileScopeDecl(const clang::Decl* decl);
  void convertFunctionBody(const clang::FunctionDecl* function);
  void returnZeroAtEnd(kit::a_statement* body);
  void fillVariable(kit::a_variable* variable, const clang::VarDecl* decl);
  builtin_kind libraryBuiltinOf(const clang::FunctionDecl* decl);
  void fillRoutine(kit::a_routine* routine, const clang::FunctionDecl* decl);
  void appendAttributes(kit::an_attribute** list, const clang::Decl* decl);
  std::string overloadName(const clang::FunctionDecl* decl);
  void setStaticInitializer(kit::a_variable* variable, const clang::VarDecl* decl);
  void addVariableToScope(kit::a_variable* variable, kit::a_scope* scope);
  void appendRoutine(kit::a_routine* routine);
  kit::a_label* label(const clang::LabelDecl* label);
  kit::a_label* generatedLabel(const char* stem);
  kit::a_variable* generatedVariable(kit::a_type* type, const char* stem);
  kit::a_scope* fileScope() const;
  void unsupported(clang::SourceLocation where, const llvm::Twine& what);
  const char* sectionName(const clang::Decl* decl, const clang::SectionAttr* section);
  uint16_t namedRegister(const clang::VarDecl* decl, llvm::StringRef name);
  kit::a_source_position position(clang::SourceLocation location) const;

  // constants.cpp
  kit::a_constant* newConstant(kit::a_constant_kind kind, kit::a_type* type);
  kit::a_constant* integerConstant(kit::a_type* type, uint64_t value);
  kit::a_constant* integerConstant(clang::QualType type, const llvm::APSInt& value);
  kit::a_constant* floatConstant(clang::QualType type, const llvm::APFloat& value);
  kit::a_constant* stringConstant(const clang::StringLiteral* literal, uint64_t array_size);
  kit::a_constant* zeroConstant(clang::QualType type);
  kit::a_constant* zeroConstantOf(kit::a_type* type);
  bool isZeroConstant(const kit::a_constant* constant) const;
  kit::a_constant* constantFromValue(clang::QualType type, const clang::APValue& value, const clang::Expr* where);
  kit::a_constant* arrayConstant(clang::QualType type, const clang::APValue& value, const clang::Expr* where);
  bool listsElementsInPlace(uint64_t count, const std::vector<kit::a_constant*>& elements, const kit::a_constant* filler,
                            clang::SourceLocation where);
  kit::a_constant* arrayAggregate(kit::a_type* array_type, std::vector<kit::a_constant*> elements,
                                  kit::a_constant* filler, uint64_t filled);
  kit::a_constant* structConstant(clang::QualType type, const clang::APValue& value, const clang::Expr* where);
  clang::QualType flexibleArray(const clang::FieldDecl* member, uint64_t count);
  kit::a_constant* flexibleElements(kit::a_constant* elements, uint64_t count);
  void finishMembers(std::vector<kit::a_constant*>& members, kit::a_constant* flexible);
  kit::a_constant* labelAddress(const clang::LabelDecl* target, kit::a_type* address_type);
  kit::a_constant* addressConstant(clang::QualType type, const clang::APValue& value, const clang::Expr* where);
  // The constant of a static initialiser, or null (reported) when the kit cannot hold it.
  kit::a_constant* staticInitializer(clang::QualType type, const clang::Expr* init, const clang::VarDecl* decl);
  kit::a_constant* constantOfExpr(clang::QualType type, const clang::Expr* init);
  bool takesNoStorage(const clang::FieldDecl* member) const;
  kit::a_variable* staticCompoundLiteral(const clang::CompoundLiteralExpr* literal);

  // expressions.cpp
  kit::an_expr_node* expr(const clang::Expr* expression);
  kit::an_expr_node* rvalue(const clang::Expr* expression);  // its value, whatever clang's category
  kit::an_expr_node* toRvalue(kit::an_expr_node* node);
  kit::an_expr_node* convertExpr(const clang::Expr* expression);
  bool cannotFold(const clang::Expr* expression);
  kit::an_expr_node* node(kit::an_expr_node_kind kind, kit::a_type* type, const clang::Expr* source);
  kit::an_expr_node* operation(kit::an_expr_operator_kind kind, kit::a_type* type,
                               std::initializer_list<kit::an_expr_node*> operands, const clang::Expr* source);
  kit::an_expr_node* errorNode(kit::a_type* type, const clang::Expr* source);
  kit::an_expr_node* constantNode(kit::a_constant* constant, const clang::Expr* source);
  kit::an_expr_node* variableNode(kit::a_variable* variable, const clang::Expr* source);
  kit::an_expr_node* castNode(kit::a_type* to, kit::an_expr_node* operand, const clang::Expr* source);
  kit::an_expr_node* zeroOf(kit::a_type* type, const clang::Expr* source);
  kit::an_expr_node* nonzero(kit::an_expr_node* value, const clang::Expr* source);
  kit::an_expr_node* declRef(const clang::DeclRefExpr* reference);
  kit::an_expr_node* castExpr(const clang::CastExpr* cast, kit::a_type* to);
  kit::an_expr_node* unaryExpr(const clang::UnaryOperator* unary, kit::a_type* type);
  kit::an_expr_node* binaryExpr(const clang::BinaryOperator* binary, kit::a_type* type);
  kit::an_expr_node* memberExpr(const clang::MemberExpr* member, kit::a_type* type);
  kit::an_expr_node* callExpr(const clang::CallExpr* call, kit::a_type* type);
  kit::an_expr_node* routineCall(kit::a_routine* routine, const clang::CallExpr* call, kit::a_type* type);
  kit::an_expr_node* sizedBuiltinCall(kit::a_routine* routine, const clang::CallExpr* call, kit::a_type* result_type);
  kit::an_expr_node* callWith(kit::an_expr_node* callee, const clang::CallExpr* call, kit::a_type* type);
  kit::an_expr_node* builtinCall(const clang::CallExpr* call, unsigned builtin, kit::a_type* type);
  kit::an_expr_node* isNormal(const clang::CallExpr* call, kit::a_type* result_type);
  kit::an_expr_node* arithmeticWithOverflow(const clang::CallExpr* call, kit::an_expr_operator_kind kind,
                                            kit::a_type* type);
  kit::an_expr_node* wideArithmeticWithOverflow(const clang::CallExpr* call, kit::an_expr_operator_kind kind,
                                                kit::a_type* type);
  kit::an_expr_node* mixedArithmeticWithOverflow(const clang::CallExpr* call, kit::an_expr_operator_kind kind,
                                                 kit::a_type* result_type);
  kit::a_routine* libraryRoutine(llvm::StringRef name, const clang::FunctionDecl* builtin);
  kit::a_routine* externalRoutine(llvm::StringRef name, clang::QualType routine_type);
  kit::an_expr_node* arithmeticWithCarry(const clang::CallExpr* call, kit::an_expr_operator_kind kind,
                                         kit::a_type* result_type);
  kit::an_expr_node* bitReversal(const clang::CallExpr* call, kit::a_type* result_type);
  kit::an_expr_node* allocaWithAlign(const clang::CallExpr* call, kit::a_type* result_type);

  // wide_integers.cpp
  friend class WideArithmetic;
  kit::a_type* wideIntegerType(bool is_signed);
  kit::a_constant* wideConstant(kit::a_type* wide, const llvm::APSInt& value);
  kit::an_expr_node* wideIntegerExpr(const clang::Expr* e, kit::a_type* type);
  kit::an_expr_node* wideTruth(const clang::Expr* test);
  kit::an_expr_node* offsetOf(const clang::OffsetOfExpr* offset, kit::a_type* type);
  kit::an_expr_node* sizeofExpr(const clang::UnaryExprOrTypeTraitExpr* trait, kit::a_type* type);
  kit::an_expr_node* binaryConditional(const clang::BinaryConditionalOperator* conditional, kit::a_type* type);
  void markAddressTaken(kit::an_expr_node* object);
  // A routine whose address the program uses is the library's, not the builtin that its calls may stand for.
  void keepLibraryRoutine(kit::a_routine* routine);

  // atomics.cpp
  kit::an_expr_node* atomicCall(const std::string& name, kit::a_type* result,
                                std::initializer_list<kit::an_expr_node*> arguments, const clang::Expr* source);
  kit::an_expr_node* addressOf(kit::an_expr_node* object, const clang::Expr* source);
  kit::an_expr_node* orderNode(const clang::Expr* order, const clang::Expr* source);
  kit::an_expr_node* readAs(kit::a_type* type, kit::an_expr_node* address, const clang::Expr* source);
  kit::an_expr_node* bitsOf(kit::a_variable* variable, uint64_t bytes, const clang::Expr* source);
  kit::an_expr_node* bitsOfValue(kit::an_expr_node* value, uint64_t bytes, const clang::Expr* source);
  kit::an_expr_node* valueOfBits(kit::an_expr_node* bits, kit::a_type* type, const clang::Expr* source);
  kit::an_expr_node* atomicLoad(const clang::Expr* object, kit::a_type* type, const clang::Expr* source);
  kit::an_expr_node* atomicStore(const clang::BinaryOperator* assignment, kit::a_type* type);
  kit::an_expr_node* atomicUpdate(const clang::Expr* update, const clang::Expr* object,
                                  kit::an_expr_operator_kind kind, const clang::Expr* operand, bool gives_old,
                                  kit::a_type* type);
  kit::an_expr_node* atomicExpr(const clang::AtomicExpr* atomic, kit::a_type* type);

  // statements.cpp
  kit::a_statement* newStatement(kit::a_statement_kind kind, const clang::Stmt* source, kit::a_statement* parent);
  kit::a_statement* beginStatement(kit::a_statement_kind kind, const clang::Stmt* source, kit::a_statement* parent);
  kit::a_statement* statement(const clang::Stmt* source, kit::a_statement* parent);
  void convertInto(StatementList& list, const clang::Stmt* source, kit::a_statement* parent);
  kit::a_statement* expressionStatement(kit::an_expr_node* expression, const clang::Stmt* source,
                                        kit::a_statement* parent);
  kit::a_statement* labelStatement(kit::a_label* label, kit::a_statement* parent);
  kit::an_expr_node* condition(const clang::Expr* test);
  kit::a_statement* block(const clang::CompoundStmt* compound, kit::a_statement* parent, kit::a_scope* scope);
  kit::a_scope* newBlockScope();
  void loopBody(kit::a_statement* loop, const clang::Stmt* body, bool is_loop);
  void appendBreakLabel(StatementList& list, kit::a_statement* parent);
  void forStatement(StatementList& list, const clang::ForStmt* loop, kit::a_statement* parent);
  void switchStatement(StatementList& list, const clang::SwitchStmt* switch_stmt, kit::a_statement* parent);
  void switchCase(StatementList& list, const clang::SwitchCase* source, kit::a_statement* parent);
  kit::an_expr_node* statementExpr(const clang::CompoundStmt* compound, const clang::Expr* source);

  // locals.cpp
  void declarations(StatementList& list, const clang::DeclStmt* source, kit::a_statement* parent,
                    bool as_assignments = false);
  kit::a_statement* initStatement(kit::a_variable* variable, kit::a_dynamic_init_kind kind, const clang::Stmt* source,
                                  kit::a_statement* parent);
  void declare(kit::a_routine* routine, kit::a_variable* variable);
  void declareExtern(const clang::VarDecl* decl);
  kit::a_statement* zeroDeclStatement(kit::a_variable* variable, const clang::Stmt* source, kit::a_statement* parent);
  void localInit(StatementList& list, const clang::VarDecl* decl, kit::a_variable* variable, const clang::Expr* init,
                 kit::a_statement* parent, bool as_assignment);
  void assignElements(StatementList& list, const std::function<kit::an_expr_node*()>& object, clang::QualType type,
                      const clang::Expr* init, kit::a_statement* parent);
  kit::an_expr_node* elementOf(kit::an_expr_node* array, kit::a_type* element, uint64_t index,
                               const clang::Expr* source);
  kit::an_expr_node* memberOf(kit::an_expr_node* record, const clang::FieldDecl* member, const clang::Expr* source);
  void variableLengthArray(StatementList& list, const clang::VarDecl* decl, kit::a_statement* parent,
                           bool as_assignment);
  bool vlaBounds(StatementList& list, clang::QualType type, clang::SourceLocation where, kit::a_statement* parent);
  void appendSizeEffects(StatementList& list, llvm::ArrayRef<SizeEffect> effects, const clang::Stmt* source,
                         kit::a_statement* parent);
  bool sizeEffects(clang::QualType level, clang::SourceLocation where, llvm::SmallVectorImpl<SizeEffect>& effects);
  kit::an_expr_node* afterSizeEffects(clang::QualType written, const std::function<kit::an_expr_node*()>& convert,
                                      const clang::Expr* source);
  kit::an_expr_node* vlaSize(clang::QualType measured, kit::a_type* type, const clang::Expr* source);
  kit::an_expr_node* compoundLiteral(const clang::CompoundLiteralExpr* literal, kit::a_type* type);
  void aggregateInit(StatementList& list, kit::a_variable* variable, clang::QualType type, const clang::Expr* init,
                     const clang::VarDecl* decl, const clang::Stmt* source, kit::a_statement* parent);

  // asm.cpp
  kit::an_asm_entry* asmEntry(const clang::GCCAsmStmt* statement);

  clang::ASTContext& context_;
  Sources& sources_;
  PragmaQueue& pragmas_;
  bool failed_ = false;

  llvm::DenseMap<const clang::Type*, kit::a_type*> types_;
  llvm::DenseSet<const clang::Type*> refused_types_;  // reported once
  std::map<std::pair<kit::a_type*, unsigned>, kit::a_type*> qualified_types_;
  llvm::DenseMap<const clang::RecordDecl*, kit::a_type*> records_;
  llvm::DenseMap<const clang::FieldDecl*, kit::a_field*> fields_;
  llvm::DenseMap<const clang::VarDecl*, kit::a_variable*> variables_;
  llvm::DenseMap<const clang::FunctionDecl*, kit::a_routine*> routines_;
  std::unique_ptr<clang::MangleContext> mangler_;  // made for the first overloadable routine
  llvm::DenseMap<const clang::LabelDecl*, kit::a_label*> labels_;
  llvm::DenseMap<const clang::EnumConstantDecl*, kit::a_constant*> enumerators_;
  llvm::DenseMap<const clang::CompoundLiteralExpr*, kit::a_variable*> compound_literals_;
  llvm::DenseMap<const clang::OpaqueValueExpr*, kit::a_variable*> opaque_values_;
  llvm::DenseMap<const clang::Expr*, bool> cannot_fold_;
  llvm::StringMap<kit::a_routine*> library_routines_;
  llvm::DenseMap<kit::a_scope*, kit::a_variable*> last_variables_;
  kit::a_type* bool_type_ = nullptr;
  kit::a_type* wide_integer_types_[2] = {};  // unsigned and signed 128-bit integers
  kit::a_type* last_file_scope_type_ = nullptr;
  kit::a_routine* last_routine_ = nullptr;

  // The routine being converted.
  struct RoutineState {
    kit::a_routine* routine = nullptr;
    kit::a_scope* function_scope = nullptr;
    kit::a_scope* scope = nullptr;  // the innermost
    kit::a_label* last_label = nullptr;
    int generated_labels = 0;
    int generated_variables = 0;
  } routine_state_;

  // Where `break` and `continue` go from the statements being converted.
  struct JumpTargets {
    bool is_loop = false;
    kit::a_label* break_label = nullptr;
    kit::a_label* continue_label = nullptr;
  };
  std::vector<JumpTargets*> jumps_;
  kit::a_label* pending_break_ = nullptr;  // of the loop or switch just converted

  struct SwitchState {
    kit::a_switch_stmt_entry* info;
    kit::a_type* value_type;
    kit::a_switch_case_entry* last_case;
  };
  std::vector<SwitchState> switches_;

  kit::a_statement* current_statement_ = nullptr;  // the parent of a statement expression's block
  const clang::Stmt* declaration_ = nullptr;       // the declaration statement being converted
  clang::SourceLocation here_;                     // of the construct being converted, for what has no location
};

}  // namespace qxc
