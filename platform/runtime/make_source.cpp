// Writes the assembly source of one file of the QX installation to standard output:
//
//   make_source NAME [FILE]
//
// First comes the hand-written FILE, with the name after each `hostcall` replaced by its number. If NAME is "libX",
// the stubs of the served routines of that library follow, and the data that goes by a rule.

#include <fstream>
#include <iostream>
#include <regex>
#include <tuple>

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
// The class of the ABI that describes a kind of type, and its virtual table.
string abi_class(const string& kind) { return "N10__cxxabiv1" + mangled("__" + kind + "_type_info") + "E"; }
string description_table(const string& kind) { return "_ZTV" + abi_class(kind); }

void describe_type(const string& type, const string& kind, const string& further_words = "") {
  write_text("_ZTS" + type, type);
  write_words("_ZTI" + type, description_table(kind) + "+16,_ZTS" + type + further_words);
}

string address_of(const string& symbol, const string& into) {
  return "lea " + into + "," + symbol + "@LO; and " + into + "," + into + ",(32)0; lea.sl " + into + "," + symbol +
         "@HI(," + into + ")";
}
string host_call(const string& service) { return "hostcall " + std::to_string(qx::service_number(service)); }
const string kReturn = "b.l.t (,%lr)";

// The name of a member of the class, whose name may be nested already, and of a member that is const.
string member(const string& type, const string& rest, const char* prefix = "_ZN") {
  bool is_nested = type.front() == 'N';
  return prefix + (is_nested ? type.substr(1, type.size() - 2) : type) + rest;
}
string const_member(const string& type, const string& rest) { return member(type, rest, "_ZNK"); }

// The address point of a class's virtual table, into a register.
string virtual_table_of(const string& type, const string& into) {
  return address_of("_ZTV" + type, into) + "; lea " + into + ",16(," + into + ")";
}

// A class of the library: its description, and its virtual table of these routines after its destructors.
void write_class(const string& type, const string& base, const std::vector<string>& routines) {
  if (base.empty())
    describe_type(type, "class");
  else
    describe_type(type, "si_class", ",_ZTI" + base);
  string words = "0,_ZTI" + type + "," + member(type, "D1Ev") + "," + member(type, "D0Ev");
  for (const string& routine : routines) words += "," + routine;
  write_words("_ZTV" + type, words);
}

// Destructors that do nothing but, for D0, free the object.
void write_destructors(const string& type, const string& body = "") {
  write_routine(member(type, "D0Ev"), body + "br.l _ZdlPv");
  for (const char* variant : {"D1Ev", "D2Ev"}) write_routine(member(type, variant), body + kReturn);
}

string what_of(const string& type) { return const_member(type, "4whatEv"); }

// An exception of the language or the library whose what() is a constant text.
void write_exception(const string& type, const string& base, const string& what) {
  write_class(type, base, {what_of(type)});
  write_destructors(type);
  const string text = ".Lwhat_" + type;
  write_text(text, what);
  write_routine(what_of(type), address_of(text, "%s0") + "; " + kReturn);
}

// The text is the class's qualified name, unless the library has another.
void write_standard_exception(const string& name, const string& base, const string& what = "") {
  const string type = "St" + mangled(name);
  write_exception(type, base.empty() ? "" : "St" + mangled(base), what.empty() ? "std::" + name : what);
  for (const char* variant : {"C1Ev", "C2Ev"})
    write_routine(member(type, variant), virtual_table_of(type, "%s1") + "; st %s1,(,%s0); " + kReturn);
}

