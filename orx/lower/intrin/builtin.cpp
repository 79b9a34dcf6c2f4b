#include "intrin/builtin.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace {

struct name_definition {
  builtin_kind number;
  const char* name;
  bool also_plain;
};

constexpr name_definition definitions[] = {
#define BUILTIN(id, number, name, family) {id, name, false},
#define BUILTIN_AND_PLAIN(id, number, name, family) {id, name, true},
#include "intrin/builtins.def"
};

// Standard builtins that the target declares again, with its own signatures.
constexpr builtin_kind redeclared[] = {BFK_va_arg, BFK_va_copy, BFK_va_end, BFK_va_start, BFK_stdarg_start};

// The language modes and versions in which the front end declares a row of the target's table.
const char* condition_of(builtin_kind builtin) {
  switch (builtin) {
    case BFK_choose_expr: return "gc";
    case BFK_target_launder: return "g+(70100-)mx(1914-)";
    case BFK_target_is_constant_evaluated: return "g+(90000-)L+(90000)s+(202000)";
    case BFK_stdarg_start: return "gx(40500-)";
    default: return "gx";
  }
}

struct name_tables {
  std::vector<builtin_name_row> standard;
  std::vector<builtin_name_row> target;
  std::unordered_map<std::string_view, builtin_kind> by_name;
  std::array<const char*, bfk_count> by_number;
  // The routine of a checked form that the tables leave unnamed still takes its name by the rule.
  std::string unnamed_checked_form;

  name_tables() {
    for (const name_definition& definition : definitions) add(definition);
    put_target_head_first();
    by_name.reserve(standard.size() + target.size());
    for (const auto* table : {&target, &standard})
      for (const builtin_name_row& row : *table) by_name.emplace(row.name, row.number);
    by_number.fill("");
    for (const auto* table : {&standard, &target})
      for (const builtin_name_row& row : *table) by_number[row.number] = row.name.c_str();
    unnamed_checked_form = std::string(by_number[BFK_packed_vec_powisf]) + "_chk";
    by_number[builtin_checked_form(BFK_packed_vec_powisf)] = unnamed_checked_form.c_str();
  }

  void add(const name_definition& definition) {
    const auto [number, name, also_plain] = definition;
    auto& table = builtin_is_target(number) ? target : standard;
    table.push_back({name, number});
    if (also_plain) table.push_back({name + kBuiltinPrefix.size(), number});
    if (builtin_has_checked_form(number) && builtin_checked_form_is_named(number)) table.push_back({std::string(name) + "_chk", builtin_checked_form(number)});
  }

  // The target's table opens with its first three builtins from the last, then the standard builtins that it declares
  // again; the rest follow by number.
  void put_target_head_first() {
    std::vector<builtin_name_row> head;
    for (builtin_kind first : {BFK_target_is_constant_evaluated, BFK_target_launder, BFK_choose_expr})
      for (const builtin_name_row& row : target)
        if (row.number == first) head.push_back(row);
    for (builtin_kind again : redeclared)
      for (const builtin_name_row& row : standard)
        if (row.number == again && row.name.compare(0, kBuiltinPrefix.size(), kBuiltinPrefix) == 0) head.push_back(row);
    const size_t rest = head.size();
    for (const builtin_name_row& row : target)
      if (row.number > BFK_target_is_constant_evaluated) head.push_back(row);
    std::stable_sort(head.begin() + rest, head.end(),
                     [](const builtin_name_row& a, const builtin_name_row& b) { return a.number < b.number; });
    target = std::move(head);
    for (builtin_name_row& row : target) row.condition = condition_of(row.number);
  }
};

const name_tables& tables() {
  static const name_tables instance;
  return instance;
}

}  // namespace

const std::vector<builtin_name_row>& builtin_name_table() { return tables().standard; }
const std::vector<builtin_name_row>& target_builtin_table() { return tables().target; }

builtin_kind builtin_lookup(std::string_view name) {
  const auto found = tables().by_name.find(name);
  return found == tables().by_name.end() ? bfk_none : found->second;
}

const char* builtin_name(builtin_kind builtin) { return tables().by_number[builtin]; }

std::string_view builtin_without_prefix(std::string_view name) {
  return name.substr(0, kBuiltinPrefix.size()) == kBuiltinPrefix ? name.substr(kBuiltinPrefix.size()) : name;
}
