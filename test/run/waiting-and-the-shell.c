// Waiting on descriptors with poll, ppoll, select and pselect, and commands of the host's shell through system and
// popen: what is ready, timeouts, closed ends, and the statuses that come back.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

// The tests wait on pipes made here, so what is ready follows from what the process has just
// written, read or closed. Each call's count is printed beside the flags for each descriptor,
// which shows timeouts and closed ends apart. The shell part runs commands with known endings and
// takes the wait statuses to pieces. main sets line buffering first, since the shell's children
// write to the same output.
static void polls(void) {
  int ends[2];
  pipe(ends);
  // Descriptor 99 is expected not to be open, and an invalid entry counts as ready too: the result
  // is 2, with the empty read end left out. The -1 would show a field that was not filled in.
  struct pollfd wanted[3] = {{ends[0], POLLIN, -1}, {ends[1], POLLOUT, -1}, {99, POLLIN, -1}};
  int ready = poll(wanted, 3, 0);
  printf("poll: %d, read end %#x, write end %#x, closed %#x\n", ready, wanted[0].revents, wanted[1].revents,
         wanted[2].revents);
  write(ends[1], "x", 1);
  ready = poll(wanted, 1, 1000);
  printf("after a write: %d %#x\n", ready, wanted[0].revents);
  close(ends[1]);
  char byte;
  // Emptying the pipe leaves only the lost writer to report.
  read(ends[0], &byte, 1);
  ready = poll(wanted, 1, 1000);
  printf("writer gone: %d %#x\n", ready, wanted[0].revents);
  close(ends[0]);

  // wanted[0] is not refilled: pipe takes the lowest free numbers, so the new read end has the old
  // one's number.
  pipe(ends);
  struct timespec short_wait = {0, 20 * 1000 * 1000};
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGUSR1);
  ready = ppoll(wanted, 1, &short_wait, &mask);
  printf("ppoll times out: %d %#x\n", ready, wanted[0].revents);
  printf("poll of nothing: %d\n", poll(NULL, 0, 10));
  close(ends[0]);
  close(ends[1]);
}

static void selects(void) {
  int ends[2];
  pipe(ends);
  fd_set reading, writing;
  FD_ZERO(&reading);
  FD_ZERO(&writing);
  FD_SET(ends[0], &reading);
  FD_SET(ends[1], &writing);
  struct timeval none = {0, 0};
  int ready = select(ends[1] + 1, &reading, &writing, NULL, &none);
  printf("select: %d, readable %d, writable %d\n", ready, FD_ISSET(ends[0], &reading), FD_ISSET(ends[1], &writing));
  write(ends[1], "yz", 2);
  // select cleared this bit because nothing was readable, so it must be set again.
  FD_SET(ends[0], &reading);
  struct timespec long_wait = {5, 0};
  ready = pselect(ends[0] + 1, &reading, NULL, NULL, &long_wait, NULL);
  printf("pselect after a write: %d %d\n", ready, FD_ISSET(ends[0], &reading));
  struct timeval brief = {0, 20000};
  FD_ZERO(&reading);
  FD_SET(ends[0], &reading);
  char bytes[2];
  read(ends[0], bytes, 2);
  ready = select(ends[0] + 1, &reading, NULL, NULL, &brief);
  printf("select times out: %d %d\n", ready, FD_ISSET(ends[0], &reading));
  close(ends[0]);
  close(ends[1]);
  FD_ZERO(&reading);
  FD_SET(ends[0], &reading);
  errno = 0;
  ready = select(ends[0] + 1, &reading, NULL, NULL, &none);
  printf("select of a closed descriptor: %d %s\n", ready, strerror(errno));
}

static void shell(void) {
  printf("a shell: %d\n", system(NULL) != 0);
  fflush(stdout);
  int status = system("echo from the shell; exit 3");
  printf("system: exited %d with %d\n", WIFEXITED(status), WEXITSTATUS(status));
  // $$ is the shell's own process, so it ends by the signal and has no exit code.
  status = system("kill -TERM $$");
  printf("system: signalled %d by %d\n", WIFSIGNALED(status), WTERMSIG(status));

  FILE* reading = popen("printf 'one\\ntwo\\n'; exit 5", "r");
  char line[64];
  while (fgets(line, sizeof line, reading)) printf("popen read: %s", line);
  status = pclose(reading);
  printf("pclose: %d %d\n", WIFEXITED(status), WEXITSTATUS(status));

  FILE* writing = popen("tr a-z A-Z", "w");
  fputs("to the shell\n", writing);
  fflush(stdout);
  // pclose sends the buffered text, closes the pipe so that tr sees its end, and waits; the
  // capitals therefore come before the status.
  status = pclose(writing);
  printf("pclose of a writer: %d\n", status);
  errno = 0;
  FILE* refused = popen("true", "x");
  printf("bad mode: %d %s\n", refused == NULL, strerror(errno));
}

int main(void) {
  setvbuf(stdout, NULL, _IOLBF, 0);
  polls();
  selects();
  shell();
  return 0;
}
