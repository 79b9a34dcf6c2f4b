#include "library/process.h"

#include <stdio_ext.h>

#include <algorithm>
#include <cstring>

namespace qx {

static_assert(offsetof(ThreadBlock, monitor_area) == 0x18, "compiled code loads it from there");

namespace {

Address heap_end(Address begin, uint64_t limit) {
  const Address highest = Machine::kStackBottom - 2 * kReadableSlack;
  return begin < highest && limit < highest - begin ? begin + limit : highest;
}

}  // namespace

Process::Process(Machine& machine, Address heap_begin)
    : machine(machine),
      memory(machine.memory),
      heap(memory, heap_begin, heap_end(heap_begin, machine.heap_limit), machine.strict) {}

void Process::write(Address address, std::string_view bytes) const {
  if (!bytes.empty()) std::memmove(writable(address, bytes.size()), bytes.data(), bytes.size());
}

void Process::write_string(Address address, std::string_view text) const {
  write(address, text);
  memory.store(address + text.size(), '\0');
}

std::string_view Process::string(Address address, uint64_t limit) const {
  uint64_t available = std::min(limit, memory.bytes_left(address, kRead));
  const char* text = readable(address, available);
  size_t length = available ? strnlen(text, available) : 0;
  if (length == available && length < limit) readable(address + length, 1);
  return {text, length};
}

std::wstring Process::wide_string(Address address, uint64_t limit) const {
  std::wstring text;
  for (; text.size() < limit; address += sizeof(wchar_t)) {
    wchar_t character = memory.load<wchar_t>(address);
    if (!character) break;
    text += character;
  }
  return text;
}

Address Process::duplicate(std::string_view text) {
  Address copy = heap.allocate(text.size() + 1);
  if (copy) write_string(copy, text);
  return copy;
}

Address Process::constant(const char* text) {
  if (!text) return 0;
  Address& copy = constants_[text];
  if (!copy) copy = heap.allocate(std::strlen(text) + 1);
  write_string(copy, text);
  return copy;
}

void Process::end_at_once(int status) { end_with(status, 0); }

void Process::end_by_signal(int number) { end_with(kSignalledStatus + number, number); }

void Process::end_with(int status, int signal) {
  for (FILE* open : streams) {
    if (open) __fpurge(open);
  }
  throw Exit{status, signal};
}

FILE* Process::stream(Address handle) const {
  if (handle - 1 >= streams.size() || !streams[handle - 1]) throw Fault(hex(handle) + " is not an open stream");
  return streams[handle - 1];
}

Address Process::handle_of(FILE* stream) {
  if (!stream) return 0;
  auto known = std::find(streams.begin(), streams.end(), stream);
  if (known == streams.end()) known = streams.insert(known, stream);
  return known - streams.begin() + 1;
}

}  // namespace qx
