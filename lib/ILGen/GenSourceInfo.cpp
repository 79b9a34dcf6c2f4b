#include "ILGen/GenSourceInfo.h"

#include <map>
#include <tuple>
#include <vector>

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/StringSet.h"
#include "llvm/IR/DebugInfo.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/Path.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/SourceInfo.h"

namespace simdgen::ilgen {

namespace {

struct PositionInfo {
  llvm::StringRef FileName;
  unsigned Line = 0;  // 0 for no position
  unsigned Column = 1;
  unsigned ListedLine = 0;  // in the routine's own file; 0 outside it
};

// Positions in order of file name (byte-wise, a prefix first), line and column.
bool operator<(const PositionInfo& left, const PositionInfo& right) {
  if (int order = left.FileName.compare(right.FileName)) return order < 0;
  return std::tie(left.Line, left.Column, left.ListedLine) < std::tie(right.Line, right.Column, right.ListedLine);
}

// Clang splits a file's path into a folder and a name: the name is relative to the compilation's folder when the file
// lies below it, and otherwise to the start that the two paths share. That name alone would show a path that does not
// exist, and a second name for the file that the module is named after.
class FileNames {
 public:
  explicit FileNames(const llvm::Module& M) {
    for (const llvm::DICompileUnit* unit : M.debug_compile_units()) {
      CompilationDir = unit->getDirectory();
      break;
    }
  }

  llvm::StringRef of(const llvm::DIFile* file) {
    if (!file) return {};
    auto [known, isNew] = Known.try_emplace(file);
    if (!isNew) return known->second;
    const llvm::StringRef name = file->getFilename(), folder = file->getDirectory();
    if (name.empty() || folder.empty() || folder == CompilationDir || llvm::sys::path::is_absolute(name))
      return known->second = intern(name);
    llvm::SmallString<128> path(folder);
    llvm::sys::path::append(path, name);
    return known->second = intern(path.str());
  }

  // The one copy of a name.
  llvm::StringRef intern(llvm::StringRef name) { return Texts.insert(name).first->getKey(); }

 private:
  llvm::DenseMap<const llvm::DIFile*, llvm::StringRef> Known;
  llvm::StringRef CompilationDir;
  llvm::StringSet<> Texts;
};

// Code inlined into a routine stands at the callee's lines, which may lie anywhere in the file or in another one; in
// the routine's own lines it stands at the outermost call.
unsigned listedLine(const llvm::DILocation& location, llvm::StringRef routineFile, FileNames& names) {
  const llvm::DILocation* outermost = &location;
  while (const llvm::DILocation* call = outermost->getInlinedAt()) outermost = call;
  return names.of(outermost->getFile()) == routineFile ? outermost->getLine() : 0;
}

bool hasLine(const llvm::Instruction& I) { return I.getDebugLoc() && I.getDebugLoc().getLine() != 0; }

// Where an instruction stands, and the location through which it belongs to its routine.
struct Place {
  PositionInfo Position;
  const llvm::DILocation* Location = nullptr;
};

Place locate(const llvm::DILocation& location, FileNames& names) {
  return {{names.of(location.getFile()), location.getLine(), location.getColumn()}, &location};
}

// An instruction without a line borrows that of the variable that it gives its value, of the branch that leads to it
// if it is a PHI node, or of the next instruction that has one. Only the variable gives a place that is not that of a
// location.
struct Source {
  const llvm::DILocation* Location = nullptr;
  const llvm::DbgVariableIntrinsic* Description = nullptr;
};

Source findSource(const llvm::Instruction& I, const llvm::Instruction* nextWithLine) {
  if (hasLine(I)) return {I.getDebugLoc()};

  llvm::SmallVector<llvm::DbgVariableIntrinsic*, 2> descriptions;
  llvm::findDbgUsers(descriptions, const_cast<llvm::Instruction*>(&I));
  if (!descriptions.empty()) return {nullptr, descriptions.front()};
  if (const auto* phi = llvm::dyn_cast<llvm::PHINode>(&I))
    for (const llvm::BasicBlock* incoming : phi->blocks())
      if (const llvm::DILocation* branch = incoming->getTerminator()->getDebugLoc()) return {branch};
  return {nextWithLine ? nextWithLine->getDebugLoc().get() : nullptr};
}

Place describedPlace(const llvm::DbgVariableIntrinsic& description, FileNames& names) {
  const llvm::DILocalVariable& variable = *description.getVariable();
  return {{names.of(variable.getFile()), variable.getLine()}, description.getDebugLoc()};
}

// The position of a place, and the line that it adds to the routine's.
struct Placed {
  POSITION* Position;
  unsigned ListedLine;
};

// Calls visit(I, source) for each instruction of the block in order.
template <typename Visit>
void forEachSource(const llvm::BasicBlock& BB, Visit visit) {
  auto lender = BB.begin();
  for (const llvm::Instruction& I : BB) {
    if (lender == I.getIterator())
      lender = std::find_if(std::next(lender), BB.end(), [](const llvm::Instruction& later) {
        return hasLine(later) && !llvm::isa<llvm::DbgInfoIntrinsic>(later);
      });
    visit(I, findSource(I, lender == BB.end() ? nullptr : &*lender));
  }
}

// Every instruction of the module is placed when the manager is made, in module order, so that each file is numbered
// where the first position in it is made. The conversion then only reads the table.
class SourceInfoMgrImpl final : public SourceInfoMgr {
 public:
  explicit SourceInfoMgrImpl(const llvm::Module& M)
      : SourceInfoMgr(M), Names(M), MainFile(Names.intern(M.getSourceFileName())) {
    reset(M);
  }

