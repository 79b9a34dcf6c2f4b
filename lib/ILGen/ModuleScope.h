// Records that must outlive the open routine are made inside a ModuleScope.
#pragma once

namespace simdgen::ilgen {

// Holds the back end at module level. It does nothing while no function is open, and so it nests.
class ModuleScope {
 public:
  ModuleScope() : Switched(enterModuleScope()) {}
  ~ModuleScope() { leaveModuleScope(Switched); }
  ModuleScope(const ModuleScope&) = delete;
  ModuleScope& operator=(const ModuleScope&) = delete;

 private:
  static bool enterModuleScope();
  static void leaveModuleScope(bool switched);

  bool Switched;
};

}  // namespace simdgen::ilgen
