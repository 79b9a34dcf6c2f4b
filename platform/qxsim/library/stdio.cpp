// <stdio.h>, on the host's streams.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "library/format.h"
#include "library/library.h"

namespace qx {
namespace {

// What has been formatted when a wide character cannot be written is written, and the print fails with EILSEQ.
int print_to_stream(Process& process, FILE* stream, const char* format, VaList arguments) {
  try {
    std::string text = format_text(process, format, arguments);
    return fwrite(text.data(), 1, text.size(), stream) == text.size() ? text.size() : -1;
  } catch (const UnprintableText& failed) {
    fwrite(failed.before.data(), 1, failed.before.size(), stream);
    errno = EILSEQ;
    return -1;
  }
}

int print_to_buffer(Process& process, Address buffer, size_t size, const char* format, VaList arguments) {
  try {
    std::string text = format_text(process, format, arguments);
    if (size) process.write_string(buffer, std::string_view(text).substr(0, size - 1));
    return text.size();
  } catch (const UnprintableText& failed) {
    if (size) process.write_string(buffer, std::string_view(failed.before).substr(0, size - 1));
    errno = EILSEQ;
    return -1;
  }
}

// The block is the program's to free; on failure the pointer is left as it was.
int print_to_new_block(Process& process, Address result, const char* format, VaList arguments) {
  try {
    std::string text = format_text(process, format, arguments);
    Address block = process.duplicate(text);
    if (!block) return -1;
    process.memory.store(result, block);
    return text.size();
  } catch (const UnprintableText&) {
    errno = EILSEQ;
    return -1;
  }
}

int print_to_file(Process& process, int file, const char* format, VaList arguments) {
  try {
    std::string text = format_text(process, format, arguments);
    return write(file, text.data(), text.size()) == ssize_t(text.size()) ? text.size() : -1;
  } catch (const UnprintableText& failed) {
    if (write(file, failed.before.data(), failed.before.size()) < 0) return -1;
    errno = EILSEQ;
    return -1;
  }
}

int scan_string(Process& process, const char* text, const char* format, VaList arguments) {
  std::unique_ptr<FILE, int (*)(FILE*)> input(fmemopen(const_cast<char*>(text), std::strlen(text), "r"), fclose);
  return input ? scan_text(process, input.get(), format, arguments) : EOF;
}

// What warn and err write, after the program's name as the host's library gives it: the last part of argv[0].
void report(Process& process, Address format, VaList arguments, bool with_error) {
  std::string text = process.program_name + ": ";
  if (format) text += format_text(process, process.memory.string(format), arguments);
  if (with_error) text += (format ? ": " : "") + std::string(strerror(process.thread->error_number));
  text += '\n';
  fwrite(text.data(), 1, text.size(), stderr);
}

// err and errx leave through libc.s's exit, with the status that their services give back.
template <class Rest>
void add_reports(Library& library, const std::string& prefix) {
  library.begin_group("c");
  library.add(prefix + "warn", [](Process& p, Address format, Rest rest) { report(p, format, rest, true); });
  library.add(prefix + "warnx", [](Process& p, Address format, Rest rest) { report(p, format, rest, false); });
  library.begin_group(nullptr);
  library.add(prefix + "err_report", [](Process& p, int status, Address format, Rest rest) {
    report(p, format, rest, true);
    return status;
  });
  library.add(prefix + "errx_report", [](Process& p, int status, Address format, Rest rest) {
    report(p, format, rest, false);
    return status;
  });
}

// error and error_at_line, as the host's library writes them: the standard output first, then argv[0], the place, the
// message and the error's text. libc.s passes the address of error_message_count, which error_one_per_line follows,
// after the named arguments, and leaves through exit when the status that comes back is not 0.
constexpr int kErrorCountArgument = 3;
constexpr int kPlaceCountArgument = 5;

int report_error(Process& process, int status, int number, std::string text, Address count) {
  fflush(stdout);
  if (number) text += std::string(": ") + strerror(number);
  text += '\n';
  fwrite(text.data(), 1, text.size(), stderr);
  process.memory.store<uint32_t>(count, process.memory.load<uint32_t>(count) + 1);
  return status;
}

void add_error_reports(Library& library) {
  library.add("error_report", [](Process& p, int status, int number, Address format, Ellipsis rest) {
    std::string text = p.invocation_name + ": " + format_text(p, p.memory.string(format), rest);
    return report_error(p, status, number, text, p.machine.s[kErrorCountArgument]);
  });
  library.add("error_at_line_report",
              [](Process& p, int status, int number, Address file, unsigned line, Address format, Ellipsis rest) {
                const Address count = p.machine.s[kPlaceCountArgument];
                const Address one_per_line = count + sizeof(uint32_t);
                std::optional<std::string> place;
                if (file) place = std::string(p.memory.string(file));
                if (p.memory.load<int32_t>(one_per_line)) {
                  if (line == p.error_line && p.error_file == place) return 0;
                  p.error_file = place;
                  p.error_line = line;
                }
                std::string text = p.invocation_name + ":";
                text += place ? *place + ":" + std::to_string(line) + ": " : " ";
                text += format_text(p, p.memory.string(format), rest);
                return report_error(p, status, number, text, count);
              });
}

// `Rest` is Ellipsis for printf and its like, and VaList for vprintf and its like.
template <class Rest>
void add_formatted(Library& library, const std::string& prefix) {
  library.add(prefix + "printf",
              [](Process& p, const char* format, Rest rest) { return print_to_stream(p, stdout, format, rest); });
  library.add(prefix + "fprintf", [](Process& p, FILE* stream, const char* format, Rest rest) {
    return print_to_stream(p, stream, format, rest);
  });
  library.add(prefix + "sprintf", [](Process& p, Address buffer, const char* format, Rest rest) {
    return print_to_buffer(p, buffer, SIZE_MAX, format, rest);
  });
  library.add(prefix + "snprintf", [](Process& p, Address buffer, size_t size, const char* format, Rest rest) {
    return print_to_buffer(p, buffer, size, format, rest);
  });
  library.add(prefix + "asprintf", [](Process& p, Address result, const char* format, Rest rest) {
    return print_to_new_block(p, result, format, rest);
  });
  library.add(prefix + "dprintf",
              [](Process& p, int file, const char* format, Rest rest) { return print_to_file(p, file, format, rest); });
  // The checked forms, with a flag that asks for more checks than these.
  library.add("__" + prefix + "printf_chk",
              [](Process& p, int, const char* format, Rest rest) { return print_to_stream(p, stdout, format, rest); });
  library.add("__" + prefix + "fprintf_chk", [](Process& p, FILE* stream, int, const char* format, Rest rest) {
    return print_to_stream(p, stream, format, rest);
  });
  library.add("__" + prefix + "sprintf_chk",
              [](Process& p, Address buffer, int, size_t room, const char* format, Rest rest) {
                if (room == 0) stop_at_overflow(p);
                const int length = print_to_buffer(p, buffer, room, format, rest);
                if (size_t(length) >= room) stop_at_overflow(p);
                return length;
              });
  library.add("__" + prefix + "snprintf_chk",
              [](Process& p, Address buffer, size_t size, int, size_t room, const char* format, Rest rest) {
                if (size > room) stop_at_overflow(p);
                return print_to_buffer(p, buffer, size, format, rest);
              });
  library.add(prefix + "scanf",
              [](Process& p, const char* format, Rest rest) { return scan_text(p, stdin, format, rest); });
  library.add(prefix + "fscanf", [](Process& p, FILE* stream, const char* format, Rest rest) {
    return scan_text(p, stream, format, rest);
  });
  library.add(prefix + "sscanf", [](Process& p, const char* text, const char* format, Rest rest) {
    return scan_string(p, text, format, rest);
  });
}

// The text so far, with the terminator that the host keeps after it (before the first flush there is none), goes to a
// block that the program is to free.
void publish(Process& process, MemoryStream& memory) {
  Address block = process.heap.reallocate(memory.block, memory.size + 1);
  if (!block) return;
  memory.block = block;
  process.write(block, memory.text ? std::string_view{memory.text, memory.size + 1} : std::string_view{"", 1});
  process.memory.store(memory.text_at, block);
  process.memory.store(memory.size_at, uint64_t{memory.size});
}

Address open_memory_stream(Process& process, Address text_at, Address size_at) {
  process.memory.at(text_at, sizeof(Address), kWrite);
  process.memory.at(size_at, sizeof(uint64_t), kWrite);
  MemoryStream& memory = process.memory_streams.emplace_back();
  memory.stream = open_memstream(&memory.text, &memory.size);
  if (!memory.stream) {
    process.memory_streams.pop_back();
    return 0;
  }
  memory.text_at = text_at;
  memory.size_at = size_at;
  return process.handle_of(memory.stream);
}

int flush_stream(Process& process, FILE* stream) {
  int result = fflush(stream);
  for (MemoryStream& memory : process.memory_streams)
    if (!stream || memory.stream == stream) publish(process, memory);
  return result;
}

// The simulator still needs its standard error for messages and counters.
int close_stream(Process& process, FILE* stream) {
  process.streams[process.handle_of(stream) - 1] = nullptr;
  if (stream == stderr) return fflush(stream);
  auto memory = std::find_if(process.memory_streams.begin(), process.memory_streams.end(),
                             [stream](const MemoryStream& open) { return open.stream == stream; });
  int result = fclose(stream);
  if (memory != process.memory_streams.end()) {
    publish(process, *memory);
    free(memory->text);
    process.memory_streams.erase(memory);
  }
  return result;
}

// The host reads and writes the program's buffer itself, within the size that was checked here.
FILE* open_buffer_stream(Process& process, Address buffer, size_t size, const char* mode) {
  bool writes = std::strpbrk(mode, "wa+");
  char* host = buffer ? reinterpret_cast<char*>(process.memory.at(buffer, size, writes ? kWrite : kRead)) : nullptr;
  return fmemopen(host, size, mode);
}

// The stream does not get the program's buffer, only the kind of buffering.
int set_buffering(FILE* stream, Address, int mode, size_t) { return setvbuf(stream, nullptr, mode, BUFSIZ); }

Address temporary_name(Process& process, Address buffer) {
  char name[] = "/tmp/qxXXXXXX";
  int descriptor = mkstemp(name);
  if (descriptor < 0) return 0;
  close(descriptor);
  unlink(name);
  if (!buffer) return process.constant(name);
  process.write_string(buffer, name);
  return buffer;
}

// The command runs in the host's shell, as system's does; a pipe's stream is the program's like any other.
int close_pipe(Process& process, FILE* stream) {
  process.streams[process.handle_of(stream) - 1] = nullptr;
  return pclose(stream);
}

// A record of the program's own in /proc is read through a descriptor of its own; any other file is the host's.
FILE* open_file(Process& process, const char* path, const char* mode) {
  const bool reads_only = mode[0] == 'r' && !std::strchr(mode, '+');
  const int flags = reads_only ? O_RDONLY | (std::strchr(mode, 'e') ? O_CLOEXEC : 0) : O_RDWR;
  std::optional<int> record = open_own_record(process, path, flags);
  if (!record) return fopen(path, mode);
  if (*record < 0) return nullptr;
  FILE* stream = fdopen(*record, mode);
  if (!stream) close(*record);
  return stream;
}

void add_files(Library& library) {
  library.add("remove", remove);
  library.add("rename", rename);
  library.add("tmpnam", temporary_name);
  library.add("tmpfile", tmpfile);
  library.add("fopen", open_file);
  library.add("freopen", freopen);
  library.add("fdopen", fdopen);
  library.add("fclose", close_stream);
  library.add("popen", popen);
  library.add("pclose", close_pipe);
  library.add("fileno", fileno);
  library.add("fflush",
              [](Process& p, Address stream) { return flush_stream(p, stream ? p.stream(stream) : nullptr); });
  library.add("fmemopen", open_buffer_stream);
  library.add("open_memstream", open_memory_stream);
  library.add("setvbuf", set_buffering);
  library.add("setbuf", [](FILE* stream, Address buffer) { set_buffering(stream, 0, buffer ? _IOFBF : _IONBF, 0); });
  library.add("fseek", fseek);
  library.add("ftell", ftell);
  library.add("fseeko", fseeko);
  library.add("ftello", ftello);
  library.add("rewind", rewind);
  library.add("fgetpos", [](FILE* stream, long* position) { return (*position = ftell(stream)) < 0 ? -1 : 0; });
  library.add("fsetpos", [](FILE* stream, const long* position) { return fseek(stream, *position, SEEK_SET); });
  library.add("clearerr", clearerr);
  library.add("feof", feof);
  library.add("ferror", ferror);
}

uint64_t total_size(size_t size, size_t count) {
  uint64_t total;
  return __builtin_mul_overflow(size, count, &total) ? UINT64_MAX : total;
}

// Reads up to the delimiter into the program's block, which grows as it must, as the host's getdelim does.
ssize_t read_delimited(Process& process, Address line, Address size, int delimiter, FILE* stream) {
  char* text = nullptr;
  size_t capacity = 0;
  ssize_t length = getdelim(&text, &capacity, delimiter, stream);
  std::unique_ptr<char, void (*)(void*)> owned(text, free);
  Address block = process.memory.load<Address>(line);
  uint64_t available = process.memory.load<uint64_t>(size);
  if (length < 0) return length;
  if (!block || available < uint64_t(length) + 1) {
    block = process.heap.reallocate(block, length + 1);
    if (!block) return -1;
    process.memory.store(line, block);
    process.memory.store(size, uint64_t(length) + 1);
  }
  process.write_string(block, {text, size_t(length)});
  return length;
}

void add_transfers(Library& library) {
  library.add("getdelim", read_delimited);
  library.add("getline", [](Process& p, Address line, Address size, FILE* stream) {
    return read_delimited(p, line, size, '\n', stream);
  });
  library.add("fgetc", fgetc);
  library.add("getc", fgetc);
  library.add("getchar", getchar);
  library.add("ungetc", ungetc);
  library.add("fputc", fputc);
  library.add("putc", fputc);
  library.add("putchar", putchar);
  library.add("getc_unlocked", getc_unlocked);
  library.add("getchar_unlocked", getchar_unlocked);
  library.add("putc_unlocked", putc_unlocked);
  library.add("putchar_unlocked", putchar_unlocked);
  library.add("flockfile", flockfile);
  library.add("funlockfile", funlockfile);
  library.add("ftrylockfile", ftrylockfile);
  library.add("fputs", fputs);
  library.add("puts", puts);
  library.add("fgets", [](Process& p, Address buffer, int size, FILE* stream) {
    return size > 0 ? fgets(p.writable(buffer, size), size, stream) : nullptr;
  });
  library.add("fread", [](Process& p, Address buffer, size_t size, size_t count, FILE* stream) {
    return fread(p.writable(buffer, total_size(size, count)), size, count, stream);
  });
  library.add("fwrite", [](Process& p, Address buffer, size_t size, size_t count, FILE* stream) {
    return fwrite(p.readable(buffer, total_size(size, count)), size, count, stream);
  });
  library.add("perror", [](Process& p, Address prefix) {
    errno = p.thread->error_number;
    perror(prefix ? p.memory.string(prefix) : nullptr);
  });
}

}  // namespace

void add_stdio(Library& library) {
  library.begin_group("c");
  add_formatted<Ellipsis>(library, "");
  add_formatted<VaList>(library, "v");
  add_files(library);
  add_transfers(library);
  add_reports<Ellipsis>(library, "");
  add_reports<VaList>(library, "v");
  add_error_reports(library);
}

}  // namespace qx
