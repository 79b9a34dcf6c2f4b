// The __sync builtins on objects of every native size, of either sign and of pointer type. Each value is above the
// signed range of its size, so a result that the call reads as wider than its type, or extends by the wrong rule,
// shows in the printed number and in the comparison.
#include <stdio.h>

#define SHOW(x) printf("%lx ", (unsigned long)(x))
#define OPERATIONS(type, high)                                                      \
  do {                                                                              \
    struct {                                                                        \
      type before, value, after;                                                    \
    } s = {1, high, 3};                                                             \
    SHOW(__sync_fetch_and_add(&s.value, 1));                                        \
    SHOW(__sync_sub_and_fetch(&s.value, 2));                                        \
    SHOW(__sync_fetch_and_or(&s.value, 1));                                         \
    SHOW(__sync_and_and_fetch(&s.value, high));                                     \
    SHOW(__sync_fetch_and_xor(&s.value, 0));                                        \
    SHOW(__sync_nand_and_fetch(&s.value, high));                                    \
    SHOW(__sync_val_compare_and_swap(&s.value, s.value, (type)(high)));             \
    SHOW(__sync_val_compare_and_swap(&s.value, 0, 5) == (type)(high));              \
    SHOW(__sync_bool_compare_and_swap(&s.value, (type)(high), 6));                  \
    SHOW(__sync_lock_test_and_set(&s.value, (type)(high)));                         \
    __sync_lock_release(&s.value);                                                  \
    printf("%ld %lx %ld\n", (long)s.before, (unsigned long)s.value, (long)s.after); \
  } while (0)

int array[4] = {10, 20, 30, 40};
int* cursor = array;

int main(void) {
  OPERATIONS(unsigned char, 0xf0);
  OPERATIONS(signed char, -16);
  OPERATIONS(unsigned short, 0xfff0);
  OPERATIONS(short, -16);
  OPERATIONS(unsigned, 0xfffffff0u);
  OPERATIONS(int, -16);
  OPERATIONS(unsigned long, 0xfffffffffffffff0ul);
  OPERATIONS(long, -16);
  // On a pointer the arithmetic counts in bytes.
  int* old = __sync_fetch_and_add(&cursor, sizeof(int));
  int* moved = __sync_add_and_fetch(&cursor, 2 * sizeof(int));
  int* seen = __sync_val_compare_and_swap(&cursor, moved, array + 1);
  printf("%d %d %d %d\n", *old, *moved, *seen, *__sync_lock_test_and_set(&cursor, array + 2));
  __sync_synchronize();
  return 0;
}
