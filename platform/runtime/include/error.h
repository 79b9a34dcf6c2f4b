/* The GNU error messages: argv[0], the place, the message and the error's text on the error stream, after what the
   standard output holds; a status that is not 0 ends the program. */
#pragma once

#include <bits/common.h>

__BEGIN_DECLS

void error(int, int, const char*, ...) __attribute__((__format__(__printf__, 3, 4)));
void error_at_line(int, int, const char*, unsigned int, const char*, ...) __attribute__((__format__(__printf__, 5, 6)));

extern unsigned int error_message_count;
extern int error_one_per_line;

__END_DECLS
