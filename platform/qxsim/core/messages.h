// The simulator's own messages (a fault, a trap, --trace and --stats) go to a descriptor of its own, a copy of the
// standard error that it was started with: a program that closes or redirects its descriptor 2 neither silences them
// nor finds them in its files.
#pragma once

#include <cstdio>

namespace qx {

// Before the program runs.
void open_messages();
// The standard error until open_messages.
std::FILE* messages();
// The program may not close or replace it.
bool is_messages_descriptor(int descriptor);

}  // namespace qx
