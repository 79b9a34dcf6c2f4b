// The name and the user-defined name of a variable. A member's names are its record's followed by a suffix, so a record
// nested N deep would spell its whole path again in each of its N members, and again in the template of every record
// around it: the names alone would grow with the cube of the depth. A member's name is therefore kept as the start of
// its record's and the chain of suffixes below it, and spelt out into its level's pool when it is first read.
#pragma once

#include <cstdint>
#include <string_view>

#include "p2mem/levels.h"

// One step of a chain: the text that a member adds to its record's name.
struct name_suffix {
  const name_suffix* up;  // the record's own step, or null where the record's name was spelt out
  uint32_t length;
  pool_level level;  // of the member, whose pool takes the spelt-out name

  // The text is kept right after these fields.
  const char* text() const { return reinterpret_cast<const char*>(this + 1); }
};

// A new step at the current level, below `up`.
const name_suffix* SYMTAB_New_Name_Suffix(const name_suffix* up, std::string_view text);

class VarName {
 public:
  VarName() = default;
  // Implicit, as a name is set and read as its text.
  VarName(const char* text) : text_(text) {}
  // A copy is spelt out and shares the text, as a copied pointer would. The copy being user-provided, a name cannot
  // be passed through `...` either.
  VarName(const VarName& other) : text_(other.c_str()) {}
  VarName& operator=(const VarName& other) {
    if (this != &other) *this = other.c_str();
    return *this;
  }
  VarName& operator=(const char* text) {
    text_ = text;
    suffix_ = nullptr;
    return *this;
  }

  const char* c_str() const { return suffix_ ? spell() : text_; }
  operator const char*() const { return c_str(); }
  operator std::string_view() const { return c_str(); }
  // Whether there is a name, without spelling it out.
  explicit operator bool() const { return text_ != nullptr; }

  // The record's name followed by `suffix`, whose chain must continue the record's (`chain_below`).
  void follow(const VarName& record, const name_suffix* suffix) {
    text_ = record.text_;
    suffix_ = suffix;
  }
  // The chain that a member's suffix continues: null where this name is spelt out.
  const name_suffix* chain_below() const { return suffix_; }

 private:
  const char* spell() const;

  // Spelt out, or, while `suffix_` is set, the start that the chain follows.
  mutable const char* text_ = nullptr;
  mutable const name_suffix* suffix_ = nullptr;
};
