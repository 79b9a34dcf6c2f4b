// Owners of loop directive records. LLVM IR has no pragmas, so the module's record holds what the options say.
#pragma once

#include <memory>
#include <string>

struct loop_directive_set;

namespace simdgen {

// A record with every directive off.
class Directive {
  virtual void anchor();

 public:
  Directive();
  virtual ~Directive();

  loop_directive_set* getBlock() const { return Block.get(); }
  std::string getText() const;
  void dump() const;

 private:
  std::unique_ptr<loop_directive_set> Block;
};

// The defaults of the options, installed as the directives of every loop that has none of its own.
class ModuleDirective : public Directive {
 public:
  ModuleDirective();
};

}  // namespace simdgen
