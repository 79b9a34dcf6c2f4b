/*
 * Decides which bytes the simulated program may touch and turns its addresses into host pointers.
 * The runs are the authority, and `map` and `unmap` edit them. `pages_` only caches their answers,
 * a byte for each page, filled when a slow lookup succeeds: a missing access bit there means not
 * yet found, not refused. Forbidden bytes are a second layer, a bit map that exists once
 * `set_forbidden` has run, and kGuarded keeps lookups in its pages off the short path of `find`.
 */
#include "core/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace qx {
namespace {

constexpr uint64_t kPages = Memory::kSize / Memory::kPage;

// Anonymous pages start as zero and take host memory only once they are touched, so a reservation
// may be far larger than what is ever used.
uint8_t* reserve(uint64_t size, int protection) {
  void* const host = mmap(nullptr, size, protection, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (host == MAP_FAILED) throw Fault(std::string("cannot reserve the address space: ") + std::strerror(errno));
  return static_cast<uint8_t*>(host);
}

uint64_t round_down(uint64_t value, uint64_t unit) { return value / unit * unit; }
uint64_t round_up(uint64_t value, uint64_t unit) { return round_down(value + unit - 1, unit); }

// Joins the new run with those that it meets.
void add_run(std::map<uint64_t, uint64_t>& runs, uint64_t begin, uint64_t end) {
  // A run that begins exactly at `end` is joined too, as is one that ends at `begin`:
  // 0x1000-0x2000 and 0x2000-0x3000 become 0x1000-0x3000. So a range that crosses from one mapping
  // into the next still lies in a single run.
  auto run = runs.upper_bound(end);
  while (run != runs.begin() && (--run)->second >= begin) {
    begin = std::min(begin, run->first);
    end = std::max(end, run->second);
    run = runs.erase(run);
  }
  runs.emplace(begin, end);
}

// Cuts the range out of the runs that it meets.
void remove_run(std::map<uint64_t, uint64_t>& runs, uint64_t begin, uint64_t end) {
  auto run = runs.upper_bound(end);
  while (run != runs.begin() && (--run)->second > begin) {
    const uint64_t run_begin = run->first, run_end = run->second;
    run = runs.erase(run);
    // A cut from the middle leaves two pieces: 0x1000-0x5000 without 0x2000-0x3000 gives
    // 0x3000-0x5000 here and 0x1000-0x2000 below.
    if (run_end > end) runs.emplace(end, run_end);
    if (run_begin < begin) runs.emplace(run_begin, begin);
    run = runs.upper_bound(std::min(begin, run_begin));
  }
}

}  // namespace

std::string hex(uint64_t value) {
  char text[sizeof "0x" + 16];
  std::snprintf(text, sizeof text, "0x%" PRIx64, value);
  return text;
}

Memory::Memory() : base_(reserve(kSize, PROT_NONE)), pages_(reserve(kPages, PROT_READ | PROT_WRITE)) {}

Memory::~Memory() {
  munmap(base_, kSize);
  munmap(pages_, kPages);
  if (forbidden_) munmap(forbidden_, kSize / 8);
}

uint8_t* Memory::map(uint64_t address, uint64_t size, unsigned access) {
  const std::string failure = "cannot map " + std::to_string(size) + " bytes at " + hex(address);
  // Comparing with what is left above the address avoids `address + size`, which could wrap for a
  // huge size.
  if (address >= kSize || size > kSize - address) throw Fault(failure);
  if (size == 0) return base_ + address;

  // mprotect wants a multiple of the host's page, which may be larger than kPage. The runs still
  // go by kPage, so the program gains no access to the extra bytes.
  const uint64_t host_page = sysconf(_SC_PAGESIZE);
  const uint64_t host_begin = round_down(address, host_page);
  if (mprotect(base_ + host_begin, address + size - host_begin, PROT_READ | PROT_WRITE) != 0) throw Fault(failure);

  const uint64_t begin = round_down(address, kPage), end = round_up(address + size, kPage);
  for (Access bit : {kRead, kWrite, kExecute})
    if (access & bit) add_run(runs_[__builtin_ctz(bit)], begin, end);
  return base_ + address;
}

void Memory::unmap(uint64_t address, uint64_t size) {
  const uint64_t begin = round_down(address, kPage), end = round_up(address + size, kPage);
  for (auto& runs : runs_) remove_run(runs, begin, end);
  // The cached bits must go, or `find` would keep allowing the access without asking the runs.
  // kGuarded stays because the forbidden bits of the page stay as well.
  for (uint64_t page = begin / kPage; page < end / kPage; ++page) pages_[page] &= kGuarded;
}

void Memory::set_forbidden(uint64_t address, uint64_t size, bool forbidden) {
  if (!forbidden_) forbidden_ = reserve(kSize / 8, PROT_READ | PROT_WRITE);
  // Allowing bytes marks the pages as well, and nothing clears the mark: it means that the bit map
  // has to be asked, not that a byte is forbidden now.
  for (uint64_t page = address / kPage; page < round_up(address + size, kPage) / kPage; ++page) {
    if (!(pages_[page] & kGuarded)) guarded_pages_.insert(page);
    pages_[page] |= kGuarded;
  }
  for (uint64_t end = address + size; address < end; ++address) {
    // Whole bytes of the map at once where the range allows.
    if (address % 8 == 0 && end - address >= 8) {
      const uint64_t bytes = (end - address) / 8;
      std::memset(forbidden_ + address / 8, forbidden ? 0xff : 0, bytes);
      // One less than the bytes covered, as the loop adds the last. For 0x1003 to 0x1015, five
      // single bits lead up to 0x1008, one whole byte covers 0x1008 to 0x100f, and five single
      // bits finish.
      address += 8 * bytes - 1;
      continue;
    }
    const uint8_t bit = uint8_t{1} << address % 8;
    forbidden_[address / 8] = forbidden ? forbidden_[address / 8] | bit : forbidden_[address / 8] & ~bit;
  }
}

bool Memory::any_forbidden(uint64_t address, uint64_t size) const {
  for (uint64_t end = address + size; address < end; ++address) {
    if (address % 8 == 0 && end - address >= 8) {
      if (forbidden_[address / 8]) return true;
      address += 7;
    } else if (forbidden_[address / 8] >> address % 8 & 1) {
      return true;
    }
  }
  return false;
}

// Gives `end` if nothing is forbidden. Only guarded pages are searched, so a long run with few of
// them costs little.
uint64_t Memory::first_forbidden(uint64_t address, uint64_t end) const {
  for (auto page = guarded_pages_.lower_bound(address / kPage); page != guarded_pages_.end() && *page * kPage < end;
       ++page) {
    const uint64_t stop = std::min(end, (*page + 1) * kPage);
    for (uint64_t at = std::max(address, *page * kPage); at < stop; ++at) {
      if (at % 8 == 0 && forbidden_[at / 8] == 0 && stop - at >= 8)
        at += 7;
      else if (forbidden_[at / 8] >> at % 8 & 1)
        return at;
    }
  }
  return end;
}

Memory::Range Memory::run_around(uint64_t address, Access access) const {
  const auto& runs = runs_[__builtin_ctz(access)];
  auto run = runs.upper_bound(address);
  // The run before the first one that begins past the address is the only one that can hold it. An
  // `end` of 0 stands for no run, since a real run ends above its beginning.
  if (run == runs.begin() || (--run)->second <= address) return {};
  return {run->first, run->second};
}

uint64_t Memory::bytes_left(uint64_t address, Access access) const {
  const Range run = run_around(address, access);
  if (!run.end) return 0;
  return (forbidden_ ? first_forbidden(address, run.end) : run.end) - address;
}

uint8_t* Memory::find_slowly(uint64_t address, uint64_t size, Access access) const {
  const uint64_t page = address / kPage;
  const bool within_page = address < kSize && size <= kPage - address % kPage;
  uint8_t* const host = within_page && (pages_[page] & access) ? base_ + address : find_in_runs(address, size, access);
  // `size` is tested before `pages_[page]` because an empty range may have an address beyond the
  // table.
  return host && size && (pages_[page] & kGuarded || !within_page) && forbidden_ && any_forbidden(address, size)
             ? nullptr
             : host;
}

uint8_t* Memory::find_in_runs(uint64_t address, uint64_t size, Access access) const {
  // Null would mean refused, so even an address outside the reservation gets some pointer into it.
  if (size == 0) return base_ + address % kSize;
  // Only the range itself is looked at for forbidden bytes: the run may be the whole stack, whose pages the monitor
  // under --strict guards one by one as the stack grows.
  const Range run = run_around(address, access);
  if (!run.end || size > run.end - address) return nullptr;
  if (forbidden_ && first_forbidden(address, address + size) != address + size) return nullptr;
  // Only the first page is noted, even if the range covers more; the others are noted when a
  // lookup begins in them.
  pages_[address / kPage] |= access;
  return base_ + address;
}

const char* Memory::string(uint64_t address) const {
  const uint8_t* const text = at(address, 1, kRead);
  const uint64_t readable = bytes_left(address, kRead);
  // `at` has shown that the first byte is readable, so the search covers at least one byte.
  // Without a terminator, the fault names the first byte past the readable ones.
  if (!std::memchr(text, 0, readable)) refuse(address + readable, 1, kRead);
  return reinterpret_cast<const char*>(text);
}

// The message gives the whole access, but `explain` gets the refused byte. For 8 bytes at 0x1ffc
// with nothing mapped from 0x2000 on, it is asked about 0x2000.
void Memory::refuse(uint64_t address, uint64_t size, Access access) const {
  // The first byte that is refused is the one to explain.
  uint64_t refused = address;
  while (refused + 1 < address + size && find(refused, 1, access)) ++refused;
  throw Fault(std::string(access == kWrite ? "cannot write " : "cannot read ") + std::to_string(size) +
              (size == 1 ? " byte at " : " bytes at ") + hex(address) + (explain ? explain(refused) : ""));
}

}  // namespace qx
