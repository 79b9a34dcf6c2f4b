// qxld: links QX objects and archives into a static executable.

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <sstream>

#include "link.h"

namespace {

// An old executable must not pass for the result of a failed link. A link, such as /dev/stdout, is written through
// and kept.
void remove_output(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) unlink(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  qxld::Link link;
  bool output_is_known = false;
  try {
    qxld::parse_options(argc, argv, link.options);
    output_is_known = true;
    resolve_symbols(link);
    plan_got(link);
    lay_out(link);
    check_undefined_symbols(link);
    relocate(link);
    remove_output(link.options.output);
    write_executable(link);
  } catch (const std::exception& error) {
    std::istringstream lines(error.what());
    for (std::string line; std::getline(lines, line);) std::cerr << "qxld: error: " << line << '\n';
    if (output_is_known) remove_output(link.options.output);
    return 1;
  }
  return 0;
}
