#include "simdgen/ILBuild/Directive.h"

#include "il/directive_text.h"
#include "option/settings.h"
#include "util/scoped_value.h"

namespace simdgen {

void Directive::anchor() {}

Directive::Directive() : Block(std::make_unique<loop_directive_set>()) {}
Directive::~Directive() = default;

// The text of a record whose lists hold thousands of names is cut at the end of the area.
std::string Directive::getText() const {
  constexpr size_t TextBytes = 4096;
  const scoped_value shown(DGOPT_show_directive, true);
  char text[TextBytes] = "";
  format_loop_directives(text, text + TextBytes - 1, getBlock());
  return text;
}

void Directive::dump() const { dump_loop_directives(getBlock()); }

ModuleDirective::ModuleDirective() {
  init_loop_directive_set(getBlock());
  set_current_directive(getBlock());
}

}  // namespace simdgen
