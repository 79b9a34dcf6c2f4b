// Decides which objects are part of the link and which definition each global name has.

#include <algorithm>

#include "link.h"

namespace qxld {

Symbol& Link::global(const std::string& name) {
  Symbol*& symbol = global_by_name[name];
  if (!symbol) {
    symbol = &globals.emplace_back();
    symbol->name = name;
  }
  return *symbol;
}

namespace {

// Under --wrap=f, references to f go to __wrap_f and those to __real_f go to f.
std::string referenced_name(const Options& options, const std::string& name) {
  constexpr std::string_view real = "__real_";
  if (options.wrapped_symbols.count(name)) return "__wrap_" + name;
  if (name.compare(0, real.size(), real) == 0 && options.wrapped_symbols.count(name.substr(real.size())))
    return name.substr(real.size());
  return name;
}

// The routine whose code holds the place, or null.
const Symbol* routine_at(const Object& object, const Section& section, uint64_t offset) {
  const Symbol* routine = nullptr;
  for (const Symbol& symbol : object.symbols) {
    if (symbol.type != STT_FUNC || symbol.section != &section || symbol.value > offset) continue;
    if (symbol.size ? offset < symbol.value + symbol.size : !routine || symbol.value > routine->value)
      routine = &symbol;
  }
  return routine;
}

// The name of the `.file` directive, which the compiler gives every unit, or nothing.
std::string source_file(const Object& object) {
  for (const Symbol& symbol : object.symbols)
    if (symbol.type == STT_FILE && !symbol.name.empty()) return symbol.name;
  return "";
}

// The source file and line of a place when the object's line table tells them; without a table, the source file.
std::string source_of(const Object& object, const Section* section, uint64_t offset) {
  std::string source = section ? source_position(object, *section, offset) : "";
  return source.empty() ? source_file(object) : source;
}

// A routine, or a definition, and where it stands: its source, or the object, whose name may be a temporary one of
// the driver's, without one; an archive's member follows as the archive and the member.
std::string placed(const std::string& name, const Object& object, const std::string& source) {
  std::string place = name + " (" + (source.empty() ? object.name : source) + ")";
  return object.is_member ? place + " of " + object.name : place;
}

// As the host's linker says it: the routine that refers, and where it stands. Data has no routine: the object, and its
// source file.
std::string referrer(const Object& object, const Section& section, uint64_t offset) {
  std::string source = source_of(object, &section, offset);
  if (const Symbol* routine = routine_at(object, section, offset)) return placed(routine->name, object, source);
  return source.empty() ? object.name : object.name + " (" + source + ")";
}

std::string definer(const Symbol& definition) {
  const Object& object = *definition.object;
  return placed(definition.name, object, source_of(object, definition.section, definition.value));
}

void merge(Symbol& known, const Symbol& offered, std::string& errors) {
  if (offered.kind > known.kind) {
    known = offered;
  } else if (offered.kind == Symbol::Undefined) {
    known.is_needed |= offered.is_needed;
  } else if (offered.kind == Symbol::Common && known.kind == Symbol::Common) {
    known.size = std::max(known.size, offered.size);
    known.value = std::max(known.value, offered.value);
  } else if (offered.kind == Symbol::Strong) {
    errors +=
        "duplicate symbol '" + known.name + "', defined in " + definer(known) + " and in " + definer(offered) + "\n";
  }
}

void add_object(Link& link, Object& object, std::string& errors) {
  link.objects.push_back(&object);
  for (Symbol& symbol : object.symbols) {
    Symbol* meaning = &symbol;
    if (!symbol.is_local) {
      meaning =
          &link.global(symbol.kind == Symbol::Undefined ? referenced_name(link.options, symbol.name) : symbol.name);
      merge(*meaning, symbol, errors);
    }
    object.resolved.push_back(meaning);
  }
}

// A member is linked for a name that is needed and undefined, and, as the host's linker does, for a common one that it
// defines as data: `int table[4];` in a header and `int table[4] = {...};` in a library give the library's values.
bool defines_needed_symbol(const Link& link, const Object& member) {
  return std::any_of(member.symbols.begin(), member.symbols.end(), [&](const Symbol& symbol) {
    if (symbol.is_local || symbol.kind == Symbol::Undefined) return false;
    auto known = link.global_by_name.find(symbol.name);
    if (known == link.global_by_name.end()) return false;
    if (known->second->kind == Symbol::Common) return symbol.kind == Symbol::Strong && symbol.type != STT_FUNC;
    return known->second->kind == Symbol::Undefined && known->second->is_needed;
  });
}

void add_needed_members(Link& link, const std::vector<Object*>& members, std::string& errors) {
  for (size_t before = SIZE_MAX; before != link.objects.size();) {
    before = link.objects.size();
    for (Object* member : members) {
      if (member->resolved.empty() && defines_needed_symbol(link, *member)) add_object(link, *member, errors);
    }
  }
}

void allocate_common(Link& link, Symbol& symbol) {
  Section& section = link.own_sections.emplace_back();
  section.name = symbol.type == STT_TLS ? ".tbss" : ".bss";
  section.type = SHT_NOBITS;
  section.flags = SHF_ALLOC | SHF_WRITE;
  section.size = symbol.size;
  section.alignment = symbol.value;
  symbol.kind = Symbol::Strong;
  symbol.section = &section;
  symbol.value = 0;
}

}  // namespace

// An archive is searched where it stands, so that the first library to define a name gives it, and all are searched
// again at the end, so that their order never leaves a name undefined.
void resolve_symbols(Link& link) {
  link.global(link.options.entry).is_needed = true;
  for (const std::string& name : link.options.forced_symbols) link.global(name).is_needed = true;

  std::string errors;
  std::vector<Object*> all_members;
  for (const InputFile& input : link.options.inputs) {
    ReadFile file = read_input(link, input);
    if (file.is_archive && !input.whole_archive) {
      add_needed_members(link, file.objects, errors);
      all_members.insert(all_members.end(), file.objects.begin(), file.objects.end());
    } else {
      for (Object* object : file.objects) add_object(link, *object, errors);
    }
  }
  add_needed_members(link, all_members, errors);
  if (!errors.empty()) throw LinkError(errors);

  for (Symbol& symbol : link.globals) {
    if (symbol.kind == Symbol::Common) allocate_common(link, symbol);
  }
}

// A name that is only declared, and never used in code or data, need not exist.
void check_undefined_symbols(Link& link) {
  std::string errors;
  std::set<const Symbol*> reported;
  for (const Object* object : link.objects) {
    for (const Section& section : object->sections) {
      for (const Elf64_Rela& relocation : section.relocations) {
        size_t number = ELF64_R_SYM(relocation.r_info);
        const Symbol* symbol = object->resolved[number];
        if (section.output && symbol->kind == Symbol::Undefined && object->symbols[number].is_needed &&
            reported.insert(symbol).second)
          errors += "undefined symbol '" + symbol->name + "', referenced in " +
                    referrer(*object, section, relocation.r_offset) + "\n";
      }
    }
  }
  if (link.global(link.options.entry).kind == Symbol::Undefined)
    errors += "undefined entry symbol '" + link.options.entry + "'\n";
  if (!errors.empty()) throw LinkError(errors);
}

}  // namespace qxld
