// The operations of std::filesystem over the POSIX calls of the C library, filesystem_error and the file clock.

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "filesystem_failure.h"

// Carries out each operation with one or a few POSIX calls and turns errno into an error_code.
// Most operations begin with a Failure that holds the operation's name, its paths and the caller's
// error_code, and what goes wrong is passed to its report. Many look at a file through examine,
// which separates a missing file from one whose status could not be learned. Inner steps often
// collect errors in a local error_code first, so that the outer operation can report them under
// its own name. The composite operations, such as copying and removing trees, are built from the
// simple ones and from directory_iterator.
_LIBCPP_BEGIN_NAMESPACE_FILESYSTEM

namespace {

// mkdir takes the process's umask away from this: with a umask of 022 a new folder gets 0755.
constexpr mode_t kNewDirectoryMode = 0777;
constexpr size_t kCopyBuffer = 1 << 16;

// ENOTDIR counts as absence too: it comes when a name in the middle of the path is a file, as in
// "notes.txt/a", and then nothing can exist at the end.
bool is_not_found(int number) { return number == ENOENT || number == ENOTDIR; }

file_type type_of(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return file_type::regular;
    case S_IFDIR: return file_type::directory;
    case S_IFLNK: return file_type::symlink;
    case S_IFBLK: return file_type::block;
    case S_IFCHR: return file_type::character;
    case S_IFIFO: return file_type::fifo;
    case S_IFSOCK: return file_type::socket;
    // A file of an unlisted kind is still there, so it gets `unknown`, which counts as existing.
    // `none` is kept for a status that could not be learned.
    default: return file_type::unknown;
  }
}

// The status of a file, by stat or lstat; a file that is not there is a status, whose error the caller may want.
file_status examine(const path& p, struct stat* info, error_code* code, bool follow) {
  // When the call fails `info` is not filled in, so callers must check the status or the error
  // before they read it.
  if ((follow ? stat(p.c_str(), info) : lstat(p.c_str(), info)) != 0) {
    // errno is saved at once, since a later call may overwrite it.
    int number = errno;
    if (code) *code = error_of(number);
    return file_status(is_not_found(number) ? file_type::not_found : file_type::none);
  }
  // Clearing on success lets the callers test the error alone, and use one error_code for several
  // files in turn.
  if (code) code->clear();
  // 07777 keeps the set-id and sticky bits along with the nine permission bits. A mode of 0100644
  // gives a regular file with 0644.
  return file_status(type_of(info->st_mode), static_cast<perms>(info->st_mode & 07777));
}

// The status for the throwing forms: only a failure other than the file's absence is an error.
file_status status_for(const char* what, const path& p, error_code* code, bool follow) {
  Failure failure(what, code, &p);
  struct stat info;
  error_code error;
  file_status status = examine(p, &info, &error, follow);
  // A missing file fills the caller's error_code but is not reported, so the form without an
  // error_code gets a not_found status and no exception.
  if (status.type() == file_type::not_found && code) *code = error;
  if (status.type() == file_type::none) failure.report(error);
  return status;
}

// Whether the file clock reaches the time: its nanoseconds are a long long, which ends in 1678 and 2262.
bool reaches(const timespec& time) {
  using limits = numeric_limits<file_time_type::rep>;
  constexpr long long kPerSecond = 1000000000;
  // The first and last whole seconds that hold every one of their nanoseconds.
  constexpr long long kFirst = limits::min() / kPerSecond, kLast = limits::max() / kPerSecond - 1;
  // For a 64-bit count the maximum is 9223372036854775807, so second 9223372036 is cut off after
  // 854775807 nanoseconds and the last full one is 9223372035. The low end needs no such step:
  // nanoseconds are added upward from the second.
  return time.tv_sec >= kFirst && time.tv_sec <= kLast;
}

