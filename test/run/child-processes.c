// New processes: fork with a pipe between parent and child, a child's stdout moved onto the pipe with dup2, its exit
// status and the signal that ended it as waitpid sees them, exec of the program itself and of a host program, clone
// on a stack of the parent's making, and the errors of wait and exec.
#define _GNU_SOURCE
#include <errno.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Each test starts a child, collects what it wrote through a pipe where there is one, then waits
// for it and prints how it ended. The exit codes differ from case to case, so the output tells
// which path a child took. `main` also serves as the program that `exec_itself` starts, and
// chooses that role by its first argument before it runs any test. Parent and child must each
// close the pipe ends they do not use, or a reader would wait for ever.
static void report(const char* what, int status) {
  if (WIFEXITED(status))
    printf("%s: exited with %d\n", what, WEXITSTATUS(status));
  else if (WIFSIGNALED(status))
    printf("%s: ended by signal %d\n", what, WTERMSIG(status));
  else
    printf("%s: status %#x\n", what, status);
}

static void wait_and_report(const char* what, pid_t child) {
  // No normal wait status is -1, so the value shows when `waitpid` has stored nothing.
  int status = -1;
  pid_t ended = waitpid(child, &status, 0);
  if (ended != child) printf("%s: waitpid gave %d, errno %d\n", what, (int)ended, errno);
  report(what, status);
}

// What the parent reads from the pipe until the child closes its end.
static void read_all(const char* what, int from) {
  char text[256];
  size_t size = 0;
  // A pipe may deliver its text in pieces, so reading goes on until end of file, an error, or 255
  // bytes, which leaves room for the terminator. End of file comes only once every copy of the
  // write end is closed, the caller's own included.
  for (ssize_t got; size < sizeof text - 1 && (got = read(from, text + size, sizeof text - 1 - size)) > 0;)
    size += (size_t)got;
  text[size] = '\0';
  printf("%s: read \"%s\"\n", what, text);
}

// Text still in the stdio buffer would be copied into the child and could be printed twice, so it
// is flushed first.
static pid_t fork_flushed(void) {
  fflush(stdout);
  return fork();
}

// The child has a copy of the parent's memory: what it changes there the parent does not see.
static int counter = 10;

static void fork_and_pipe(void) {
  int ends[2];
  if (pipe(ends) != 0) return perror("pipe");
  pid_t child = fork_flushed();
  if (child == 0) {
    close(ends[0]);
    counter += 5;
    char text[64];
    int size = snprintf(text, sizeof text, "counter %d in the child", counter);
    write(ends[1], text, (size_t)size);
    // `_exit` ends the child without running exit handlers or flushing stdio buffers inherited
    // from the parent.
    _exit(3);
  }
  // This must come before `read_all`, since the parent's own write end would hold off the end of
  // file.
  close(ends[1]);
  read_all("fork", ends[0]);
  close(ends[0]);
  wait_and_report("fork", child);
  // The child made its copy 15; this one is still 10.
  printf("counter %d in the parent\n", counter);
}

static void stdout_onto_pipe(void) {
  int ends[2];
  if (pipe(ends) != 0) return perror("pipe");
  pid_t child = fork_flushed();
  if (child == 0) {
    // Descriptor 1 now refers to the pipe, so both original ends can be closed and `printf` still
    // reaches the parent.
    dup2(ends[1], STDOUT_FILENO);
    close(ends[0]);
    close(ends[1]);
    printf("printed by the child, %d", 42);
    exit(0);  // flushes stdout into the pipe
  }
  close(ends[1]);
  read_all("dup2", ends[0]);
  close(ends[0]);
  wait_and_report("dup2", child);
}

static void killed_children(void) {
  static const int signals[] = {SIGABRT, SIGKILL, SIGUSR2, SIGSEGV};
  for (size_t i = 0; i < sizeof signals / sizeof signals[0]; ++i) {
    pid_t child = fork_flushed();
    if (child == 0) {
      if (signals[i] == SIGABRT) abort();
      raise(signals[i]);
      // Reached only if the signal did not end the child, and then 99 shows up in the report.
      _exit(99);
    }
    char what[32];
    snprintf(what, sizeof what, "raise(%d)", signals[i]);
    wait_and_report(what, child);
  }
  // A handler that the child set runs instead, and the child goes on.
  pid_t child = fork_flushed();
  if (child == 0) {
    // With the signal ignored `raise` simply returns, and the child exits with 8.
    signal(SIGUSR1, SIG_IGN);
    raise(SIGUSR1);
    _exit(8);
  }
  wait_and_report("ignored SIGUSR1", child);
}

// The child blocks on an empty pipe, so it is certain to be running at the `WNOHANG` call, which
// returns 0 and stores no status.
static void not_waiting(void) {
  int ends[2];
  if (pipe(ends) != 0) return perror("pipe");
  pid_t child = fork_flushed();
  if (child == 0) {
    char byte;
    // If the child kept its own write end, its read would never see end of file.
    close(ends[1]);
    read(ends[0], &byte, 1);  // until the parent closes its end
    _exit(1);
  }
  close(ends[0]);
  int status = -1;
  printf("WNOHANG while it runs: %d, status untouched %d\n", (int)waitpid(child, &status, WNOHANG), status);
  close(ends[1]);
  // Every earlier child has been waited for by now, so `wait` can only return this one.
  int ended = wait(&status);
  printf("wait: the child %d\n", ended == child);
  report("wait", status);
  errno = 0;
  printf("wait with no child: %d, ECHILD %d\n", (int)wait(NULL), errno == ECHILD);
  printf("waitpid of no child: %d, ECHILD %d\n", (int)waitpid(child, NULL, 0), errno == ECHILD);
}

