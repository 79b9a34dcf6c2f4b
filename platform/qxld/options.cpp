// Reads the command line that the compiler driver writes.

#include <llvm/Support/CommandLine.h>
#include <llvm/Support/FileSystem.h>
#include <llvm/Support/StringSaver.h>

#include "link.h"

namespace qxld {
namespace {

// Options that concern dynamic linking and the binding of shared objects' names, paging, the order of archives or of
// common symbols, build ids, the hash tables of shared objects (-O), sections kept or folded, warnings that this
// linker never gives, the form of its messages or its threads, and so change nothing here.
constexpr const char* kIgnoredFlags[] = {
    "static",       "pie",         "no-pie",         "no-dynamic-linker",   "export-dynamic",    "E",
    "eh-frame-hdr", "Bstatic",     "Bdynamic",       "start-group",         "end-group",         "enable-new-dtags",
    "build-id",     "as-needed",   "no-as-needed",   "no-demangle",         "no-undefined",      "gc-sections",
    "sort-common",  "demangle",    "fatal-warnings", "disable-new-dtags",   "color-diagnostics", "print-gc-sections",
    "Bsymbolic",    "warn-common", "no-gc-sections", "Bsymbolic-functions",
};
// The value is read and thrown away. "build-id" stands in both lists: the bare flag is tried
// first, or "--build-id a.o" would swallow a.o as its value, and only "--build-id=sha1" gets as
// far as this list.
constexpr const char* kIgnoredWithValue[] = {
    "dynamic-linker",         "rpath", "rpath-link", "hash-style", "build-id", "z", "O", "icf", "threads",
    "compress-debug-sections"};

// A cursor over the command line. It views the words without owning them, so they must outlive it.
// Each take_ method either consumes a whole option and returns true or leaves the cursor where it
// was; apart from done(), the methods need a word to be left.
class Arguments {
 public:
  explicit Arguments(llvm::ArrayRef<const char*> words) : rest_(words) {}

  bool done() const { return rest_.empty(); }
  std::string take() {
    std::string word = rest_.front();
    rest_ = rest_.drop_front();
    return word;
  }
  bool at_option() const { return rest_.front()[0] == '-'; }

  bool take_flag(llvm::StringRef name) {
    if (option_text() != name) return false;
    take();
    return true;
  }

  // "-name value"; also "-name=value" for a long name and "-nvalue" for a letter.
  bool take_value(llvm::StringRef name, std::string& value) {
    // `value` is written only on a match, so callers can pass a field of Options directly and keep
    // its default. The text after the name decides: "-o" takes the next word, "-ofile" and
    // "--entry=main" carry their own.
    llvm::StringRef text = option_text();
    if (!text.consume_front(name)) return false;
    if (text.empty()) {
      std::string option = take();
      if (done()) throw LinkError("missing value after " + option);
      value = take();
      return true;
    }
    bool is_letter = name.size() == 1;
    // A letter must not match the start of a long name: "u" refuses "--undefined=f". A long name
    // needs the "=", so "rpath" refuses "-rpath-link=d" and leaves it to its own entry.
    if (is_letter ? llvm::StringRef(rest_.front()).startswith("--") : !text.consume_front("=")) return false;
    value = text.str();
    take();
    return true;
  }

 private:
  // Any number of leading dashes is dropped, which makes "-static" and "--static" the same option.
  llvm::StringRef option_text() const { return llvm::StringRef(rest_.front()).ltrim('-'); }

  llvm::ArrayRef<const char*> rest_;
};

bool take_ignored(Arguments& arguments) {
  std::string value;
  return llvm::any_of(kIgnoredFlags, [&](const char* name) { return arguments.take_flag(name); }) ||
         llvm::any_of(kIgnoredWithValue, [&](const char* name) { return arguments.take_value(name, value); });
}

// Returns only when none of these options is next, with the cursor unmoved. Flags match whole
// words, so "r" does not catch "-rpath".
void refuse_unsupported(Arguments& arguments) {
  std::string script;
  if (arguments.take_flag("shared")) throw LinkError("-shared is not supported: only static executables can be made");
  if (arguments.take_flag("r")) throw LinkError("-r is not supported: only static executables can be made");
  if (arguments.take_value("T", script)) throw LinkError("linker scripts are not supported: " + script);
}

void take_option(Arguments& arguments, Options& options, bool& whole_archive) {
  refuse_unsupported(arguments);
  // Long names go before the letters that begin them. Tried first, "e" would read
  // "-export-dynamic" as the entry symbol "xport-dynamic", and "-entry=main" as "ntry=main".
  if (take_ignored(arguments) || arguments.take_value("sysroot", options.sysroot) ||
      arguments.take_value("entry", options.entry) || arguments.take_value("e", options.entry) ||
      arguments.take_value("o", options.output))
    return;

  std::string value;
  if (arguments.take_flag("s") || arguments.take_flag("strip-all")) {
    options.strip = true;
  } else if (arguments.take_flag("S") || arguments.take_flag("strip-debug")) {
    options.strip_debug = true;
  } else if (arguments.take_flag("x") || arguments.take_flag("discard-all")) {
    options.discard_locals = true;
  } else if (arguments.take_flag("v")) {
    options.show_version = true;
  } else if (arguments.take_flag("whole-archive")) {
    whole_archive = true;
  } else if (arguments.take_flag("no-whole-archive")) {
    whole_archive = false;
  } else if (arguments.take_value("wrap", value)) {
    options.wrapped_symbols.insert(value);
  } else if (arguments.take_value("L", value)) {
    options.library_folders.push_back(value);
  } else if (arguments.take_value("l", value)) {
    // The input keeps the --whole-archive setting in force at this point; a later change does not
    // reach it.
    options.inputs.push_back({value, true, whole_archive});
  } else if (arguments.take_value("u", value) || arguments.take_value("undefined", value)) {
    options.forced_symbols.push_back(value);
  } else if (arguments.take_value("m", value)) {
    if (value != "elf64qx") throw LinkError("unknown emulation: " + value);
  } else {
    throw LinkError("unknown option: " + arguments.take());
  }
}

}  // namespace

void parse_options(int argc, char** argv, Options& options) {
  llvm::BumpPtrAllocator allocator;
  llvm::StringSaver saver(allocator);
  llvm::SmallVector<const char*, 64> words(argv + 1, argv + argc);
  // The words of an @file take its place in the list, so options that depend on position still
  // work. Their text lives in `allocator`, which is why Options holds copies.
  llvm::cl::ExpandResponseFiles(saver, llvm::cl::TokenizeGNUCommandLine, words);

  bool whole_archive = false;
  for (Arguments arguments(words); !arguments.done();) {
    if (arguments.at_option())
      take_option(arguments, options, whole_archive);
    else
      options.inputs.push_back({arguments.take(), false, whole_archive});
  }
  if (options.inputs.empty() && !options.show_version) throw LinkError("no input files");
  // Checked after the loop, since -o may follow the inputs. The comparison is of files, not of
  // spellings, so a link to the output is found too. A -l name is not yet a path and is passed
  // over.
  for (const InputFile& input : options.inputs) {
    if (!input.is_library && llvm::sys::fs::equivalent(input.name, options.output))
      throw LinkError(input.name + " is both an input and the output");
  }
}

}  // namespace qxld
