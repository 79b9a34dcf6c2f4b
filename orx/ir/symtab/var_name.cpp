/*
 * Makes the links of suffix chains and spells a chain out as one string on its first read. That
 * string then replaces both the start and the chain, so later reads return the stored pointer.
 */
#include "symtab/var_name.h"

#include <cstring>
#include <new>

#include "util/fatal.h"

const name_suffix* SYMTAB_New_Name_Suffix(const name_suffix* up, std::string_view text) {
  require(current_pool_level != NO_LEVEL, "A name is made outside any level.");
  void* block = current_symbol_pool().allocate(sizeof(name_suffix) + text.size() + 1);
  auto* suffix = new (block) name_suffix{up, uint32_t(text.size()), current_pool_level};
  char* copy = static_cast<char*>(block) + sizeof(name_suffix);
  copy[text.copy(copy, text.size())] = '\0';
  return suffix;
}

// The chain is walked from its end, so the text is filled from its end too.
const char* VarName::spell() const {
  // For a start "a" and the steps ".b" and ".c", `length` grows from 1 to 5; then ".c" is written
  // at 3 and ".b" at 1.
  const size_t start = std::strlen(text_);
  size_t length = start;
  for (const name_suffix* step = suffix_; step; step = step->up) length += step->length;
  char* text = static_cast<char*>(symbol_pools[suffix_->level].allocate(length + 1));
  char* end = text + length;
  *end = '\0';
  for (const name_suffix* step = suffix_; step; step = step->up) {
    end -= step->length;
    std::memcpy(end, step->text(), step->length);
  }
  std::memcpy(text, text_, start);
  text_ = text;
  suffix_ = nullptr;
  return text_;
}
