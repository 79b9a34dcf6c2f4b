/*
 * Checks how IL files are identified, named, listed and chosen for reading. The header, path and
 * list tests compare results directly, while the selection test builds entries with defining() and
 * passes them to chosen(), which returns the need_to_read mark of each file in order. The path
 * test works on real files in the temporary directory.
 */
#include <filesystem>
#include <fstream>

#include "cfei/il_file_manage.h"
#include "front_end_fixture.h"

namespace fs = std::filesystem;

namespace {

TEST(IlFile, TheHeaderTextFillsItsTwentyOneBytes) {
  const std::string header = IL_File_Header_Text();
  EXPECT_EQ(header.size(), size_t(IL_FILE_HEADER_SIZE));
  // The explicit length of 21 keeps the final zero byte: 18 visible characters, two form feeds and
  // the zero.
  EXPECT_EQ(header, std::string("ORX IL file (v6.0)\f\f\0", 21));
  EXPECT_NE(IL_File_Header_Text("6.1"), header);
}

TEST(IlFile, SourcePathsAreRelativeToTheWorkingDirectory) {
  const fs::path root = fs::temp_directory_path() / "il_file_paths";
  fs::create_directories(root / "src");
  fs::create_directories(root / "build");
  const std::string source = (root / "src" / "a.c").string();
  std::ofstream(source) << "int x;\n";
  EXPECT_EQ(IL_File_Relative_Path(source.c_str(), (root / "build").string()), "../src/a.c");
  EXPECT_EQ(IL_File_Relative_Path(source.c_str(), root.string()), "src/a.c");
  EXPECT_EQ(IL_File_Relative_Path(source.c_str(), (root / "src").string()), "a.c");
  EXPECT_EQ(IL_File_Relative_Path(nullptr, root.string()), "");
  // missing.c is never created, and a path without a file gives an empty string, as a null path
  // does.
  EXPECT_EQ(IL_File_Relative_Path((root / "missing.c").c_str(), root.string()), "");
}

TEST(IlFile, TheListSkipsEmptyItems) {
  char list[] = "x.il::y.il:";
  const std::vector<char*> items = IL_File_Split_List(list);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_STREQ(items[0], "x.il");
  EXPECT_STREQ(items[1], "y.il");
  EXPECT_TRUE(IL_File_Split_List(nullptr).empty());
}

il_file_entry defining(std::vector<std::string> defined, std::vector<std::string> called = {}) {
  il_file_entry entry;
  entry.defined = std::move(defined);
  entry.called = std::move(called);
  IL_File_Sort_Names(entry.defined);
  return entry;
}

// Takes the files by value, so marks set by one selection do not reach the next.
std::vector<int> chosen(std::vector<il_file_entry> files, const std::vector<std::string>& calls, int depth) {
  IL_File_Select(files, calls, depth);
  std::vector<int> read;
  read.reserve(files.size());
  for (const il_file_entry& file : files) read.push_back(file.need_to_read);
  return read;
}

TEST(IlFile, TheFilesReadAreThoseReachedWithinTheDepth) {
  // The unit calls f; f (file 0) calls g (file 1), g calls h (file 2); file 3 also defines f; file 4 is never reached.
  const std::vector<il_file_entry> files = {defining({"f"}, {"g"}), defining({"g"}, {"h"}), defining({"h"}),
                                            defining({"f", "e"}), defining({"z"})};
  // Depth 1 marks both files that define f, depth 2 adds g through file 0, and depth 3 adds h.
  EXPECT_EQ(chosen(files, {"f"}, 1), (std::vector<int>{1, 0, 0, 1, 0}));
  EXPECT_EQ(chosen(files, {"f"}, 2), (std::vector<int>{1, 1, 0, 1, 0}));
  EXPECT_EQ(chosen(files, {"f"}, 3), (std::vector<int>{1, 1, 1, 1, 0}));
  EXPECT_EQ(chosen(files, {"f"}, 0), (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(chosen(files, {}, 3), (std::vector<int>{0, 0, 0, 0, 0}));
}

}  // namespace
