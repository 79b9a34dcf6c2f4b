// The pure parts of the IL file handling: header text, relative paths, the list of files, and the choice of the files
// that define what the unit calls, directly or through other IL files.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cfei/il_file_manage.h"
#include "kit/operations.h"

namespace fs = std::filesystem;

// The result counts the terminating zero: for "6.0" the format gives 20 characters, so the string
// holds 21 bytes, which is IL_FILE_HEADER_SIZE.
std::string IL_File_Header_Text(const char* version) {
  char text[64];
  const int length = snprintf(text, sizeof text, IL_FILE_HEADER_FORMAT, version);
  return std::string(text, length + 1);
}

std::string IL_File_Relative_Path(const char* path, const std::string& directory) {
  if (!path) return "";
  if (FILE* probe = fopen(path, "r"))
    fclose(probe);
  else
    return "";
  const fs::path absolute = kit::normalize_dir_name(path, directory);
  const fs::path folder = absolute.parent_path(), base = fs::path(directory).lexically_normal();
  auto file_part = folder.begin(), dir_part = base.begin();
  // Skips the leading components that both folders share. An empty component, as a trailing slash
  // leaves, ends the walk. With directory /w/build and file /w/src/a.c the shared part is / and w;
  // "build" then turns into "..", "src" is appended, and the result is "../src/a.c".
  while (file_part != folder.end() && dir_part != base.end() && *file_part == *dir_part && !dir_part->empty())
    ++file_part, ++dir_part;
  fs::path relative;
  for (; dir_part != base.end(); ++dir_part)
    if (!dir_part->empty()) relative /= "..";
  for (; file_part != folder.end(); ++file_part)
    if (!file_part->empty()) relative /= *file_part;
  return (relative / absolute.filename()).string();
}

// The items point into `list` itself, whose colons become zeros, so the buffer must be writable
// and outlive the result. "a::b:" gives "a" and "b"; a null list gives none.
std::vector<char*> IL_File_Split_List(char* list) {
  std::vector<char*> items;
  if (!list) return items;
  for (char* item = list;;) {
    char* colon = strchr(item, ':');
    if (colon) *colon = '\0';
    if (*item) items.push_back(item);
    if (!colon) break;
    item = colon + 1;
  }
  return items;
}

// Sorting comes first because std::unique drops only adjacent duplicates. The binary search in
// IL_File_Select needs the same order.
void IL_File_Sort_Names(std::vector<std::string>& names) {
  std::stable_sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
}

void IL_File_Select(std::vector<il_file_entry>& files, const std::vector<std::string>& unit_undefined_called,
                    int max_depth) {
  const size_t n = files.size();
  if (max_depth <= 0 || unit_undefined_called.empty()) {
    for (il_file_entry& file : files) file.need_to_read = 0;
    return;
  }
  const auto defines = [&](size_t k, const std::string& name) {
    return std::binary_search(files[k].defined.begin(), files[k].defined.end(), name);
  };
  // calls[i][k]: file i calls a routine that file k defines.
  std::vector<std::vector<bool>> calls(n, std::vector<bool>(n));
  for (size_t i = 0; i < n; ++i) {
    // A file already ruled out gets no outgoing calls, so nothing is reached through it. Its flag
    // stays 0 even if it is reached, since this function only clears flags.
    if (!files[i].need_to_read) continue;
    for (const std::string& name : files[i].called)
      for (size_t k = 0; k < n; ++k)
        if (defines(k, name)) calls[i][k] = true;
  }
  // One more than the deepest level allowed stands for "not visited yet", so a first visit at any
  // level up to max_depth passes the test below.
  std::vector<int> depth(n, max_depth + 1);
  std::vector<bool> reached(n);
  // Each visit goes one level deeper, so the work list stays within max_depth levels.
  std::vector<std::pair<size_t, int>> work;
  for (size_t k = 0; k < n; ++k)
    if (std::any_of(unit_undefined_called.begin(), unit_undefined_called.end(),
                    [&](const std::string& name) { return defines(k, name); }))
      work.emplace_back(k, 1);
  // Work is taken from the back, so reversing makes the file listed first come out first.
  std::reverse(work.begin(), work.end());
  while (!work.empty()) {
    const auto [k, d] = work.back();
    work.pop_back();
    // A file is expanded again only when it is reached by a shorter way. If it was first met at
    // level 3 and then at level 1, its callees may now fit within max_depth, so they have to be
    // looked at once more.
    if (d >= depth[k] || d > max_depth) continue;
    reached[k] = true;
    depth[k] = d;
    for (size_t i = n; i-- > 0;)
      if (i != k && calls[k][i]) work.emplace_back(i, d + 1);
  }
  for (size_t k = 0; k < n; ++k)
    if (!reached[k]) files[k].need_to_read = 0;
}
