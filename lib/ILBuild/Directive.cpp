#include "simdgen/ILBuild/Directive.h"

#include "il/directive_text.h"
#include "option/settings.h"
#include "util/scoped_value.h"

namespace simdgen {

void Directive::anchor() {}

Directive::Directive() : Block(std::make_unique<loop_directive_set>()) {}
Directive::~Directive() = default;

std::string Directive::getText() const {
  const scoped_value shown(DGOPT_show_directive, true);
  std::string text;
  format_loop_directives(text, getBlock());
  return text;
}

void Directive::dump() const { dump_loop_directives(getBlock()); }

ModuleDirective::ModuleDirective() {
  init_loop_directive_set(getBlock());
  set_current_directive(getBlock());
}

}  // namespace simdgen
