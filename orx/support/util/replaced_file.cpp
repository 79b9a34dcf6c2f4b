/*
 * Writes a file beside its target and swaps it in by renaming. Opening resolves the target and
 * picks one of two ways, and `temporary` records which: a name there means commit must rename and
 * discard must unlink, while an empty one means the stream writes to the target itself. A
 * successful open is followed by either commit or discard, and both leave the stream null and the
 * name empty.
 */
#include "util/replaced_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// A new file gets what fopen would give it; a replaced one keeps its own permissions.
mode_t mode_for(const struct stat* old) {
  if (old) return old->st_mode & 07777;
  // The mask can only be read by setting it, so the second call puts it back. A mask of 022 gives
  // 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool open_in_place(replaced_file& file) {
  file.temporary.clear();
  file.stream = fopen(file.target.c_str(), "w");
  return file.stream != nullptr;
}

}  // namespace

bool replaced_file_open(replaced_file& file, const char* name) {
  file.target = name;
  struct stat old;
  const bool exists = stat(name, &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return open_in_place(file);
  // Through a link the file that it leads to is replaced, not the link.
  if (char resolved[PATH_MAX]; exists && realpath(name, resolved)) file.target = resolved;

  // The name "out/a.o" gives the template "out/.a.o.XXXXXX". Staying in the target's folder keeps
  // the rename within one file system.
  const size_t slash = file.target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : file.target.substr(0, slash + 1);
  const std::string base = file.target.substr(folder.size());
  std::string temporary = folder + "." + base + ".XXXXXX";
  const int descriptor = mkstemp(temporary.data());
  // A folder that takes no new file may still hold a file that can be written.
  if (descriptor < 0) return open_in_place(file);
  // mkstemp creates the file for its owner alone, so the mode is set explicitly.
  fchmod(descriptor, mode_for(exists ? &old : nullptr));
  file.stream = fdopen(descriptor, "w");
  if (!file.stream) {
    // close and unlink may overwrite errno, and the caller needs the reason that fdopen gave.
    const int error = errno;
    close(descriptor);
    unlink(temporary.c_str());
    errno = error;
    return false;
  }
  file.temporary = temporary;
  return true;
}

bool replaced_file_commit(replaced_file& file) {
  const bool written = !ferror(file.stream);
  const bool closed = fclose(file.stream) == 0;
  file.stream = nullptr;
  // ferror tells that a write failed but not why, hence the general EIO; a failed fclose brings
  // its own errno.
  const int error = closed ? (written ? 0 : EIO) : errno;
  if (file.temporary.empty()) {
    errno = error;
    return error == 0;
  }
  const bool placed = error == 0 && rename(file.temporary.c_str(), file.target.c_str()) == 0;
  const int rename_error = errno;
  if (!placed) unlink(file.temporary.c_str());
  file.temporary.clear();
  errno = error ? error : rename_error;
  return placed;
}

void replaced_file_discard(replaced_file& file) {
  if (file.stream) fclose(file.stream);
  file.stream = nullptr;
  if (!file.temporary.empty()) unlink(file.temporary.c_str());
  file.temporary.clear();
}

bool same_file(const char* first, const char* second) {
  struct stat one, other;
  return first && second && stat(first, &one) == 0 && stat(second, &other) == 0 && S_ISREG(one.st_mode) &&
         one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}
