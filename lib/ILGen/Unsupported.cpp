#include "ILGen/Unsupported.h"

#include "llvm/ADT/Optional.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/Demangle/Demangle.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/Type.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/raw_ostream.h"
#include "option/settings.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/Backend/Version.h"

namespace simdgen::ilgen {

namespace {

// The innermost value that a ConversionPlace names.
const llvm::Value* CurrentPlace = nullptr;

struct SourcePlace {
  std::string File;
  unsigned Line = 0;
  std::string Routine;  // or the variable, at module level
};

std::string getSourceName(const llvm::GlobalValue& global) { return llvm::demangle(global.getName().str()); }

// The file as the compiler was given it: relative to where it ran, or whole where clang made it relative to another
// folder.
std::string getFileName(const llvm::DIScope& scope, const llvm::DICompileUnit* unit) {
  const llvm::StringRef name = scope.getFilename(), folder = scope.getDirectory();
  if (llvm::sys::path::is_absolute(name) || folder.empty() || (unit && unit->getDirectory() == folder))
    return name.str();
  llvm::SmallString<128> whole(folder);
  llvm::sys::path::append(whole, name);
  return whole.str().str();
}

// As source positions are found: the instruction's own location, else that of the next one that has one.
const llvm::DILocation* findLocation(const llvm::Instruction& I) {
  for (const llvm::Instruction* next = &I; next; next = next->getNextNode())
    if (const llvm::DILocation* location = next->getDebugLoc(); location && location->getLine() != 0) return location;
  return nullptr;
}

llvm::Optional<SourcePlace> findPlaceOf(const llvm::Value& V);

llvm::Optional<SourcePlace> findPlaceOfInstruction(const llvm::Instruction& I) {
  const llvm::Function* routine = I.getFunction();
  if (!routine) return llvm::None;  // made from a constant expression
  SourcePlace place = findPlaceOf(*routine).getValueOr(SourcePlace{});
  if (const llvm::DILocation* location = findLocation(I)) {
    place.File = getFileName(*location->getScope(), location->getScope()->getSubprogram()->getUnit());
    place.Line = location->getLine();
  }
  return place;
}

// A declaration or a variable without debug information is where it is used first: by an instruction, or as the
// personality of a function.
llvm::Optional<SourcePlace> findPlaceOfUse(const llvm::GlobalValue& G) {
  llvm::SmallVector<const llvm::User*, 8> users(G.users());
  llvm::SmallPtrSet<const llvm::User*, 8> seen;
  while (!users.empty()) {
    const llvm::User* user = users.pop_back_val();
    if (!seen.insert(user).second) continue;
    if (const auto* I = llvm::dyn_cast<llvm::Instruction>(user)) return findPlaceOfInstruction(*I);
    if (const auto* F = llvm::dyn_cast<llvm::Function>(user); F && !F->isDeclaration()) return findPlaceOf(*F);
    // A variable's initial value uses it through constants only.
    if (llvm::isa<llvm::Constant>(user) && !llvm::isa<llvm::GlobalValue>(user))
      users.append(user->user_begin(), user->user_end());
  }
  return SourcePlace{"", 0, getSourceName(G)};
}

llvm::Optional<SourcePlace> findPlaceOfFunction(const llvm::Function& F) {
  if (F.isDeclaration()) return findPlaceOfUse(F);
  SourcePlace place{"", 0, getSourceName(F)};
  if (const llvm::DISubprogram* program = F.getSubprogram()) {
    place.File = getFileName(*program, program->getUnit());
    place.Line = program->getLine();
  }
  return place;
}

// A variable of a function is named after it.
llvm::Optional<SourcePlace> findPlaceOfVariable(const llvm::GlobalVariable& G) {
  llvm::SmallVector<llvm::DIGlobalVariableExpression*, 1> expressions;
  G.getDebugInfo(expressions);
  for (const llvm::DIGlobalVariableExpression* expression : expressions) {
    const llvm::DIGlobalVariable* variable = expression->getVariable();
    const auto* program = llvm::dyn_cast_or_null<llvm::DISubprogram>(variable->getScope());
    const auto* unit = program ? program->getUnit() : llvm::dyn_cast_or_null<llvm::DICompileUnit>(variable->getScope());
    SourcePlace place{variable->getFile() ? getFileName(*variable->getFile(), unit) : "", variable->getLine(),
                      variable->getName().str()};
    if (program) {
      const llvm::StringRef linkageName = program->getLinkageName();
      place.Routine = linkageName.empty() ? program->getName().str() : llvm::demangle(linkageName.str());
    }
    return place;
  }
  return findPlaceOfUse(G);
}

llvm::Optional<SourcePlace> findPlaceOf(const llvm::Value& V) {
  if (const auto* I = llvm::dyn_cast<llvm::Instruction>(&V)) return findPlaceOfInstruction(*I);
  if (const auto* F = llvm::dyn_cast<llvm::Function>(&V)) return findPlaceOfFunction(*F);
  if (const auto* G = llvm::dyn_cast<llvm::GlobalVariable>(&V)) return findPlaceOfVariable(*G);
  if (const auto* A = llvm::dyn_cast<llvm::Argument>(&V)) return findPlaceOfFunction(*A->getParent());
  if (const auto* label = llvm::dyn_cast<llvm::BlockAddress>(&V)) return findPlaceOfFunction(*label->getFunction());
  if (const auto* G = llvm::dyn_cast<llvm::GlobalValue>(&V)) return findPlaceOfUse(*G);
  return llvm::None;
}

bool hasOwnLocation(const llvm::Value* V) {
  const auto* I = llvm::dyn_cast_or_null<llvm::Instruction>(V);
  return I && I->getDebugLoc() && I->getDebugLoc().getLine() != 0;
}

// The place of the value, else of the instruction being converted, else of the routine or variable. A value without
// a location of its own, such as a constant or an instruction that the compiler added, is where it is used, which is
// nearer than where a label's routine or the next located instruction is.
llvm::Optional<SourcePlace> findPlace(const llvm::Value* V) {
  if (hasOwnLocation(V)) return findPlaceOf(*V);
  llvm::Optional<SourcePlace> place;
  if (llvm::isa_and_nonnull<llvm::Instruction>(CurrentPlace)) place = findPlaceOf(*CurrentPlace);
  const bool isConstant = llvm::isa_and_nonnull<llvm::Constant>(V) && !llvm::isa<llvm::GlobalValue>(V);
  if (!place && V && !isConstant) place = findPlaceOf(*V);
  if (!place && CurrentPlace) place = findPlaceOf(*CurrentPlace);
  if (!place && V) place = findPlaceOf(*V);
  return place;
}

// "at t.c, line 3, in f", or "in f" where the IR holds no debug location.
void printPlace(llvm::raw_ostream& out, const llvm::Value* V) {
  const llvm::Optional<SourcePlace> place = findPlace(V);
  if (!place) return;
  if (!place->File.empty() && place->Line != 0) out << "at " << place->File << ", line " << place->Line << ", ";
  out << "in " << place->Routine << '\n';
}

[[noreturn]] void reportUnsupported(llvm::StringRef reason, const llvm::Value* V,
                                    llvm::function_ref<void(llvm::raw_ostream&)> print) {
  std::string message;
  llvm::raw_string_ostream out(message);
  out << getProgramName() << ": " << (GLOB_source_file_name ? GLOB_source_file_name : "<stdin>")
      << ": error: Unsupported llvm-ir is found!\n";
  if (!reason.empty()) out << reason << '\n';
  print(out);
  out << '\n';
  printPlace(out, V);
  reportFatalError(out.str());
}

}  // namespace

void reportUnsupportedValue(const llvm::Value& V, llvm::StringRef reason) {
  reportUnsupported(reason, &V, [&](llvm::raw_ostream& out) {
    if (llvm::isa<llvm::Constant, llvm::Instruction>(V))
      V.print(out);
    else if (V.hasName())
      out << V.getName();
    else
      V.printAsOperand(out, /*PrintType=*/false);
  });
}

void reportUnsupportedType(const llvm::Type& T, llvm::StringRef reason) {
  reportUnsupported(reason, nullptr, [&](llvm::raw_ostream& out) { T.print(out); });
}

void reportUnsupportedHere(llvm::StringRef reason) {
  reportUnsupported(reason, CurrentPlace, [](llvm::raw_ostream& out) {
    if (const auto* I = llvm::dyn_cast_or_null<llvm::Instruction>(CurrentPlace)) I->print(out);
  });
}

ConversionPlace::ConversionPlace(const llvm::Value& current) : Outer(CurrentPlace) { CurrentPlace = &current; }
ConversionPlace::~ConversionPlace() { CurrentPlace = Outer; }

}  // namespace simdgen::ilgen
