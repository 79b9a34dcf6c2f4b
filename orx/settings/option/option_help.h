// The back end's options as `simdgen --help` lists them.
#pragma once

#include <string>

// Groups of options, one line each, after a blank line.
std::string option_help_text();
