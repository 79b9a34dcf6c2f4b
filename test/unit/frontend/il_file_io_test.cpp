/*
 * Checks that IL files are written with the right header and that reading a list of them picks the
 * right ones for inlining across files. write_unit makes a small source and its IL file in a
 * temporary directory; read_list points the settings at the list and returns how many files were
 * chosen. Tests then ask by position in the list whether a file is a read target, and free the
 * entries when done. The names are relative, so the fixture changes the current directory and
 * later restores it.
 */
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "cfei/il_file_manage.h"
#include "front_end_fixture.h"
#include "kit/builder.h"

using namespace kit;
using namespace kit::builder;
namespace fs = std::filesystem;

namespace {

std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

uint64_t number_at(const std::string& bytes, size_t offset) {
  uint64_t value;
  // Numbers in the file are not aligned, the first being at offset 21, so the bytes are copied
  // out. The caller must leave eight bytes after the offset.
  memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

struct il_files : testing::Test {
  fs::path root = fs::temp_directory_path() / "il_files";
  fs::path saved_directory = fs::current_path();
  std::string list;
  // A deque does not move its elements when it grows at the end, so earlier c_str pointers stay
  // valid.
  std::deque<std::string> source_names;  // the settings point into these

  void SetUp() override {
    fs::remove_all(root);
    fs::create_directories(root);
    fs::current_path(root);
    run_with("-O2");
  }
  void TearDown() override {
    // These settings point into members of the fixture and would dangle once it is destroyed.
    GLOB_source_file_name = P1OPT_il_file_list = nullptr;
    fs::current_path(saved_directory);
  }

  // The IL file of source `name`, whose unit defines `defined` and calls `called`.
  void write_unit(const std::string& name, const char* defined, const char* called) {
    std::ofstream(root / name) << "int x;\n";
    begin_translation_unit();
    routine(defined, routine_type(void_type(), {}));
    a_routine* callee = routine(called, routine_type(void_type(), {}));
    callee->defined = false;
    callee->called = true;
    // A static routine cannot be reached from another unit, so it should not be listed.
    routine("internal", routine_type(void_type(), {}))->storage_class = sc_static;
    GLOB_source_file_name = source_names.emplace_back(name).c_str();
    P1OPT_output_il_file = true;
    CFEI_Write_IL_File((name + ".il").c_str());
  }

  int read_list(const char* own_source) {
    GLOB_source_file_name = own_source;
    P1OPT_in_crossfile_inlining = true;
    P1OPT_il_file_list = list.c_str();
    std::vector<char*> paths;
    CFEI_Setup_IL_File_List(&paths);
    return CFEI_Read_IL_File_Headers(paths);
  }
};

TEST_F(il_files, TheHeaderNamesTheSourceItsLanguageAndTheRoutines) {
  write_unit("a.c", "f", "g");
  const std::string bytes = bytes_of(root / "a.c.il");
  // The signature is 18 characters, two form feeds and a null; the explicit length keeps that null
  // in the comparison.
  EXPECT_EQ(bytes.substr(0, 21), std::string("ORX IL file (v6.0)\f\f\0", 21));
  // The length counts what follows it: 8 + 3 for the name, 8 + 5 for the language and 8 for the
  // offset of the information, 32 in all. With 21 + 8 bytes before, the header ends at 61.
  EXPECT_EQ(number_at(bytes, 21), 8u + 3 + 8 + 5 + 8);
  EXPECT_EQ(number_at(bytes, 29), 3u);
  EXPECT_EQ(bytes.substr(37, 3), "a.c");
  EXPECT_EQ(number_at(bytes, 40), 5u);
  EXPECT_EQ(bytes.substr(48, 5), "C/C++");
  const uint64_t information = number_at(bytes, 53);
  ASSERT_EQ(information, 61u) << "the body of the front end's own holds nothing";
  // The stored size leaves out its own eight bytes. The defined routines come first, with their
  // count at 8, then the called ones, with theirs at 25.
  EXPECT_EQ(number_at(bytes, information), bytes.size() - information - 8);
  EXPECT_EQ(number_at(bytes, information + 8), 1u);
  EXPECT_EQ(bytes.substr(information + 24, 1), "f");
  EXPECT_EQ(number_at(bytes, information + 25), 1u);
  EXPECT_EQ(bytes.substr(information + 41, 1), "g") << "the static routine is in neither list";
}

TEST_F(il_files, AnUnknownVersionIsPassedOverAndADamagedFileRefused) {
  write_unit("a.c", "f", "g");
  write_unit("b.c", "g", "h");
  std::string other = bytes_of(root / "a.c.il");
  // Offset 14 is where the digits of the version begin, after the opening parenthesis and v.
  other.replace(14, 3, "6.1");
  std::ofstream(root / "other.il", std::ios::binary) << other;
  const std::string whole = bytes_of(root / "b.c.il");
  // The cut at 35 falls inside the name's length, which occupies bytes 29 to 36.
  std::ofstream(root / "damaged.il", std::ios::binary) << whole.substr(0, 35);
  std::string lying = whole;
  // The largest signed 64-bit number as the name's length: far past the end of the file, and apt
  // to overflow if added to an offset.
  const uint64_t huge = ~uint64_t{0} >> 1;
  memcpy(lying.data() + 29, &huge, sizeof huge);
  std::ofstream(root / "lying.il", std::ios::binary) << lying;

  list = "a.c.il::other.il:damaged.il:lying.il:missing.il:";
  begin_translation_unit();
  // Errors are counted from here, because earlier tests may have raised the total.
  const int errors = error_count();
  const std::string messages = stderr_of([&] { EXPECT_EQ(read_list("main.c"), 1); });
  EXPECT_TRUE(CFEI_Is_IL_File_Read_Target(0));
  EXPECT_FALSE(CFEI_Is_IL_File_Read_Target(1));
  EXPECT_FALSE(CFEI_Is_IL_File_Read_Target(2));
  EXPECT_FALSE(CFEI_Is_IL_File_Read_Target(3));
  EXPECT_EQ(error_count() - errors, 2) << messages;
  EXPECT_TRUE(contains(messages, "#190: invalid intermediate language file"));
  EXPECT_TRUE(contains(messages, "#573: could not open IL file missing.il"));
  EXPECT_FALSE(contains(messages, "other.il"));
  EXPECT_EQ(CFEI_IL_File_Entry(0).original_path, "a.c");
  CFEI_Free_IL_File_Entries();
}

TEST_F(il_files, TheUnitsOwnFileAndRepeatsAreNotRead) {
  write_unit("a.c", "f", "g");
  // The copy has another file name but its header still names a.c, and repeats are recognised by
  // that source.
  fs::copy_file(root / "a.c.il", root / "copy.il");
  write_unit("b.c", "g", "h");
  list = "a.c.il:copy.il:b.c.il";
  begin_translation_unit();
  EXPECT_EQ(read_list("b.c"), 1);
  EXPECT_TRUE(CFEI_Is_IL_File_Read_Target(0));
  EXPECT_FALSE(CFEI_Is_IL_File_Read_Target(1)) << "the same source as an earlier file";
  EXPECT_FALSE(CFEI_Is_IL_File_Read_Target(2)) << "the unit's own";
  CFEI_Free_IL_File_Entries();
}

TEST_F(il_files, AutomaticInliningReadsOnlyWhatTheUnitReaches) {
  write_unit("a.c", "f", "g");  // defines f, calls g
  write_unit("b.c", "g", "h");  // defines g, calls h
  write_unit("c.c", "z", "y");
  list = "a.c.il:b.c.il:c.c.il";
  begin_translation_unit();
  a_routine* callee = routine("f", routine_type(void_type(), {}));
  callee->defined = false;
  callee->called = true;
  P1OPT_automatic_inlining = true;
  // The unit calls f, so depth 1 reaches only a.c. At depth 2 the call of g from f brings in b.c
  // as well. Nothing leads to z, so c.c stays out at both depths.
  P1OPT_crossfile_inlining_max_depth = 1;
  EXPECT_EQ(read_list("main.c"), 1);
  P1OPT_crossfile_inlining_max_depth = 2;
  EXPECT_EQ(read_list("main.c"), 2);
  EXPECT_FALSE(CFEI_Is_IL_File_Read_Target(2));
  CFEI_Free_IL_File_Entries();
}

}  // namespace

namespace {

TEST_F(il_files, ACompilationWritesItsOwnAndReportsTheFilesItWouldRead) {
  write_unit("a.c", "f", "g");
  std::ofstream(root / "main.c") << "int y;\n";
  begin_translation_unit();
  GLOB_source_file_name = "main.c";
  P1OPT_output_il_file = true;
  P1OPT_in_crossfile_inlining = true;
  P1OPT_il_file_list = "a.c.il";
  EXPECT_EQ(stderr_of(CFEI_Process_IL_Files), "Reading: IL file of a.c\n");
  // The front end's tracing adds the IL file and its language, on its debug output (standard error here).
  const int level = std::exchange(kit::debug_state().level, 1);
  EXPECT_EQ(stderr_of(CFEI_Process_IL_Files), "Reading: IL file of a.c\n  a.c.il written in C/C++\n");
  kit::debug_state().level = level;
  EXPECT_EQ(bytes_of(root / "main.il").substr(0, 21), std::string("ORX IL file (v6.0)\f\f\0", 21));
}

}  // namespace
