#include "ILGen/GenSourceInfo.h"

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

// A file's name is one text however many files of the module's debug information carry it (FileNames), so positions
// are told apart by where their name lies. LLVM keeps a column in 16 bits: no position has the columns of the keys
// that mark free entries.
struct PositionInfoKey {
  static PositionInfo getEmptyKey() { return {{}, 0, ~0u}; }
  static PositionInfo getTombstoneKey() { return {{}, 0, ~0u - 1}; }
  static unsigned getHashValue(const PositionInfo& place) {
    unsigned hash = llvm::DenseMapInfo<const char*>::getHashValue(place.FileName.data());
    for (unsigned number : {place.Line, place.Column, place.ListedLine})
      hash = llvm::detail::combineHashValue(hash, number);
    return hash;
  }
  static bool isEqual(const PositionInfo& left, const PositionInfo& right) {
    return left.FileName.data() == right.FileName.data() &&
           std::tie(left.Line, left.Column, left.ListedLine) == std::tie(right.Line, right.Column, right.ListedLine);
  }
};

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

// The positions of a routine are made when the routine is converted, and its instructions' positions are forgotten
// when it has been: a table of the whole module's instructions is looked up at random, and on a large module nearly
// every lookup leaves the caches. Only what the module needs before its first routine is gathered at once.
class SourceInfoMgrImpl final : public SourceInfoMgr {
 public:
  explicit SourceInfoMgrImpl(const llvm::Module& M) : Names(M), MainFile(Names.intern(M.getSourceFileName())) {
    InitializeModule(MainFile);
    const bool anyInstruction = surveyModule(M);
    // Without lines no diagnostic is kept, but the listing is still opened for the sections that need none.
    InitializeDiagnostics(anyInstruction ? ModuleLines.Last + 1 : 0);
    emitSourceFileDirectives();
  }

  ~SourceInfoMgrImpl() override { cleanUpSourceInfos(); }

  // The conversion asks for the instructions of a block in their order, so the place of the last one asked for leads to
  // the next: only a new block is looked up.
  POSITION* getPosition(const llvm::Value* V) const override {
    SIMDGEN_ASSERT(V);
    const auto* instruction = llvm::dyn_cast<llvm::Instruction>(V);
    if (!instruction) SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
    const llvm::Instruction& I = *instruction;
    const llvm::BasicBlock* BB = I.getParent();
    // A terminator is asked for from the blocks that it leads to, which leaves the cursor where it is.
    if (I.isTerminator()) return InstPositions[spanOf(*BB).End - 1];
    if (BB != Asked.Block) Asked = {BB, &BB->front(), spanOf(*BB).Start};
    if (!moveOnTo(I)) {
      Asked = {BB, &BB->front(), spanOf(*BB).Start};
      moveOnTo(I);
    }
    SIMDGEN_ASSERT(Asked.Inst == &I);
    return InstPositions[Asked.Index];
  }

  POSITION* getPositionOfDefinition(const llvm::Function& F) override {
    const llvm::DISubprogram* subprogram = F.getSubprogram();
    if (!subprogram) return noSourcePosition();
    return GetOrCreate({routineFile(F), subprogram->getLine(), 1, subprogram->getLine()});
  }

  LineRange placeFunction(const llvm::Function& F) override {
    SIMDGEN_ASSERT(!CurrentFunction);
    CurrentFunction = &F;
    const llvm::StringRef listedFile = routineFile(F);
    size_t instructions = 0;
    for (const llvm::BasicBlock& BB : F) instructions += BB.size();
    InstPositions.reserve(instructions);
    BlockSpans.reserve(F.size());
    for (const llvm::BasicBlock& BB : F) {
      Span& span = BlockSpans[&BB];
      span.Start = InstPositions.size();
      forEachSource(BB, [&](const llvm::Instruction&, const Source& source) {
        const Placed placed = source.Description ? place(describedPlace(*source.Description, Names), listedFile)
                                                 : placeAt(source.Location, listedFile);
        InstPositions.push_back(placed.Position);
        // A routine spans its own lines only, not those of what was inlined into it.
        if (placed.ListedLine != 0) FunctionLines.add(placed.ListedLine);
      });
      span.End = InstPositions.size();
    }
    return FunctionLines;
  }

  void forgetFunction() override {
    CurrentFunction = nullptr;
    FunctionLines = {};
    InstPositions.clear();
    BlockSpans.clear();
    Asked = {};
    LastLocation = nullptr;
  }

 private:
  struct Span {
    size_t Start = 0, End = 0;
  };

  const Span& spanOf(const llvm::BasicBlock& BB) const {
    const auto found = BlockSpans.find(&BB);
    SIMDGEN_ASSERT(found != BlockSpans.end());
    return found->second;
  }

  // Moves the cursor on to I, if I follows it in its block.
  bool moveOnTo(const llvm::Instruction& I) const {
    size_t index = Asked.Index;
    const llvm::Instruction* at = Asked.Inst;
    for (; at && at != &I; at = at->getNextNode()) ++index;
    if (!at) return false;
    Asked.Inst = at;
    Asked.Index = index;
    return true;
  }

  // The file that the routine's listing shows; a routine defined in a header is listed from the header.
  llvm::StringRef routineFile(const llvm::Function& F) {
    const llvm::DISubprogram* subprogram = F.getSubprogram();
    const llvm::StringRef file = subprogram ? Names.of(subprogram->getFile()) : llvm::StringRef();
    return file.empty() ? MainFile : file;
  }

