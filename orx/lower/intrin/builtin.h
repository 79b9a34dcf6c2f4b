// The numbers of the builtin functions, and the names under which the producers of IL know them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The checked form of a vector math routine lies this far behind it.
inline constexpr int kCheckedFormDistance = 257;

enum builtin_kind : uint16_t {
  bfk_none = 0,
#define BUILTIN(id, number, name, family) id = number,
#define BUILTIN_AND_CHECKED(id, number, name, family) id = number, id##_chk = number + kCheckedFormDistance,
#include "intrin/builtins.def"
  bfk_count
};

constexpr bool builtin_is_target(builtin_kind builtin) { return builtin >= BFK_choose_expr; }
constexpr bool builtin_has_checked_form(builtin_kind builtin) {
  return builtin >= BFK_vec_acos && builtin < BFK_vec_acos_chk;
}

// The checked form of the packed integer power of floats is numbered but known by no name.
constexpr bool builtin_checked_form_is_named(builtin_kind builtin) { return builtin != BFK_packed_vec_powisf; }

// The builtin itself when it has no checked form.
constexpr builtin_kind builtin_checked_form(builtin_kind builtin) {
  return builtin_has_checked_form(builtin) ? builtin_kind(builtin + kCheckedFormDistance) : builtin;
}

struct builtin_name_row {
  std::string name;
  builtin_kind number;
  // A row of the target's table: the language modes and versions in which the front end declares it, in its own
  // notation. Null in the standard table.
  const char* condition = nullptr;
};

// A builtin may have two rows: with its "__builtin_" and without, or one in each table.
const std::vector<builtin_name_row>& builtin_name_table();
const std::vector<builtin_name_row>& target_builtin_table();

// The target's table wins. bfk_none for a name that is in neither.
builtin_kind builtin_lookup(std::string_view name);

// The name of its last row; empty for a number that names nothing.
const char* builtin_name(builtin_kind builtin);

inline constexpr std::string_view kBuiltinPrefix = "__builtin_";

// The name without a leading kBuiltinPrefix.
std::string_view builtin_without_prefix(std::string_view name);
