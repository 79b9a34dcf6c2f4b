// __builtin_setjmp and __builtin_longjmp: what must hold when control comes back is every local that has not changed
// since the set-jump, the volatile ones that have, and the registers that the routine's own caller keeps in it.
#include <stdio.h>

static volatile int seed = 3;

// Leaves other values in the preserved registers, as a routine does that the long jump abandons; the library routine
// has left poison in the others and in the vector registers.
__attribute__((noinline)) static void jump_from_scrambled(void** buffer) {
  fflush(stdout);
#ifdef __qx__
  __asm__ volatile("or %%s18,0,(0)1\n\tor %%s19,0,(0)1\n\tor %%s20,0,(0)1\n\tor %%s21,0,(0)1\n\t"
                   "or %%s22,0,(0)1\n\tor %%s23,0,(0)1\n\tor %%s24,0,(0)1\n\tor %%s25,0,(0)1\n\t"
                   "or %%s26,0,(0)1\n\tor %%s27,0,(0)1\n\tor %%s28,0,(0)1\n\tor %%s29,0,(0)1\n\t"
                   "or %%s30,0,(0)1\n\tor %%s31,0,(0)1\n\tor %%s32,0,(0)1\n\tor %%s33,0,(0)1"
                   :
                   :
                   : "s18", "s19", "s20", "s21", "s22", "s23", "s24", "s25", "s26", "s27", "s28", "s29", "s30",
                     "s31", "s32", "s33");
#endif
  __builtin_longjmp(buffer, 1);
}

// Goes `depth` calls down, with values of its own in registers at each level, and jumps from the bottom.
__attribute__((noinline)) static long descend(void** buffer, int depth) {
  long a = seed * depth, b = seed + depth;
  double c = a * 0.25;
  if (depth == 0) jump_from_scrambled(buffer);
  return descend(buffer, depth - 1) * a + b + (long)c;
}

// Set again on each turn of a loop; the long jump ends each turn but the last.
__attribute__((noinline)) static int in_a_loop(int turns) {
  void* buffer[5];
  volatile int taken = 0;
  const int unchanged = turns * seed;
  const double half = turns * 0.5;
  for (int turn = 0; turn < turns; turn++) {
    if (__builtin_setjmp(buffer)) {
      taken++;
      continue;
    }
    if (turn + 1 < turns) descend(buffer, turn % 4);
  }
  printf("loop %d %d %g\n", taken, unchanged, half);
  return taken + unchanged;
}

// A value that is not needed on the way to the long jump, while many others fill the registers there, must still be
// there when it comes back.
__attribute__((noinline)) static long kept_aside(int n) {
  void* buffer[5];
  long kept = n * seed + 7;
  double kept_float = n * 1.5;
  volatile long changed = 1;
  if (__builtin_setjmp(buffer)) {
    printf("kept %ld %g %ld\n", kept, kept_float, (long)changed);
    return kept + (long)kept_float + changed;
  }
  long v[12];
  for (int i = 0; i < 12; i++) v[i] = seed * i + n;
  long w = v[0] * v[1] + v[2] * v[3] + v[4] * v[5] + v[6] * v[7] + v[8] * v[9] + v[10] * v[11];
  changed = w;
  return descend(buffer, 3) + w;
}

// More values live across the set-jump point than the registers that a call destroys can hold.
#define EACH_VALUE(X) X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) \
  X(17) X(18) X(19) X(20) X(21) X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29) X(30) X(31) X(32) X(33) X(34) X(35) \
  X(36) X(37) X(38) X(39) X(40) X(41) X(42) X(43) X(44) X(45) X(46) X(47) X(48) X(49) X(50) X(51) X(52) X(53)
#define DEFINE(k) long v##k = seed * (k + 1) + n;
#define WEIGH(k) +v##k * (k % 7 + 1)

__attribute__((noinline)) static long crowded(int n) {
  void* buffer[5];
  EACH_VALUE(DEFINE)
  if (__builtin_setjmp(buffer)) return 0 EACH_VALUE(WEIGH);
  descend(buffer, 2);
  return -1;
}

// Vector loops on either side of the set-jump point, and a long jump from this routine itself.
__attribute__((noinline)) static double vectors(int n) {
  void* buffer[5];
  // y changes before the long jump, and so must not be a local.
  static double y[200];
  double x[200];
  for (int i = 0; i < n; i++) x[i] = i * 0.5 + seed;
  double sum = 0;
  for (int i = 0; i < n; i++) sum += x[i];
  volatile int jumps = 0;
  if (__builtin_setjmp(buffer) == 0) {
    for (int i = 0; i < n; i++) y[i] = x[i] * 2;
    if (jumps++ < 2) __builtin_longjmp(buffer, 1);
  }
  double total = sum;
  for (int i = 0; i < n; i++) total += x[i] * 3 + y[i];
  printf("vectors %d %g %g\n", (int)jumps, sum, total);
  return total;
}

// A value of the front end's vector types, which has to wait in memory across the call.
__attribute__((noinline)) static double vector_register(int n) {
  void* buffer[5];
  double sum = 0;
#ifdef __ORX_VERSION__
  vr256df v;
  for (int i = 0; i < 256; i++) v[i] = i * 0.5 + n;
  vr256df w = v * 2.0;
  if (__builtin_setjmp(buffer)) {
    for (int i = 0; i < 256; i++) sum += w[i] + v[i];
    return sum;
  }
  descend(buffer, 2);
  return -1;
#else
  if (__builtin_setjmp(buffer)) {
    for (int i = 0; i < 256; i++) sum += (i * 0.5 + n) * 3;
    return sum;
  }
  descend(buffer, 2);
  return -1;
#endif
}

// An inner buffer is set and used while an outer one is live; then a jump to the outer one abandons the inner frame.
static void** outer_buffer;

__attribute__((noinline)) static int inner(int n) {
  void* buffer[5];
  volatile int rounds = 0;
  if (__builtin_setjmp(buffer)) rounds++;
  if (rounds < n) descend(buffer, 2);
  printf("inner %d\n", (int)rounds);
  descend(outer_buffer, 2);
  return -1;
}

__attribute__((noinline)) static int outer(int n) {
  void* buffer[5];
  const int before = n * seed;
  outer_buffer = buffer;
  if (__builtin_setjmp(buffer)) {
    printf("outer %d\n", before);
    return before;
  }
  return inner(n);
}

// The frame pointer of an over-aligned frame is not the one that the routine came in with.
static int* volatile aligned_block;

__attribute__((noinline)) static int over_aligned(int n) {
  _Alignas(64) int block[16];
  void* buffer[5];
  aligned_block = block;
  for (int i = 0; i < 16; i++) block[i] = i * n;
  if (__builtin_setjmp(buffer)) return aligned_block[15] + n + ((long)aligned_block & 63);
  descend(buffer, 1);
  return -1;
}

int main(void) {
  // The caller's own values are held across the calls of the routines that jump.
  long a = seed * 11, b = seed * 13, c = seed * 17;
  double d = seed * 0.75;
  long results = 0;
  results += in_a_loop(6) + a;
  results += kept_aside(5) + b;
  results += (long)vectors(150) + c;
  results += outer(3) + (long)d;
  results += over_aligned(seed + 1);
  results += crowded(seed + 2);
  results += (long)vector_register(seed);
  printf("%ld %ld %ld %ld %g\n", results, a, b, c, d);
  return 0;
}
