// One pass over the input. A forward reference gets the value that the symbol had in the pass before; passes are
// repeated until no symbol moves, and only the errors of the last one count.
#pragma once

#include <map>
#include <optional>

#include "assembler.h"
#include "expression.h"
#include "line_table.h"

namespace qx::as {

// What outlives a pass.
struct Assembly {
  Object& object;
  const PrefixMap& prefixes;
  std::vector<Statement> statements;
  // Of each LEB128 number. They never shrink, or one before a `.balign` could go back and forth for ever.
  std::vector<size_t> leb_sizes;
};

class Pass {
 public:
  Pass(Assembly& assembly, unsigned number);
  void run();

  bool moved_a_symbol() const { return moved_; }
  std::vector<std::string> errors;

 private:
  struct Repetition {
    size_t start;  // the statement `.rept`
    uint64_t remaining;
    std::vector<uint64_t> sizes;  // of the sections at its start, in the order of the object
    bool first_round = true;
  };
  struct BaseRegister {
    Value address;
    unsigned number;
  };

  // assembler.cpp
  void statement(Scanner& in);
  void report(const Statement& where, const std::string& message);
  void finish();
  std::optional<std::string> refuse_growth(const Repetition& repetition) const;
  Value here() { return {static_cast<int64_t>(section_->size), &section_->start}; }
  Value expression(Scanner& in) { return evaluate(in, object_, dot_); }
  int64_t constant(Scanner& in) { return require_constant(expression(in)); }
  int64_t constant(Scanner& in, const char* what, int64_t lowest, int64_t highest);
  void define(Symbol& symbol, Symbol::Kind kind, uint64_t value, Section* section = nullptr, Symbol* aliased = nullptr);
  void assign(Symbol& symbol, const Value& value);
  void add_fixup(uint64_t offset, Relocation type, const Value& value);

  // instruction.cpp
  friend class InstructionReader;
  void instruction(std::string_view mnemonic, Scanner& in);

  // directives.cpp; the number tells apart the directives that share a function.
  bool directive(std::string_view name, Scanner& in);
  void usual_section(Scanner& in, int which);
  void named_section(Scanner& in, int push);
  void pop_section(Scanner& in, int);
  void binding(Scanner& in, int binding);
  void visibility(Scanner& in, int visibility);
  void type(Scanner& in, int);
  void size(Scanner& in, int);
  void set(Scanner& in, int);
  void common(Scanner& in, int variety);
  void integers(Scanner& in, int width);
  void leb128s(Scanner& in, int is_signed);
  void strings(Scanner& in, int terminated);
  void zeros(Scanner& in, int);
  void align(Scanner& in, int);
  void repeat(Scanner& in, int);
  void end_repeat(Scanner& in, int);
  void use_base(Scanner& in, int);
  void file(Scanner& in, int);
  void location(Scanner& in, int);
  void identify(Scanner& in, int);
  void call_frame(Scanner& in, int numbers);
  void ignore(Scanner& in, int);

  Assembly& assembly_;
  Object& object_;
  const unsigned number_;
  bool moved_ = false;
  size_t current_ = 0;  // statement
  uint64_t statements_run_ = 0;
  size_t lebs_seen_ = 0;
  Section* section_;
  Value dot_;
  std::vector<Section*> pushed_sections_;
  std::vector<Repetition> repetitions_;
  std::optional<BaseRegister> base_;
  LineTable lines_;
  std::map<uint64_t, size_t> first_use_of_file_;
};

}  // namespace qx::as
