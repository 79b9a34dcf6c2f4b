// What the library keeps for a running program, and checked ways into the program's memory.
#pragma once

#include <array>

#include <dirent.h>
#include <regex.h>
#include <sys/resource.h>

#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "core/machine.h"
#include "library/heap.h"

namespace qx {

using Address = uint64_t;  // in the program's memory

constexpr uint64_t kSlot = 8;
constexpr uint64_t kArgumentArea = 176;  // above %sp; below it a callee saves registers
constexpr uint64_t kStackAlignment = 16;
constexpr int kAbortStatus = 134;
constexpr int kSignalledStatus = 128;  // plus the signal, as a shell reports a program that a signal ended

// What %tp points to.
struct ThreadBlock {
  Address self;
  Address thread_data;
  Address exception_context;  // the innermost
  Address monitor_area;
  int error_number;
  uint64_t monitor_words[3];
};

// An open folder: the program's DIR* is its index plus one, and readdir fills its entry.
struct Folder {
  DIR* host;
  Address entry;
};

// One file of a walk of ftw or nftw, as the host's walk met it: the path, the program's struct stat of it, what it is,
// where its name begins and its depth, and under FTW_CHDIR the folder that the host's walk was in.
struct WalkStep {
  std::string path;
  std::string status;
  int kind, base, level;
  std::string folder;
};

// A walk that ftw or nftw of libc.s goes through one step at a time. The block holds the program's struct FTW, then
// its struct stat, then the path, for each call of the program's routine.
struct Walk {
  std::vector<WalkStep> steps;
  size_t next = 0;
  int flags = 0;
  std::string start_folder;
  Address block = 0;
};

// What sigaction says to do with a signal.
struct SignalAction {
  Address handler = 0;
  uint64_t mask = 0;
  int flags = 0;
};

// A stream of open_memstream: the host writes its text and size here, and each flush copies them to the program's
// block and to the places that it named.
struct MemoryStream {
  FILE* stream = nullptr;
  char* text = nullptr;
  size_t size = 0;
  Address text_at = 0, size_at = 0;
  Address block = 0;
};

struct ExitHandler {
  Address routine;
  Address argument;
};

// An exception, from its throw until it is destroyed: a C++ object of the program's, or a foreign one (of another
// language, or the program's own) that has only the unwinder's header.
struct Thrown {
  Address type = 0;  // null for a foreign exception
  Address destructor = 0;
  Address for_handler = 0;     // what the chosen handler receives: a base of the object, or a thrown pointer's value
  unsigned flights = 0;        // throws that no handler has taken yet
  unsigned handlers = 0;       // that are running
  unsigned references = 0;     // by the program's `std::exception_ptr`s
  Address violated_types = 0;  // the base of the types of the throw() list that forbade it
  int64_t violated_filter = 0;
  Address stop = 0;  // the stop routine, while the unwinding is forced
  Address stop_parameter = 0;
  Address next_frame = 0;   // the context that forced unwinding comes to next
  bool has_landed = false;  // forced unwinding has run code of the program's, so its caller is gone
};

// Signals that wait to be delivered, each with the si_code that it was sent with.
struct PendingSignals {
  uint64_t set = 0;  // signal N is bit N - 1
  std::map<int, int> codes;

  void add(int number, int code) {
    set |= uint64_t{1} << (number - 1);
    codes[number] = code;
  }
};

// A run of a thread that a signal's handler interrupted between two instructions, and the mask to restore after it.
struct Interrupted {
  Machine::Context registers;
  uint64_t resume_at, restored_mask;
};

// A sleep among threads, which a signal's handler ends early: what the routine then returns goes by its unit, and it
// leaves the time that was left at `rest`, unless that is null.
struct Sleep {
  enum Unit { kSeconds, kMicroseconds, kNanoseconds } unit;
  Address rest;
  uint64_t deadline;  // host nanoseconds of CLOCK_MONOTONIC
};

// What the library keeps for each thread but the running one, whose state is in Process itself.
struct ThreadState {
  Address block = 0;  // its ThreadBlock
  std::vector<Address> caught;
  std::vector<ExitHandler> thread_exit_handlers;
  Address thread_locale = 0;
  uint64_t blocked_signals = 0;
  PendingSignals signals;  // sent to the thread itself
  std::vector<Interrupted> interrupted;
};

struct Process {
  Process(Machine& machine, Address heap_begin);

  Machine& machine;
  Memory& memory;
  Heap heap;
  ThreadBlock* thread = nullptr;
  // The program's .tdata, and the size and alignment of .tdata and .tbss together, that each thread copies.
  std::string thread_data_image;
  bool has_thread_data = false;
  uint64_t thread_data_size = 0, thread_data_alignment = 1;
  std::map<unsigned, ThreadState> other_threads;  // by the thread's number
  // The memory of each thread that the program started, by its number: its stack, its ThreadBlock, its copy of the
  // thread-local data and the C library's record of it, freed once it has ended and been joined or detached.
  std::map<unsigned, std::array<Address, 4>> thread_memory;
  std::set<unsigned> detached_threads;  // that have not ended
  // The C library's records of threads that are gone, by address, with how they went, until the address is a
  // thread's record again: a join or a detach of such a thread is a misuse that can be named.
  std::map<Address, int> released_records;
  std::map<unsigned, Sleep> sleeps;  // the last of each thread that slept among others

