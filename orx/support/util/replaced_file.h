// An output file that takes the place of its old version only once it is complete. It is written under a temporary
// name in the same folder and renamed over the old file when it closes without error, so that a run that fails, or a
// disk that fills, leaves the old file as it was. A name that is no regular file (/dev/null, a pipe, a terminal) is
// written in place: there is nothing there to keep.
#pragma once

#include <cstdio>
#include <string>

struct replaced_file {
  std::string target;     // the file that is replaced: the name given, or the file that its link leads to
  std::string temporary;  // empty while written in place
  FILE* stream = nullptr;
};

// Opens `file.stream` for writing text; false, with errno set, when it cannot.
bool replaced_file_open(replaced_file& file, const char* name);

// Closes the stream and puts the file in its place. False, with errno set, when a write, the close or the renaming
// failed; the old file is then as it was.
bool replaced_file_commit(replaced_file& file);

// Closes the stream and removes what it wrote, where it can: the old file is as it was.
void replaced_file_discard(replaced_file& file);

// Whether the two names are one regular file, through links too.
bool same_file(const char* first, const char* second);
