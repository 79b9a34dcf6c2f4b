// Every atomic operation in every native size, on integers, floating values and pointers.
#include <stdatomic.h>
#include <stdio.h>

// Drives the atomic builtins through two macros, one for integer types and one for floating types,
// then uses fences, atomic_init and the plain operators on _Atomic objects. Each macro works on an
// object of its own and prints the value every step returns, so a wrong old value, new value or
// width shows in the output. It all runs in one thread, which makes the results fixed.
#define ORDER __ATOMIC_SEQ_CST
// The cast lets one format serve every type.
#define SHOW(x) printf("%ld ", (long)(x))
// The neighbours before and after must still print 1 and 3, which catches a store wider than the
// type. The compare-exchange runs twice: the first try fails because the value is -9 and not 4,
// and it loads -9 into expected; the second then matches and stores 11.
#define INTEGERS(type)                                                             \
  do {                                                                             \
    struct { type before, value, after; } s = {1, 2, 3};                           \
    __atomic_store_n(&s.value, (type)-5, __ATOMIC_RELEASE);                        \
    SHOW(__atomic_load_n(&s.value, __ATOMIC_ACQUIRE) == (type)-5);                 \
    SHOW(__atomic_fetch_add(&s.value, 7, ORDER));                                  \
    SHOW(__atomic_sub_fetch(&s.value, 100, __ATOMIC_RELAXED));                     \
    SHOW(__atomic_fetch_and(&s.value, ~6, ORDER));                                 \
    SHOW(__atomic_fetch_or(&s.value, 3, ORDER));                                   \
    SHOW(__atomic_fetch_xor(&s.value, 0x55, ORDER));                               \
    SHOW(__atomic_nand_fetch(&s.value, 0x7c, ORDER));                              \
    SHOW(__atomic_exchange_n(&s.value, (type)-9, ORDER));                          \
    type expected = 4;                                                             \
    for (int turn = 0; turn < 2; turn++) {                                         \
      SHOW(__atomic_compare_exchange_n(&s.value, &expected, 11, 0, ORDER, ORDER)); \
      SHOW(expected);                                                              \
    }                                                                              \
    printf("%d %d %d\n", (int)s.before, (int)s.value, (int)s.after);               \
  } while (0)

// A floating value goes to the routines and back as its bits, so no value here is a whole number.
#define FLOATING(type)                                                                         \
  do {                                                                                         \
    _Atomic type object = -2.75;                                                               \
    type expected = 0.5;                                                                       \
    printf("%g ", (double)__c11_atomic_exchange(&object, 1.25, ORDER));                        \
    for (int turn = 0; turn < 2; turn++) {                                                     \
      SHOW(__c11_atomic_compare_exchange_strong(&object, &expected, (type)-7.25, ORDER, ORDER)); \
      printf("%g %g ", (double)expected, (double)__c11_atomic_load(&object, ORDER));           \
    }                                                                                          \
    SHOW(__c11_atomic_compare_exchange_weak(&object, &expected, (type)8.75, ORDER, ORDER));    \
    printf("%g %g\n", (double)expected, (double)object);                                       \
  } while (0)

_Atomic float single = 1.5f;
_Atomic double twofold;
int array[4];
int* _Atomic pointer = array;

int main(void) {
  INTEGERS(signed char);
  // Here (type)-5 is 251: adding 7 wraps to 2, and taking 100 away gives 158 where signed char
  // gives -98.
  INTEGERS(unsigned char);
  INTEGERS(unsigned short);
  INTEGERS(int);
  INTEGERS(unsigned);
  INTEGERS(long);
  // The first exchange attempt finds 1.25 instead of 0.5 and copies it to expected, so the second
  // stores -7.25. The weak one then fails on a real mismatch, not by chance, and leaves expected
  // at -7.25.
  FLOATING(float);
  FLOATING(double);
  // Fences return nothing, so they add nothing to the output.
  __atomic_thread_fence(ORDER);
  __atomic_signal_fence(ORDER);
  atomic_thread_fence(memory_order_release);
  atomic_signal_fence(memory_order_acquire);
  _Atomic double started;
  _Atomic short counts[3];
  atomic_init(&started, -2.5);
  // -40000 does not fit a 16-bit short and wraps to 25536, so counts[2] is 25538.
  for (int i = 0; i < 3; i++) atomic_init(&counts[i], (short)(i - 40000));
  printf("%g %d %d\n", (double)started, (int)counts[0], (int)counts[2]);
  single *= -3;
  twofold = single;
  // single became -4.5, which a double holds exactly, so twofold ends at -4.25.
  twofold += 0.25;
  // A load and then a store, not one atomic update as the compound assignments above are.
  pointer = pointer + 3;
  printf("%g %g %d\n", (float)single, (double)twofold, (int)(pointer - array));
  return 0;
}
