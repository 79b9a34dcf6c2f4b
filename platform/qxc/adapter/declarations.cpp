// Variables, routines, labels and scopes. One kit entity stands for all of clang's declarations of one entity.

#include "cfei/vector_builtins.h"
#include "clang/AST/Attr.h"
#include "clang/AST/DeclCXX.h"
#include "clang/AST/RecursiveASTVisitor.h"
#include "clang/Basic/Builtins.h"
#include "clang/Basic/TargetInfo.h"
#include "converter.h"
#include "intrin/builtin.h"
#include "kit/operations.h"
#include "option/settings.h"
#include "pragma_queue.h"
#include "region.h"
#include "sources.h"
#include "vom/convention.h"
#include "vom/directives.h"

namespace qxc {

using namespace clang;

namespace {

const char* ilString(llvm::StringRef text) { return kit::il_string(text.str().c_str()); }

// The visibility that an attribute or a visibility pragma gives the entity; else, as clang gives it, that of
// -fvisibility= for a definition of external linkage, while declarations keep the default.
kit::an_elf_visibility_kind visibilityOf(const NamedDecl* decl, bool defined) {
  if (const auto* attribute = decl->getAttr<VisibilityAttr>()) {
    switch (attribute->getVisibility()) {
      case VisibilityAttr::Hidden: return kit::evk_hidden;
      case VisibilityAttr::Protected: return kit::evk_protected;
      case VisibilityAttr::Default: return kit::evk_default;
    }
    return kit::evk_unspecified;
  }
  if (!defined || !decl->hasExternalFormalLinkage()) return kit::evk_unspecified;
  switch (decl->getASTContext().getLangOpts().getValueVisibilityMode()) {
    case HiddenVisibility: return kit::evk_hidden;
    case ProtectedVisibility: return kit::evk_protected;
    case DefaultVisibility: return kit::evk_unspecified;
  }
  return kit::evk_unspecified;
}

// The declaration that defines the variable: its definition, or else the tentative definition that acts as one.
// Clang answers the latter only when asked of a tentative definition, not of a declaration before it
// (`extern int x; int x;`).
const VarDecl* definitionOf(const VarDecl* decl) {
  if (const VarDecl* definition = decl->getDefinition()) return definition;
  for (const VarDecl* redeclaration : decl->redecls())
    if (redeclaration->isThisDeclarationADefinition() == VarDecl::TentativeDefinition)
      return redeclaration->getActingDefinition();
  return nullptr;
}

kit::a_name_linkage_kind linkageOf(const NamedDecl* decl) {
  switch (decl->getFormalLinkage()) {
    case ExternalLinkage:
    case UniqueExternalLinkage: return kit::nlk_external;
    case InternalLinkage: return kit::nlk_internal;
    default: return kit::nlk_none;
  }
}

}  // namespace

// Only at an asm statement whose operand it is does a register variable have to be in its register, and the code
// generators see to that. A register that the calling convention keeps for itself would be overwritten by the
// variable's value. Clang has refused global ones already.
uint16_t Converter::namedRegister(const VarDecl* decl, llvm::StringRef name) {
  llvm::StringRef normalized = context_.getTargetInfo().getNormalizedGCCRegisterName(name);
  unsigned number = 0;
  const bool scalar = normalized.consume_front("sx") && !normalized.getAsInteger(10, number);
  const QualType type = decl->getType();
  if (!scalar) {
    unsupported(decl->getLocation(),
                "a register variable can only be bound to a scalar register, not \"" + name + "\"");
  } else if (VOM_Is_Reserved_Scalar(int(number))) {
    unsupported(decl->getLocation(), "register \"" + name + "\" is reserved by the calling convention");
  } else if (!(type->isIntegerType() || type->isRealFloatingType() || type->isPointerType()) ||
             context_.getTypeSize(type) > 64) {
    unsupported(decl->getLocation(), "a variable bound to a scalar register must be a scalar of at most 64 bits");
  } else {
    return uint16_t(kit::first_scalar_register_code + number);
  }
  return 0;
}

kit::a_scope* Converter::fileScope() const { return kit::il_header().primary_scope; }

void Converter::unsupported(SourceLocation where, const llvm::Twine& what) {
  DiagnosticsEngine& diagnostics = context_.getDiagnostics();
  const unsigned id = diagnostics.getCustomDiagID(DiagnosticsEngine::Error, "%0");
  if (where.isInvalid()) where = here_;
  diagnostics.Report(where, id) << what.str();
  failed_ = true;
}

kit::a_source_position Converter::position(SourceLocation location) const { return sources_.position(location); }

namespace {

bool isArgumentPackBuiltin(builtin_kind builtin) { return builtin == BFK_va_arg_pack || builtin == BFK_va_arg_pack_len; }

const FunctionDecl* packBuiltinCalled(const Expr* expr) {
  const auto* call = dyn_cast<CallExpr>(expr->IgnoreParenImpCasts());
  const FunctionDecl* callee = call ? call->getDirectCallee() : nullptr;
  return callee && isArgumentPackBuiltin(builtin_lookup(callee->getName().str())) ? callee : nullptr;
}

// The calls of __builtin_va_arg_pack and __builtin_va_arg_pack_len in a body. The pack stands for arguments, and so
// only as the last argument of a call.
class ArgumentPackUses : public RecursiveASTVisitor<ArgumentPackUses> {
 public:
  bool VisitCallExpr(CallExpr* call) {
    if (const FunctionDecl* callee = packBuiltinCalled(call)) {
      Uses.push_back(call);
      if (callee->getName() == "__builtin_va_arg_pack" && !Passed.count(call)) Misplaced.push_back(call);
    }
    for (unsigned i = 0; i != call->getNumArgs(); ++i)
      if (i + 1 == call->getNumArgs() && packBuiltinCalled(call->getArg(i)))
        Passed.insert(cast<CallExpr>(call->getArg(i)->IgnoreParenImpCasts()));
    return true;
  }

