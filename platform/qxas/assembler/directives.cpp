/*
 * Carries out the directives of the assembly text. `Pass::directive` finds a name in a table and
 * calls its method with the rest of the statement and an integer, which lets several directives
 * share one method. Most methods add to the current section, `section_`, or change symbols, which
 * outlive the pass; the repetition methods instead move `current_`, the statement that `Pass::run`
 * is at. Bad input is thrown as `Error` and reported by `run` with the statement's file and line.
 */
#include <algorithm>
#include <limits>
#include <utility>

#include "isa.h"
#include "pass.h"

namespace qx::as {
namespace {

enum { kText, kData, kBss };
enum { kCommon, kThreadCommon, kLocalCommon };

constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
constexpr int64_t kMaxAlignment = 1 << 28;
constexpr int64_t kMaxFileNumber = 1 << 20;

// `value & (value - 1)` clears the lowest set bit, so it is zero only for a power of two: 16 & 15
// is 0, but 12 & 11 is 8 and is refused. Zero would pass that test and is caught by the range.
uint64_t checked_alignment(int64_t value) {
  if (value < 1 || value > kMaxAlignment || (value & (value - 1)))
    throw Error("the alignment " + std::to_string(value) + " is not a power of two up to 2^28");
  return value;
}

uint64_t section_flags(const std::string& letters) {
  uint64_t flags = 0;
  for (char letter : letters) {
    switch (letter) {
      case 'a': flags |= SHF_ALLOC; break;
      case 'w': flags |= SHF_WRITE; break;
      case 'x': flags |= SHF_EXECINSTR; break;
      case 'T': flags |= SHF_TLS; break;
      case 'M':  // merging equal entries is never required
      case 'S': break;
      default: throw Error(std::string("unknown section flag '") + letter + "'");
    }
  }
  return flags;
}

// Reads "@name".
uint32_t read_choice(Scanner& in, std::initializer_list<std::pair<std::string_view, uint32_t>> choices) {
  in.expect("@");
  const std::string_view word = in.word();
  for (const auto& [name, value] : choices)
    if (name == word) return value;
  throw Error("unknown type '@" + std::string(word) + "'");
}

// Unlike a symbol, a bare section name may have any character but a blank or a comma.
std::string_view read_section_name(Scanner& in) {
  if (in.peek() == '"') return in.name();
  const std::string_view name = in.rest().substr(0, in.rest().find_first_of(", \t\r"));
  if (name.empty()) in.fail("a section name");
  in.skip(name.size());
  return name;
}

// Takes both the signed and the unsigned range: one byte holds -128 to 255. Width 8 is answered
// first, as a shift by 64 bits is undefined.
bool fits(int64_t value, int width) {
  return width == 8 || (value >= -(int64_t{1} << (8 * width - 1)) && value < int64_t{1} << 8 * width);
}

// One- and two-byte fields have only absolute relocations, so a relative one is refused instead of
// being cut short.
Relocation data_relocation(int width, bool relative) {
  if (width == 8) return relative ? R_QX_DATA64_PC : R_QX_DATA64;
  if (width == 4) return relative ? R_QX_DATA32_PC : R_QX_DATA32;
  if (relative) throw Error("a distance to another section needs 4 or 8 bytes");
  return width == 2 ? R_QX_DATA16 : R_QX_DATA8;
}

// The statement's first word after any labels.
std::string_view leading_word(const Statement& statement) {
  // `repeat` finds nested `.rept` and `.endr` with this while it skips statements unrun, so labels
  // in front of them must be passed over.
  Scanner in(statement.text);
  std::string_view word = in.word();
  while (in.accept(":")) word = in.word();
  return word;
}

}  // namespace

bool Pass::directive(std::string_view name, Scanner& in) {
  struct Handler {
    void (Pass::*function)(Scanner&, int);
    int argument;
  };
  // Built once, at the first call; each entry of directives.def becomes one pair of name and
  // handler.
  static const std::unordered_map<std::string_view, Handler> handlers = {
#define DIRECTIVE(name, function, argument) {name, {&Pass::function, static_cast<int>(argument)}},
#include "directives.def"
#undef DIRECTIVE
  };
  const auto found = handlers.find(name);
  // Not an error here: `statement` then tries the name as an instruction.
  if (found == handlers.end()) return false;
  (this->*found->second.function)(in, found->second.argument);
  return true;
}

void Pass::usual_section(Scanner&, int which) {
  section_ = &object_.section(which == kText ? ".text" : which == kData ? ".data" : ".bss");
}

void Pass::named_section(Scanner& in, int push) {
  if (push) pushed_sections_.push_back(section_);
  section_ = &object_.section(read_section_name(in));
  // Flags are added to those the section has, so naming it again without them takes none away.
  if (in.accept(",")) section_->flags |= section_flags(in.string());
  if (!in.accept(",")) return;
  const uint32_t stated = read_choice(in, {{"progbits", SHT_PROGBITS},
                                           {"nobits", SHT_NOBITS},
                                           {"note", SHT_NOTE},
                                           {"init_array", SHT_INIT_ARRAY},
                                           {"fini_array", SHT_FINI_ARRAY},
                                           {"preinit_array", SHT_PREINIT_ARRAY}});
  // Zeros can be stored after all, but what is stored cannot be dropped.
  if (stated == SHT_NOBITS && !section_->bytes.empty()) {
    if (section_->bytes.find_first_not_of('\0') != std::string::npos)
      throw Error("section '" + section_->name + "' already holds data");
  } else {
    section_->type = stated;
    if (stated != SHT_NOBITS) section_->append_zeros(0);
  }
  // The entry size is checked but not kept, just as the flags 'M' and 'S' are.
  if (in.accept(",")) constant(in, "the size of an entry", 1, kLargest);
}

void Pass::pop_section(Scanner&, int) {
  if (pushed_sections_.empty()) throw Error(".popsection without .pushsection");
  section_ = pushed_sections_.back();
  pushed_sections_.pop_back();
}

void Pass::binding(Scanner& in, int binding) {
  const auto stated = static_cast<Symbol::Binding>(binding);
  do {
    Symbol& symbol = object_.symbol(in.name());
    // True if a symbol already exported is now called local, or a local one is now called global
    // or weak.
    if (symbol.binding != Symbol::Binding::Unstated && symbol.is_exported() == (stated == Symbol::Binding::Local))
      throw Error("'" + symbol.name + "' is both local and global");
    // Relies on the order of the enumerators, with `Weak` above `Global`; the order of the
    // directives then makes no difference.
    symbol.binding = std::max(symbol.binding, stated);  // weak holds over global
  } while (in.accept(","));
}

void Pass::visibility(Scanner& in, int visibility) {
  do object_.symbol(in.name()).visibility = visibility;
  while (in.accept(","));
}

void Pass::type(Scanner& in, int) {
  Symbol& symbol = object_.symbol(in.name());
  in.expect(",");
  symbol.type = read_choice(in, {{"function", STT_FUNC}, {"object", STT_OBJECT}});
}

void Pass::size(Scanner& in, int) {
  Symbol& symbol = object_.symbol(in.name());
  in.expect(",");
  symbol.size = constant(in, "a size", 0, kLargest);
}

void Pass::set(Scanner& in, int) {
  Symbol& symbol = object_.symbol(in.name());
  in.expect(",");
  assign(symbol, expression(in));
}

void Pass::common(Scanner& in, int variety) {
  constexpr uint64_t kWord = 8;
  Symbol& symbol = object_.symbol(in.name());
  // The local variety may give the name alone, which reserves one word of 8 bytes; the others must
  // state a size.
  if (variety != kLocalCommon || !in.at_end()) in.expect(",");
  symbol.size = variety == kLocalCommon && in.at_end() ? kWord : constant(in, "a size", 0, kLargest);
  const uint64_t alignment = in.accept(",") ? checked_alignment(constant(in)) : kWord;
  symbol.type = variety == kThreadCommon ? STT_TLS : STT_OBJECT;
  if (variety != kLocalCommon && symbol.binding == Symbol::Binding::Unstated) symbol.binding = Symbol::Binding::Global;
  // ELF keeps the alignment of a common symbol in its value, so that is what `define` gets here.
  // The linker then chooses the place.
  if (variety != kLocalCommon && symbol.binding == Symbol::Binding::Global && !symbol.needs_space)
    return define(symbol, Symbol::Kind::Common, alignment);

  // Local and weak symbols, and those for which `assign` set `needs_space`, get real zeros in this
  // object. The section is aligned before its size is read as the symbol's offset, and grows only
  // afterwards.
  Section& space = object_.section(variety == kThreadCommon ? ".tbss" : ".bss");
  space.align(alignment);
  define(symbol, Symbol::Kind::InSection, space.size, &space);
  space.append_zeros(symbol.size);
}

void Pass::integers(Scanner& in, int width) {
  do {
    // Set anew for each value, so in `.quad ., .` the second "." is 8 more than the first.
    dot_ = here();
    const uint64_t offset = section_->size;
    // The room is made first and filled by `patch` later. With a fixup it stays zero, because the
    // addend is kept in the relocation entry.
    section_->append_zeros(width);
    Value value = expression(in);
    if (value.is_constant()) {
      if (!fits(value.constant, width))
        throw Error(std::to_string(value.constant) + " does not fit in " + std::to_string(8 * width) + " bits");
      section_->patch(offset, value.constant, width);
      continue;
    }
    if (in.accept("@")) {
      if (in.word() != "dtpoff" || width != 8 || !value.plus || value.minus)
        throw Error("only the 8-byte offset of a symbol in the thread-local block, sym@dtpoff, has a suffix");
      add_fixup(offset, R_QX_DTPOFF64, value);
      continue;
    }
    // A distance from a label of this section can be written as a distance from the field itself,
    // which is what the relative relocations measure.
    const bool relative = value.plus && value.minus && value.minus->section == section_;
    // Moves the starting point from the label to the field by adding the gap between them. For `x
    // - b` with `b` at 4 and the field at 12, the addend is 0 + 12 - 4 = 8.
    if (relative) value = {static_cast<int64_t>(value.constant + offset - value.minus->value), value.plus};
    add_fixup(offset, data_relocation(width, relative), value);
  } while (in.accept(","));
}

void Pass::leb128s(Scanner& in, int is_signed) {
  do {
    // Sizes are remembered across passes by order of appearance, starting at 1. The length may
    // depend on a distance that itself contains the number, so `leb128` is given the size reached
    // before.
    if (lebs_seen_ == assembly_.leb_sizes.size()) assembly_.leb_sizes.push_back(1);
    size_t& size = assembly_.leb_sizes[lebs_seen_++];
    const std::string bytes = leb128(constant(in), is_signed, size);
    size = bytes.size();
    section_->append(bytes);
  } while (in.accept(","));
}

void Pass::strings(Scanner& in, int terminated) {
  do {
    section_->append(in.string());
    section_->append_zeros(terminated ? 1 : 0);
  } while (in.accept(","));
}

void Pass::zeros(Scanner& in, int) { section_->append_zeros(constant(in, "a size", 0, kLargest)); }

void Pass::align(Scanner& in, int) { section_->align(checked_alignment(constant(in))); }

void Pass::repeat(Scanner& in, int) {
  // Opened before the count is read: if the count is bad, the repetition stays open with one
  // round, and its `.endr` still finds a partner.
  Repetition& repetition = repetitions_.emplace_back(Repetition{current_, 1, {}});
  repetition.remaining = constant(in, "a count", 0, std::numeric_limits<uint32_t>::max());
  // The sizes before the first round, from which `refuse_growth` works out what one round adds.
  for (const Section& section : object_.sections) repetition.sizes.push_back(section.size);
  if (repetition.remaining > 0) return;
  // A count of zero skips to the matching `.endr`. With one repetition nested inside, depth goes
  // 1, 2, 1, 0. `current_` stops on that `.endr`, and the loop in `run` steps past it.
  for (unsigned depth = 1; depth > 0;) {
    // The text ends without a matching `.endr`; the repetition is left open so that `finish`
    // reports it.
    if (current_ + 1 == assembly_.statements.size()) return;
    const std::string_view word = leading_word(assembly_.statements[++current_]);
    depth += (word == ".rept") - (word == ".endr");
  }
  repetitions_.pop_back();
}

// Each round of a repetition adds what its first one added, so the first tells what the whole would come to, before
// a nested repetition runs for hours towards a section that could never be written.
std::optional<std::string> Pass::refuse_growth(const Repetition& repetition) const {
  for (size_t i = 0; i < object_.sections.size(); ++i) {
    const Section& section = object_.sections[i];
    // A section first made during the round has no entry in `sizes` and counts from zero. This
    // needs new sections to be added at the end of the list.
    const uint64_t growth = section.size - (i < repetition.sizes.size() ? repetition.sizes[i] : 0);
    if (growth == 0) continue;
    // The round just ended is not yet taken off `remaining`, hence the 1. For 1000 rounds of 16
    // bytes, room for 999 * 16 = 15984 more is asked.
    const uint64_t rounds = repetition.remaining - 1, most = std::numeric_limits<uint64_t>::max();
    try {
      // A product that would overflow is replaced by the largest number, which asks for more room
      // than any real section could need.
      section.check_room(rounds > most / growth ? most : rounds * growth);
    } catch (const Error& error) {
      // Returned, not thrown, so that `end_repeat` can report it at the `.rept` and not at the
      // `.endr`.
      return error.what();
    }
  }
  return std::nullopt;
}

void Pass::end_repeat(Scanner&, int) {
  if (repetitions_.empty()) throw Error(".endr without .rept");
  Repetition& repetition = repetitions_.back();
  // Done once for each repetition, after its first round, and only if more rounds are to come.
  if (repetition.remaining > 1 && std::exchange(repetition.first_round, false)) {
    if (const std::optional<std::string> refusal = refuse_growth(repetition)) {
      // Copied first, as `pop_back` destroys what `repetition` refers to.
      const size_t start = repetition.start;
      repetitions_.pop_back();
      return report(assembly_.statements[start], *refusal);
    }
  }
  // Going back to the `.rept` itself is right, because `run` then steps to the statement after it
  // and the count is not read again. A count of 3 goes 2, 1, 0 and gives three rounds.
  if (--repetition.remaining > 0)
    current_ = repetition.start;
  else
    repetitions_.pop_back();
}

void Pass::use_base(Scanner& in, int) {
  const Value address = expression(in);
  // A label defined further down has no section yet in the first pass; that error vanishes with
  // the pass, since defining the label moves it.
  if (!address.plus || !address.plus->section || address.minus) throw Error("expected a label of this file");
  in.expect(",");
  in.expect("%");
  const std::optional<Operand> base = find_register("%" + std::string(in.word()));
  if (!base || base->kind != kScalar) throw Error("expected a scalar register");
  base_ = BaseRegister{address, static_cast<unsigned>(base->value)};
}

void Pass::file(Scanner& in, int) {
  // Zero stands for the form without a number, which names the source file of the object and not
  // an entry of the line table.
  const uint64_t number = in.peek() == '"' ? 0 : constant(in, "a file number", 1, kMaxFileNumber);
  std::string name = in.string();
  // Tried from last to first, and only the first match is applied, so a later mapping wins over an
  // earlier one. With "/a/b" mapped to ".", "/a/b/c.cpp" becomes "./c.cpp".
  for (auto mapping = assembly_.prefixes.rbegin(); mapping != assembly_.prefixes.rend(); ++mapping) {
    if (name.compare(0, mapping->first.size(), mapping->first) != 0) continue;
    name.replace(0, mapping->first.size(), mapping->second);
    break;
  }
  if (number == 0)
    object_.source_name = name;
  else if (lines_.files.emplace(number, name).first->second != name)
    throw Error("file number " + std::to_string(number) + " is already in use");
}

// The numbers are parted by blanks, so "-1 -1" must not be read as one expression.
void Pass::location(Scanner& in, int) {
  // A negative number is still read to its end, but the statement then adds no row.
  bool known = true;
  auto number = [&] {
    if (in.accept("-")) known = false;
    return in.number();
  };
  const uint64_t file = number(), line = number();
  const uint64_t column = in.at_end() || in.at_name() ? 0 : number();
  // Skips options such as `prologue_end` or `is_stmt 0`, each a word with or without a number.
  while (in.at_name()) {
    in.name();
    if (!in.at_end() && !in.at_name()) in.number();
  }
  if (!known || file == 0) return;
  // `emplace` keeps the earliest statement for each file number, which is where `finish` reports a
  // missing `.file`.
  first_use_of_file_.emplace(file, current_);
  // The row holds for what is added next, as the section's present size is the offset of that.
  lines_.rows.push_back({section_, section_->size, file, line, column});
}

void Pass::identify(Scanner& in, int) {
  Section& comments = object_.section(".comment");
  comments.append(in.string());
  comments.append_zeros(1);
}

// The operands must be constants parted by commas, but nothing is made of them.
void Pass::call_frame(Scanner& in, int numbers) {
  for (int i = 0; i < numbers; ++i) {
    if (i > 0) in.expect(",");
    constant(in);
  }
}

// The rest must be consumed, as `run` takes anything left over for an error.
void Pass::ignore(Scanner& in, int) { in.skip(in.rest().size()); }

}  // namespace qx::as
