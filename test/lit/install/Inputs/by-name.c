/*
 * The first argument picks how the program ends.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc > 1 && !strcmp(argv[1], "fault")) *(volatile int*)0 = 1;
  /* With one argument argc is 2, so this divides by zero. */
  if (argc > 1 && !strcmp(argv[1], "divide")) return argc / (argc - 2);
  if (argc > 1 && !strcmp(argv[1], "abort")) abort();
  printf("by name, %d arguments\n", argc - 1);
  return 0;
}