  std::vector<const CallExpr*> Uses, Misplaced;

 private:
  llvm::DenseSet<const CallExpr*> Passed;
};

}  // namespace

// The predefines declare every vector builtin and those of argument packs; like the front end's other builtins, one
// becomes a routine of the unit only where the program calls it.
bool Converter::isPredeclaredBuiltin(const Decl* decl) const {
  const auto* function = dyn_cast<FunctionDecl>(decl);
  if (!function || !context_.getSourceManager().isWrittenInBuiltinFile(function->getLocation())) return false;
  const builtin_kind builtin = builtin_lookup(function->getName().str());
  return CFEI_Is_Vector_Builtin(builtin) || isArgumentPackBuiltin(builtin);
}

// A variadic routine that passes its unnamed arguments on, or counts them, is told their count by its callers.
bool Converter::takesArgumentCount(const FunctionDecl* decl) {
  if (!decl->doesThisDeclarationHaveABody()) return false;
  ArgumentPackUses uses;
  uses.TraverseStmt(decl->getBody());
  if (uses.Uses.empty()) return false;
  if (!decl->isVariadic()) {
    unsupported(uses.Uses.front()->getExprLoc(), "the variable arguments of a routine that has none are passed on");
    return false;
  }
  // The pack passes on arguments, and slots after the call's own arguments hold them: nothing else makes sense of it.
  for (const CallExpr* call : uses.Misplaced)
    unsupported(call->getExprLoc(), "'__builtin_va_arg_pack' stands anywhere but as the last argument of a call");
  return true;
}

bool Converter::convertTranslationUnit(const TranslationUnitDecl* unit) {
  kit::il_header().source_language = kit::sl_c;
  for (const Decl* decl : unit->decls()) {
    if (decl->isImplicit() || isPredeclaredBuiltin(decl)) continue;
    pragmas_.beginConstruct(decl->getBeginLoc(), PragmaQueue::Construct::declaration, nullptr);
    convertFileScopeDecl(decl);
  }
  pragmas_.endOfScope(context_.getSourceManager().getLocForEndOfFile(context_.getSourceManager().getMainFileID()));
  return !failed_;
}

void Converter::convertFileScopeDecl(const Decl* decl) {
  here_ = decl->getLocation();
  if (const auto* function = dyn_cast<FunctionDecl>(decl)) {
    routine(function);
    if (function->doesThisDeclarationHaveABody()) convertFunctionBody(function);
  } else if (const auto* var = dyn_cast<VarDecl>(decl)) {
    variable(var);
  } else if (const auto* type_decl = dyn_cast<TypeDecl>(decl)) {
    if (const Type* declared = type_decl->getTypeForDecl()) type(QualType(declared, 0));
    else if (const auto* typedef_decl = dyn_cast<TypedefNameDecl>(decl))
      type(context_.getTypedefType(typedef_decl));
  } else if (const auto* assembly = dyn_cast<FileScopeAsmDecl>(decl)) {
    RegionScope file_scope(kit::file_scope_region);
    auto* entry = kit::il_new<kit::an_asm_entry>();
    entry->asm_string = ilString(assembly->getAsmString()->getString());
    entry->position = position(assembly->getBeginLoc());
    kit::an_asm_entry** tail = &fileScope()->asm_entries;
    while (*tail) tail = &(*tail)->next;
    *tail = entry;
  } else if (!isa<StaticAssertDecl>(decl) && !isa<EmptyDecl>(decl)) {
    unsupported(decl->getLocation(), llvm::Twine("a declaration of kind ") + decl->getDeclKindName() +
                                         " is not supported");
  }
}

void Converter::addVariableToScope(kit::a_variable* variable, kit::a_scope* scope) {
  kit::a_variable*& last = last_variables_[scope];
  if (!last)
    for (last = scope->variables; last && last->next;) last = last->next;
  (last ? last->next : scope->variables) = variable;
  last = variable;
  variable->parent_scope = scope;
}

kit::a_variable* Converter::variable(const VarDecl* decl) {
  const VarDecl* canonical = decl->getCanonicalDecl();
  if (kit::a_variable* known = variables_.lookup(canonical)) return known;
  const bool file_level = !canonical->isLocalVarDeclOrParm() || canonical->hasExternalStorage();
  kit::a_variable* variable;
  {
    RegionScope region(file_level ? kit::file_scope_region : kit::current_il_region());
    variable = kit::il_new<kit::a_variable>();
  }
  variables_[canonical] = variable;
  fillVariable(variable, decl);
  return variable;
}

void Converter::fillVariable(kit::a_variable* variable, const VarDecl* decl) {
  const VarDecl* canonical = decl->getCanonicalDecl();
  const VarDecl* definition = definitionOf(canonical);
  const VarDecl* described = definition ? definition : canonical->getMostRecentDecl();
  const bool file_level = !canonical->isLocalVarDeclOrParm() || canonical->hasExternalStorage();
  RegionScope region(file_level ? kit::file_scope_region : kit::current_il_region());
  here_ = described->getLocation();

  if (described->getIdentifier()) variable->name = ilString(described->getName());
  variable->decl_position = position(described->getLocation());
  variable->type = type(described->getType());
  variable->name_linkage = linkageOf(described);
  variable->elf_visibility = visibilityOf(described, definition != nullptr);
  variable->is_parameter = isa<ParmVarDecl>(described);
  variable->is_vla = described->getType()->isVariableArrayType();
  variable->is_weak = described->hasAttr<WeakAttr>();
  variable->attributes = nullptr;
  appendAttributes(&variable->attributes, described);
  variable->is_thread_local = described->getTLSKind() != VarDecl::TLS_None;
  variable->has_gnu_used_attribute = described->hasAttr<UsedAttr>();
  // Clang's C defaults to -fno-common.
  variable->is_common = described->hasAttr<CommonAttr>();
  variable->is_not_common = !variable->is_common;
  variable->referenced = described->isReferenced();
  variable->needed = described->isUsed();
  if (const auto* section = described->getAttr<SectionAttr>()) variable->section = sectionName(described, section);
  if (const auto* label = described->getAttr<AsmLabelAttr>()) {
    if (described->getStorageClass() == SC_Register)
      variable->asm_register = namedRegister(described, label->getLabel());
    else
      variable->asm_name = ilString(label->getLabel());
  }
  if (const auto* alias = described->getAttr<AliasAttr>()) {
    for (const NamedDecl* found : context_.getTranslationUnitDecl()->lookup(&context_.Idents.get(alias->getAliasee())))
      if (const auto* target = dyn_cast<VarDecl>(found)) variable->aliased_variable = this->variable(target);
    if (!variable->aliased_variable)
      unsupported(described->getLocation(), "an alias of a variable must name a variable of this unit");
  }
  // The cleanup would have to run on every way out of the variable's scope; dropping it silently would be wrong code.
  if (described->hasAttr<CleanupAttr>())
    unsupported(described->getLocation(), "a variable with the cleanup attribute is not supported");
  if (described->hasAttr<AlignedAttr>() && !variable->type->is_incomplete)
    variable->alignment = uint32_t(context_.getDeclAlign(described).getQuantity());

  if (variable->is_parameter) {
    variable->storage_class = described->getStorageClass() == SC_Register ? kit::sc_register : kit::sc_auto;
  } else if (!file_level) {
    switch (described->getStorageClass()) {
      case SC_Static: variable->storage_class = kit::sc_static; break;
      case SC_Register: variable->storage_class = kit::sc_register; break;
      default: variable->storage_class = kit::sc_auto; break;
    }
    variable->is_local_to_function = variable->storage_class == kit::sc_static;
  } else if (!definition) {
    variable->storage_class = kit::sc_extern;
  } else {
    variable->storage_class = variable->name_linkage == kit::nlk_internal ? kit::sc_static : kit::sc_unspecified;
  }

  if (file_level) {
    addVariableToScope(variable, fileScope());
    if (definition && definition->getInit()) setStaticInitializer(variable, definition);
  } else if (!variable->is_parameter) {
    addVariableToScope(variable, routine_state_.scope);
    if (variable->storage_class == kit::sc_static && described->getInit()) setStaticInitializer(variable, described);
  }
}

void Converter::setStaticInitializer(kit::a_variable* variable, const VarDecl* decl) {
  if (!variable->type) return;  // a refused type, reported already
  kit::a_constant* initializer = staticInitializer(decl->getType(), decl->getInit(), decl);
  if (!initializer) return;
  variable->init_kind = kit::initk_static;
  variable->initializer = initializer;
}

// The unit's routines are one list, which is also the file scope's.
void Converter::appendRoutine(kit::a_routine* routine) {
  // The front end's builtin routines may come first.
  if (!last_routine_)
    for (last_routine_ = kit::il_header().routines; last_routine_ && last_routine_->next;)
      last_routine_ = last_routine_->next;
  (last_routine_ ? last_routine_->next : kit::il_header().routines) = routine;
  if (!fileScope()->routines) fileScope()->routines = routine;
  last_routine_ = routine;
  routine->parent_scope = fileScope();
}

kit::a_routine* Converter::routine(const FunctionDecl* decl) {
  const FunctionDecl* canonical = decl->getCanonicalDecl();
  if (kit::a_routine* known = routines_.lookup(canonical)) {
    // A later declaration may be the definition.
    if (decl->doesThisDeclarationHaveABody() && !known->defined) fillRoutine(known, decl);
    return known;
  }
  RegionScope file_scope(kit::file_scope_region);
  auto* routine = kit::il_new<kit::a_routine>();
  routines_[canonical] = routine;
  appendRoutine(routine);
  const FunctionDecl* definition = nullptr;
  fillRoutine(routine, canonical->hasBody(definition) ? definition : canonical->getMostRecentDecl());
  return routine;
}

// The back end's builtin that a declaration of the C library's routine stands for, so that the routine's calls can be
// expanded inline or vectorised. A routine that may set errno stays the library's while the options keep errno, as
// does one that the unit defines itself. No library has alloca: it is the back end's builtin under either name.
builtin_kind Converter::libraryBuiltinOf(const FunctionDecl* decl) {
  const unsigned id = decl->getBuiltinID();
  if (id == Builtin::BIalloca) return BFK_alloca;
  // The processor's vector builtins, which the predefines declare, are the back end's own and clang's none.
  if (const builtin_kind vector = builtin_lookup(decl->getName().str()); CFEI_Is_Vector_Builtin(vector)) return vector;
  // The argument packs are the back end's own too, however the unit declares them.
  if (const builtin_kind pack = builtin_lookup(decl->getName().str()); isArgumentPackBuiltin(pack)) return pack;
  const Builtin::Context& builtins = context_.BuiltinInfo;
  if (!id || !builtins.isPredefinedLibFunction(id) || decl->doesThisDeclarationHaveABody()) return bfk_none;
  if (!builtins.isConst(id) && !(builtins.isConstWithoutErrno(id) && GLOB_fast_math)) return bfk_none;
  return builtin_lookup("__builtin_" + decl->getName().str());
}

// The overloads that `overloadable` allows in C (<tgmath.h> declares a family of them for each routine) share their
// source name, so each is linked under the name that clang's own code generation mangles for it.
std::string Converter::overloadName(const FunctionDecl* decl) {
  if (!mangler_) mangler_.reset(context_.createMangleContext());
  if (!mangler_->shouldMangleDeclName(decl)) return decl->getName().str();
  std::string name;
  llvm::raw_string_ostream out(name);
  mangler_->mangleName(GlobalDecl(decl), out);
  return out.str();
}

const char* Converter::sectionName(const Decl* decl, const SectionAttr* section) {
  if (!VOM_Is_Section_Name(section->getName()))
    unsupported(decl->getLocation(), "the section name holds a quote or a control character");
  return ilString(section->getName());
}

void Converter::fillRoutine(kit::a_routine* routine, const FunctionDecl* decl) {
  RegionScope file_scope(kit::file_scope_region);
  // Resolved at load time, which a static program does not do.
  if (decl->hasAttr<IFuncAttr>()) unsupported(decl->getLocation(), "an ifunc is not supported");
  // Its body would run inside the entry and exit code that every routine gets.
  if (decl->hasAttr<NakedAttr>()) unsupported(decl->getLocation(), "a naked function is not supported");
  routine->name = ilString(decl->getName());
  routine->decl_position = position(decl->getLocation());
  // A call that declared the routine implicitly is its first declaration, and a declaration without an end.
  if (const FunctionDecl* first = decl->getFirstDecl(); first->isImplicit())
    routine->implicit_declaration_position = position(first->getLocation());
  routine->type = type(decl->getType());
  routine->elf_visibility = visibilityOf(decl, decl->doesThisDeclarationHaveABody());
  routine->defined = decl->doesThisDeclarationHaveABody();

  // An inline definition that C leaves to another translation unit is kept here as a local one: the program means
  // the same routine, and nothing else of this unit defines it.
  const GVALinkage linkage = routine->defined ? context_.GetGVALinkageForFunction(decl) : GVA_StrongExternal;
  const bool internal = linkageOf(decl) == kit::nlk_internal || linkage == GVA_AvailableExternally;
  routine->name_linkage = internal ? kit::nlk_internal : linkageOf(decl);
  routine->storage_class = internal ? kit::sc_static
                           : decl->getStorageClass() == SC_Extern && !routine->defined ? kit::sc_extern
                                                                                       : kit::sc_unspecified;
  routine->definition_needed = routine->defined;
  routine->referenced = decl->isReferenced();
  routine->builtin_function_kind = uint16_t(libraryBuiltinOf(decl));
  routine->takes_argument_count = takesArgumentCount(decl);
  routine->is_inline = decl->isInlineSpecified();
  routine->is_noreturn = decl->isNoReturn();
  routine->is_weak = decl->hasAttr<WeakAttr>() || decl->hasAttr<WeakImportAttr>();
  routine->is_pure = decl->hasAttr<PureAttr>();
  routine->is_const = decl->hasAttr<ConstAttr>();
  routine->no_instrument_function = decl->hasAttr<NoInstrumentFunctionAttr>();
  routine->allocates_memory = decl->hasAttr<RestrictAttr>();
  if (const auto* aligned = decl->getAttr<AlignedAttr>(); aligned && !aligned->isAlignmentDependent())
    routine->alignment = aligned->getAlignment(context_) / 8;

  auto supplement = [&] {
    if (!routine->supplement) routine->supplement = kit::il_new<kit::a_routine_supplement>();
    return routine->supplement;
  };
  if (const auto* section = decl->getAttr<SectionAttr>()) supplement()->section = sectionName(decl, section);
  if (const auto* label = decl->getAttr<AsmLabelAttr>())
    supplement()->asm_name = ilString(label->getLabel());
  else if (decl->hasAttr<OverloadableAttr>()) {
    supplement()->asm_name = ilString(overloadName(decl));
    supplement()->overloaded = true;
  }
  if (const auto* constructor = decl->getAttr<ConstructorAttr>()) {
    routine->is_initialization_routine = true;
    routine->has_ctor_priority = constructor->getPriority() != ConstructorAttr::DefaultPriority;
    supplement()->ctor_priority = constructor->getPriority();
  }
  if (const auto* destructor = decl->getAttr<DestructorAttr>()) {
    routine->is_finalization_routine = true;
    routine->has_dtor_priority = destructor->getPriority() != DestructorAttr::DefaultPriority;
    supplement()->dtor_priority = destructor->getPriority();
  }
  if (const auto* alias = decl->getAttr<AliasAttr>()) {
    routine->is_gnu_alias = true;
    routine->defined = true;
    for (const Decl* other : context_.getTranslationUnitDecl()->decls())
      if (const auto* target = dyn_cast<FunctionDecl>(other); target && target->getName() == alias->getAliasee())
        supplement()->alias_target = this->routine(target);
  }
  // Every routine defined here is written out.
  routine->needed = routine->defined;

  appendAttributes(&routine->attributes, decl);
  // The parser keeps a GNU noreturn attribute on the routine's type rather than among the declaration's attributes.
  if (const auto* function = decl->getType()->getAs<FunctionType>(); function && function->getNoReturnAttr()) {
    auto* entry = kit::il_new<kit::an_attribute>();
    entry->kind = kit::atk_gnu;
    entry->name = ilString("noreturn");
    entry->next = routine->attributes;
    routine->attributes = entry;
  }
}

// The attributes that the back end and the debug information read by name, after those the list holds.
void Converter::appendAttributes(kit::an_attribute** list, const Decl* decl) {
  kit::an_attribute** tail = list;
  while (*tail) tail = &(*tail)->next;
  for (const Attr* attribute : decl->attrs()) {
    if (attribute->isImplicit() || !attribute->getAttrName()) continue;
    auto* entry = kit::il_new<kit::an_attribute>();
    const bool gnu_scope = attribute->getScopeName() && attribute->getScopeName()->getName() == "gnu";
    entry->kind = attribute->getSyntax() == AttributeCommonInfo::AS_GNU || gnu_scope ? kit::atk_gnu : kit::atk_other;
    entry->name = ilString(attribute->getAttrName()->getName());
    if (const auto* section = dyn_cast<SectionAttr>(attribute)) entry->argument = ilString(section->getName());
    if (const auto* alias = dyn_cast<AliasAttr>(attribute)) entry->argument = ilString(alias->getAliasee());
    // An alignment is read from its attribute when the program wrote it as a number of bytes.
    if (const auto* aligned = dyn_cast<AlignedAttr>(attribute);
        aligned && aligned->isAlignmentExpr() && aligned->getAlignmentExpr() && !aligned->isAlignmentDependent())
      entry->argument = ilString(std::to_string(aligned->getAlignment(context_) / context_.getCharWidth()));
    *tail = entry;
    tail = &entry->next;
  }
}

void Converter::convertFunctionBody(const FunctionDecl* decl) {
  kit::a_routine* routine = this->routine(decl);
  if (routine->assoc_scope) return;

  auto* scope = kit::il_new<kit::a_scope>();  // in the file scope's region, like the routine
  scope->kind = kit::sck_function;
  scope->parent = fileScope();
  scope->routine = routine;
  routine->assoc_scope = scope;
  kit::a_scope** sibling = &fileScope()->nested_scopes;
  while (*sibling) sibling = &(*sibling)->next;
  *sibling = scope;
  const int region = kit::new_il_region(scope);
  RegionScope routine_region(region);

  routine_state_ = RoutineState();
  routine_state_.routine = routine;
  routine_state_.function_scope = scope;
  routine_state_.scope = scope;

  // A routine defined without a prototype receives its arguments promoted: such a parameter is the promoted value,
  // and the name that the body uses is a local variable of the declared type, set from it on entry.
  StatementList narrowing;
  kit::a_variable* last = nullptr;
  for (const ParmVarDecl* parameter : decl->parameters()) {
    kit::a_variable* variable = this->variable(parameter);
    const QualType declared = parameter->getType();
    const QualType promoted = declared->isSpecificBuiltinType(BuiltinType::Float) ? context_.DoubleTy
                              : declared->isPromotableIntegerType()                ? context_.getPromotedIntegerType(declared)
                                                                                   : declared;
    if (!decl->hasPrototype() && promoted != declared) {
      kit::a_variable* received = kit::il_new<kit::a_variable>();
      *received = *variable;
      received->name = kit::il_string((llvm::Twine("__arg_") + parameter->getName()).str().c_str());
      received->type = type(promoted);
      variable->is_parameter = false;
      variable->storage_class = kit::sc_auto;
      addVariableToScope(variable, scope);
      kit::a_statement* init = initStatement(variable, kit::dik_expression, nullptr, nullptr);
      init->position = position(parameter->getLocation());
      init->init->expression = castNode(variable->type, toRvalue(variableNode(received, nullptr)), nullptr);
      narrowing.append(init);
      variable = received;
    }
    variable->parent_scope = scope;
    (last ? last->next : routine->parameters) = variable;
    last = variable;
    // The bounds of a parameter's variable-length type are computed on entry.
    if (declared->isVariablyModifiedType()) vlaBounds(narrowing, parameter->getOriginalType(), parameter->getLocation(), nullptr);
  }

  kit::a_statement* body = block(cast<CompoundStmt>(decl->getBody()), nullptr, scope);
  scope->assoc_block = body;
  if (narrowing.first) {
    for (kit::a_statement* init = narrowing.first; init; init = init->next) init->parent = body;
    narrowing.last->next = body->block.statements;
    body->block.statements = narrowing.first;
  }
  if (decl->isMain()) returnZeroAtEnd(body);
  routine_state_ = RoutineState();
}

// Reaching the end of main returns 0.
void Converter::returnZeroAtEnd(kit::a_statement* body) {
  kit::a_statement** tail = &body->block.statements;
  while (*tail) tail = &(*tail)->next;
  kit::a_statement* ret = newStatement(kit::stmk_return, nullptr, body);
  kit::a_type* int_type = kit::integer_type_of_kind(kit::ik_int);
  ret->expr = constantNode(integerConstant(int_type, 0), nullptr);
  *tail = ret;
}

kit::a_label* Converter::label(const LabelDecl* decl) {
  if (kit::a_label* known = labels_.lookup(decl)) return known;
  auto* label = kit::il_new<kit::a_label>();
  label->name = ilString(decl->getName());
  label->decl_position = position(decl->getLocation());
  label->parent_scope = routine_state_.function_scope;
  labels_[decl] = label;
  RoutineState& state = routine_state_;
  (state.last_label ? state.last_label->next : state.function_scope->labels) = label;
  state.last_label = label;
  return label;
}

kit::a_label* Converter::generatedLabel(const char* stem) {
  auto* label = kit::il_new<kit::a_label>();
  RoutineState& state = routine_state_;
  label->name = kit::il_string((llvm::Twine("__") + stem + "_" + llvm::Twine(++state.generated_labels)).str().c_str());
  label->parent_scope = state.function_scope;
  (state.last_label ? state.last_label->next : state.function_scope->labels) = label;
  state.last_label = label;
  return label;
}

kit::a_variable* Converter::generatedVariable(kit::a_type* type, const char* stem) {
  auto* variable = kit::il_new<kit::a_variable>();
  RoutineState& state = routine_state_;
  variable->name =
      kit::il_string((llvm::Twine("__") + stem + "_" + llvm::Twine(++state.generated_variables)).str().c_str());
  variable->type = type;
  variable->storage_class = kit::sc_auto;
  variable->lowering_generated = true;
  addVariableToScope(variable, state.scope);
  return variable;
}

}  // namespace qxc