  // The module's last line, for the diagnostics, and its files, whose directives open the assembly: a file is
  // numbered where the first position in it would be made if every instruction were placed in module order.
  bool surveyModule(const llvm::Module& M) {
    bool anyInstruction = false;
    const llvm::DILocation* previous = nullptr;
    const char* previousFile = nullptr;
    auto survey = [&](const Place& where) {
      if (where.Position.Line == 0) return;
      ModuleLines.add(where.Position.Line);
      const llvm::StringRef file = where.Position.FileName.empty() ? MainFile : where.Position.FileName;
      // Names are interned, and neighbours mostly lie in one file.
      if (file.data() != previousFile) registerSourceFile(file);
      previousFile = file.data();
    };
    for (const llvm::Function& F : M)
      for (const llvm::BasicBlock& BB : F)
        forEachSource(BB, [&](const llvm::Instruction&, const Source& source) {
          anyInstruction = true;
          if (source.Description) return survey(describedPlace(*source.Description, Names));
          // Neighbours mostly stand at one location.
          if (!source.Location || source.Location == previous) return;
          previous = source.Location;
          survey(locate(*source.Location, Names));
        });
    return anyInstruction;
  }

  Placed place(Place where, llvm::StringRef listedFile) {
    if (where.Location) where.Position.ListedLine = listedLine(*where.Location, listedFile, Names);
    return {GetOrCreate(where.Position), where.Position.ListedLine};
  }

  // Neighbours mostly stand at one location, which gives them all the same place in the routine's file. A table of
  // every location of a long routine would be looked up at random, and cost more than placing a location once again.
  Placed placeAt(const llvm::DILocation* location, llvm::StringRef listedFile) {
    if (!location) return place(Place(), listedFile);
    if (location != LastLocation) {
      LastLocation = location;
      LastPlaced = place(locate(*location, Names), listedFile);
    }
    return LastPlaced;
  }

  POSITION* GetOrCreate(PositionInfo place) {
    if (place.Line == 0) return noSourcePosition();
    if (place.FileName.empty()) place.FileName = MainFile;
    POSITION*& position = bandOf(place)[place];
    if (!position) position = createSourcePosition(place.FileName, place.Column, place.Line, place.ListedLine);
    return position;
  }

  // The positions of each file by bands of lines. A routine's lines lie together in its file, so the positions that
  // it asks for lie in one or two small tables that stay in the caches, however large the module: in one table of
  // every position nearly each lookup would miss them.
  static constexpr unsigned BandLines = 32;
  using Band = llvm::DenseMap<PositionInfo, POSITION*, PositionInfoKey>;
  using BandKey = std::pair<const char*, unsigned>;

  // A routine asks for one band after the other, so the last one is kept at hand. Only a new band moves the bands.
  Band& bandOf(const PositionInfo& place) {
    const BandKey key{place.FileName.data(), place.Line / BandLines};
    if (!LastBand || key != LastBandKey) {
      LastBandKey = key;
      LastBand = &FilePositions[key];
    }
    return *LastBand;
  }

  FileNames Names;
  llvm::StringRef MainFile;
  llvm::DenseMap<BandKey, Band> FilePositions;  // by band
  BandKey LastBandKey;
  Band* LastBand = nullptr;
  LineRange ModuleLines;
  // The routine in hand.
  const llvm::Function* CurrentFunction = nullptr;
  // The positions of the routine's instructions in their order, and where each block's lie: a table by instruction
  // would be looked up at random, and on a long routine leave the caches at nearly every instruction.
  std::vector<POSITION*> InstPositions;
  llvm::DenseMap<const llvm::BasicBlock*, Span> BlockSpans;
  struct Cursor {
    const llvm::BasicBlock* Block = nullptr;
    const llvm::Instruction* Inst = nullptr;
    size_t Index = 0;
  };
  mutable Cursor Asked;                            // the last instruction asked for, but for terminators
  const llvm::DILocation* LastLocation = nullptr;  // and the place that it gave
  Placed LastPlaced{};
  LineRange FunctionLines;
};

}  // namespace

std::unique_ptr<SourceInfoMgr> createSourceInfoMgr(const llvm::Module& M) {
  return std::make_unique<SourceInfoMgrImpl>(M);
}

FunctionSourceInfo::FunctionSourceInfo(const llvm::Function& F, SourceInfoMgr& manager) : Manager(manager) {
  LineRange lines = Manager.placeFunction(F);
  // Diagnostics about the whole routine stand at its definition, which may lie above its first instruction.
  const llvm::DISubprogram* definition = F.getSubprogram();
  if (definition) lines.add(definition->getLine());
  setFunctionSourceLineRange(F.getName(), definition ? definition->getFilename() : F.getParent()->getSourceFileName(),
                             lines.First, lines.Last, definition ? definition->getDirectory() : llvm::StringRef());
}

FunctionSourceInfo::~FunctionSourceInfo() {
  Manager.forgetFunction();
  clearSourcePosition();
}

POSITION* FunctionSourceInfo::getPosition(const llvm::Value* V) const {
  POSITION* position = Manager.getPosition(V);
  SIMDGEN_DEBUG(indentedDbgs(2); dumpSourcePosition(position); indentedDbgs() << '\n');
  return position;
}

}  // namespace simdgen::ilgen