  std::vector<FILE*> streams{stdin, stdout, stderr};  // the program's FILE* is an index plus one
  std::vector<ExitHandler> exit_handlers;
  std::vector<ExitHandler> thread_exit_handlers;
  std::vector<ExitHandler> quick_exit_handlers;
  bool is_quick_exit = false;  // once quick_exit is called
  std::vector<Folder> folders;
  // What scandir has read of its folder, each entry as the program's struct dirent, and the blocks that it keeps.
  std::vector<std::string> scanned_entries;
  std::vector<Address> kept_entries;
  std::vector<Walk> walks;  // the innermost last, as the program's routine may walk too
  // The host's compiled regular expressions; the program's regex_t names its own by its index plus one.
  std::vector<std::unique_ptr<regex_t>> patterns;
  std::list<MemoryStream> memory_streams;  // where the host's stream keeps pointers into each

  std::string program_name;     // the last part of argv[0], as warn and err name the program
  std::string invocation_name;  // argv[0] whole, as error names the program
  // The place of the last message of error_at_line, which error_one_per_line does not repeat.
  std::optional<std::string> error_file;
  unsigned error_line = 0;

  std::map<int, SignalAction> signal_actions;
  uint64_t blocked_signals = 0;      // signal N is bit N - 1
  uint64_t pending_signals = 0;      // sent to the process while every thread blocked them
  std::map<int, int> pending_codes;  // the si_code of each, by signal
  PendingSignals thread_signals;     // sent to the running thread, while it blocks them or before it ran
  uint64_t handled_signals = 0;      // handlers called so far
  uint64_t suspended_mask = 0;       // the mask before sigsuspend, and the handlers called until it began
  uint64_t handled_when_suspended = 0;
  Address signal_information = 0;    // what a handler that asks for it gets
  Address null_member_pointers = 0;  // what a handler for a pointer to member gets for a thrown nullptr
  // The runs of the running thread that a signal interrupted, innermost last.
  std::vector<Interrupted> interrupted;
  Address interrupt_return = 0;  // where the handlers of those return

  // How this simulator was started, up to the program's file: a QX program that the program executes runs so.
  std::vector<std::string> simulator_command;

  // The limits of the memory that the program sees, which are not the simulator's.
  std::map<int, rlimit> memory_limits;
  std::string dynamic_loading_error;  // for dlerror
  Address calendar_time = 0;          // the result of gmtime and localtime
  Address user_record = 0;            // of getpwuid and getpwnam
  Address locale_numbers = 0;         // of localeconv
  Address thread_locale = 0;          // of uselocale: null while the thread uses the global one
  // The names of the global locale's categories, by setlocale's numbers, and last the name that LC_ALL gave the
  // categories that only glibc has; only LC_CTYPE's changes what a routine does.
  std::array<std::string, 7> locale_names{"C", "C", "C", "C", "C", "C", "C"};
  Address random_seed = 0;  // of seed48
  // The states of random that initstate made, by the program's block that names each. The host's random works on its
  // own copy: the program's block is not written. The host's first state is named by a block made when it is asked for.
  std::map<Address, std::vector<char>> random_states;
  std::map<const char*, Address> random_state_names;

  std::map<Address, Thrown> exceptions;  // by the address of the unwinder's header
  std::vector<Address> caught;           // by the running handlers, innermost last
  Address terminate_handler = 0;         // null for the library's own
  Address unexpected_handler = 0;
  Address new_handler = 0;

  const char* readable(Address address, uint64_t size) const {
    return reinterpret_cast<char*>(memory.at(address, size, kRead));
  }
  char* writable(Address address, uint64_t size) const {
    return reinterpret_cast<char*>(memory.at(address, size, kWrite));
  }
  void write(Address address, std::string_view bytes) const;
  void write_string(Address address, std::string_view text) const;

  // The string at the address, which needs no terminator if it is `limit` bytes long.
  std::string_view string(Address address, uint64_t limit) const;
  std::wstring wide_string(Address address, uint64_t limit = UINT64_MAX) const;

  Address duplicate(std::string_view text);

  // A copy that lasts, for texts that the program does not free. Null stays null.
  Address constant(const char* text);

  // Ends the program as _exit does: what its streams hold unwritten is lost.
  [[noreturn]] void end_at_once(int status);
  // Ends it so as the default action of the signal does, with the status that a shell reports.
  [[noreturn]] void end_by_signal(int number);

  FILE* stream(Address handle) const;
  Address handle_of(FILE* stream);

 private:
  [[noreturn]] void end_with(int status, int signal);

  std::map<std::string, Address> constants_;
};

// A new copy of the program's thread-local data: 0 when it has none, or when memory is used up.
Address copy_thread_data(Process& process);
// A new ThreadBlock for a thread with this thread-local data, or 0.
Address new_thread_block(Process& process, Address thread_data);

}  // namespace qx
