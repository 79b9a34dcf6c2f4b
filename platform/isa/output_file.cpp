/*
 * Replaces a file by writing a temporary one in the same folder and renaming it once the write and
 * the close have both succeeded. The helpers pass failures up as text, with "" for success, and
 * the first failure is the one reported.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qx {
namespace {

constexpr unsigned kTries = 100;

// The reason, or "".
std::string write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno, so a full device is given as the reason.
    if (written <= 0) return std::strerror(written < 0 ? errno : ENOSPC);
    bytes.remove_prefix(written);
  }
  return "";
}

std::string write_through(const std::string& path, std::string_view bytes, mode_t mode) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (descriptor < 0) return std::strerror(errno);
  std::string failure = write_all(descriptor, bytes);
  // Some file systems report a failed write as late as close.
  if (close(descriptor) != 0 && failure.empty()) failure = std::strerror(errno);
  return failure;
}

}  // namespace

std::string write_whole_file(const std::string& path, std::string_view bytes, mode_t mode) {
  struct stat status;
  // lstat does not follow links, so a symbolic link is written through and not replaced.
  const bool exists = lstat(path.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode)) return write_through(path, bytes, mode);

  int descriptor = -1;
  std::string temporary;
  for (unsigned attempt = 0; descriptor < 0 && attempt < kTries; ++attempt) {
    temporary = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    // O_EXCL refuses a name that is already taken, and the loop tries the next one.
    descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    // A file that may be written in a folder that may not.
    if (descriptor < 0 && exists && errno == EACCES) return write_through(path, bytes, mode);
    if (descriptor < 0 && errno != EEXIST) return std::strerror(errno);
  }
  if (descriptor < 0) return std::strerror(EEXIST);
  std::string failure = write_all(descriptor, bytes);
  if (close(descriptor) != 0 && failure.empty()) failure = std::strerror(errno);
  if (failure.empty() && rename(temporary.c_str(), path.c_str()) != 0) failure = std::strerror(errno);
  if (!failure.empty()) unlink(temporary.c_str());
  return failure;
}

}  // namespace qx
