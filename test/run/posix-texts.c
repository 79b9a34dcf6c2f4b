// The texts of the library that programs take apart or report with: strtok_r, which keeps its place in the program's
// own pointer, the XSI strerror_r into a buffer of the program's, strsignal, and psignal, whose line is read back.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static void split(void) {
  char text[] = ";a=1,b=22;;c=,=4;", *outer = "untouched", *inner;
  for (char* pair = strtok_r(text, ",;", &outer); pair; pair = strtok_r(NULL, ",;", &outer)) {
    printf("pair '%s':", pair);
    for (char* part = strtok_r(pair, "=", &inner); part; part = strtok_r(NULL, "=", &inner)) printf(" '%s'", part);
    printf("\n");
  }
  printf("then the rest is '%s', and again %d\n", outer, strtok_r(NULL, ",;", &outer) == NULL);
  char separators_only[] = ",,,", *rest;
  printf("separators only: %d, rest at the end %d\n", strtok_r(separators_only, ",", &rest) == NULL, *rest == 0);
}

static void error_texts(void) {
  char text[64], small[8];
  int numbers[] = {0, EPERM, ENOENT, EACCES, EINVAL, ERANGE, 4095, -3};
  for (int i = 0; i < 8; i++) {
    int result = strerror_r(numbers[i], text, sizeof text);
    printf("strerror_r(%d): %d '%s', as strerror: %d\n", numbers[i], result, text,
           strcmp(text, strerror(numbers[i])) == 0);
  }
  memset(small, 'x', sizeof small);
  int result = strerror_r(ENOENT, small, sizeof small);
  printf("into 8 bytes: ERANGE %d, '%s'\n", result == ERANGE, small);
}

static void signal_texts(void) {
  int numbers[] = {SIGINT, SIGSEGV, SIGUSR1, SIGTERM, SIGCHLD, 0, 99};
  for (int i = 0; i < 7; i++) printf("strsignal(%d): %s\n", numbers[i], strsignal(numbers[i]));
  fflush(stderr);
  int saved = dup(2), file = open("texts-errors", O_RDWR | O_CREAT | O_TRUNC, 0600);
  dup2(file, 2);
  psignal(SIGABRT, "psignal");
  psignal(SIGHUP, NULL);
  psignal(SIGUSR2, "");
  dup2(saved, 2);
  char lines[256] = "";
  ssize_t size = pread(file, lines, sizeof lines - 1, 0);
  printf("psignal wrote %zd bytes:\n%s", size, lines);
  close(file);
  unlink("texts-errors");
}

int main(void) {
  split();
  error_texts();
  signal_texts();
  return 0;
}
