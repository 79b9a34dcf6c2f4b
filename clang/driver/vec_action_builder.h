// The IR step in front of simdgen, added to the actions that clang's driver has built.
#pragma once

#include "clang/Driver/Action.h"
#include "clang/Driver/Driver.h"

namespace clang::driver {

class Compilation;

/// The shape of the builders that clang's driver consults for each host action of an input. clang keeps its own in
/// the driver's source, so this one is ours: every hook answers that the builder has nothing to add.
class DeviceActionBuilder {
 public:
  enum ActionBuilderReturnCode {
    ABRT_Success,      // the builder used or changed the host action
    ABRT_Inactive,     // it had nothing to do for it
    ABRT_Ignore_Host,  // the host action is to be dropped
  };

  DeviceActionBuilder(Compilation& compilation, llvm::opt::DerivedArgList& args, const Driver::InputList& inputs,
                      Action::OffloadKind kind)
      : C(compilation), Args(args), Inputs(inputs), AssociatedOffloadKind(kind) {}
  virtual ~DeviceActionBuilder() = default;

  /// The device actions of one phase of an input.
  virtual ActionBuilderReturnCode getDeviceDependences(OffloadAction::DeviceDependences&, phases::ID /*current*/) {
    return ABRT_Inactive;
  }
  /// Offered every host action of an input, in the order of the pipeline.
  virtual ActionBuilderReturnCode addDeviceDepences(Action* /*hostAction*/) { return ABRT_Inactive; }
  /// Actions of the builder's own that stand beside the host's at the top.
  virtual void appendTopLevelActions(ActionList&) {}
  /// Actions that link device code into the host link; the one that takes their place, or null.
  virtual Action* appendLinkHostActions(ActionList&) { return nullptr; }
  virtual void appendLinkDependences(OffloadAction::DeviceDependences&) {}
  /// Returns true on an error.
  virtual bool initialize() { return false; }
  virtual bool canUseBundlerUnbundler() const { return false; }

  /// A builder serves no tool chain unless it has taken part.
  bool isValid() const { return !ToolChains.empty(); }
  Action::OffloadKind getAssociatedOffloadKind() const { return AssociatedOffloadKind; }

 protected:
  Compilation& C;
  SmallVector<const ToolChain*, 2> ToolChains;
  llvm::opt::DerivedArgList& Args;
  const Driver::InputList& Inputs;
  const Action::OffloadKind AssociatedOffloadKind;
};

/// Puts a step that writes textual IR in front of each backend step, which thereby becomes a job of its own:
///
///     compile (bitcode) -> backend (IR text) -> backend (assembly, by simdgen) -> assemble
class QXVecActionBuilder final : public DeviceActionBuilder {
 public:
  QXVecActionBuilder(Compilation& compilation, llvm::opt::DerivedArgList& args, const Driver::InputList& inputs);

  ActionBuilderReturnCode addDeviceDepences(Action* hostAction) override;
  bool initialize() override;

 private:
  const bool IsActive;
  // -emit-llvm or link-time optimisation: the output must not go through simdgen.
  const bool IsSuppressed;
  // The IR step most recently inserted for the input being built. A backend step that used it does not clear it.
  Action* CurrentIRAction = nullptr;
};

/// Consults the QX builder for every action that `compilation` holds, as clang's driver consults its builders.
void addQXVecActions(Compilation& compilation, const Driver::InputList& inputs);

}  // namespace clang::driver
