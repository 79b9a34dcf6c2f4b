// What the kit's own files share and what a new translation unit resets; not for the kit's users.
#pragma once

#include <vector>

#include "kit/il.h"

namespace kit {

struct region_entry {
  void* entry;
  an_il_entry_kind kind;
};

// The entries made in a region, in order.
const std::vector<region_entry>& region_entries(int region);

// Reports message 4 and ends the compilation.
[[noreturn]] void out_of_memory();

void reset_diagnostics();
void reset_expression_stack();
void reset_pragmas();
void reset_sources();
void reset_tokens();
void reset_types();

}  // namespace kit
