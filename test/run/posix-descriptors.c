// File descriptors: what is written through one way is read back through another, record locks and descriptor flags
// are kept, and the errors are the host's.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Runs descriptor calls on one scratch file, data, and prints each result, with the errno text
// when it is negative. The steps build on each other: transfers creates the file, copies and
// flags_and_locks reopen it as the step before left it, and devices removes it. Clearing errno
// after each line keeps an old error out of the next.
static void show(const char* what, long result) {
  printf("%s: %ld", what, result);
  if (result < 0) printf(" (%s)", strerror(errno));
  putchar('\n');
  errno = 0;
}

// The text is not terminated, so the precision bounds what is printed; a failed read prints as no
// text with a size of -1.
static void show_file(const char* path) {
  char text[128];
  int file = open(path, O_RDONLY);
  ssize_t size = read(file, text, sizeof text);
  printf("%s holds %zd bytes: %.*s|\n", path, size, (int)(size > 0 ? size : 0), text);
  close(file);
}

static void transfers(void) {
  int file = open("data", O_CREAT | O_RDWR | O_TRUNC, 0600);
  show("write", write(file, "0123456789abcdef", 16));
  show("pwrite", pwrite(file, "XY", 2, 4));
  show("offset after pwrite", lseek(file, 0, SEEK_CUR));
  // Zero-filled, so the six bytes read from offset 2 stay a terminated string: "23XY67".
  char part[8] = {0};
  show("pread", pread(file, part, 6, 2));
  printf("part: %s\n", part);
  show("seek past the end", lseek(file, 20, SEEK_SET));
  show("write after a hole", write(file, "!", 1));
  // Cuts away the hole and the "!" at offset 20, leaving "0123XY6789ab". The descriptor's offset
  // stays at 21.
  show("ftruncate", ftruncate(file, 12));
  show("fsync", fsync(file));
  show("fdatasync", fdatasync(file));
  struct stat status;
  show("fstat", fstat(file, &status));
  printf("size %ld, regular %d\n", (long)status.st_size, S_ISREG(status.st_mode));
  close(file);
  show_file("data");

  // O_APPEND moves each write to the end, so the file grows from 12 to 16 bytes.
  file = open("data", O_WRONLY | O_APPEND);
  show("append", write(file, "+end", 4));
  show("negative seek", lseek(file, -100, SEEK_SET));
  show("read from a write-only descriptor", read(file, part, 1));
  close(file);
  show_file("data");
  show("exclusive create", open("data", O_CREAT | O_EXCL | O_WRONLY, 0600));
  show("open of nothing", open("no such file", O_RDONLY));
}

static void copies(void) {
  int file = open("data", O_RDWR);
  int copy = dup(file);
  show("the copy shares the offset", lseek(copy, 3, SEEK_SET) == lseek(file, 0, SEEK_CUR));
  int chosen = dup2(file, 40);
  show("dup2", chosen);
  // All three descriptors share one offset, which the seek left at 3, so "#" replaces the fourth
  // character.
  show("write through the copy", write(chosen, "#", 1));
  show("close", close(copy) | close(chosen));
  show("close again", close(chosen));
  show("dup2 of a closed descriptor", dup2(chosen, 41));
  close(file);
  show_file("data");
}

static void flags_and_locks(void) {
  int file = open("data", O_RDWR);
  show("descriptor flags", fcntl(file, F_GETFD));
  show("set close-on-exec", fcntl(file, F_SETFD, FD_CLOEXEC));
  show("descriptor flags", fcntl(file, F_GETFD));
  show("access mode", fcntl(file, F_GETFL) & O_ACCMODE);
  show("set non-blocking and append", fcntl(file, F_SETFL, O_NONBLOCK | O_APPEND));
  show("status flags", fcntl(file, F_GETFL) & (O_NONBLOCK | O_APPEND));
  // F_DUPFD takes the lowest free number from 30 up, and the new descriptor starts without
  // close-on-exec although file has it.
  int copy = fcntl(file, F_DUPFD, 30);
  show("F_DUPFD gives at least 30", copy >= 30);
  show("without close-on-exec", fcntl(copy, F_GETFD));
  close(copy);

  struct flock lock = {F_WRLCK, SEEK_SET, 2, 4, 0};
  show("write lock", fcntl(file, F_SETLK, &lock));
  // A process's new lock replaces its own old one on the same bytes, here 2 to 5, so the waiting
  // form F_SETLKW returns at once.
  lock.l_type = F_RDLCK;
  show("read lock over it", fcntl(file, F_SETLKW, &lock));
  // A length of 0 reaches to the end of the file. F_GETLK overwrites l_type with F_UNLCK when
  // nothing conflicts.
  struct flock probe = {F_WRLCK, SEEK_SET, 0, 0, 0};
  show("test a lock", fcntl(file, F_GETLK, &probe));
  printf("one's own locks never conflict: %d\n", probe.l_type == F_UNLCK);
  lock.l_type = F_UNLCK;
  show("unlock", fcntl(file, F_SETLK, &lock));
  lock.l_type = 99;
  show("unknown lock", fcntl(file, F_SETLK, &lock));
  close(file);
  show("flags of a closed descriptor", fcntl(file, F_GETFD));
}

static void devices(void) {
  int file = open("data", O_RDONLY);
  int waiting = -1;
  show("bytes to read", ioctl(file, FIONREAD, &waiting));
  printf("waiting: %d\n", waiting);
  lseek(file, 5, SEEK_SET);
  // FIONREAD counts from the offset to the end: 16 bytes at first, 11 after the seek to 5.
  show("after a seek", ioctl(file, FIONREAD, &waiting));
  printf("waiting: %d\n", waiting);
  struct winsize size;
  show("window of a file", ioctl(file, TIOCGWINSZ, &size));
  show("unknown request", ioctl(file, 0x7fff));
  show("isatty", isatty(file));
  close(file);
  show("ioctl on a closed descriptor", ioctl(file, FIONREAD, &waiting));
  unlink("data");
}

int main(void) {
  transfers();
  copies();
  flags_and_locks();
  devices();
  return 0;
}
