#include "messages.h"

#include <fcntl.h>
#include <unistd.h>

namespace qx {
namespace {

constexpr int kStandardError = 2;
// Above those that a program opens in the usual way, which get the lowest free number. A small limit of open files
// leaves only the low numbers.
constexpr int kPreferredDescriptors[] = {200, kStandardError + 1};

std::FILE* own_stream = nullptr;
int own_descriptor = -1;

}  // namespace

void open_messages() {
  if (own_stream) return;
  for (int lowest : kPreferredDescriptors) {
    const int copy = fcntl(kStandardError, F_DUPFD_CLOEXEC, lowest);
    if (copy < 0) continue;
    own_stream = fdopen(copy, "w");
    if (!own_stream) {
      close(copy);
      return;
    }
    own_descriptor = copy;
    std::setvbuf(own_stream, nullptr, _IOLBF, BUFSIZ);
    return;
  }
}

std::FILE* messages() { return own_stream ? own_stream : stderr; }

bool is_messages_descriptor(int descriptor) { return own_stream && descriptor == own_descriptor; }

}  // namespace qx
