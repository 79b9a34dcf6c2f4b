/* The state of a conversion between multibyte and wide characters, for headers that need the type alone. */
#pragma once

typedef struct __mbstate {
  unsigned __count;
  unsigned __pending;
} mbstate_t;
