// A producer and a consumer over a bounded buffer with condition variables, each thread with its own errno and
// thread-local data, and the values that threads return through pthread_join.
// FLAGS: -pthread
#include <errno.h>
#include <pthread.h>
#include <stdio.h>

// Passes the numbers 1 to kItems through a ring of kSlots ints from produce to consume. The mutex
// guards buffer, count, head and tail; each side waits while it cannot move, then signals the
// other's condition. The consumer's sum, 2000 * 2001 / 2 = 2001000, goes back through its
// argument, the producer's argument through pthread_join.
enum { kItems = 2000, kSlots = 8 };

static int buffer[kSlots], count, head, tail;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t not_empty = PTHREAD_COND_INITIALIZER, not_full = PTHREAD_COND_INITIALIZER;
static _Thread_local int local = 5;

static void* produce(void* argument) {
  for (int i = 1; i <= kItems; ++i) {
    pthread_mutex_lock(&lock);
    while (count == kSlots) pthread_cond_wait(&not_full, &lock);
    buffer[tail] = i;
    // Wraps from 7 to 0; count, not the two indices, tells full from empty, as head equals tail in
    // both.
    tail = (tail + 1) % kSlots;
    ++count;
    pthread_cond_signal(&not_empty);
    pthread_mutex_unlock(&lock);
  }
  local += 2;
  errno = ERANGE;
  return argument;
}

static void* consume(void* argument) {
  long sum = 0, order_kept = 1, previous = 0;
  for (int i = 1; i <= kItems; ++i) {
    pthread_mutex_lock(&lock);
    while (count == 0) pthread_cond_wait(&not_empty, &lock);
    int item = buffer[head];
    head = (head + 1) % kSlots;
    --count;
    pthread_cond_signal(&not_full);
    pthread_mutex_unlock(&lock);
    // Stays 0 after the first item out of order.
    order_kept &= item == previous + 1;
    previous = item;
    sum += item;
  }
  // Still 5 and 0 here, whatever the producer did to its own copies.
  printf("consumer: local %d, errno %d, in order %ld\n", local, errno, order_kept);
  *(long*)argument = sum;
  return NULL;
}

int main(void) {
  pthread_t producer, consumer;
  long sum = 0;
  void* result = NULL;
  errno = 0;
  if (pthread_create(&producer, NULL, produce, (void*)42) || pthread_create(&consumer, NULL, consume, &sum)) return 1;
  pthread_join(producer, &result);
  pthread_join(consumer, NULL);
  printf("sum %ld, producer gave %ld, main: local %d, errno %d\n", sum, (long)result, local, errno);
  printf("equal to itself %d, to the producer %d\n", pthread_equal(pthread_self(), pthread_self()),
         pthread_equal(pthread_self(), producer));
  return 0;
}