// Nanoseconds count only when the seconds are equal: {6, 100} is later than {5, 900}.
bool is_later(const timespec& one, const timespec& other) {
  return one.tv_sec != other.tv_sec ? one.tv_sec > other.tv_sec : one.tv_nsec > other.tv_nsec;
}

// The nanoseconds are added even before 1970: half a second before the epoch is {-1, 500000000},
// and the sum is -500000000. Times from a file go through reaches first, since the multiplication
// could overflow.
file_time_type time_of(const timespec& time) {
  return file_time_type(chrono::duration_cast<file_time_type::duration>(chrono::seconds(time.tv_sec)) +
                        chrono::nanoseconds(time.tv_nsec));
}

timespec timespec_of(file_time_type time) {
  auto since = time.time_since_epoch();
  // floor, unlike a plain cast, rounds toward the past, so the rest is not negative. Half a second
  // before the epoch becomes {-1, 500000000}; truncation would give {0, -500000000}, which
  // utimensat rejects.
  auto seconds = chrono::floor<chrono::seconds>(since);
  return timespec{static_cast<time_t>(seconds.count()),
                  static_cast<long>(chrono::duration_cast<chrono::nanoseconds>(since - seconds).count())};
}

// Copies the bytes of an open file into another.
bool copy_contents(int from, int to) {
  std::vector<char> buffer(kCopyBuffer);
  for (;;) {
    ssize_t got = read(from, buffer.data(), buffer.size());
    // A read of zero bytes is the end of the file. On false the caller takes the reason from
    // errno.
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take fewer bytes than it was offered, so the rest is offered again from where it
    // stopped. An interrupted write adds nothing and is tried again at the same place.
    for (ssize_t written = 0; written < got;) {
      ssize_t now = write(to, buffer.data() + written, got - written);
      if (now < 0 && errno != EINTR) return false;
      if (now > 0) written += now;
    }
  }
}

// `wanted` may join several options, and one of them being set is enough.
bool has(copy_options options, copy_options wanted) { return (options & wanted) != copy_options::none; }

path current_folder(error_code* code) {
  char here[PATH_MAX];
  // On success the error_code is left alone, so callers pass a fresh one; it must not be null.
  if (!getcwd(here, sizeof here)) {
    *code = last_error();
    return path();
  }
  return path(here);
}

}  // namespace

file_status __status(const path& p, error_code* code) { return status_for("in status", p, code, true); }

// Looks at a link itself, where __status looks at what it leads to.
file_status __symlink_status(const path& p, error_code* code) {
  return status_for("in symlink_status", p, code, false);
}

uintmax_t __file_size(const path& p, error_code* code) {
  Failure failure("in file_size", code, &p);
  struct stat info;
  error_code error;
  file_status status = examine(p, &info, &error, true);
  // Here a missing file is an error, unlike in __status. The failure value is -1 as uintmax_t, the
  // largest value of the type.
  if (error) return failure.report(error, uintmax_t(-1));
  if (!is_regular_file(status))
    return failure.report(error_of(is_directory(status) ? EISDIR : EOPNOTSUPP), uintmax_t(-1));
  return info.st_size;
}

uintmax_t __hard_link_count(const path& p, error_code* code) {
  Failure failure("in hard_link_count", code, &p);
  struct stat info;
  error_code error;
  examine(p, &info, &error, true);
  if (error) return failure.report(error, uintmax_t(-1));
  return info.st_nlink;
}

file_time_type __last_write_time(const path& p, error_code* code) {
  Failure failure("in last_write_time", code, &p);
  struct stat info;
  error_code error;
  examine(p, &info, &error, true);
  if (error) return failure.report(error, file_time_type::min());
  // A time that the file clock cannot hold is reported as EOVERFLOW rather than wrapped into a
  // wrong date.
  if (!reaches(info.st_mtim)) return failure.report(error_of(EOVERFLOW), file_time_type::min());
  return time_of(info.st_mtim);
}

