// The operations of <filesystem> on a tree that the program makes in its folder: status, sizes, times, links, the
// folder iterators, copies, renames and removals, and the errors, both thrown and given back, with their texts.
// FLAGS: -std=c++17 -stdlib=libc++
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

// A small tree of files, folders and links is made in the current folder, then queried, changed,
// walked, copied and removed. The stages depend on their order: sizes are read before the times
// stage rewrites one.txt, and the walk counts entries before the copies add more. Errors come back
// either as a thrown filesystem_error, which attempt prints, or in an error_code argument. Files
// are closed as soon as they are written, so later queries see their full contents.
void write_file(const fs::path& p, const std::string& text) {
  FILE* file = fopen(p.c_str(), "w");
  fputs(text.c_str(), file);
  fclose(file);
}

// The folder that the program runs in differs from run to run, so a text shows it by name.
std::string without_folder(std::string text) {
  const std::string folder = fs::current_path().native();
  // The replacement holds no slash, so it can't form the absolute folder name again and the search
  // from the start comes to an end. With /w as the folder, /w/tree/none becomes the placeholder
  // followed by /tree/none.
  for (size_t at; (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "<folder>");
  return text;
}

// Prints done, or the text, both paths and the code of the error. Only filesystem_error is caught,
// so another exception passes to the caller.
template <class Action>
void attempt(const char* label, Action action) {
  try {
    action();
    printf("%s: done\n", label);
  } catch (const fs::filesystem_error& error) {
    printf("%s: [%s] [%s] [%s] %d %s\n", label, without_folder(error.what()).c_str(), error.path1().c_str(),
           without_folder(error.path2()).c_str(), error.code().value(), error.code().category().name());
  }
}

const char* type_name(fs::file_type type) {
  switch (type) {
    case fs::file_type::none: return "none";
    case fs::file_type::not_found: return "not_found";
    case fs::file_type::regular: return "regular";
    case fs::file_type::directory: return "directory";
    case fs::file_type::symlink: return "symlink";
    default: return "other";
  }
}

// The names below `root`, sorted, as the order of a folder is the file system's.
std::vector<std::string> listing(const fs::path& root, fs::directory_options options = {}) {
  std::vector<std::string> names;
  // An entry reads depth, path and type, as in 2:a/b/three.dat:regular for the tree.
  // symlink_status keeps a link a symlink even where the walk follows it.
  for (auto it = fs::recursive_directory_iterator(root, options); it != fs::recursive_directory_iterator(); ++it)
    names.push_back(std::to_string(it.depth()) + ":" + it->path().lexically_relative(root).string() + ":" +
                    type_name(it->symlink_status().type()));
  std::sort(names.begin(), names.end());
  return names;
}

void print_listing(const char* label, const std::vector<std::string>& names) {
  printf("%s:", label);
  for (const std::string& name : names) printf(" %s", name.c_str());
  printf("\n");
}

void make_tree() {
  fs::remove_all("tree");
  printf("create_directories %d %d, create_directory %d\n", fs::create_directories("tree/a/b/c"),
         fs::create_directories("tree/a/b"), fs::create_directory("tree/d"));
  write_file("tree/one.txt", "12345");
  write_file("tree/a/two.txt", "");
  write_file("tree/a/b/three.dat", std::string(1000, 'x'));
  // A link's target is stored as text and resolved from the link's folder, so one.txt means
  // tree/one.txt; the hard link below takes both paths from the current folder.
  fs::create_symlink("one.txt", "tree/link");
  fs::create_directory_symlink("a", "tree/folder-link");
  fs::create_symlink("missing", "tree/dangling");
  fs::create_hard_link("tree/one.txt", "tree/hard.txt");
}

void statuses() {
  for (const char* name : {"tree", "tree/one.txt", "tree/link", "tree/dangling", "tree/none", "tree/one.txt/x"}) {
    std::error_code code;
    fs::file_status status = fs::status(name, code), link = fs::symlink_status(name);
    // Only the owner's bits are shown, as the umask affects the rest. A name without a file has
    // perms::unknown, 0xFFFF, which the mask also turns into 700.
    printf("%s: %s %s exists %d, code %d, perms %o\n", name, type_name(status.type()), type_name(link.type()),
           fs::exists(status), code.value(), unsigned(status.permissions()) & 0700);
  }
  // The size follows the link, so one.txt and link both give 5, and three.dat 1000. The hard link
  // makes the count 2; symbolic links don't add to it.
  printf("sizes %ju %ju %ju, links %ju\n", uintmax_t(fs::file_size("tree/one.txt")),
         uintmax_t(fs::file_size("tree/link")), uintmax_t(fs::file_size("tree/a/b/three.dat")),
         uintmax_t(fs::hard_link_count("tree/one.txt")));
  printf("empty: %d %d %d %d\n", fs::is_empty("tree/a/two.txt"), fs::is_empty("tree/one.txt"), fs::is_empty("tree/d"),
         fs::is_empty("tree"));
  printf("equivalent %d %d %d\n", fs::equivalent("tree/one.txt", "tree/hard.txt"),
         fs::equivalent("tree/link", "tree/one.txt"), fs::equivalent("tree/one.txt", "tree/a/two.txt"));
  // read_symlink gives the stored text, one.txt, while canonical resolves folder-link and yields
  // tree/a/b once the current folder is taken off.
  printf("read_symlink [%s], canonical of the link [%s]\n", fs::read_symlink("tree/link").c_str(),
         fs::canonical("tree/folder-link/b").lexically_relative(fs::current_path()).c_str());
  // Only the leading part that exists is resolved through the file system; the remaining names are
  // normalised as text, so they needn't exist.
  printf("weakly_canonical [%s] [%s], absolute [%s]\n",
         fs::weakly_canonical("tree/a/./b/../nothing/x/..").lexically_relative(fs::current_path()).c_str(),
         fs::weakly_canonical("tree/nothing/y/").lexically_relative(fs::current_path()).c_str(),
         fs::absolute("tree/a").lexically_relative(fs::current_path()).c_str());
  fs::space_info space = fs::space("tree");
  printf("space: capacity %d, free <= capacity %d, available <= free %d\n", space.capacity > 0,
         space.free <= space.capacity, space.available <= space.free);
}

void times() {
  auto now = fs::file_time_type::clock::now();
  auto written = fs::last_write_time("tree/one.txt");
  printf("written within a minute of now: %d\n",
         now - written < std::chrono::minutes(1) && written - now < std::chrono::minutes(1));
  // The extra 250 nanoseconds make the comparison fail if the time is kept in coarser units.
  auto earlier = written - std::chrono::hours(30) - std::chrono::nanoseconds(250);
  fs::last_write_time("tree/one.txt", earlier);
  printf("set exactly: %d\n", fs::last_write_time("tree/one.txt") == earlier);
  fs::directory_entry entry("tree/one.txt");
  printf("entry: size %ju, time %d, regular %d, links %ju\n", uintmax_t(entry.file_size()),
         entry.last_write_time() == earlier, entry.is_regular_file(), uintmax_t(entry.hard_link_count()));
  // Writing truncates the file in place, so hard.txt, the same file, shrinks with it. The entry
  // still answers 5 from its construction until refresh makes it 3.
  write_file("tree/one.txt", "123");
  printf("cached until refreshed: %ju", uintmax_t(entry.file_size()));
  entry.refresh();
  printf(", then %ju\n", uintmax_t(entry.file_size()));
}

void iteration() {
  print_listing("tree", listing("tree"));
  // folder-link is entered too, so what lies under a is listed a second time below it.
  print_listing("following links", listing("tree", fs::directory_options::follow_directory_symlink));
  std::vector<std::string> top;
  // is_directory follows links, so folder-link gets a slash as well.
  for (const fs::directory_entry& entry : fs::directory_iterator("tree"))
    top.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
  std::sort(top.begin(), top.end());
  printf("top:");
  for (const std::string& name : top) printf(" %s", name.c_str());
  printf("\n");
  int shallow = 0;
  for (auto it = fs::recursive_directory_iterator("tree"); it != fs::recursive_directory_iterator(); ++it) {
    // Acts on the next increment only, so it has to be called while the iterator stands on a. The
    // seven entries directly in tree are left.
    if (it->path().filename() == "a") it.disable_recursion_pending();
    ++shallow;
  }
  int popped = 0;
  // pop leaves b at its first entry and moves to what follows b in a, so it replaces the increment
  // there. The walk takes three steps whichever of b and two.txt comes first: two at depth 0 and
  // one pop.
  for (auto it = fs::recursive_directory_iterator("tree/a"); it != fs::recursive_directory_iterator(); ++popped) {
    if (it.depth() == 1) {
      it.pop();
    } else {
      ++it;
    }
  }
  printf("without a's entries %d, popped walk %d steps\n", shallow, popped);
  std::error_code code;
  fs::directory_iterator none("tree/none", code);
  printf("missing folder: %d %s, at end %d\n", code.value(), code.message().c_str(), none == fs::directory_iterator());
}

void copies_and_moves() {
  printf("copy_file %d", fs::copy_file("tree/one.txt", "tree/copy.txt"));
  // An existing target that is skipped gives 0 and keeps its 3 bytes; overwriting gives 1 and
  // leaves 1000.
  printf(" skip %d", fs::copy_file("tree/a/b/three.dat", "tree/copy.txt", fs::copy_options::skip_existing));
  printf(" overwrite %d", fs::copy_file("tree/a/b/three.dat", "tree/copy.txt", fs::copy_options::overwrite_existing));
  printf(" size %ju\n", uintmax_t(fs::file_size("tree/copy.txt")));
  fs::copy("tree/a", "tree/copied", fs::copy_options::recursive);
  print_listing("copied", listing("tree/copied"));
  // Without recursive, the files directly in a are copied but the folder b isn't, which leaves
  // only two.txt.
  fs::copy("tree/a", "tree/first-level");
  print_listing("first level", listing("tree/first-level"));
  fs::copy("tree/link", "tree/link-copy", fs::copy_options::copy_symlinks);
  printf("link copy reads [%s]\n", fs::read_symlink("tree/link-copy").c_str());
  fs::rename("tree/copy.txt", "tree/d/moved.txt");
  printf("renamed: %d %d\n", fs::exists("tree/copy.txt"), fs::exists("tree/d/moved.txt"));
  fs::resize_file("tree/d/moved.txt", 7);
  printf("resized %ju\n", uintmax_t(fs::file_size("tree/d/moved.txt")));
  // Replacing is the default, so this clears the bits that the umask left: 600, then 700 with
  // owner_exec added and 500 with owner_write removed.
  fs::permissions("tree/d/moved.txt", fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions("tree/d/moved.txt", fs::perms::owner_exec, fs::perm_options::add);
  printf("perms %o\n", unsigned(fs::status("tree/d/moved.txt").permissions()));
  fs::permissions("tree/d/moved.txt", fs::perms::owner_write, fs::perm_options::remove);
  printf("perms %o\n", unsigned(fs::status("tree/d/moved.txt").permissions()));
  printf("remove %d %d\n", fs::remove("tree/d/moved.txt"), fs::remove("tree/d/moved.txt"));
}

void failures() {
  attempt("file_size", [] { fs::file_size("tree/none"); });
  attempt("file_size of a folder", [] { fs::file_size("tree/a"); });
  attempt("copy_file", [] { fs::copy_file("tree/none", "tree/x"); });
  attempt("copy_file exists", [] { fs::copy_file("tree/one.txt", "tree/hard.txt"); });
  attempt("copy_file of a folder", [] { fs::copy_file("tree/a", "tree/x"); });
  // hard.txt is another name of one.txt, so the paths differ but the file is the same.
  attempt("copy onto itself", [] { fs::copy("tree/one.txt", "tree/hard.txt"); });
  attempt("copy", [] { fs::copy("tree/none", "tree/x"); });
  attempt("rename", [] { fs::rename("tree/none", "tree/x"); });
  attempt("remove non-empty", [] { fs::remove("tree/a"); });
  attempt("create_directory on a file", [] { fs::create_directory("tree/one.txt"); });
  attempt("create_directories under a file", [] { fs::create_directories("tree/one.txt/a/b"); });
  attempt("directory_iterator", [] { fs::directory_iterator("tree/none"); });
  attempt("directory_iterator of a file", [] { fs::directory_iterator("tree/one.txt"); });
  attempt("recursive_directory_iterator", [] { fs::recursive_directory_iterator("tree/none"); });
  attempt("last_write_time", [] { fs::last_write_time("tree/none"); });
  attempt("canonical", [] { fs::canonical("tree/none"); });
  attempt("canonical absolute", [] { fs::canonical("/no-such-folder-here"); });
  attempt("read_symlink", [] { fs::read_symlink("tree/one.txt"); });
  attempt("equivalent", [] { fs::equivalent("tree/none", "tree/one.txt"); });
  attempt("hard_link_count", [] { fs::hard_link_count("tree/none"); });
  attempt("resize_file", [] { fs::resize_file("tree/none", 1); });
  attempt("is_empty", [] { fs::is_empty("tree/none"); });
  attempt("permissions", [] { fs::permissions("tree/none", fs::perms::all); });
  attempt("current_path", [] { fs::current_path("tree/none"); });
  attempt("create_symlink", [] { fs::create_symlink("x", "tree/one.txt"); });
  attempt("remove_all under a file", [] { fs::remove_all("tree/one.txt/x"); });
  attempt("entry", [] { fs::directory_entry("tree/none").file_size(); });
  attempt("space", [] { fs::space("tree/none"); });
  attempt("made", [] { throw fs::filesystem_error("my text", "p1", "p2", std::make_error_code(std::errc::io_error)); });
  attempt("made, no error", [] { throw fs::filesystem_error("my text", std::error_code()); });
  attempt("made, no text", [] { throw fs::filesystem_error("", "p\"q", std::make_error_code(std::errc::io_error)); });
  std::error_code code(1, std::generic_category());
  // file_size returns the largest uintmax_t on failure, printed as -1 through the signed type.
  printf("given back: size %jd, code %d [%s]\n", intmax_t(fs::file_size("tree/none", code)), code.value(),
         code.message().c_str());
  printf("success clears: %d %d\n", fs::create_directories("tree/d", code), code.value());
  setenv("TMPDIR", "tree/one.txt", 1);
  attempt("temp_directory_path", [] { fs::temp_directory_path(); });
  setenv("TMPDIR", "tree/d", 1);
  printf("temp [%s]\n", fs::temp_directory_path().c_str());
}

int main() {
  make_tree();
  statuses();
  times();
  iteration();
  copies_and_moves();
  failures();
  printf("current_path moves: ");
  // Kept as an absolute path, since a relative one would be looked up from the new folder. Going
  // back is also needed before tree is removed by its relative name.
  fs::path start = fs::current_path();
  fs::current_path("tree/a");
  printf("[%s]", fs::current_path().lexically_relative(start).c_str());
  fs::current_path(start);
  printf(" removed %ju, again %ju, exists %d\n", uintmax_t(fs::remove_all("tree")), uintmax_t(fs::remove_all("tree")),
         fs::exists("tree"));
  return 0;
}
