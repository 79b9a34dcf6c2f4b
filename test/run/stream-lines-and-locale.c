// Lines of any length through getline and getdelim, the unlocked stream calls, large offsets, the environment as
// getenv and environ see it, and the numbers of the C locale, on a file written and read back.
#define _GNU_SOURCE  // for environ
#include <limits.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

// Writes a file of 3040 bytes, reads it back by lines, by pieces and by single characters, then
// goes on to the environment and the locale record. The reading part depends on the file written
// just before and removes it at the end. The lines include an empty one, one of 3014 bytes that
// forces the buffer to grow, and a last one of 19 bytes without a newline.
static void write_lines(void) {
  FILE* file = fopen("lines", "w");
  fputs("short\n\nsecond;third;", file);
  for (int i = 0; i < 3000; i++) fputc('a' + i % 26, file);
  fputs("\nlast without an end", file);
  fclose(file);
}

static void read_lines(void) {
  FILE* file = fopen("lines", "r");
  char* line = NULL;
  size_t size = 0;
  ssize_t length;
  // getline may move the buffer when it grows, so it takes the addresses of both line and size.
  // The length counts the newline but not the terminator, for which there must be room beyond it.
  while ((length = getline(&line, &size, file)) >= 0)
    printf("%zd: %.12s%s, room %d\n", length, line, length > 12 ? "..." : "", size > (size_t)length);
  rewind(file);
  // The buffer must come from malloc and room must give its true size, because getdelim
  // reallocates it. The pieces are 14, 6 and 3020 bytes long; newlines are ordinary characters
  // here.
  char* piece = malloc(4);
  size_t room = 4;
  while ((length = getdelim(&piece, &room, ';', file)) > 0) printf("piece of %zd: %.8s\n", length, piece);
  printf("at the end: %d\n", feof(file) != 0);
  free(line);
  free(piece);

  printf("ftello at the end: %ld\n", (long)ftello(file));
  // Seeking clears the end-of-file state and lands on the first byte of the 19-byte last line.
  fseeko(file, (off_t)-19, SEEK_END);
  flockfile(file);
  int c;
  while ((c = getc_unlocked(file)) != EOF) putchar_unlocked(c);
  funlockfile(file);
  putchar('\n');
  fclose(file);
  remove("lines");
}

// What environ holds of the trial's variables, which it follows as they change.
static const char* in_environ(void) {
  // The result lives in one static buffer that the next call overwrites. A match adds at most 21
  // characters, so three fit with the terminator.
  static char found[64];
  found[0] = 0;
  // Comparing 8 characters finds QX_TRIAL and QX_TRIAL_TOO alike.
  for (char** variable = environ; *variable; variable++)
    if (strncmp(*variable, "QX_TRIAL", 8) == 0) strncat(strncat(found, *variable, 20), " ", 1);
  return found;
}

static void environment(void) {
  printf("environ has a PATH: %d\n", environ[0] && getenv("PATH") && strstr(in_environ(), "QX_TRIAL") == NULL);
  printf("setenv: %d %s\n", setenv("QX_TRIAL", "one", 1), getenv("QX_TRIAL"));
  printf("kept: %d %s\n", setenv("QX_TRIAL", "two", 0), getenv("QX_TRIAL"));
  printf("replaced: %d %s\n", setenv("QX_TRIAL", "three", 1), getenv("QX_TRIAL"));
  printf("another: %d, environ: %s\n", setenv("QX_TRIAL_TOO", "four", 1), in_environ());
  printf("unsetenv: %d %d, environ: %s\n", unsetenv("QX_TRIAL"), getenv("QX_TRIAL") == NULL, in_environ());
  // A name with an equals sign is refused with -1 and changes nothing, so QX_TRIAL_TOO=four is
  // still listed.
  printf("a bad name: %d, environ: %s\n", setenv("A=B", "x", 1), in_environ());
  unsetenv("QX_TRIAL_TOO");
}

static void locale_numbers(void) {
  // A null locale only asks for the current one, which is C because the program has set no other.
  printf("setlocale: %s\n", setlocale(LC_ALL, NULL));
  struct lconv* numbers = localeconv();
  printf("'%s' '%s' '%s' '%s' '%s' '%s'\n", numbers->decimal_point, numbers->thousands_sep, numbers->grouping,
         numbers->int_curr_symbol, numbers->currency_symbol, numbers->mon_decimal_point);
  printf("'%s' '%s' '%s' '%s'\n", numbers->mon_thousands_sep, numbers->mon_grouping, numbers->positive_sign,
         numbers->negative_sign);
  // In the C locale these fields hold CHAR_MAX, meaning that no value is given.
  printf("%d %d %d %d %d %d %d %d\n", numbers->int_frac_digits, numbers->frac_digits, numbers->p_cs_precedes,
         numbers->p_sep_by_space, numbers->n_cs_precedes, numbers->n_sep_by_space, numbers->p_sign_posn,
         numbers->n_sign_posn);
  printf("%d %d %d %d %d %d\n", numbers->int_p_cs_precedes, numbers->int_p_sep_by_space, numbers->int_n_cs_precedes,
         numbers->int_n_sep_by_space, numbers->int_p_sign_posn, numbers->int_n_sign_posn == CHAR_MAX);
  printf("the same record: %d\n", localeconv() == numbers);
}

int main(void) {
  write_lines();
  read_lines();
  environment();
  locale_numbers();
  return 0;
}
