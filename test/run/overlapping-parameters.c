// Pointer parameters that reach one array, also where the function keeps a parameter in memory: unoptimised IR keeps
// each one there, and optimised IR one whose address is taken. Such a loop runs as written, also where named pointers
// are taken not to overlap.
// QX-FLAGS: -fnamed-noalias
#include <stdio.h>

enum { SIZE = 300 };
int numbers[SIZE];
static const void* noted[4];
static int notes;

// May change the pointer that it is given, so the caller keeps the pointer in memory.
__attribute__((noinline)) void note(void* place) {
  noted[notes++ % 4] = *(void**)place;
  if (notes < 0) *(void**)place = 0;
}

__attribute__((noinline)) void shift_up(int* to, const int* from, int n) {
  for (int i = 0; i < n; i++) to[i] = from[i] + 1;
}

__attribute__((noinline)) void shift_up_noted(int* to, const int* from, int n) {
  note(&to);
  note(&from);
  for (int i = 0; i < n; i++) to[i] = from[i] + 1;
}

// A counter as wide as a pointer gives a loop of the form that qxc vectorises.
__attribute__((noinline)) void shift_up_noted_widely(int* to, const int* from, long n) {
  note(&to);
  note(&from);
  for (long i = 0; i < n; i++) to[i] = from[i] + 1;
}

// Only the destination's address is taken; the source is a plain parameter.
__attribute__((noinline)) void scale_noted(double* to, const double* from, double k, int n) {
  note(&to);
  for (int i = 0; i < n; i++) to[i] = from[i] * k;
}

static double numbers_noted;
__attribute__((noinline)) void note_number(double* place) {
  numbers_noted += *place;
  if (numbers_noted < 0) *place = 0;
}

// Only a number's address is taken, and the pointers are kept in memory with it.
__attribute__((noinline)) void scale_number_noted(double* to, const double* from, double k, int n) {
  note_number(&k);
  for (int i = 0; i < n; i++) to[i] = from[i] * k;
}

// A parameter that moves along the array, written back to its slot at each step.
__attribute__((noinline)) void add_moving(int* to, const int* from, int n) {
  note(&to);
  while (n-- > 0) *to++ += *from++;
}

static long checksum(void) {
  long sum = 0;
  for (int i = 0; i < SIZE; i++) sum = sum * 31 % 1000000007 + numbers[i];
  return sum;
}

static void fill(void) {
  for (int i = 0; i < SIZE; i++) numbers[i] = i * i % 97;
}

int main(void) {
  fill();
  shift_up(numbers + 1, numbers, SIZE - 1);
  printf("shift_up %d %d %ld\n", numbers[1], numbers[SIZE - 1], checksum());
  fill();
  shift_up_noted(numbers + 1, numbers, SIZE - 1);
  printf("shift_up_noted %d %d %ld\n", numbers[1], numbers[SIZE - 1], checksum());
  fill();
  shift_up_noted_widely(numbers + 1, numbers, SIZE - 1);
  printf("shift_up_noted_widely %d %d %ld\n", numbers[1], numbers[SIZE - 1], checksum());
  fill();
  shift_up_noted(numbers, numbers + 3, SIZE - 3);
  printf("shift_down_noted %d %d %ld\n", numbers[0], numbers[SIZE - 4], checksum());

  static double values[SIZE];
  for (int i = 0; i < SIZE; i++) values[i] = i % 7;
  scale_noted(values + 2, values, 2, SIZE - 2);
  printf("scale_noted %g %g %g\n", values[3], values[SIZE / 2], values[SIZE - 1]);
  for (int i = 0; i < SIZE; i++) values[i] = i % 5 + 1;
  scale_number_noted(values + 1, values, 1.5, SIZE - 1);
  printf("scale_number_noted %g %g %g\n", values[2], values[SIZE / 2], values[SIZE - 1]);

  fill();
  add_moving(numbers + 5, numbers, SIZE - 5);
  printf("add_moving %d %d %ld\n", numbers[10], numbers[SIZE - 1], checksum());
  printf("notes %d %g\n", notes, numbers_noted);
  return 0;
}
