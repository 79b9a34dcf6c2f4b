// getopt, getopt_long and getopt_long_only, carried out by the host's own over the program's arguments, so that a
// program reads its command line as it would on the host: the same order of permutation, abbreviations and messages.

#include <getopt.h>

#include <vector>

#include "library/library.h"

namespace qx {
namespace {

// What libc.s keeps for the program, in this order: optarg, optind, opterr and optopt.
struct OptionState {
  Address argument;
  int index, reports_errors, option;
};

// QX's struct option, laid out as the host's, with the program's addresses.
struct LongOption {
  Address name;
  int has_argument;
  Address flag;
  int value;
};

// Runs the host's parser over host pointers into the program's strings, then gives the program the order that it
// leaves and its state. Its own state between calls, within an argument such as -abc, points into the same strings.
template <class Parse>
int parse(Process& process, int count, Address arguments, OptionState* state, Parse parse_on_host) {
  Memory& memory = process.memory;
  std::vector<char*> host(std::max(count, 0) + 1, nullptr);
  for (int i = 0; i < count; ++i) host[i] = const_cast<char*>(memory.string(memory.load<Address>(arguments + i * kSlot)));
  optind = state->index;
  opterr = state->reports_errors;
  int result = parse_on_host(count, host.data());
  for (int i = 0; i < count; ++i) memory.store(arguments + i * kSlot, memory.address_of(host[i]));
  state->argument = optarg ? memory.address_of(optarg) : 0;
  state->index = optind;
  state->option = optopt;
  return result;
}

// The host's form of the program's table of long options, up to the entry with no name.
std::vector<option> long_options(Process& process, Address table) {
  std::vector<option> host;
  for (;; table += sizeof(LongOption)) {
    auto entry = process.memory.load<LongOption>(table);
    if (!entry.name) break;
    int* flag = entry.flag ? reinterpret_cast<int*>(process.memory.at(entry.flag, sizeof(int), kWrite)) : nullptr;
    host.push_back({process.memory.string(entry.name), entry.has_argument, flag, entry.value});
  }
  host.push_back({});
  return host;
}

// Which of them libc.s calls for.
enum Parser { kShort, kLong, kLongOnly };

int parse_options(Process& process, int count, Address arguments, const char* options, Address table, Address index,
                  OptionState* state, int parser) {
  if (parser == kShort)
    return parse(process, count, arguments, state, [&](int n, char** host) { return getopt(n, host, options); });
  std::vector<option> host_table = long_options(process, table);
  int* host_index = index ? reinterpret_cast<int*>(process.memory.at(index, sizeof(int), kWrite)) : nullptr;
  return parse(process, count, arguments, state, [&](int n, char** host) {
    return (parser == kLongOnly ? getopt_long_only : getopt_long)(n, host, options, host_table.data(), host_index);
  });
}

}  // namespace

void add_options(Library& library) {
  library.begin_group(nullptr);
  library.add("parse_options", parse_options);
}

}  // namespace qx