// `main` sets it from `argv[0]`, and `exec_itself` uses it as a path, without a search of PATH.
static const char* program;

static void exec_itself(void) {
  pid_t child = fork_flushed();
  if (child == 0) {
    char* arguments[] = {(char*)program, "executed", "with two", NULL};
    // `execve` replaces the whole environment, so GREETING is the only variable that the new
    // program gets.
    char* environment[] = {"GREETING=hello from execve", NULL};
    execve(program, arguments, environment);
    // A successful exec does not return, so the lines after one run only when it failed; the
    // separate codes from 120 to 124 tell which one it was.
    perror("execve");
    _exit(120);
  }
  wait_and_report("execve", child);
  // The new program inherits the descriptors, and with execv the environment.
  int ends[2];
  if (pipe(ends) != 0) return perror("pipe");
  // Set in the parent before the fork, so the child inherits it and `execv` passes it on.
  setenv("GREETING", "hello from execv", 1);
  child = fork_flushed();
  if (child == 0) {
    dup2(ends[1], STDOUT_FILENO);
    close(ends[0]);
    close(ends[1]);
    char* arguments[] = {(char*)program, "executed", NULL};
    execv(program, arguments);
    _exit(121);
  }
  close(ends[1]);
  read_all("execv", ends[0]);
  close(ends[0]);
  wait_and_report("execv", child);
  child = fork_flushed();
  if (child == 0) {
    char* arguments[] = {(char*)program, "die", NULL};
    execv(program, arguments);
    _exit(122);
  }
  wait_and_report("executed program that aborts", child);
}

static void exec_host_program(void) {
  pid_t child = fork_flushed();
  if (child == 0) {
    // After the command string the shell takes the next arguments as `$0` and `$1`, so it prints
    // "zero one".
    execl("/bin/sh", "sh", "-c", "echo from the shell: $0 $1; exit 4", "zero", "one", (char*)NULL);
    _exit(123);
  }
  wait_and_report("execl of /bin/sh", child);
  child = fork_flushed();
  if (child == 0) {
    char* arguments[] = {"sh", "-c", "exit 6", NULL};
    execvp("sh", arguments);
    _exit(124);
  }
  wait_and_report("execvp of sh", child);
  // These two run in the parent itself; because they fail, control returns here and the tests go
  // on.
  char* arguments[] = {"no-such-program", NULL};
  errno = 0;
  printf("execvp of no such program: %d, ENOENT %d\n", execvp("no-such-program-anywhere", arguments), errno == ENOENT);
  errno = 0;
  printf("execv of no such file: %d, ENOENT %d\n", execv("/no/such/file", arguments), errno == ENOENT);
}

struct CloneArgument {
  int pipe_end;
  int value;
};

// The returned value becomes the exit status of the cloned process: 34 gives 17.
static int cloned_routine(void* data) {
  struct CloneArgument* argument = data;
  char text[64];
  int size = snprintf(text, sizeof text, "cloned routine with %d", argument->value);
  write(argument->pipe_end, text, (size_t)size);
  return argument->value / 2;
}

static void clone_onto_a_stack(void) {
  int ends[2];
  if (pipe(ends) != 0) return perror("pipe");
  const size_t size = 4 * (size_t)getpagesize();
  char* stack = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_ANONYMOUS | MAP_PRIVATE, -1, 0);
  if (stack == MAP_FAILED) return perror("mmap");
  struct CloneArgument argument = {ends[1], 34};
  fflush(stdout);
  // The stack grows downwards, so `clone` is given an address near the top of the block, a
  // multiple of 16 as the block begins on a page. SIGCHLD as the termination signal lets plain
  // `waitpid` collect the child.
  pid_t child = clone(cloned_routine, stack + size - 64, SIGCHLD, &argument);
  if (child < 0) return perror("clone");
  // Without CLONE_VM the child runs on its own copy of the memory, so unmapping the parent's stack
  // block does not disturb it, nor does the end of `argument`'s life.
  munmap(stack, size);
  close(ends[1]);
  read_all("clone", ends[0]);
  close(ends[0]);
  wait_and_report("clone", child);
}

int main(int argc, char** argv) {
  // This role is decided before any test starts; otherwise the executed copy would run all the
  // tests again and start further copies.
  if (argc >= 2 && strcmp(argv[1], "executed") == 0) {
    const char* greeting = getenv("GREETING");
    printf("executed with %d arguments, the last \"%s\", GREETING \"%s\"\n", argc, argv[argc - 1],
           greeting ? greeting : "(none)");
    return 7;
  }
  if (argc >= 2 && strcmp(argv[1], "die") == 0) abort();
  program = argv[0];
  // Children inherit the limit, so those ended by SIGABRT or SIGSEGV leave no core files.
  const struct rlimit no_core = {0, 0};  // for the children that signals end
  setrlimit(RLIMIT_CORE, &no_core);
  fork_and_pipe();
  stdout_onto_pipe();
  killed_children();
  not_waiting();
  exec_itself();
  exec_host_program();
  clone_onto_a_stack();
  return 0;
}
