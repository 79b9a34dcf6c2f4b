// The passes, statements and the definition of symbols.

#include "pass.h"

#include <new>

namespace qx::as {
namespace {

constexpr unsigned kMaxPasses = 100;
constexpr size_t kMaxErrors = 50;
// Of one pass, counting each round of a repetition: past this, nested repetitions that add nothing would run for hours.
constexpr uint64_t kMaxStatementsRun = uint64_t{1} << 24;

}  // namespace

// Sections start each pass empty while symbols keep what the pass before gave them, so a forward
// reference is evaluated with that earlier value.
Pass::Pass(Assembly& assembly, unsigned number)
    : assembly_(assembly), object_(assembly.object), number_(number), section_(&object_.section(".text")) {
  for (Section& section : object_.sections) {
    section.size = 0;
    section.bytes.clear();
    section.fixups.clear();
  }
}

// `current_` is a member because `.rept` and `.endr` move it to skip or repeat statements. Errors
// are caught for each statement, so one pass can report several.
void Pass::run() {
  for (current_ = 0; current_ < assembly_.statements.size(); ++current_) {
    const Statement& where = assembly_.statements[current_];
    if (++statements_run_ > kMaxStatementsRun) {
      report(where, "the repetitions come to more than " + std::to_string(kMaxStatementsRun) + " statements");
      repetitions_.clear();  // cut short, not left open
      break;
    }
    try {
      Scanner in(where.text);
      statement(in);
      if (!in.at_end()) in.fail("the end of the statement");
    } catch (const Error& error) {
      report(where, error.what());
    } catch (const std::bad_alloc&) {
      // The open repetitions are dropped, as otherwise `finish` would also report each of them as
      // lacking its `.endr`.
      report(where, "out of memory");
      repetitions_.clear();
      break;
    }
  }
  finish();
}

void Pass::report(const Statement& where, const std::string& message) {
  const std::string line = std::string(where.file) + ":" + std::to_string(where.line) + ": error: " + message;
  // A failing statement inside a repetition gives the same line in each round; comparing with the
  // last message drops such neighbouring duplicates.
  if (errors.size() < kMaxErrors && (errors.empty() || errors.back() != line)) errors.push_back(line);
}

void Pass::finish() {
  for (const Repetition& open : repetitions_) report(assembly_.statements[open.start], ".rept without .endr");
  // Checked only after the last statement, so a `.file` may follow the first use of its number.
  for (const auto& [file, use] : first_use_of_file_)
    if (!lines_.files.count(file)) report(assembly_.statements[use], "no .file has the number " + std::to_string(file));
  lines_.write(object_);
}

void Pass::statement(Scanner& in) {
  // Taken before any label is read, so "." means the start of the whole statement.
  dot_ = here();
  while (!in.at_end()) {
    if (!in.at_name()) in.fail("a label, an instruction or a directive");
    const std::string_view name = in.name();
    // Tried before ":=" and ":", because ":" is also how "::=" begins.
    const bool global = in.accept("::=");
    if (global || in.accept(":=") || in.accept("=")) {
      if (global) object_.symbol(name).binding = Symbol::Binding::Global;
      return assign(object_.symbol(name), expression(in));
    }
    if (in.accept(":")) {
      Symbol& label = object_.symbol(name);
      // `define` lets an identical definition pass, so two equal labels with nothing between them
      // would slip through without this test.
      if (label.defining_pass == number_) throw Error("'" + label.name + "' is already defined");
      define(label, Symbol::Kind::InSection, section_->size, section_);
    } else {
      if (!directive(name, in)) instruction(name, in);
      return;
    }
  }
}

int64_t Pass::constant(Scanner& in, const char* what, int64_t lowest, int64_t highest) {
  const int64_t value = constant(in);
  if (value < lowest || value > highest) throw Error(std::to_string(value) + " is out of range for " + what);
  return value;
}

// Within one pass a symbol may be defined again only identically. A change against the pass before
// sets `moved_`, which asks for another pass; a symbol's first definition counts as such a change.
void Pass::define(Symbol& symbol, Symbol::Kind kind, uint64_t value, Section* section, Symbol* aliased) {
  const bool same =
      symbol.kind == kind && symbol.value == value && symbol.section == section && symbol.aliased == aliased;
  if (!same && symbol.defining_pass == number_) throw Error("'" + symbol.name + "' is already defined");
  moved_ |= !same;
  symbol.kind = kind;
  symbol.value = value;
  symbol.section = section;
  symbol.aliased = aliased;
  symbol.defining_pass = number_;
}

void Pass::assign(Symbol& symbol, const Value& value) {
  if (!value.plus || value.minus) return define(symbol, Symbol::Kind::Absolute, require_constant(value));
  Symbol& target = *value.plus;
  if (&target == &symbol) throw Error("'" + symbol.name + "' is defined by itself");
  if (target.kind == Symbol::Kind::InSection) {
    // Only a name for exactly the same place takes over type and size; `f+4` is not the function
    // `f`. What the symbol already has is kept.
    if (value.constant == 0 && symbol.type == STT_NOTYPE) symbol.type = target.type;
    if (value.constant == 0 && symbol.size == 0) symbol.size = target.size;
    return define(symbol, Symbol::Kind::InSection, target.value + value.constant, target.section);
  }
  // A common symbol has no place in a section that a second name could share. `needs_space` makes
  // `common` reserve one in the next pass, which `moved_` forces.
  if (target.kind == Symbol::Kind::Common) moved_ = target.needs_space = true;
  define(symbol, Symbol::Kind::Alias, value.constant, nullptr, &target);
  // Thrown after `define`, so if the alias is new, `moved_` is already set and this message is
  // dropped with its pass. It lasts only if the target stays undefined.
  if (symbol.binding == Symbol::Binding::Global) throw Error("'" + target.name + "' is not defined");
  // A weak name for a symbol of another object is a weak reference to that.
  if (symbol.binding == Symbol::Binding::Weak && number_ > 1 && target.kind == Symbol::Kind::Undefined &&
      target.binding == Symbol::Binding::Unstated)
    target.binding = Symbol::Binding::Weak;
}

void Pass::add_fixup(uint64_t offset, Relocation type, const Value& value) {
  if (value.minus) require_constant(value);
  if (section_->type == SHT_NOBITS) throw Error("section '" + section_->name + "' can hold only zeros");
  const Symbol* symbol = value.plus;
  // No other object can supply a temporary or local name, so it must be defined here; other
  // undefined names are left to the linker.
  if (symbol && symbol->kind == Symbol::Kind::Undefined &&
      (symbol->is_temporary() || symbol->binding == Symbol::Binding::Local))
    throw Error("'" + symbol->name + "' is not defined");
  section_->fixups.push_back({offset, type, symbol, value.constant});
}

std::vector<std::string> assemble(const std::vector<Source>& sources, Object& object, const PrefixMap& prefixes) {
  Assembly assembly{object, prefixes, {}, {}};
  for (const Source& source : sources) split_statements(source.name, source.text, assembly.statements);
  for (unsigned number = 1; number <= kMaxPasses; ++number) {
    Pass pass(assembly, number);
    // Errors of a pass that moved a symbol are discarded, since they may come from values not yet
    // known. Only a pass that moves nothing has the final sizes, fixups and messages.
    pass.run();
    if (!pass.moved_a_symbol()) return pass.errors;
  }
  return {sources.front().name + ": error: the values of the symbols depend on each other and do not settle"};
}

}  // namespace qx::as
