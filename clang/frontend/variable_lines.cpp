/*
 * Lists in the generated module, as named metadata, the names and lines of variables that the main
 * file defines outside functions. A wrapper around the front-end action lets the wrapped action
 * make its consumer first, since that also creates the code generator, and then puts a second
 * consumer ahead of it. At the end of the translation unit that consumer walks the declarations,
 * keeps one place for each mangled name and writes the pairs into the module. Both consumers work
 * on the same generator, which supplies the module and the names.
 */
#include "frontend/variable_lines.h"

#include <map>
#include <string>

#include "clang/AST/ASTConsumer.h"
#include "clang/AST/ASTContext.h"
#include "clang/AST/Decl.h"
#include "clang/AST/DeclCXX.h"
#include "clang/AST/DeclTemplate.h"
#include "clang/AST/GlobalDecl.h"
#include "clang/CodeGen/CodeGenAction.h"
#include "clang/CodeGen/ModuleBuilder.h"
#include "clang/Frontend/CompilerInstance.h"
#include "clang/Frontend/FrontendAction.h"
#include "clang/Frontend/MultiplexConsumer.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "qx/target.h"

namespace clang {
namespace {

// Runs before the code generator finishes the module, so that the list is written with it.
class VariableLines final : public ASTConsumer {
 public:
  VariableLines(CodeGenerator& generator, const SourceManager& sources) : generator(generator), sources(sources) {}

  void HandleTranslationUnit(ASTContext& context) override {
    llvm::Module* module = generator.GetModule();
    if (!module || context.getDiagnostics().hasErrorOccurred()) return;
    collect(*context.getTranslationUnitDecl());
    if (lines.empty()) return;
    llvm::LLVMContext& llvmContext = module->getContext();
    llvm::NamedMDNode* list = module->getOrInsertNamedMetadata(llvm::QXVariableLinesMetadata);
    for (const auto& [name, place] : lines) {
      llvm::Metadata* entry[] = {
          llvm::MDString::get(llvmContext, name),
          llvm::ConstantAsMetadata::get(llvm::ConstantInt::get(llvm::Type::getInt32Ty(llvmContext), place.line))};
      list->addOperand(llvm::MDNode::get(llvmContext, entry));
    }
  }

 private:
  struct Place {
    unsigned line;
    bool defined;  // not only tentatively
  };

  // Variables at file scope, in namespaces and in linkage specifications; a class's static members are defined there.
  void collect(const DeclContext& scope) {
    // Functions and classes are contexts too but are not entered, so a static local variable gets
    // no entry. A namespace inside `extern "C++" { }` is reached by two recursions.
    for (const Decl* declaration : scope.decls()) {
      if (const auto* inner = llvm::dyn_cast<DeclContext>(declaration);
          inner && (llvm::isa<NamespaceDecl>(inner) || llvm::isa<LinkageSpecDecl>(inner)))
        collect(*inner);
      else if (const auto* variable = llvm::dyn_cast<VarDecl>(declaration))
        note(*variable);
    }
  }

  void note(const VarDecl& variable) {
    // Templates are passed over: a pattern such as `template <class T> int A<T>::x;` stands for no
    // single symbol, and a dependent type has no final name.
    if (!variable.hasGlobalStorage() || variable.getDeclContext()->isDependentContext() ||
        variable.getDescribedVarTemplate() || llvm::isa<VarTemplatePartialSpecializationDecl>(variable) ||
        variable.getType()->isDependentType())
      return;
    const VarDecl::DefinitionKind kind = variable.isThisDeclarationADefinition();
    if (kind == VarDecl::DeclarationOnly) return;
    // A variable whose name comes from a macro counts where the macro is used. The main file test
    // uses that place, while the line reported also obeys #line directives.
    const SourceLocation at = sources.getExpansionLoc(variable.getLocation());
    if (!sources.isInMainFile(at)) return;
    const PresumedLoc presumed = sources.getPresumedLoc(at);
    if (presumed.isInvalid()) return;

    const Place place{presumed.getLine(), kind == VarDecl::Definition};
    auto [known, added] = lines.insert({generator.GetMangledName(GlobalDecl(&variable)).str(), place});
    if (!added && place.defined && !known->second.defined) known->second = place;
  }

  CodeGenerator& generator;
  const SourceManager& sources;
  // A replaced place keeps its position in the order. The index is a std::map because LLVM's
  // default DenseMap needs key traits that std::string lacks.
  llvm::MapVector<std::string, Place, std::map<std::string, unsigned>> lines;  // in the order of the source
};

class RecordingVariableLines final : public WrapperFrontendAction {
 public:
  RecordingVariableLines(std::unique_ptr<FrontendAction> action, CodeGenAction& generating)
      : WrapperFrontendAction(std::move(action)), generating(generating) {}

 protected:
  std::unique_ptr<ASTConsumer> CreateASTConsumer(CompilerInstance& compiler, StringRef file) override {
    std::unique_ptr<ASTConsumer> generator = WrapperFrontendAction::CreateASTConsumer(compiler, file);
    // The generator can be asked for only after the call above. A null consumer means failure and
    // is handed on as it is.
    if (!generator || !generating.getCodeGenerator()) return generator;
    std::vector<std::unique_ptr<ASTConsumer>> consumers;
    // MultiplexConsumer calls its consumers in the order of this vector, so the list is in the
    // module before the generator's consumer handles the end of the unit.
    consumers.push_back(std::make_unique<VariableLines>(*generating.getCodeGenerator(), compiler.getSourceManager()));
    consumers.push_back(std::move(generator));
    return std::make_unique<MultiplexConsumer>(std::move(consumers));
  }

 private:
  CodeGenAction& generating;
};

}  // namespace

std::unique_ptr<FrontendAction> recordVariableLines(std::unique_ptr<FrontendAction> action, CodeGenAction& generating) {
  return std::make_unique<RecordingVariableLines>(std::move(action), generating);
}

}  // namespace clang
