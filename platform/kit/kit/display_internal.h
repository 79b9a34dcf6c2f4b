// What the parts of the IL display share.
#pragma once

#include <unordered_set>

namespace kit {

struct display_state {
  // The entries of the file scope, which references name "file-scope".
  std::unordered_set<const void*> file_scope_entries;
};
display_state& display_context();

}  // namespace kit
