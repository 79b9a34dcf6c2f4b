#include "report/messages.h"

#include <iterator>
#include <string>

#include "util/fatal.h"

const message_entry message_table[] = {
#define MESSAGE(number, category, text) {CATEGORY_##category, number, text},
#define NAMED_MESSAGE(name, number, category, text) MESSAGE(number, category, text)
#include "report/messages.def"
    {CATEGORY_END, -1, nullptr},
};

uint32_t get_message_table_entry(int number, const char* unit) {
  for (uint32_t index = 0; message_table[index].category != CATEGORY_END; ++index)
    if (message_table[index].number == number) return index;
  internal_error((std::string(unit) + ": get_message_table_entry").c_str());
}
