// Exception handling by set-jump and long-jump dispatch.
#pragma once

namespace simdgen::ilgen {

class ILGenModule;

// Made before the module has any symbol.
class EHModuleSupport {
 public:
  explicit EHModuleSupport(ILGenModule& M);
  ~EHModuleSupport();
};

}  // namespace simdgen::ilgen
