// What the dumps print with.
#pragma once

#include <cstdio>

#include "util/streams.h"
#include "util/text.h"

// printf to the information stream; the second after `indent` blanks.
void print(const char* format, ...) PRINTF_LIKE(1);
void print_at(int indent, const char* format, ...) PRINTF_LIKE(2);
inline void print_blanks(int count) { print("%*s", count, ""); }

// Parts the sections of one dump by empty lines.
class DumpSections {
 public:
  template <class Print>
  void add(bool wanted, Print print_section) {
    if (!wanted) return;
    if (started_) print("\n");
    started_ = true;
    print_section();
  }

 private:
  bool started_ = false;
};
