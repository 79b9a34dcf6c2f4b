// A thread that waits in poll or select for a pipe lets the thread that will write it run, and one that waits with a
// time-out sees it pass while the others go on.
// FLAGS: -pthread
#include <poll.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

static int ends[2];

static void* writer(void* text) {
  const struct timespec pause = {0, 20 * 1000 * 1000};
  nanosleep(&pause, NULL);
  write(ends[1], text, 1);
  return NULL;
}

static volatile int counting = 1;
static void* counter(void* unused) {
  long count = 0;
  while (counting) ++count;
  return (void*)(long)(count > 0);
}

int main(void) {
  pipe(ends);
  pthread_t other;
  pthread_create(&other, NULL, writer, "p");
  struct pollfd wanted = {ends[0], POLLIN, 0};
  int ready = poll(&wanted, 1, -1);
  char byte = 0;
  read(ends[0], &byte, 1);
  pthread_join(other, NULL);
  printf("poll: %d %#x %c\n", ready, wanted.revents, byte);

  pthread_create(&other, NULL, writer, "s");
  fd_set reading;
  FD_ZERO(&reading);
  FD_SET(ends[0], &reading);
  ready = select(ends[0] + 1, &reading, NULL, NULL, NULL);
  read(ends[0], &byte, 1);
  pthread_join(other, NULL);
  printf("select: %d %d %c\n", ready, FD_ISSET(ends[0], &reading), byte);

  pthread_create(&other, NULL, counter, NULL);
  ready = poll(&wanted, 1, 30);
  struct timeval brief = {0, 30000};
  FD_SET(ends[0], &reading);
  int selected = select(ends[0] + 1, &reading, NULL, NULL, &brief);
  counting = 0;
  void* counted;
  pthread_join(other, &counted);
  printf("time-outs: %d %d %d, the other ran: %d\n", ready, selected, FD_ISSET(ends[0], &reading), counted != NULL);
  return 0;
}
