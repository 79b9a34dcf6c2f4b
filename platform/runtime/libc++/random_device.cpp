// std::random_device: the numbers are read from the file that its token names, /dev/urandom unless the program
// names another, through the C library as any file is.

#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <limits>
#include <random>
#include <string>
#include <system_error>

_LIBCPP_BEGIN_NAMESPACE_STD

namespace {

// The request that asks one of the system's random devices how many bits of entropy it holds.
constexpr unsigned long kEntropyCount = 0x80045200;

}  // namespace

random_device::random_device(const string& token) : __f_(open(token.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (__f_ < 0) __throw_system_error(errno, ("random_device failed to open " + token).c_str());
}

random_device::~random_device() { close(__f_); }

random_device::result_type random_device::operator()() {
  result_type number;
  char* bytes = reinterpret_cast<char*>(&number);
  for (size_t got = 0; got < sizeof number;) {
    ssize_t read_now = read(__f_, bytes + got, sizeof number - got);
    if (read_now == 0) __throw_system_error(ENODATA, "random_device got EOF");
    if (read_now < 0 && errno != EINTR) __throw_system_error(errno, "random_device got an unexpected error");
    if (read_now > 0) got += read_now;
  }
  return number;
}

// A file that is no random device has none.
double random_device::entropy() const noexcept {
  int bits = 0;
  if (ioctl(__f_, kEntropyCount, &bits) < 0 || bits < 0) return 0;
  return bits < numeric_limits<result_type>::digits ? bits : numeric_limits<result_type>::digits;
}

_LIBCPP_END_NAMESPACE_STD
