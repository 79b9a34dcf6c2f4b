// The simulated program's address space. It is one reserved range of the host's, so that what is contiguous for the
// program is contiguous for the host and a pointer into it stays valid; runs of pages say what may be touched.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

namespace qx {

// Stops the program. Whoever catches it adds the address and the routine's name.
struct Fault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string hex(uint64_t value);

enum Access : uint8_t { kRead = 1, kWrite = 2, kExecute = 4 };

class Memory {
 public:
  static constexpr uint64_t kSize = uint64_t{1} << 36;  // every address lies below
  static constexpr uint64_t kPage = 0x1000;

  struct Range {
    uint64_t begin = 0;
    uint64_t end = 0;
  };

  Memory();
  ~Memory();
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  // Adds the `Access` bits to every page that the range touches; a new page is zero. The host may write through the
  // result whatever the bits are, which is how read-only segments are filled. Faults if the range cannot be had.
  uint8_t* map(uint64_t address, uint64_t size, unsigned access);

  // The host's pointer to a range, or null unless all of it allows the access. An empty range is always allowed.
  uint8_t* find(uint64_t address, uint64_t size, Access access) const {
    const uint64_t page = address / kPage;
    if (address < kSize && size <= kPage - address % kPage && (pages_[page] & access)) return base_ + address;
    return find_in_runs(address, size, access);
  }

  // Likewise, but faults in place of giving null.
  uint8_t* at(uint64_t address, uint64_t size, Access access) const {
    if (uint8_t* host = find(address, size, access)) return host;
    refuse(address, size, access);
  }

  template <typename T>
  T load(uint64_t address) const {
    T value;
    __builtin_memcpy(&value, at(address, sizeof(T), kRead), sizeof(T));
    return value;
  }

  template <typename T>
  void store(uint64_t address, T value) {
    __builtin_memcpy(at(address, sizeof(T), kWrite), &value, sizeof(T));
  }

  // The longest run of pages around the address that allow the access; empty if its own page does not.
  Range run_around(uint64_t address, Access access) const;

  // How many bytes from the address on allow the access.
  uint64_t bytes_left(uint64_t address, Access access) const;

  // The string at the address. Faults unless it is readable up to its terminator.
  const char* string(uint64_t address) const;

  // The program's address of a host pointer that came from this memory.
  uint64_t address_of(const void* host) const { return static_cast<const uint8_t*>(host) - base_; }

 private:
  uint8_t* find_in_runs(uint64_t address, uint64_t size, Access access) const;
  [[noreturn]] void refuse(uint64_t address, uint64_t size, Access access) const;

  uint8_t* base_;
  std::map<uint64_t, uint64_t> runs_[3];  // begin -> end, for each `Access` bit
  uint8_t* pages_;                        // the bits that each page has been found to have; none is ever taken away
};

}  // namespace qx
