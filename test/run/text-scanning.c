// Hand-written string scanning as parsers do it: lengths, character classes, number parsing and searches that
// stop at the terminator, on strings that end exactly where their allocation ends.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static size_t my_strlen(const char* s) {
  size_t n = 0;
  while (s[n]) n++;
  return n;
}

static const char* my_strchr(const char* s, char c) {
  for (; *s; s++)
    if (*s == c) return s;
  return c == 0 ? s : NULL;
}

static int count_class(const char* s, int* digits, int* upper, int* spaces) {
  int n = 0;
  *digits = *upper = *spaces = 0;
  for (; s[n]; n++) {
    unsigned char c = (unsigned char)s[n];
    *digits += c >= '0' && c <= '9';
    *upper += c >= 'A' && c <= 'Z';
    *spaces += c == ' ' || c == '\t';
  }
  return n;
}

// Parses signed decimal integers separated by anything else, with overflow caught.
static int parse_ints(const char* s, long long* out, int max, int* overflow) {
  int k = 0;
  *overflow = 0;
  while (*s && k < max) {
    int neg = 0;
    if (*s == '-' && s[1] >= '0' && s[1] <= '9') neg = 1, s++;
    if (*s >= '0' && *s <= '9') {
      unsigned long long v = 0;
      while (*s >= '0' && *s <= '9') {
        if (v > 1844674407370955161ull) *overflow = 1;
        v = v * 10 + (unsigned)(*s++ - '0');
      }
      out[k++] = neg ? -(long long)(v & 0x7fffffffffffffffull) : (long long)(v & 0x7fffffffffffffffull);
    } else {
      s++;
    }
  }
  return k;
}

static void to_upper_copy(char* dst, const char* src) {
  size_t i = 0;
  for (; src[i]; i++) dst[i] = src[i] >= 'a' && src[i] <= 'z' ? (char)(src[i] - 32) : src[i];
  dst[i] = 0;
}

static char tail_buffer[45];

int main(void) {
  const char* texts[] = {"", "a", "hello world", "The Quick Brown Fox 1234567890\tJumps",
                         "x = -12 + 345 * 6789 - 0 - -3"};
  for (unsigned t = 0; t < sizeof texts / sizeof texts[0]; t++) {
    // Copy to a block of exactly the string's size, so that any read past the terminator leaves the block.
    size_t n = strlen(texts[t]);
    char* s = malloc(n + 1);
    memcpy(s, texts[t], n + 1);
    int d, u, sp;
    int len = count_class(s, &d, &u, &sp);
    const char *eq = my_strchr(s, '='), *end = my_strchr(s, 0);
    printf("'%s' len %zu %d digits %d upper %d spaces %d eq %ld end %ld\n", s, my_strlen(s), len, d, u, sp,
           eq ? (long)(eq - s) : -1L, (long)(end - s));
    char* up = malloc(n + 1);
    to_upper_copy(up, s);
    long long v[8];
    int of;
    int k = parse_ints(s, v, 8, &of);
    printf("  upper '%s' ints %d", up, k);
    for (int i = 0; i < k; i++) printf(" %lld", v[i]);
    printf("\n");
    free(up);
    free(s);
  }

  // A string that fills a static buffer to its last byte.
  memset(tail_buffer, 'z', sizeof tail_buffer - 1);
  tail_buffer[sizeof tail_buffer - 1] = 0;
  tail_buffer[20] = '7';
  int d, u, sp;
  printf("tail len %zu %d digits %d seven at %ld\n", my_strlen(tail_buffer), count_class(tail_buffer, &d, &u, &sp), d,
         (long)(my_strchr(tail_buffer, '7') - tail_buffer));

  long long big[4];
  int of;
  int k = parse_ints("99999999999999999999 7", big, 4, &of);
  printf("overflow %d count %d last %lld\n", of, k, big[k - 1]);
  return 0;
}
