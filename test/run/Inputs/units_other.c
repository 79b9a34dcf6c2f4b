/*
 * Keeps a counter and a helper local to this unit, which others reach only through other_count,
 * the alias renamed and pointers from pick.
 */
#include <stdio.h>

int shared[] = {10, 11, 12}, *inside = &shared[1];
__thread int per_thread = 5;
static int count = 100;

int other_count(void) { return count++ + per_thread; }
int overridden(void) { return 2; }
static int triple(int x) { return 3 * x; }
int renamed(int) __attribute__((alias("triple")));
int (*pick(int which))(int) { return which ? triple : 0; }
__attribute__((constructor(150))) static void first(void) { puts("first"); }
