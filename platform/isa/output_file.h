// How the stand-in tools write what they make: all of it or nothing, so that a run that fails leaves the file that was
// there before as it was, and never one that is half written.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace qx {

// Writes `bytes` to a new file beside `path` and renames it to `path` once all is written. What is not a plain file,
// such as a device or a link to /dev/stdout, is written through instead. Gives the reason of a failure, or "".
std::string write_whole_file(const std::string& path, std::string_view bytes, mode_t mode);

}  // namespace qx
