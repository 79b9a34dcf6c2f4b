#include "symtab/names.h"

#include <charconv>
#include <limits>

#include "symtab/level.h"

namespace {

// The decimal text of a number, kept on the stack: names are made often enough that a string for each number shows.
class decimal {
 public:
  explicit decimal(int n) : end_(std::to_chars(digits_, digits_ + sizeof digits_, n).ptr) {}
  operator std::string_view() const { return {digits_, size_t(end_ - digits_)}; }

 private:
  static constexpr int max_length = std::numeric_limits<int>::digits10 + 2;  // a sign and a partial digit
  char digits_[max_length];
  const char* end_;
};

// The start of every name made inside the routine in hand: it is made again only when the routine count moves on.
class routine_prefix {
 public:
  std::string_view get() {
    if (!made_ || routine_ != PHASE2_module_routine_count) {
      routine_ = PHASE2_module_routine_count;
      made_ = true;
      const decimal number(routine_);
      char* end = text_;
      for (std::string_view piece : {std::string_view("?2."), std::string_view(number), std::string_view("?2")})
        end += piece.copy(end, piece.size());
      length_ = end - text_;
    }
    return {text_, length_};
  }

 private:
  bool made_ = false;
  int routine_ = 0;
  char text_[std::numeric_limits<int>::digits10 + 8];  // "?2.", a sign, the digits and "?2"
  size_t length_ = 0;
};

routine_prefix routine_names;

}  // namespace

// Names are made for every temp and label, so the pieces go straight into the pool.
const char* SYMTAB_Concat(std::initializer_list<std::string_view> pieces) {
  size_t length = 0;
  for (std::string_view piece : pieces) length += piece.size();
  char* text = static_cast<char*>(current_symbol_pool().allocate(length + 1));
  char* end = text;
  for (std::string_view piece : pieces) end += piece.copy(end, piece.size());
  *end = '\0';
  return text;
}

const char* SYMTAB_Make_Qualified_Name(std::string_view prefix, std::string_view name, int n) {
  return SYMTAB_Concat(prefix, "?2", name, ".", decimal(n));
}

const char* SYMTAB_Make_Routine_Qualified_Name(std::string_view prefix, std::string_view name, int routine, int n) {
  return SYMTAB_Concat(prefix, "?2", name, ".", decimal(routine), ".", decimal(n));
}

const char* SYMTAB_Make_Unique_Name(std::string_view name, int n) {
  if (current_pool_level == MODULE_LEVEL) return SYMTAB_Make_Qualified_Name("", name, n);
  return SYMTAB_Concat(routine_names.get(), name, ".", decimal(n));
}

const char* SYMTAB_Make_Label_Name(std::string_view name) {
  if (current_pool_level == MODULE_LEVEL) return SYMTAB_Concat(".L", name);
  return SYMTAB_Concat(".L.", decimal(PHASE2_module_routine_count), ".2", name);
}
