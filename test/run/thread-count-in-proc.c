// The count of the process's threads in its own records of /proc, by "self" and by its number, through a descriptor
// and a stream: as threads start and are joined, and in the child of a fork from a threaded process.
// FLAGS: -pthread
#define _GNU_SOURCE
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

// Field 20 of stat, counted after the command's name, which is in parentheses and may hold spaces.
static long count_in_stat(const char* path) {
  char text[1024];
  int file = open(path, O_RDONLY);
  if (file < 0) return -1;
  ssize_t size = read(file, text, sizeof text - 1);
  close(file);
  if (size <= 0) return -1;
  text[size] = 0;
  char* field = strrchr(text, ')');
  for (int number = 3; number <= 20 && field; ++number) field = strchr(field + 1, ' ');
  return field ? strtol(field + 1, NULL, 10) : -1;
}

static long count_in_status(void) {
  FILE* status = fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long count = -1;
  while (fgets(line, sizeof line, status))
    if (strncmp(line, "Threads:", 8) == 0) count = strtol(line + 8, NULL, 10);
  fclose(status);
  return count;
}

static void report(const char* when) {
  char by_number[64];
  snprintf(by_number, sizeof by_number, "/proc/%d/stat", (int)getpid());
  printf("%s: stat %ld, stat by number %ld, status %ld\n", when, count_in_stat("/proc/self/stat"),
         count_in_stat(by_number), count_in_status());
}

static pthread_mutex_t gate = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t opened = PTHREAD_COND_INITIALIZER;
static int is_open;

static void* waiter(void* argument) {
  (void)argument;
  pthread_mutex_lock(&gate);
  while (!is_open) pthread_cond_wait(&opened, &gate);
  pthread_mutex_unlock(&gate);
  return NULL;
}

int main(void) {
  report("alone");
  pthread_t threads[3];
  for (int i = 0; i < 3; ++i) pthread_create(&threads[i], NULL, waiter, NULL);
  report("with three more");
  fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    report("in the child of a fork");
    fflush(stdout);
    _exit(0);
  }
  waitpid(child, NULL, 0);
  pthread_mutex_lock(&gate);
  is_open = 1;
  pthread_cond_broadcast(&opened);
  pthread_mutex_unlock(&gate);
  for (int i = 0; i < 3; ++i) pthread_join(threads[i], NULL);
  // A join returns when the thread's id is cleared, which a kernel may do just before it takes the thread from the
  // count: give the host's reference run a moment to catch up.
  for (int tries = 0; tries < 1000 && count_in_status() != 1; ++tries) usleep(1000);
  report("after the joins");
  return 0;
}
