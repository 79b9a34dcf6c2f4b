/* Message catalogues. The installation has none, so a catalogue never opens and a message is always its default. */
#pragma once

#include <bits/common.h>

__BEGIN_DECLS

typedef void* nl_catd;
typedef int nl_item;

#define NL_SETD 1
#define NL_CAT_LOCALE 1

nl_catd catopen(const char*, int);
char* catgets(nl_catd, int, int, const char*);
int catclose(nl_catd);

__END_DECLS
