/*
 * Expands the program's message list into a constant table and hands it, with its length, to the
 * kit.
 */
#include "cfei/messages.h"

#include <iterator>

#include "kit/operations.h"

namespace {

const kit::a_message program_messages[] = {
#define MESSAGE(number, tag, text) {number, #tag, text},
#include "cfei/messages.def"
};

}  // namespace

void register_program_messages() { kit::register_messages(program_messages, std::size(program_messages)); }
