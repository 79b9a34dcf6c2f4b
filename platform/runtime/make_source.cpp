// Writes the assembly source of one file of the QX installation to standard output:
//
//   make_source NAME [FILE]
//
// First comes the hand-written FILE, with the name after each `hostcall` replaced by its number. If NAME is "libX",
// the stubs of the served routines of that library follow, and the data that goes by a rule.

#include <fstream>
#include <iostream>
#include <regex>

#include "library/library.h"
#include "library/type_info.h"

namespace {

using std::cout;
using std::string;

bool copy_source(const qx::Library& library, const char* path) {
  const std::regex host_call(R"(\bhostcall\s+(\w+))");
  std::ifstream file(path);
  for (string line; std::getline(file, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, host_call)) {
      cout << line << '\n';
    } else if (library.find(match.str(1))) {
      cout << match.prefix() << "hostcall " << qx::service_number(match.str(1)) << match.suffix() << '\n';
    } else {
      std::cerr << path << ": error: unknown service " << match[1] << '\n';
      return false;
    }
  }
  return file.eof();
}

void write_routine(const string& name, const string& body) {
  cout << "\t.text\n\t.weak " << name << "\n\t.type " << name << ",@function\n" << name << ": " << body << '\n';
}

void write_words(const string& name, const string& words) {
  cout << "\t.section .rodata\n\t.balign 8\n\t.weak " << name << '\n' << name << ": .long " << words << '\n';
}

void write_text(const string& label, const string& text) {
  cout << "\t.section .rodata\n" << label << ": .string \"" << text << "\"\n";
}

string mangled(const string& identifier) { return std::to_string(identifier.size()) + identifier; }
string description_table(const string& kind) { return "_ZTVN10__cxxabiv1" + mangled("__" + kind + "_type_info") + "E"; }

void describe_type(const string& type, const string& kind, const string& further_words = "") {
  write_text("_ZTS" + type, type);
  write_words("_ZTI" + type, description_table(kind) + "+16,_ZTS" + type + further_words);
}

void write_standard_exception(const string& name, const string& base) {
  const string type = "St" + mangled(name), destructor = "_ZN" + type + "D", what = "_ZNK" + type + "4whatEv";
  if (base.empty())
    describe_type(type, "class");
  else
    describe_type(type, "si_class", ",_ZTISt" + mangled(base));
  write_words("_ZTV" + type, "0,_ZTI" + type + "," + destructor + "1Ev," + destructor + "0Ev," + what);
  write_routine(destructor + "0Ev", "br.l _ZdlPv");
  for (const char* variant : {"1Ev", "2Ev"}) write_routine(destructor + variant, "b.l.t (,%lr)");
  const string text = ".Lwhat_" + name;
  write_text(text, "std::" + name);
  write_routine(what, "lea %s0," + text + "@LO; and %s0,%s0,(32)0; lea.sl %s0," + text + "@HI(,%s0); b.l.t (,%lr)");
}

// The compiler describes the program's own types, and expects the rest from the library.
void write_cxx_data() {
  using qx::TypeKind;
  const std::pair<const char*, TypeKind> kinds[] = {
      {"fundamental", TypeKind::Other},   {"array", TypeKind::Other},
      {"enum", TypeKind::Other},          {"class", TypeKind::Other},
      {"si_class", TypeKind::SingleBase}, {"vmi_class", TypeKind::ManyBases},
      {"pointer", TypeKind::Pointer},     {"pointer_to_member", TypeKind::MemberPointer},
      {"function", TypeKind::Function},
  };
  for (const auto& [name, kind] : kinds) write_words(description_table(name), "0,0," + std::to_string(int(kind)));

  for (string type : {"v", "b", "w", "c", "a", "h", "s", "t", "i", "j", "l", "m", "x", "y", "n", "o", "f", "d", "e",
                      "Dn", "Ds", "Di", "Du"}) {
    describe_type(type, "fundamental");
    describe_type("P" + type, "pointer", ",0,_ZTI" + type);
    describe_type("PK" + type, "pointer", ",1,_ZTI" + type);
  }

  write_standard_exception("exception", "");
  for (const char* name : {"bad_alloc", "bad_cast", "bad_typeid", "bad_exception"})
    write_standard_exception(name, "exception");
  write_standard_exception("bad_array_new_length", "bad_alloc");
}

// The driver forces these into every link. Their facilities do not exist here.
const std::pair<const char*, const char*> kControlSymbols[] = {
    {"libqxrunstat", "__qxrunstat_ctrl"}, {"libqxperfcnt", "__qxperfcnt_ctrl"}, {"libqxcprobe", "__qxcprobe_ctrl"},
    {"libsysqx", "__adv_ctrl"},           {"libsysqx", "__enable_traceback"},
};

int write_source(int argc, char** argv) {
  const qx::Library library;
  if (argc < 2 || (argc > 2 && !copy_source(library, argv[2]))) return 1;
  const string name = argv[1];
  for (const qx::Routine& routine : library.routines()) {
    if (routine.archive && name == string("lib") + routine.archive)
      write_routine(routine.name, "hostcall " + std::to_string(qx::service_number(routine.name)) + "; b.l.t (,%lr)");
  }
  for (const auto& [owner, symbol] : kControlSymbols) {
    if (name == owner) write_words(symbol, "0");
  }
  if (name == "libc++abi") write_cxx_data();
  return cout.flush() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return write_source(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "make_source: " << error.what() << '\n';
    return 1;
  }
}