// The access time stays as it is.
void __last_write_time(const path& p, file_time_type new_time, error_code* code) {
  Failure failure("in last_write_time", code, &p);
  // The first entry is the access time and the second the modification time. The flag 0 in the
  // call below makes it follow a link.
  const timespec times[2] = {{0, UTIME_OMIT}, timespec_of(new_time)};
  if (utimensat(AT_FDCWD, p.c_str(), times, 0) != 0) failure.report(last_error());
}

bool __fs_is_empty(const path& p, error_code* code) {
  Failure failure("in is_empty", code, &p);
  struct stat info;
  error_code error;
  file_status status = examine(p, &info, &error, true);
  if (error) return failure.report(error, false);
  if (is_directory(status)) {
    directory_iterator entries(p, error);
    if (error) return failure.report(error, false);
    // The iterator skips "." and ".." and holds nothing when no other entry is found, so a folder
    // is empty exactly when the fresh iterator equals the end.
    return entries == directory_iterator();
  }
  if (is_regular_file(status)) return info.st_size == 0;
  return failure.report(error_of(EOPNOTSUPP), false);
}

namespace {

// A folder that is there already is no error, but any other file is.
bool make_directory(const path& p, mode_t mode, const Failure& failure) {
  if (mkdir(p.c_str(), mode) == 0) return true;
  // Saved before __status runs, as that makes calls of its own that can change errno.
  int number = errno;
  error_code ignored;
  // Passing `ignored` keeps __status from throwing, so the error reported is that of mkdir. Since
  // __status follows links, a link to a folder passes as a folder.
  if (number != EEXIST || !is_directory(__status(p, &ignored))) failure.report(error_of(number));
  return false;
}

}  // namespace

bool __create_directory(const path& p, error_code* code) {
  return make_directory(p, kNewDirectoryMode, Failure("in create_directory", code, &p));
}

