// qxas: the assembler.

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "assembler.h"
#include "output_file.h"
#include "tool_version.h"

namespace {

using namespace qx::as;

constexpr char kUsage[] =
    "usage: qxas [-o OBJECT|-] [--debug-prefix-map OLD=NEW] [-v] [--version] [@FILE] [FILE...]\n";

constexpr char kStandardStream[] = "-";

// response_files keeps the names after "@", so that the output cannot replace one of them and -v
// beside one is not taken for -v alone.
struct Options {
  std::string output = "a.out";
  std::vector<std::string> inputs;
  std::vector<std::string> response_files;
  PrefixMap prefixes;
  bool help = false;
  bool version = false;
  bool verbose = false;  // -v: the version on the standard error, and the assembly goes on
};

// Reads errno, so it has to be called before anything else can change it.
std::runtime_error file_error(const char* verb, const std::string& path) {
  return std::runtime_error(std::string("cannot ") + verb + " '" + path + "': " + std::strerror(errno));
}

std::string read_file(const std::string& path) {
  std::FILE* file = path == kStandardStream ? stdin : std::fopen(path.c_str(), "rb");
  if (!file) throw file_error("read", path);
  std::string text;
  char buffer[1 << 16];
  try {
    while (const size_t count = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, count);
  } catch (const std::bad_alloc&) {
    throw std::runtime_error("cannot read '" + path + "': out of memory");
  }
  // fread returns 0 for the end and for an error alike; this tells them apart.
  if (std::ferror(file)) throw file_error("read", path);
  if (file != stdin) std::fclose(file);
  return text;
}

// "-" is the standard output, as for the input.
void write_file(const std::string& path, const std::string& bytes) {
  if (path != kStandardStream) {
    const std::string failure = qx::write_whole_file(path, bytes, 0666);
    if (!failure.empty()) throw std::runtime_error("cannot write '" + path + "': " + failure);
    return;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  // The flush is tested even after a full fwrite, since a failure may show only when the buffered
  // bytes go out.
  if (std::fflush(stdout) != 0 || !written) throw file_error("write", path);
}

// Arguments are parted by white space, which quotes and backslashes protect.
void split_response_file(const std::string& text, std::vector<std::string>& arguments) {
  bool in_argument = false;
  // Zero outside quotes, else the quote character. XOR with that character both opens and closes,
  // so a"b c"d becomes the one argument ab cd, and the other kind of quote inside is an ordinary
  // character.
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!quote && std::strchr(" \t\r\n", text[i])) {
      in_argument = false;
      continue;
    }
    // An argument starts at its first character, even a quote, so "" gives an empty argument.
    if (!in_argument) arguments.emplace_back();
    in_argument = true;
    // A backslash protects the next character inside both kinds of quotes too; as the last
    // character of the file it stands for itself.
    if (text[i] == '\\' && i + 1 < text.size())
      arguments.back() += text[++i];
    else if (quote ? text[i] == quote : text[i] == '"' || text[i] == '\'')
      quote ^= text[i];
    else
      arguments.back() += text[i];
  }
}

// First puts the contents of response files in place, then reads the options, so an option at the
// end of one may have its value on the command line. A "@" inside a response file is not expanded
// but is an ordinary argument.
Options parse_options(int argc, char** argv) {
  std::vector<std::string> arguments;
  Options options;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '@') {
      options.response_files.push_back(argv[i] + 1);
      split_response_file(read_file(argv[i] + 1), arguments);
    } else {
      arguments.push_back(argv[i]);
    }
  }
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    auto starts_with = [&](const char* prefix) { return argument.rfind(prefix, 0) == 0; };
    auto value = [&]() -> const std::string& {
      // argument still refers to the option itself here, as i moves on but the list does not
      // change.
      if (++i == arguments.size()) throw std::runtime_error("'" + argument + "' needs a value");
      return arguments[i];
    };
    if (argument == "-o") {
      options.output = value();
    } else if (argument == "--debug-prefix-map") {
      const std::string& mapping = value();
      // The first "=" divides: a=b=c maps a to b=c.
      const size_t equals = mapping.find('=');
      if (equals == mapping.npos) throw std::runtime_error("'" + argument + "' needs OLD=NEW");
      options.prefixes.emplace_back(mapping.substr(0, equals), mapping.substr(equals + 1));
    } else if (argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "-v") {
      options.verbose = true;
    } else if (starts_with("-I") || argument == "--noexecstack" || starts_with("--compress-debug-sections")) {
      // -I alone has its directory in the next argument, which would otherwise be taken for a
      // source; -Idir carries its own.
      if (argument == "-I") value();  // The driver passes these; none has anything to act on.
    } else if (argument.size() > 1 && argument[0] == '-') {
      throw std::runtime_error("unknown option '" + argument + "'");
    } else {
      // A lone "-" comes here too and means the standard input.
      options.inputs.push_back(argument);
    }
  }
  // -v alone asks for the version only, as --version does, rather than for a source on the standard input.
  if (options.verbose && options.inputs.empty() && options.response_files.empty()) options.version = true;
  if (options.inputs.empty()) options.inputs.push_back(kStandardStream);
  return options;
}

void refuse_to_overwrite_input(const Options& options) {
  struct stat output, input;
  // A missing output has nothing to lose, and a device such as /dev/null may be both input and
  // output.
  if (stat(options.output.c_str(), &output) != 0 || !S_ISREG(output.st_mode)) return;
  // Device and inode are compared rather than names, so another spelling of the path or a link to
  // the same file is found too.
  for (const auto* paths : {&options.inputs, &options.response_files})
    for (const std::string& path : *paths)
      if (stat(path.c_str(), &input) == 0 && input.st_dev == output.st_dev && input.st_ino == output.st_ino)
        throw std::runtime_error("'" + path + "' is both input and output");
}

// Returns false once the errors have been printed; failures to read or write a file are thrown and
// printed by main().
bool assemble_files(const Options& options) {
  std::vector<Source> sources;
  for (const std::string& path : options.inputs)
    sources.push_back({path == kStandardStream ? "<stdin>" : path, read_file(path)});
  Object object;
  const std::vector<std::string> errors = assemble(sources, object, options.prefixes);
  for (const std::string& error : errors) std::fprintf(stderr, "%s\n", error.c_str());
  if (!errors.empty()) return false;
  std::string bytes;
  try {
    // Errors from here belong to no line, so they are reported under the first source's name.
    // parse_options leaves at least one input, so there is a first.
    bytes = write_elf(object);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: error: out of memory\n", sources.front().name.c_str());
    return false;
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "%s: error: %s\n", sources.front().name.c_str(), error.what());
    return false;
  }
  write_file(options.output, bytes);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe as the output is an error that is reported like any other, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    const Options options = parse_options(argc, argv);
    // fputs returns a negative number on failure, which makes the exit status 1, and 0 otherwise.
    if (options.help) return std::fputs(kUsage, stdout) < 0;
    if (options.version) return qx::print_tool_version("qxas");
    if (options.verbose) std::fprintf(stderr, "qxas version %s\n", qx::kToolsVersion);
    refuse_to_overwrite_input(options);
    // A failed run leaves the object of an earlier one as it was: it is written whole or not at all.
    if (assemble_files(options)) return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qxas: error: %s\n", error.what());
  }
  return 1;
}
