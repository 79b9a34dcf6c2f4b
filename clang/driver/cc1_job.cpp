#include "driver/cc1_job.h"

#include "clang/Driver/Compilation.h"
#include "clang/Driver/Tool.h"
#include "clang/Driver/ToolChain.h"
#include "driver/options.h"
#include "driver/qx_arch.h"
#include "llvm/ADT/StringMap.h"
#include "qx/target.h"

namespace clang::driver::tools {
namespace {

using namespace options;
using llvm::opt::Arg;
using llvm::opt::ArgList;
using llvm::opt::ArgStringList;

bool isOptimizing(const ArgList& args) {
  const Arg* level = args.getLastArg(OPT_O_Group);
  return !level || !level->getOption().matches(OPT_O0);
}

// These come first on the line, so that the user's own choices, which clang writes later, override them.
ArgStringList simdgenDefaults(const ArgList& args) {
  ArgStringList defaults;
  if (!args.hasArg(OPT_O_Group)) defaults.push_back("-O1");
  // Nothing later on the line could take -ffast-math back: the compiler has no negative form of it.
  if (isOptimizing(args) && fastMathChoice(args).value_or(!keepsArithmeticAsWritten(args)))
    defaults.push_back("-ffast-math");
  if (!args.hasArg(OPT_g0, OPT_gline_directives_only)) defaults.push_back("-debug-info-kind=line-tables-only");
  return defaults;
}

// The QX case of clang's target-argument step, written as a member of the compile tool would be: the tool comes first.
void AddQXTargetArgs(const Tool& clang, const ArgList& args, ArgStringList& line) {
  if (qx::getQXFloatABI(clang.getToolChain().getDriver(), args) == qx::FloatABI::Soft)
    line.append({"-msoft-float", "-mfloat-abi", "soft"});
  else
    line.append({"-mfloat-abi", "hard"});
}

// clang enables its own vectorisers from the level. On QX vectorising is simdgen's work: no level enables them.
bool shouldEnableVectorizerAtOLevel(const ArgList& /*args*/, bool /*isSlpVec*/) { return false; }

// clang has written its vectorisers by its own rule, in their place on the line; those that the QX rule does not ask
// for are taken out again. The user's -fvectorize or -fslp-vectorize asks for them at any level, under both rules.
void renderQXVectorizers(const ArgList& args, ArgStringList& line) {
  auto drop = [&](StringRef name) {
    auto found = llvm::find_if(line, [&](StringRef argument) { return argument == name; });
    if (found != line.end()) line.erase(found);
  };
  if (!args.hasFlag(OPT_fvectorize, OPT_fno_vectorize, shouldEnableVectorizerAtOLevel(args, /*isSlpVec=*/false)))
    drop("-vectorize-loops");
  if (!args.hasFlag(OPT_fslp_vectorize, OPT_fno_slp_vectorize, shouldEnableVectorizerAtOLevel(args, /*isSlpVec=*/true)))
    drop("-vectorize-slp");
}

void insertAfterTriple(const ArgStringList& arguments, ArgStringList& line) {
  auto triple = llvm::find_if(line, [](StringRef argument) { return argument == "-triple"; });
  line.insert(triple + 2, arguments.begin(), arguments.end());
}

}  // namespace

std::vector<StringRef> unifyTargetFeatures(const std::vector<StringRef>& features) {
  // A later "+name" or "-name" overrides an earlier one; the survivors keep the order of their last occurrence.
  llvm::StringMap<size_t> lastOccurrence;
  for (size_t index = 0; index < features.size(); ++index) lastOccurrence[features[index].drop_front()] = index;
  std::vector<StringRef> unified;
  for (size_t index = 0; index < features.size(); ++index)
    if (lastOccurrence.lookup(features[index].drop_front()) == index) unified.push_back(features[index]);
  return unified;
}

void getTargetFeatures(const Driver& driver, const llvm::Triple& triple, const ArgList& args, ArgStringList& line,
                       bool isAux) {
  std::vector<StringRef> features;
  if (llvm::isQXTriple(triple)) qx::getQXTargetFeatures(driver, args, features);
  for (StringRef feature : unifyTargetFeatures(features))
    line.append({isAux ? "-aux-target-feature" : "-target-feature", args.MakeArgString(feature)});
}

void claimQXTargetArgs(const ArgList& args) {
  for (ID id : {OPT_msoft_float, OPT_mhard_float, OPT_mfloat_abi_EQ}) args.ClaimAllArgs(id);
  args.ClaimAllArgs(OPT_m_qx_Features_Group);
}

void amendCompileJobs(Compilation& compilation) {
  const ArgList& args = compilation.getArgs();
  for (Command& job : compilation.getJobs()) {
    ArgStringList line = job.getArguments();
    if (line.empty()) continue;
    const Tool& creator = job.getCreator();
    const llvm::Triple& triple = creator.getToolChain().getTriple();
    const bool qx = llvm::isQXTriple(triple);
    const Driver& driver = creator.getToolChain().getDriver();
    // The integrated assembler takes the features, though not the float ABI, which only the compiler reads.
    if (StringRef(line.front()) == "-cc1as" && qx) {
      auto mainFile = llvm::find_if(line, [](StringRef argument) { return argument == "-main-file-name"; });
      ArgStringList features;
      getTargetFeatures(driver, triple, args, features, /*isAux=*/false);
      line.insert(mainFile == line.end() ? line.begin() + 3 : mainFile + 2, features.begin(), features.end());
      job.replaceArguments(std::move(line));
      continue;
    }
    if (StringRef(line.front()) != "-cc1") continue;
    if (qx) {
      ArgStringList target;
      getTargetFeatures(driver, triple, args, target, /*isAux=*/false);
      AddQXTargetArgs(creator, args, target);
      insertAfterTriple(target, line);
      renderQXVectorizers(args, line);
    }
    if (args.hasArg(OPT_fsimdgen)) {
      const ArgStringList defaults = simdgenDefaults(args);
      line.insert(line.begin() + 1, defaults.begin(), defaults.end());
      const bool fastMath = llvm::is_contained(defaults, StringRef("-ffast-math"));
      // Fast math does without errno. A call of sqrt that has to set it could not be vectorised.
      if (fastMath && !args.hasArg(OPT_fmath_errno))
        llvm::erase_if(line, [](StringRef argument) { return argument == "-fmath-errno"; });
      // simdgen computes a contracted product and sum as two roundings, fusing only vector ones and only where asked
      // to, but LLVM folds one of constants fused. Without fast math the front end keeps them apart, so that what is
      // folded rounds as the run would.
      if (!fastMath && isOptimizing(args) && !args.hasArgNoClaim(OPT_ffp_contract, OPT_ffp_model_EQ))
        for (const char*& argument : line)
          if (StringRef(argument) == "-ffp-contract=on") argument = "-ffp-contract=off";
      // The diagnostics name parameters and local arrays as the user wrote them.
      if (args.hasArgNoClaim(OPT_fdiag_vector_EQ) && !args.hasArg(OPT_fdiscard_value_names))
        llvm::erase_if(line, [](StringRef argument) { return argument == "-discard-value-names"; });
    }
    job.replaceArguments(std::move(line));
  }
}

}  // namespace clang::driver::tools