// With the permissions of `attributes`, which must name a folder: a missing one is not a folder either.
bool __create_directory(const path& p, const path& attributes, error_code* code) {
  Failure failure("in create_directory", code, &p, &attributes);
  struct stat info;
  // Any failure of stat ends up as ENOTDIR, whatever its errno was.
  if (stat(attributes.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    Failure invalid("in create_directory: the specified attribute path is invalid", code, &p, &attributes);
    return invalid.report(error_of(ENOTDIR), false);
  }
  // The mode goes through mkdir, so the umask still applies: 0775 with a umask of 022 gives 0755.
  return make_directory(p, info.st_mode & 07777, failure);
}

// The folders above are made first, each by the same rule.
bool __create_directories(const path& p, error_code* code) {
  Failure failure("in create_directories", code, &p);
  error_code error;
  file_status status = __status(p, &error);
  if (is_directory(status)) return false;
  if (!status_known(status)) return failure.report(error, false);
  if (exists(status)) return failure.report(error_of(EEXIST), false);
  // For "a/b/c" where only "a" exists, the call for "a/b" finds "a" and makes "a/b", then this
  // call makes "a/b/c" and returns true. A single relative name has an empty parent and is made in
  // the current folder, which ends the recursion.
  path parent = p.parent_path();
  if (!parent.empty()) {
    file_status above = __status(parent, &error);
    if (!status_known(above)) return failure.report(error, false);
    if (!exists(above)) {
      // A failure above names the folder that could not be made.
      __create_directories(parent, code);
      // Without an error_code a failure above has already left as an exception; with one it must
      // stop the work here, or it would be reported a second time under this path.
      if (code && *code) return false;
    } else if (!is_directory(above)) {
      return failure.report(error_of(ENOTDIR), false);
    }
  }
  bool made = __create_directory(p, &error);
  if (error) return failure.report(error, false);
  return made;
}

void __create_symlink(const path& to, const path& new_link, error_code* code) {
  Failure failure("in create_symlink", code, &to, &new_link);
  // The target is stored as text and not looked up, so a link to something that does not exist is
  // made without an error.
  if (symlink(to.c_str(), new_link.c_str()) != 0) failure.report(last_error());
}

void __create_directory_symlink(const path& to, const path& new_link, error_code* code) {
  Failure failure("in create_directory_symlink", code, &to, &new_link);
  if (symlink(to.c_str(), new_link.c_str()) != 0) failure.report(last_error());
}

void __create_hard_link(const path& to, const path& new_link, error_code* code) {
  Failure failure("in create_hard_link", code, &to, &new_link);
  if (link(to.c_str(), new_link.c_str()) != 0) failure.report(last_error());
}

path __read_symlink(const path& p, error_code* code) {
  Failure failure("in read_symlink", code, &p);
  char target[PATH_MAX + 1];
  ssize_t length = readlink(p.c_str(), target, PATH_MAX);
  if (length < 0) return failure.report(last_error(), path());
  // readlink does not write a terminating zero, so the length it returned has to bound the string.
  return path(string(target, length));
}

void __copy_symlink(const path& existing, const path& new_link, error_code* code) {
  Failure failure("in copy_symlink", code, &existing, &new_link);
  error_code error;
  path target = __read_symlink(existing, &error);
  if (error) return failure.report(error);
  // The link's text is copied as it stands: a relative target is then taken from the folder of the
  // new link.
  if (symlink(target.c_str(), new_link.c_str()) != 0) failure.report(last_error());
}

bool __remove(const path& p, error_code* code) {
  Failure failure("in remove", code, &p);
  // The C call unlinks a file or link and removes a folder if it is empty. True means that this
  // call removed something; a missing path is false without an error.
  if (::remove(p.c_str()) == 0) return true;
  if (errno != ENOENT) failure.report(last_error());
  return false;
}

namespace {

// How many files went, or the error that stopped the removal. A link to a folder goes, not what is in the folder.
uintmax_t remove_tree(const path& p, error_code& error) {
  struct stat info;
  file_status status = examine(p, &info, &error, false);
  // Something that is already gone counts as zero files removed, which also covers an entry that
  // vanishes after its folder was listed. ENOTDIR is a not_found status too, but stays an error.
  if (status.type() == file_type::not_found && error.value() == ENOENT) {
    error.clear();
    return 0;
  }
  if (error) return 0;
  uintmax_t count = 0;
  if (is_directory(status)) {
    // The folder is listed in full before anything in it is removed, because removing entries
    // while readdir walks the folder can make it miss some.
    std::vector<path> inside;
    for (directory_iterator entry(p, error), end; !error && entry != end; entry.increment(error))
      inside.push_back(entry->path());
    if (error) return count;
    for (const path& each : inside) {
      count += remove_tree(each, error);
      if (error) return count;
    }
  }
  // The contents go first, as a folder can be removed only when empty. A folder with two files
  // gives 1 + 1 from the recursion and 1 for itself, so 3.
  if (::remove(p.c_str()) != 0) {
    error = last_error();
    return count;
  }
  return count + 1;
}

}  // namespace

uintmax_t __remove_all(const path& p, error_code* code) {
  Failure failure("in remove_all", code, &p);
  error_code error;
  uintmax_t count = remove_tree(p, error);
  // The partial count is dropped on a failure, and -1 is reported in its place.
  if (error) return failure.report(error, uintmax_t(-1));
  return count;
}

void __rename(const path& from, const path& to, error_code* code) {
  Failure failure("in rename", code, &from, &to);
  if (::rename(from.c_str(), to.c_str()) != 0) failure.report(last_error());
}

void __resize_file(const path& p, uintmax_t size, error_code* code) {
  Failure failure("in resize_file", code, &p);
  // truncate works both ways: it cuts a longer file and extends a shorter one with zero bytes.
  if (truncate(p.c_str(), static_cast<off_t>(size)) != 0) failure.report(last_error());
}

// The destination comes first in what a failure names, as the library whose headers QX ships has it.
bool __copy_file(const path& from, const path& to, copy_options options, error_code* code) {
  Failure failure("in copy_file", code, &to, &from);
  struct stat source, target;
  error_code error;
  file_status from_status = examine(from, &source, &error, true);
  if (error) return failure.report(error, false);
  file_status to_status = examine(to, &target, &error, true);
  // A missing destination is a known status and passes; `target` is then unfilled, so it is read
  // only after exists.
  if (!status_known(to_status)) return failure.report(error, false);
  if (!is_regular_file(from_status) || (exists(to_status) && !is_regular_file(to_status)))
    return failure.report(error_of(EOPNOTSUPP), false);
  if (exists(to_status)) {
    // Two names for one file share device and inode. This must come before the open below, whose
    // O_TRUNC would empty the source, and it is an error even with skip_existing.
    if (source.st_dev == target.st_dev && source.st_ino == target.st_ino)
      return failure.report(error_of(EEXIST), false);
    if (has(options, copy_options::skip_existing)) return false;
    bool is_newer = is_later(source.st_mtim, target.st_mtim);
    // Equal times are not newer, so updating with an unchanged file copies nothing and returns
    // false.
    if (has(options, copy_options::update_existing) && !is_newer) return false;
    if (!has(options, copy_options::overwrite_existing | copy_options::update_existing))
      return failure.report(error_of(EEXIST), false);
  }
  int input = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (input < 0) return failure.report(last_error(), false);
  // The mode counts only if the file is created here, and then less the umask. The fchmod after
  // the copy sets the source's permissions in either case.
  int output = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, source.st_mode & 07777);
  if (output < 0) {
    error = last_error();
    close(input);
    return failure.report(error, false);
  }
  bool copied = copy_contents(input, output) && fchmod(output, source.st_mode & 07777) == 0;
  // Taken before the two closes, which could replace errno.
  if (!copied) error = last_error();
  close(input);
  // The output is closed whether or not the copy worked. close can bring a write error that came
  // late, so its failure spoils a good copy, but does not replace an earlier error.
  if (close(output) != 0 && copied) {
    copied = false;
    error = last_error();
  }
  if (!copied) return failure.report(error, false);
  return true;
}

