// The corners of C that real programs lean on: variadic functions, non-local jumps, recursion, tables of function
// pointers, bit fields, unions, long double and 128-bit integers.
#include <setjmp.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

// Drives small self-contained routines from main on fixed inputs and prints their results. The
// parser is the part with shared state: try_parse arms on_error, parse_nested may jump back there
// from any depth, and depth_reached keeps the deepest level until main resets it. The jump is
// valid only while the try_parse call that armed it is still active.
static jmp_buf on_error;
static int depth_reached;

// Extra arguments must be doubles, because va_arg reads that type whatever was passed. A count of
// 0 skips the division and gives 0.
static double average(int count, ...) {
  va_list ap;
  va_start(ap, count);
  double s = 0;
  for (int i = 0; i < count; i++) s += va_arg(ap, double);
  va_end(ap);
  return count ? s / count : 0;
}

// A little printf: %d, %l (long), %s, %c and %f from one list of arguments.
static int format(char* out, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char* o = out;
  for (const char* p = fmt; *p; p++) {
    if (*p != '%') {
      *o++ = *p;
      continue;
    }
    switch (*++p) {
      case 'd': o += sprintf(o, "%d", va_arg(ap, int)); break;
      case 'l': o += sprintf(o, "%ld", va_arg(ap, long)); break;
      case 's': o += sprintf(o, "%s", va_arg(ap, const char*)); break;
      case 'c': *o++ = (char)va_arg(ap, int); break;
      case 'f': o += sprintf(o, "%.2f", va_arg(ap, double)); break;
      default: *o++ = '?';
    }
  }
  va_end(ap);
  *o = 0;
  return (int)(o - out);
}

// The sum at each level is scaled by depth + 1. For 12(3(4)5)6 the innermost group gives 4*3 = 12,
// the middle (3+12+5)*2 = 40 and the outer 1+2+40+6 = 49.
static int parse_nested(const char* s, int depth) {
  if (depth > depth_reached) depth_reached = depth;
  if (depth > 20) longjmp(on_error, 2);
  int total = 0;
  while (*s && *s != ')') {
    if (*s == '(') {
      total += parse_nested(s + 1, depth + 1);
      int level = 1;
      // The recursive call advanced its own copy of s, so this level scans the group again and
      // ends one past the matching parenthesis.
      for (s++; level; s++) {
        if (*s == 0) longjmp(on_error, 1);
        level += (*s == '(') - (*s == ')');
      }
    } else {
      total += *s - '0';
      s++;
    }
  }
  return total * (depth + 1);
}

static int try_parse(const char* s, int* result) {
  // Being volatile keeps the value defined after longjmp. It is 2 on that second return, so an
  // unclosed group gives -12 and excess depth gives -22.
  volatile int attempts = 0;
  int code = setjmp(on_error);
  attempts++;
  if (code) return -code * 10 - attempts;
  *result = parse_nested(s, 0);
  return 0;
}

static long ackermann(long m, long n) {
  return m == 0 ? n + 1 : n == 0 ? ackermann(m - 1, 1) : ackermann(m - 1, ackermann(m, n - 1));
}
// Both recursive calls record moves, but the first one's count comes from the closed form: for n =
// 3, 1 + 3 + 3 = 7.
static int hanoi(int n, int from, int to, int via, int* moves) {
  if (n == 0) return 0;
  hanoi(n - 1, from, via, to, moves);
  moves[from * 3 + to]++;
  return 1 + hanoi(n - 1, via, to, from, moves) + (n > 1 ? (1 << (n - 1)) - 1 : 0);
}

static int add(int a, int b) { return a + b; }
static int sub(int a, int b) { return a - b; }
static int mul(int a, int b) { return a * b; }
static int shl(int a, int b) { return a << (b & 15); }
static int (*const operations[])(int, int) = {add, sub, mul, shl};

struct packet {
  unsigned version : 3;
  unsigned flags : 5;
  signed offset : 7;
  unsigned length : 12;
  unsigned long long stamp : 41;
};

union number {
  float f;
  uint32_t bits;
  unsigned char bytes[4];
};

int main(void) {
  char buffer[200];
  printf("average %.4f %.4f\n", average(4, 1.0, 2.5, -3.0, 8.0), average(0));
  format(buffer, "[%d|%l|%s|%c|%f|%x]", -42, 1234567890123L, "text", 'Z', 3.14159);
  printf("%s\n", buffer);
  const char* inputs[] = {"12(3(4)5)6", "((((((((((((((((((((((1))))))))))))))))))))))", "1(2(3", "(9)(9)"};
  for (int i = 0; i < 4; i++) {
    int result = -1;
    depth_reached = 0;
    int code = try_parse(inputs[i], &result);
    printf("parse %d: code %d result %d depth %d\n", i, code, result, depth_reached);
  }
  printf("ackermann %ld %ld\n", ackermann(2, 3), ackermann(3, 3));
  int moves[9] = {0};
  hanoi(10, 0, 2, 1, moves);
  printf("hanoi");
  for (int i = 0; i < 9; i++) printf(" %d", moves[i]);
  printf("\n");
  int acc = 1;
  for (int i = 0; i < 20; i++) acc = operations[i % 4](acc, i + 1) % 100003;
  printf("operations %d\n", acc);

  struct packet p[5];
  memset(p, 0, sizeof p);
  for (int i = 0; i < 5; i++) {
    // Three bits keep the value modulo 8, so i = 3 stores 9 as 1. The other fields are given
    // values that fit, with offset running from -64 to 56.
    p[i].version = (unsigned)i * 3;
    p[i].flags = (unsigned)(31 - i * 7);
    p[i].offset = -64 + i * 30;
    p[i].length = (unsigned)(4095 - i * 1000);
    p[i].stamp = (1ull << 40) + (unsigned long long)i * 123456789;
  }
  for (int i = 0; i < 5; i++) {
    p[i].offset += 1;
    p[i].flags ^= p[i].version;
    printf("packet %u %u %d %u %llu\n", p[i].version, p[i].flags, p[i].offset, p[i].length,
           (unsigned long long)p[i].stamp);
  }
  union number u = {.f = -1.5f};
  // The last byte holds the sign and high exponent bits on a little-endian machine: -1.5f is
  // bfc00000, so it prints bf.
  printf("union %08x %02x\n", (unsigned)u.bits, u.bytes[3]);
  u.bits ^= 0x80000000u;
  printf("flipped %.3f\n", u.f);

  long double ld = 1;
  for (int i = 1; i <= 20; i++) ld *= i;
  long double third = 1.0L / 3;
  printf("long double %.0Lf %.6Lf %d\n", ld, third * 3, sizeof(long double) >= sizeof(double));
#ifdef __SIZEOF_INT128__
  unsigned __int128 big = 1;
  for (int i = 1; i <= 30; i++) big *= (unsigned)i;
  // 30! is about 2.65e32, past 64 bits but below the signed 128-bit limit, so the cast keeps its
  // value. The remainder of a negative number is not positive in C.
  __int128 neg = -(__int128)big / 7;
  printf("int128 %016llx%016llx %lld %llu\n", (unsigned long long)(big >> 64), (unsigned long long)big,
         (long long)(neg % 1000000007), (unsigned long long)(big % 1000000007u));
#else
  printf("no int128\n");
#endif
  return 0;
}
