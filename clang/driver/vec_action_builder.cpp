// With -fsimdgen on QX a source goes to simdgen as textual IR. clang's pipeline has no such step, so the builder
// inserts one after the last step that makes IR or bitcode, and simdgen's backend step reads it.

#include "driver/vec_action_builder.h"

#include "clang/Driver/Compilation.h"
#include "driver/options.h"
#include "qx/target.h"

namespace clang::driver {
namespace {

using namespace options;

bool makesIR(const Action& action) {
  return action.getType() == types::TY_LLVM_IR || action.getType() == types::TY_LLVM_BC;
}

// The phase that clang built `action` for; inputs and the steps after the pipeline have none, and count as linking.
phases::ID phaseOf(const Action& action) {
  if (isa<PreprocessJobAction>(action)) return phases::Preprocess;
  if (isa<PrecompileJobAction>(action)) return phases::Precompile;
  if (isa<CompileJobAction>(action)) return phases::Compile;
  if (isa<BackendJobAction>(action)) return phases::Backend;
  if (isa<AssembleJobAction>(action)) return phases::Assemble;
  return phases::Link;
}

// Offers the actions below `action`, then `action`, in the order of the pipeline. Returns whether the builder took part
// on the way to this one.
bool visit(DeviceActionBuilder& builder, Action& action) {
  bool used = false;
  for (Action* input : action.inputs()) used |= visit(builder, *input);
  if (isa<LinkJobAction>(action)) {
    OffloadAction::DeviceDependences dependences;
    builder.appendLinkDependences(dependences);
    return used;
  }
  if (!isa<InputAction>(action)) {
    OffloadAction::DeviceDependences dependences;
    used |= builder.getDeviceDependences(dependences, phaseOf(action)) == DeviceActionBuilder::ABRT_Success;
  }
  used |= builder.addDeviceDepences(&action) == DeviceActionBuilder::ABRT_Success;
  // clang marks the actions of an input that a builder took part in with its kind, and -save-temps then puts the
  // target into the names of the files that it keeps.
  if (used) action.propagateHostOffloadInfo(builder.getAssociatedOffloadKind(), nullptr);
  return used;
}

}  // namespace

QXVecActionBuilder::QXVecActionBuilder(Compilation& compilation, llvm::opt::DerivedArgList& args,
                                       const Driver::InputList& inputs)
    : DeviceActionBuilder(compilation, args, inputs, Action::OFK_Host),
      IsActive(llvm::isQXTriple(llvm::Triple(compilation.getDefaultToolChain().getTripleString())) &&
               args.hasArg(OPT_fsimdgen)),
      IsSuppressed(args.hasArg(OPT_emit_llvm) || compilation.getDriver().isUsingLTO()) {}

bool QXVecActionBuilder::initialize() {
  if (IsActive && !IsSuppressed) ToolChains.push_back(&C.getDefaultToolChain());
  return false;
}

DeviceActionBuilder::ActionBuilderReturnCode QXVecActionBuilder::addDeviceDepences(Action* hostAction) {
  if (!IsActive || IsSuppressed) return ABRT_Inactive;
  if (isa<InputAction, CompileJobAction>(hostAction)) {
    CurrentIRAction = nullptr;
    if (!makesIR(*hostAction)) return ABRT_Inactive;
    CurrentIRAction = C.MakeAction<BackendJobAction>(hostAction, types::TY_LLVM_IR);
    CurrentIRAction->setCannotBeCollapsedWithNextDependentAction();
    return ABRT_Success;
  }
  if (isa<BackendJobAction>(hostAction) && CurrentIRAction) {
    hostAction->getInputs().front() = CurrentIRAction;
    return ABRT_Success;
  }
  return ABRT_Inactive;
}

void addQXVecActions(Compilation& compilation, const Driver::InputList& inputs) {
  QXVecActionBuilder builder(compilation, compilation.getArgs(), inputs);
  if (builder.initialize() || !builder.isValid()) return;
  ActionList& actions = compilation.getActions();
  for (Action* action : actions) visit(builder, *action);
  ActionList links;
  if (Action* link = builder.appendLinkHostActions(links)) actions.push_back(link);
  builder.appendTopLevelActions(actions);
}

}  // namespace clang::driver
