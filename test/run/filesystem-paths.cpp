// The parts of a std::filesystem::path, its elements forwards and backwards, the lexical forms, appending,
// replacing and comparing, and its hash, over paths of every shape that POSIX has.
// FLAGS: -std=c++17 -stdlib=libc++
#include <cstdio>
#include <filesystem>
namespace fs = std::filesystem;
// Each path in the first table is taken apart, walked both ways and rewritten, and each pair in
// the second is related and compared, with the parts printed in brackets so that an empty one
// stays visible. All of it is work on text: the file system isn't consulted, so the names needn't
// exist.
int main() {
  const char* paths[] = {"",
                         "/",
                         "//",
                         "///a",
                         "a",
                         "/a",
                         "a/",
                         "/a/",
                         "a/b",
                         "a//b",
                         "a/b/",
                         "a/b//",
                         "//a/b",
                         "/a/b/c.txt",
                         ".",
                         "..",
                         "./",
                         "../",
                         "/.",
                         "/..",
                         "a/.",
                         "a/..",
                         ".profile",
                         "a/.profile",
                         "a.",
                         "a..b",
                         "..x",
                         "x.tar.gz",
                         "/usr/lib/../include/./x",
                         "foo/./bar/..",
                         "foo/.///bar/../",
                         "a/b/../../..",
                         "../a/..",
                         "/../a",
                         "a/./b/.",
                         "c:/x"};
  for (const char* s : paths) {
    fs::path p(s);
    printf(
        "[%s] rn[%s] rd[%s] rp[%s] rel[%s] par[%s] fn[%s] st[%s] ext[%s] abs%d norm[%s] hp%d hf%d hs%d he%d\n  elems:",
        s, p.root_name().c_str(), p.root_directory().c_str(), p.root_path().c_str(), p.relative_path().c_str(),
        p.parent_path().c_str(), p.filename().c_str(), p.stem().c_str(), p.extension().c_str(), p.is_absolute(),
        p.lexically_normal().c_str(), p.has_parent_path(), p.has_filename(), p.has_stem(), p.has_extension());
    int n = 0;
    for (auto it = p.begin(); it != p.end(); ++it, ++n) printf(" [%s]", it->c_str());
    printf(" | back:");
    // end() stands past the last element, so the iterator steps back before it is read; for the
    // empty path both ends are equal and nothing is printed.
    for (auto it = p.end(); it != p.begin();) {
      --it;
      printf(" [%s]", it->c_str());
    }
    printf(" | %zu\n", fs::hash_value(p));
    // The changes are made in place, so each works on its own copy of p.
    fs::path q = p;
    // A missing dot is added and an empty argument removes the extension: x.tar.gz becomes
    // x.tar.md, x.tar.x and x.tar.
    q.replace_extension(".md");
    fs::path r = p;
    r.replace_extension("x");
    fs::path u = p;
    u.replace_extension();
    fs::path f = p;
    // The separator stays: a/b becomes a/, and with the new name a/z.
    f.remove_filename();
    fs::path g = p;
    g.replace_filename("z");
    // An absolute right side replaces the left, giving /k.
    printf("  re[%s] [%s] [%s] rf[%s] [%s] /[%s] /abs[%s]\n", q.c_str(), r.c_str(), u.c_str(), f.c_str(), g.c_str(),
           (p / "k").c_str(), (p / "/k").c_str());
  }
  const char* pairs[][2] = {{"/a/d", "/a/b/c"}, {"/a/b/c", "/a/d"},
                            {"a/b/c", "a"},     {"a/b", "a/b"},
                            {"a/b", "a/b/"},    {"a", "b/../c"},
                            {"a/b", "c/.."},    {"/a", "b"},
                            {"a", "/b"},        {"", ""},
                            {"a/b/", "a"},      {"a/./b", "a/b/."},
                            {"x", "../y"},      {"a/b/c", "a/b/c/d/.."}};
  for (auto& pr : pairs) {
    fs::path a(pr[0]), b(pr[1]);
    // The relative form of /a/d from /a/b/c is ../../d. For /a and b, of which one is absolute, it
    // is empty and lexically_proximate falls back to /a. Only the sign of compare is kept.
    printf("rel(%s,%s)=[%s] prox=[%s] cmp %d %d\n", pr[0], pr[1], a.lexically_relative(b).c_str(),
           a.lexically_proximate(b).c_str(), a.compare(b) < 0 ? -1 : a.compare(b) > 0, a == b);
  }
  printf("%d %d %d %d\n", fs::path("a/b").compare("a/b/"), fs::path("/").compare(""), fs::path("abc").compare("ab"),
         fs::path("a/bz").compare("a/b/z"));
}
