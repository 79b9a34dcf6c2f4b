// The modifier fields as the machine opcodes see them: each admits some of a modifier's values, in an order that fixes
// the opcode numbers.
#pragma once

#include "oper/operation_word.h"

struct op_field {
  static constexpr int not_admitted = -1;

  modifier_id modifier;
  std::string_view value_names;  // in index order, each followed by a full stop
  int value_count = 0;
  int8_t index_of_raw[32] = {};

  constexpr op_field(modifier_id id, std::string_view names) : modifier(id), value_names(names) {
    for (char c : names) value_count += c == '.';
    for (int raw = 0; raw < 32; ++raw) {
      index_of_raw[raw] = not_admitted;
      const std::string_view name = raw < 1 << modifier_fields[id].width ? raw_name(raw) : "";
      for (int index = 0; index < value_count && !name.empty(); ++index)
        if (value_name(index) == name) index_of_raw[raw] = index;
    }
  }

  constexpr std::string_view value_name(int index) const { return nth_listed_name(value_names, index); }

  // The index of the word's value. A value that the field does not admit is an internal error.
  constexpr int decode(operation_word word) const {
    const int raw = word.field(modifier);
    if (index_of_raw[raw] == not_admitted) out_of_range(raw);
    return index_of_raw[raw];
  }

  // The inverse of decode: the word with the value of that index.
  constexpr operation_word encode(operation_word word, int index) const {
    for (int raw = 0; raw < 32; ++raw)
      if (index_of_raw[raw] == index) word.set_field(modifier, raw);
    return word;
  }

 private:
  constexpr std::string_view raw_name(int raw) const {
    return nth_listed_name(modifier_fields[modifier].value_names, raw);
  }
  [[noreturn]] static void out_of_range(int raw);
};

#define OP_FIELD(name, modifier, values) inline constexpr op_field OPF_##name{MOD_##modifier, values};
#include "oper/op_fields.def"

inline constexpr const op_field* op_field_values[] = {
#define OP_FIELD(name, modifier, values) &OPF_##name,
#include "oper/op_fields.def"
};