// The operations that copy() calls report their own failures, under their own names, into the caller's error_code or
// as their own exceptions; copy() itself names only what it finds wrong with the two paths.
void __copy(const path& from, const path& to, copy_options options, error_code* code) {
  Failure failure("in copy", code, &from, &to);
  // With these options both paths are looked at as links; copy_symlinks does so for the source
  // alone. In the other cases a link stands for the file that it leads to.
  const bool keep_links = has(options, copy_options::create_symlinks | copy_options::skip_symlinks);
  const bool examine_links = keep_links || has(options, copy_options::copy_symlinks);
  struct stat source, target;
  error_code error;
  file_status f = examine(from, &source, &error, !examine_links);
  if (!exists(f)) return failure.report(error ? error : error_of(ENOENT));
  file_status t = examine(to, &target, &error, !keep_links);
  if (!status_known(t)) return failure.report(error);
  // exists comes first because `target` holds nothing for a missing file.
  const bool same = exists(t) && source.st_dev == target.st_dev && source.st_ino == target.st_ino;
  if (same || is_other(f) || is_other(t) || (is_directory(f) && is_regular_file(t)))
    return failure.report(error_of(ENOSYS));
  // A source link shows up here only when one of the symlink options is set, since otherwise
  // examine has followed it.
  if (is_symlink(f)) {
    if (has(options, copy_options::skip_symlinks)) return;
    if (exists(t)) return failure.report(error_of(EEXIST));
    __copy_symlink(from, to, code);
  } else if (is_regular_file(f)) {
    if (has(options, copy_options::directories_only)) return;
    // The choices are tried in order, so create_symlinks wins over create_hard_links. If the
    // destination is a folder, a plain copy puts the file inside: "a/x.txt" to "b" becomes
    // "b/x.txt".
    if (has(options, copy_options::create_symlinks))
      __create_symlink(from, to, code);
    else if (has(options, copy_options::create_hard_links))
      __create_hard_link(from, to, code);
    else if (is_directory(t))
      __copy_file(from, to / from.filename(), options, code);
    else
      __copy_file(from, to, options, code);
  } else if (is_directory(f) && has(options, copy_options::create_symlinks)) {
    return failure.report(error_of(EISDIR));
  } else if (is_directory(f) && (has(options, copy_options::recursive) || options == copy_options::none)) {
    if (!exists(t)) {
      // The new folder takes its permissions from the source folder.
      __create_directory(to, from, &error);
      if (error) return failure.report(error);
    }
    // The first failure inside ends the copy; the iterator's next step would clear what it set.
    directory_iterator entry(from, error), end;
    for (; !error && entry != end; entry.increment(error)) {
      // The added option makes the value differ from `none`. So a copy without options takes the
      // files directly in the folder, but for a folder inside neither branch above matches and
      // nothing is done; with `recursive` it is entered.
      __copy(entry->path(), to / entry->path().filename(), options | copy_options::__in_recursive_copy, code);
      if (code && *code) return;
    }
    if (error) failure.report(error);
  }
}