  ~SourceInfoMgrImpl() override { cleanUpSourceInfos(); }

  POSITION* getPosition(const llvm::Value* V) const override {
    SIMDGEN_ASSERT(V);
    const auto* I = llvm::dyn_cast<llvm::Instruction>(V);
    if (!I) SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
    const auto found = InstPositions.find(I);
    SIMDGEN_ASSERT_AS(found != InstPositions.end(), "InstPositions.count(I)");
    return found->second;
  }

  POSITION* getPositionOfDefinition(const llvm::Function& F) override {
    const llvm::DISubprogram* subprogram = F.getSubprogram();
    if (!subprogram) return noSourcePosition();
    return GetOrCreate({routineFile(F), subprogram->getLine(), 1, subprogram->getLine()});
  }

  LineRange functionLines(const llvm::Function& F) override {
    const auto found = FunctionLines.find(&F);
    return found == FunctionLines.end() ? LineRange() : found->second;
  }

 private:
  void reset(const llvm::Module& M) {
    InitializeModule(MainFile);
    InstPositions.clear();
    for (const llvm::Function& F : M) {
      CurrentFunction = &F;
      const llvm::StringRef listedFile = routineFile(F);
      for (const llvm::BasicBlock& BB : F)
        forEachSource(BB, [&](const llvm::Instruction& I, const Source& source) {
          SIMDGEN_ASSERT_AS(!InstPositions.count(&I), "!InstPositions.count(&I)");
          InstPositions[&I] = GetOrCreateInstPosition(source, listedFile);
        });
      CurrentFunction = nullptr;
    }
    // Without lines no diagnostic is kept, but the listing is still opened: that is where a listing named like the
    // input is refused.
    InitializeDiagnostics(InstPositions.empty() ? 0 : ModuleLines.Last + 1);
    emitSourceFileDirectives();
  }

  POSITION* GetOrCreateInstPosition(const Source& source, llvm::StringRef listedFile) {
    const Placed placed = source.Description ? place(describedPlace(*source.Description, Names), listedFile)
                                             : placeAt(source.Location, listedFile);
    // A routine spans its own lines only, not those of what was inlined into it.
    if (placed.ListedLine != 0) FunctionLines[CurrentFunction].add(placed.ListedLine);
    return placed.Position;
  }

  // The file that the routine's listing shows; a routine defined in a header is listed from the header.
  llvm::StringRef routineFile(const llvm::Function& F) {
    const llvm::DISubprogram* subprogram = F.getSubprogram();
    const llvm::StringRef file = subprogram ? Names.of(subprogram->getFile()) : llvm::StringRef();
    return file.empty() ? MainFile : file;
  }

  Placed place(Place where, llvm::StringRef listedFile) {
    if (where.Location) where.Position.ListedLine = listedLine(*where.Location, listedFile, Names);
    return {GetOrCreate(where.Position), where.Position.ListedLine};
  }

  // Neighbours mostly stand at one location, which gives them all the same place in the routine's file.
  Placed placeAt(const llvm::DILocation* location, llvm::StringRef listedFile) {
    if (!location) return place(Place(), listedFile);
    if (location != LastLocation || listedFile.data() != LastListedFile) {
      LastLocation = location;
      LastListedFile = listedFile.data();
      LastPlaced = place(locate(*location, Names), listedFile);
    }
    return LastPlaced;
  }

  POSITION* GetOrCreate(PositionInfo place) {
    if (place.Line == 0) return noSourcePosition();
    if (place.FileName.empty()) place.FileName = MainFile;
    POSITION*& position = FilePositions[place];
    if (!position) position = createSourcePosition(place.FileName, place.Column, place.Line, place.ListedLine);
    ModuleLines.add(place.Line);
    return position;
  }

  FileNames Names;
  llvm::StringRef MainFile;
  std::map<PositionInfo, POSITION*> FilePositions;  // every position made
  std::map<const llvm::Instruction*, POSITION*> InstPositions;
  LineRange ModuleLines;
  std::map<const llvm::Function*, LineRange> FunctionLines;
  const llvm::Function* CurrentFunction = nullptr;  // the function whose instructions are being placed
  const llvm::DILocation* LastLocation = nullptr;   // and the place that it gave
  const char* LastListedFile = nullptr;
  Placed LastPlaced{};
};

}  // namespace

void SourceInfoMgr::anchor() {}

POSITION* SourceInfoMgr::getPosition(const llvm::Value*) const { SIMDGEN_INTERNAL_ERROR("Must be override"); }

std::unique_ptr<SourceInfoMgr> createSourceInfoMgr(const llvm::Module& M) {
  return std::make_unique<SourceInfoMgrImpl>(M);
}

FunctionSourceInfo::FunctionSourceInfo(const llvm::Function& F, SourceInfoMgr& manager) : Manager(manager) {
  LineRange lines = Manager.functionLines(F);
  // Diagnostics about the whole routine stand at its definition, which may lie above its first instruction.
  const llvm::DISubprogram* definition = F.getSubprogram();
  if (definition) lines.add(definition->getLine());
  setFunctionSourceLineRange(F.getName(), definition ? definition->getFilename() : F.getParent()->getSourceFileName(),
                             lines.First, lines.Last, definition ? definition->getDirectory() : llvm::StringRef());
}

FunctionSourceInfo::~FunctionSourceInfo() { clearSourcePosition(); }

POSITION* FunctionSourceInfo::getPosition(const llvm::Value* V) const {
  POSITION* position = Manager.getPosition(V);
  SIMDGEN_DEBUG(indentedDbgs(2); dumpSourcePosition(position); indentedDbgs() << '\n');
  return position;
}

}  // namespace simdgen::ilgen
