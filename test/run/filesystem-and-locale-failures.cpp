// What the file system's copies and folders and the named locales report when they fail: the operation that a
// failure names, its paths in their order, its code, and the facet that a locale of no known name names; and the
// spellings of "C.UTF-8".
// FLAGS: -std=c++17 -stdlib=libc++
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <locale>
#include <string>

namespace fs = std::filesystem;

// Failing copies, folder creations and locales are wrapped in callables and run here, where an
// exception becomes one line of text; calls that take an error_code print its number instead. The
// scenes share one folder, failures, and build on one another: copies makes the file and the
// folder that folders later borrows, so their order matters. The locale part touches none of those
// files, but it changes the C library's global locale and puts it back to "C" at the end.
template <class Action>
void show(const char* label, Action action) {
  try {
    action();
    std::cout << label << ": no exception\n";
  } catch (const fs::filesystem_error& error) {
    // filesystem_error derives from std::exception, so its handler has to stand first for the code
    // to be printed.
    std::cout << label << ": " << error.what() << " | " << error.code().value() << '\n';
  } catch (const std::exception& error) {
    std::cout << label << ": " << error.what() << '\n';
  }
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a later call copies it.
void write(const fs::path& file, const char* text) { std::ofstream(file) << text; }

// A copy of a folder over an earlier copy stops at the first file that is there, and says so under copy_file's name.
void copies() {
  fs::create_directories("failures/src/inner");
  write("failures/src/a.txt", "a");
  write("failures/src/inner/b.txt", "b");
  fs::copy("failures/src", "failures/dst", fs::copy_options::recursive);
  show("copy again", [] { fs::copy("failures/src", "failures/dst", fs::copy_options::recursive); });
  std::error_code error;
  fs::copy("failures/src", "failures/dst", fs::copy_options::recursive, error);
  std::cout << "copy again, code: " << error.value() << '\n';
  // The failure above left a value in error; a successful call clears it, so 0 is printed.
  fs::copy("failures/src", "failures/dst", fs::copy_options::recursive | fs::copy_options::skip_existing, error);
  std::cout << "copy skipping: " << error.value() << '\n';

  write("failures/f", "x");
  write("failures/g", "y");
  fs::create_directories("failures/d");
  fs::create_symlink("f", "failures/l");
  show("file over file", [] { fs::copy("failures/f", "failures/g"); });
  // Copying a file into a folder makes failures/d/f, which the second copy then finds in its way.
  show("file into folder twice", [] {
    fs::copy("failures/f", "failures/d");
    fs::copy("failures/f", "failures/d");
  });
  show("link over file", [] { fs::copy("failures/l", "failures/g", fs::copy_options::copy_symlinks); });
  show("link to a new name", [] { fs::copy("failures/l", "failures/new", fs::copy_options::create_symlinks); });
  show("link over folder", [] { fs::copy("failures/l", "failures/d", fs::copy_options::copy_symlinks); });
  show("symbolic link over file", [] { fs::copy("failures/f", "failures/g", fs::copy_options::create_symlinks); });
  show("hard link over file", [] { fs::copy("failures/f", "failures/g", fs::copy_options::create_hard_links); });
  show("folder onto file", [] { fs::copy("failures/d", "failures/g"); });
  show("folder as links", [] { fs::copy("failures/d", "failures/d2", fs::copy_options::create_symlinks); });
  show("file onto itself", [] { fs::copy("failures/f", "failures/f"); });
  show("missing", [] { fs::copy("failures/nope", "failures/g"); });
  fs::create_directories("failures/e");
  write("failures/e/inner", "a file where the copy wants a folder");
  show("file in the way", [] { fs::copy("failures/src", "failures/e", fs::copy_options::recursive); });
  fs::copy("failures/src", "failures/e", fs::copy_options::recursive, error);
  std::cout << "file in the way, code: " << error.value() << '\n';
}

void folders() {
  std::error_code error;
  // The second path lends its attributes to the new folder, so it has to be an existing folder
  // itself.
  fs::create_directory("failures/made", "failures/f", error);
  std::cout << "attributes of a file: " << error.value() << '\n';
  fs::create_directory("failures/made", "failures/missing", error);
  std::cout << "missing attributes: " << error.value() << '\n';
  show("attributes of a file", [] { fs::create_directory("failures/made", "failures/f"); });
  show("missing attributes", [] { fs::create_directory("failures/made", "failures/missing"); });
  fs::create_directory("failures/made", "failures/d", error);
  std::cout << "attributes of a folder: " << error.value() << ' ' << fs::is_directory("failures/made") << '\n';
}

// The facet is built before the locale that would own it, so a constructor that throws for the
// unknown name leaves no locale behind, and the new expression frees the storage.
template <class Facet>
void make_by_name(const char* label) {
  show(label, [] { std::locale(std::locale::classic(), new Facet("bogus")); });
}

void locales() {
  make_by_name<std::numpunct_byname<char>>("numpunct");
  make_by_name<std::moneypunct_byname<char>>("moneypunct");
  make_by_name<std::time_get_byname<char>>("time_get");
  make_by_name<std::ctype_byname<char>>("ctype");
  make_by_name<std::collate_byname<char>>("collate");
  make_by_name<std::messages_byname<char>>("messages");
  show("locale", [] { std::locale named("bogus"); });
  using L = std::locale;
  const L::category categories[] = {L::collate, L::ctype,      L::monetary,           L::numeric,
                                    L::time,    L::messages,   L::all,                L::numeric | L::time,
                                    L::time | L::monetary,     L::none};
  for (L::category category : categories) {
    std::cout << category << ": ";
    show("combined", [category] { std::cout << L(L::classic(), "bogus", category).name() << ' '; });
  }
  std::cout << L(L::classic(), L("C"), L::none).name() << ' ' << L(L::classic(), "C", L::all).name() << ' '
            << L(L("POSIX"), "POSIX", L::numeric).name() << '\n';
  for (const char* name : {"C.UTF-8", "C.UTF8", "C.utf8", "C.utf-8", "C.utf8@euro", "c.utf8", "C.U-T-F-8", "POSIX"}) {
    // setlocale gives null for a name it doesn't know and leaves the locale as it was, hence the
    // check before printing.
    const char* set = std::setlocale(LC_ALL, name);
    std::cout << name << ": " << (set ? set : "(null)");
    show(" locale", [name] { std::cout << " " << std::locale(name).name(); });
  }
  // POSIX came last in the loop, so all categories are those of "C" until this changes one; the
  // null name below only asks for the mixture.
  std::setlocale(LC_NUMERIC, "C.utf8");
  std::cout << std::setlocale(LC_ALL, nullptr) << '\n';
  std::setlocale(LC_ALL, "C");
}

// What an interrupted run left would change the results, so the folder is cleared first as well as
// last.
int main() {
  fs::remove_all("failures");
  copies();
  folders();
  locales();
  fs::remove_all("failures");
}