bool __equivalent(const path& first, const path& second, error_code* code) {
  Failure failure("in equivalent", code, &first, &second);
  struct stat one, other;
  error_code error;
  file_status a = examine(first, &one, &error, true);
  if (!status_known(a)) return failure.report(error, false);
  file_status b = examine(second, &other, &error, true);
  if (!status_known(b)) return failure.report(error, false);
  // One missing path is enough for this error, so two missing files are not called equivalent.
  if (!exists(a) || !exists(b)) return failure.report(error_of(EOPNOTSUPP), false);
  // Both numbers are needed, as an inode number is unique only within its device.
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

void __permissions(const path& p, perms wanted, perm_options options, error_code* code) {
  Failure failure("in permissions", code, &p);
  const bool add = (options & perm_options::add) != perm_options();
  const bool remove = (options & perm_options::remove) != perm_options();
  const bool follow = (options & perm_options::nofollow) == perm_options();
  perms result = wanted & perms::mask;
  // Without add or remove, `result` replaces the permissions and the old ones need not be read.
  // From 0644, adding 0111 gives 0755 and removing 0044 gives 0600.
  if (add || remove) {
    struct stat info;
    error_code error;
    file_status status = examine(p, &info, &error, follow);
    if (error) return failure.report(error);
    result = add ? status.permissions() | result : status.permissions() & ~result;
  }
  // chmod follows links, so a request not to follow one is refused here instead of changing the
  // file behind the link.
  if (!follow && is_symlink(__symlink_status(p, nullptr))) return failure.report(error_of(EOPNOTSUPP));
  if (chmod(p.c_str(), static_cast<mode_t>(result)) != 0) failure.report(last_error());
}

space_info __space(const path& p, error_code* code) {
  Failure failure("in space", code, &p);
  struct statvfs info;
  if (statvfs(p.c_str(), &info) != 0) {
    const uintmax_t unknown = uintmax_t(-1);
    return failure.report(last_error(), space_info{unknown, unknown, unknown});
  }
  // The counts are in units of f_frsize: 1000 blocks of 4096 bytes are 4096000. f_bavail is what
  // an ordinary user may take, which can be less than f_bfree.
  return space_info{info.f_blocks * info.f_frsize, info.f_bfree * info.f_frsize, info.f_bavail * info.f_frsize};
}

path __current_path(error_code* code) {
  Failure failure("in current_path", code);
  error_code error;
  path here = current_folder(&error);
  if (error) return failure.report(error, path());
  return here;
}

void __current_path(const path& p, error_code* code) {
  Failure failure("in current_path", code, &p);
  // The current folder belongs to the whole process, so this changes what relative paths mean in
  // every thread.
  if (chdir(p.c_str()) != 0) failure.report(last_error());
}

path __absolute(const path& p, error_code* code) {
  Failure failure("in absolute", code, &p);
  if (p.is_absolute()) return p;
  error_code error;
  path here = current_folder(&error);
  if (error) return failure.report(error, path());
  // The two are only joined: with "/a" as the current folder, "b/../c" becomes "/a/b/../c", and
  // nothing has to exist.
  return here / p;
}

// A failure names the folder that a relative path was taken from, or nothing for an absolute path.
path __canonical(const path& p, error_code* code) {
  error_code error;
  path base = p.is_absolute() ? path() : current_folder(&error);
  // Made after `base`, whose address it takes, so a failure to find the current folder is reported
  // two lines further on.
  Failure failure("in canonical", code, &p, &base);
  if (error) return failure.report(error, path());
  path whole = p.is_absolute() ? p : base / p;
  char resolved[PATH_MAX];
  // realpath needs every part of the path to exist, resolves links and dots, and writes up to
  // PATH_MAX bytes into the buffer.
  if (!realpath(whole.c_str(), resolved)) return failure.report(last_error(), path());
  return path(resolved);
}

// The canonical form of the longest start of the path that exists, then the rest, lexically normal.
path __weakly_canonical(const path& p, error_code* code) {
  Failure failure("in weakly_canonical", code, &p);
  error_code error;
  path whole = __absolute(p, &error);
  if (error) return failure.report(error, path());
  std::vector<path> rest;
  path head = whole;
  for (;;) {
    file_status status = __status(head, &error);
    if (!status_known(status)) return failure.report(error, path());
    // The root has no relative part, so the walk ends there at the latest; the path was made
    // absolute first to make sure of that.
    if (exists(status) || !head.has_relative_path()) break;
    rest.push_back(head.filename());
    head = head.parent_path();
  }
  path result = __canonical(head, &error);
  if (error) return failure.report(error, path());
  // The names were collected from the last to the first, so they go back in reverse. For "/a/x/y"
  // where only "/a" exists, `rest` is y, x and the result is the canonical "/a" with "x/y" after
  // it.
  for (auto each = rest.rbegin(); each != rest.rend(); ++each) result /= *each;
  return result.lexically_normal();
}

path __temp_directory_path(error_code* code) {
  Failure plain("in temp_directory_path", code);
  const char* folder = nullptr;
  // The first variable that is set decides, even if it names no folder: the later ones and "/tmp"
  // are then not tried.
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    if ((folder = getenv(name))) break;
  }
  path p = folder ? folder : "/tmp";
  error_code error;
  file_status status = __status(p, &error);
  if (!status_known(status)) return plain.report(error, path());
  // A missing folder lands here too, since its status is known, and gets ENOTDIR.
  if (!is_directory(status)) {
    string what = "in temp_directory_path: path \"" + p.native() + "\" is not a directory";
    return Failure(what.c_str(), code).report(error_of(ENOTDIR), path());
  }
  return p;
}

// "filesystem error: " and system_error's text, then each path in quotes, in brackets.
void filesystem_error::__create_what(int paths) {
  // The qualified call takes the base class's text, as filesystem_error's own what() gives the
  // string that is being built here.
  string what = string("filesystem error: ") + system_error::what();
  if (paths >= 1) what += " [\"" + path1().native() + "\"]";
  if (paths >= 2) what += " [\"" + path2().native() + "\"]";
  __storage_->__what_ = std::move(what);
}

filesystem_error::~filesystem_error() {}

_FilesystemClock::time_point _FilesystemClock::now() noexcept {
  // The real-time clock counts from the same epoch as the times of files, so the result can be
  // compared with a last write time.
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return time_of(now);
}

_LIBCPP_END_NAMESPACE_FILESYSTEM
