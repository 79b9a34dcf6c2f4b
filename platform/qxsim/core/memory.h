// The simulated program's address space. It is one reserved range of the host's, so that what is contiguous for the
// program is contiguous for the host and a pointer into it stays valid; runs of pages say what may be touched.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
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

  // Takes every access away from the pages that the range touches.
  void unmap(uint64_t address, uint64_t size);

  // Forbidden bytes of mapped pages allow no access, whatever their pages allow. The checked heap forbids its guards,
  // its freed blocks and what it has not handed out.
  void forbid(uint64_t address, uint64_t size) { set_forbidden(address, size, true); }
  void allow(uint64_t address, uint64_t size) { set_forbidden(address, size, false); }

  // The host's pointer to a range, or null unless all of it allows the access. An empty range is always allowed.
  uint8_t* find(uint64_t address, uint64_t size, Access access) const {
    const uint64_t page = address / kPage;
    if (address < kSize && size <= kPage - address % kPage && (pages_[page] & (access | kGuarded)) == access)
      return base_ + address;
    return find_slowly(address, size, access);
  }

  // Likewise, but faults in place of giving null.
  uint8_t* at(uint64_t address, uint64_t size, Access access) const {
    if (uint8_t* host = find(address, size, access)) return host;
    refuse(address, size, access);
  }

  // Whether the pages of the range allow the access, whatever bytes of them are forbidden.
  bool pages_allow(uint64_t address, uint64_t size, Access access) const {
    const Range run = run_around(address, access);
    return run.end && size <= run.end - address;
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

  // Says, for the message of a refused access, what lies at an address: ", 4 bytes past the end of ...". May be null.
  std::function<std::string(uint64_t address)> explain;

 private:
  // In `pages_`, beside the `Access` bits: the page has forbidden bytes.
  static constexpr uint8_t kGuarded = 8;

  uint8_t* find_slowly(uint64_t address, uint64_t size, Access access) const;
  uint8_t* find_in_runs(uint64_t address, uint64_t size, Access access) const;
  bool any_forbidden(uint64_t address, uint64_t size) const;
  uint64_t first_forbidden(uint64_t address, uint64_t end) const;
  void set_forbidden(uint64_t address, uint64_t size, bool forbidden);
  [[noreturn]] void refuse(uint64_t address, uint64_t size, Access access) const;

  uint8_t* base_;
  std::map<uint64_t, uint64_t> runs_[3];  // begin -> end, for each `Access` bit
  uint8_t* pages_;                        // the bits that each page has been found to have, and kGuarded
  uint8_t* forbidden_ = nullptr;          // a bit for each byte, reserved when the first is forbidden
  std::set<uint64_t> guarded_pages_;      // the numbers of the pages with kGuarded
};

}  // namespace qx
