// The table of numbered diagnostics.

#pragma once

#include <cstdint>

// The tens tell the subject; the units tell the -fdiag-* level from which a message is shown.
enum message_category : uint8_t {
  CATEGORY_ERROR = 0,
  CATEGORY_VECTOR_RESULT = 11,
  CATEGORY_VECTOR_REASON = 12,
  CATEGORY_VECTOR_DETAIL = 13,
  CATEGORY_VECTOR_DEBUG = 14,
  CATEGORY_OPTIMIZED = 21,
  CATEGORY_OPTIMIZE_NOTE = 22,
  CATEGORY_INLINED = 31,
  CATEGORY_INLINE_OBSTACLE = 32,
  CATEGORY_OPENMP_ERROR = 40,
  CATEGORY_PARALLELIZED = 41,
  CATEGORY_LOOP_TRANSFORM = 51,  // only in the vectorisation list
  CATEGORY_END = 53,             // the entry after the last
};

enum message_number : int {
#define MESSAGE(number, category, text)
#define NAMED_MESSAGE(name, number, category, text) MSG_##name = number,
#include "report/messages.def"
};

struct message_entry {
  message_category category;
  int number;
  const char* text;
};

// The entries, then one of CATEGORY_END, number -1 and no text.
extern const message_entry message_table[];

// The units whose consistency failures name them: the diagnostic list and the vectorisation list.
inline constexpr const char* REPORT_DIAGNOSTIC_UNIT = "report/diagnostic";
inline constexpr const char* REPORT_VECTOR_UNIT = "report/vector";

// The index in message_table. An unknown number is an internal error that names the unit that asked.
uint32_t get_message_table_entry(int number, const char* unit = REPORT_DIAGNOSTIC_UNIT);