// The compiler describes the program's own types, and expects the rest from the library.
void write_cxx_data() {
  using qx::TypeKind;
  // Each description is itself of a class, which typeid of a description gives: the kinds of the ABI derive from
  // std::type_info, the classes and the pointers by way of a base of their own.
  const string type_info = "St9type_info", classes = "class", pointers = "pbase";
  describe_type(type_info, "class");
  for (const string& base : {classes, pointers}) describe_type(abi_class(base), "si_class", ",_ZTI" + type_info);
  const std::tuple<string, TypeKind, string> kinds[] = {
      {"fundamental", TypeKind::Other, type_info},
      {"array", TypeKind::Other, type_info},
      {"enum", TypeKind::Other, type_info},
      {"function", TypeKind::Function, type_info},
      {classes, TypeKind::Other, type_info},
      {"si_class", TypeKind::SingleBase, abi_class(classes)},
      {"vmi_class", TypeKind::ManyBases, abi_class(classes)},
      {"pointer", TypeKind::Pointer, abi_class(pointers)},
      {"pointer_to_member", TypeKind::MemberPointer, abi_class(pointers)},
  };
  for (const auto& [name, kind, base] : kinds) {
    if (name != classes) describe_type(abi_class(name), "si_class", ",_ZTI" + base);
    write_words(description_table(name), "0,_ZTI" + abi_class(name) + "," + std::to_string(int(kind)));
  }

  for (string type : {"v", "b", "w", "c", "a", "h", "s", "t",  "i",  "j",  "l", "m",
                      "x", "y", "n", "o", "f", "d", "e", "Dn", "Ds", "Di", "Du"}) {
    describe_type(type, "fundamental");
    describe_type("P" + type, "pointer", ",0,_ZTI" + type);
    describe_type("PK" + type, "pointer", ",1,_ZTI" + type);
  }

  write_standard_exception("exception", "");
  for (const char* name : {"bad_alloc", "bad_cast", "bad_typeid", "bad_exception"})
    write_standard_exception(name, "exception");
  write_standard_exception("bad_array_new_length", "bad_alloc", "bad_array_new_length");
  write_class("St16nested_exception", "", {});  // its routines are in libc++abi.s
}

// The exceptions of the library that carry a message, in the word after their virtual table.
void write_message_exception(const string& name, const string& base) {
  const string type = "St" + mangled(name), root = base.empty() ? type : "St" + mangled(base);
  write_class(type, base.empty() ? "St9exception" : root, {what_of(root)});
  write_destructors(type, host_call("error_release") + "; ");
  if (!base.empty()) return;
  write_routine(what_of(type), host_call("error_what") + "; " + kReturn);
  write_routine(member(type, "aSERKS_"), host_call("error_assign") + "; " + kReturn);
  const std::pair<const char*, const char*> forms[] = {
      {"EPKc", "error_from_text"},
      {"ERKNSt3__112basic_stringIcNS0_11char_traitsIcEENS0_9allocatorIcEEEE", "error_from_string"},
      {"ERKS_", "error_copy"},
  };
  for (const auto& [parameters, service] : forms) {
    for (const char* variant : {"C1", "C2"})
      write_routine(member(type, variant + string(parameters)),
                    virtual_table_of(type, "%s2") + "; " + host_call(service) + "; " + kReturn);
  }
}

// The routines of libc++'s compiled library that its headers leave out of line, but for those of the simulator's
// table, and the descriptions of its classes.
void write_cxx_library_data() {
  using qx::Quad;
  for (const char* name : {"logic_error", "runtime_error"}) write_message_exception(name, "");
  for (const char* name : {"domain_error", "invalid_argument", "length_error", "out_of_range"})
    write_message_exception(name, "logic_error");
  for (const char* name : {"range_error", "overflow_error", "underflow_error"})
    write_message_exception(name, "runtime_error");

  // With the texts of the library that the headers come from.
  write_exception("NSt3__112bad_weak_ptrE", "St9exception", "bad_weak_ptr");
  write_exception("St19bad_optional_access", "St9exception", "bad_optional_access");
  write_exception("St18bad_variant_access", "St9exception", "bad_variant_access");
  write_exception("St12bad_any_cast", "St8bad_cast", "bad any cast");

  // The counts of shared_ptr. Only the derived classes, which the program instantiates, fill the pure slots.
  const string count = "NSt3__114__shared_countE", weak_count = "NSt3__119__shared_weak_countE";
  write_class(count, "", {"__cxa_pure_virtual"});
  write_destructors(count);
  const string get_deleter = const_member(weak_count, "13__get_deleterERKSt9type_info");
  write_class(weak_count, count, {"__cxa_pure_virtual", get_deleter, "__cxa_pure_virtual"});
  write_destructors(weak_count);
  write_routine(get_deleter, "or %s0,0,(0)1; " + kReturn);

  // A conversion from a string gives an error, its text and the value; __qx_conversion_error throws for the error.
#define TO_STRING(code, format, type)
#define FROM_STRING(name, type, has_base)                                                                        \
  write_routine(qx::cxx_conversion_name(#name, has_base),                                                        \
                host_call(qx::cxx_conversion_name(#name, has_base)) + "; brne.l %s0,0,__qx_conversion_error; " + \
                    (std::is_same_v<type, Quad> ? "or %s1,0,%s3; " : "") + "or %s0,0,%s2; " + kReturn);
#include "library/cxx_library.def"
#undef TO_STRING
#undef FROM_STRING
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
  if (name == "libc++") write_cxx_library_data();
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
