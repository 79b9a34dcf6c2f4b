// Plain char as unsigned: its limits, promotions, comparisons and conversions, and loops over bytes of 128 and above.
// FLAGS: -funsigned-char
#include <limits.h>
#include <stdio.h>

// Passes chars through small conversion functions and byte loops, and prints results that hold
// when char runs from 0 to 255.
#define APART __attribute__((noinline))

#if '\xff' < 0 || CHAR_MIN != 0
#error "plain char is signed"
#endif

char bytes[300];
char text[] = "\x80\xff plain \xc3\xa9t\xc3\xa9";

APART static int widen(char c) { return c; }
// Keeps the value modulo 256: 511 becomes 255 and -200 becomes 56.
APART static char narrow(int value) { return value; }
APART static int is_negative(char c) { return c < 0; }
APART static double to_double(char c) { return c; }
APART static int shifted(char c) { return c >> 4; }

APART static int count_high(const char* s, int n) {
  int count = 0;
  for (int i = 0; i < n; i++) count += s[i] > 127;
  return count;
}

APART static long sum(const char* s, int n) {
  long total = 0;
  for (int i = 0; i < n; i++) total += s[i];
  return total;
}

APART static int largest(const char* s, int n) {
  // Zero is the smallest char here, so an empty range gives 0.
  char largest = 0;
  for (int i = 0; i < n; i++)
    if (s[i] > largest) largest = s[i];
  return largest;
}

APART static long looked_up(const char* s, int n) {
  static int table[UCHAR_MAX + 1];
  // Covers each byte value, so a char can index it directly; byte 128 maps to 284.
  for (int i = 0; i <= UCHAR_MAX; i++) table[i] = i * 3 - 100;
  long total = 0;
  for (int i = 0; i < n; i++) total += table[s[i]];
  return total;
}

APART static const char* kind(char c) {
  switch (c) {
    case '\xff': return "ff";
    case 128: return "128";
    case 'a': return "a";
    // 0xf0 is 240 and gives "high"; 'b' is 98 and gives "other".
    default: return c > 200 ? "high" : "other";
  }
}

int main(void) {
  // As 37 is odd, the first 256 elements take every byte value once before the pattern repeats.
  for (int i = 0; i < 300; i++) bytes[i] = (char)(i * 37 + 11);
  printf("limits %d %d %d\n", CHAR_MIN, CHAR_MAX, (char)-1 == 255);
  printf("widen %d %d %d %d\n", widen('\x80'), widen(narrow(-1)), widen(narrow(511)), widen(narrow(-200)));
  printf("sign %d %d %.1f %d\n", is_negative('\xff'), is_negative(text[0]), to_double('\xf0'), shifted('\xf0'));
  printf("loops %d %ld %d %ld\n", count_high(bytes, 300), sum(bytes, 300), largest(bytes, 300), looked_up(bytes, 300));
  // The two counts leave out the terminator; the maximum may include it, since a zero cannot raise
  // it.
  printf("text %d %ld %d\n", count_high(text, sizeof text - 1), sum(text, sizeof text - 1), largest(text, sizeof text));
  printf("kinds %s %s %s %s %s\n", kind(text[1]), kind(text[0]), kind('a'), kind('\xf0'), kind('b'));
  return 0;
}
