// The routines of option finishing: the struct-debug argument parser,
// file-name endings and base names, the recorded command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "options/option_file_names.h"
#include "options/producer_string.h"
#include "options/struct_debug_option.h"
#include "tests/options/option_test_support.h"

namespace {

class StructDebug : public OptionsWithDiagnostics {};

// Usage values follow the cases: none is 0, base is 1, sys is 2 and any is 3. An entry without a
// kind sets ordinary and generic alike; unnamed usages stay at 3 unless "none" is given.
TEST_F(StructDebug, EntriesSetTheirUsagesAndKinds) {
  // Usages: definition, direct use, indirect use.
  struct Case {
    const char *spec;
    int ordinary[3], generic[3];
    // The exact diagnostic text, so both the number and the order of errors are checked.
    const char *want;
  } cases[] = {
      {"none", {0, 0, 0}, {0, 0, 0}, ""},
      {"dfn:ord:base", {1, 3, 3}, {3, 3, 3}, ""},
      {"dir:gen:sys,ind:gen:base", {3, 3, 3}, {3, 2, 1}, ""},
      {"ind:ord:none,dfn:base", {1, 3, 0}, {1, 3, 3}, ""},
      // Only three letters of "sys" and "any" are read.
      {"anything",
       {3, 3, 3},
       {3, 3, 3},
       "tolvar: error: argument 'thing' to '-femit-struct-debug-detailed' unknown\n"},
      {"base,foo",
       {3, 3, 3},
       {3, 3, 3},
       "tolvar: error: argument 'foo' to '-femit-struct-debug-detailed' not recognized\n"
       "tolvar: error: argument 'foo' to '-femit-struct-debug-detailed' unknown\n"},
      {"ind:sys,dir:none",
       {3, 0, 2},
       {3, 0, 2},
       "tolvar: error: '-femit-struct-debug-detailed=dir:...' must allow at least as "
       "much "
       "as '-femit-struct-debug-detailed=ind:...'\n"},
  };
  for (const Case &c : cases) {
    // Resets opts each time, so usages left by the previous spec cannot pass as this one's.
    init_options_struct(&opts, &opts_set);
    capture();
    set_struct_debug_option(&opts, NO_LOCATION, c.spec);
    EXPECT_EQ(captured(), c.want) << c.spec;
    // Checks the three usages in the order definition, direct use, indirect use.
    for (int u = 0; u < 3; u++) {
      EXPECT_EQ(opts.debug_struct_ordinary[u], c.ordinary[u]) << c.spec << " usage " << u;
      EXPECT_EQ(opts.debug_struct_generic[u], c.generic[u]) << c.spec << " usage " << u;
    }
  }
}

TEST(FileNames, StripOffEnding) {
  struct Case {
    const char *name, *stripped;
    int result;
  } cases[] = {
      {"file.c", "file", 4},
      {"file.cpp", "file", 4},
      {"file.f90", "file", 4},
      // Endings longer than three characters are not endings.
      {"file.text", "file.text", 4},
      {"a.c", "a", 1},
      // The "." of a hidden file's name is no ending.
      {".c", ".c", 0},
      {"c", "c", 0},
      {"", "", 0},
  };
  for (const Case &c : cases) {
    std::string name = c.name;
    // The name is passed as a writable buffer because the ending is cut off in place. Both the
    // returned number and the edited text are then checked.
    EXPECT_EQ(strip_off_ending(&name[0], int(name.size())), c.result) << c.name;
    EXPECT_STREQ(name.c_str(), c.stripped) << c.name;
  }
}

// Per the cases, the length counts the base up to its last dot: "file.tar.gz" gives 8. A dot in a
// directory name does not count, and a leading dot gives 0.
TEST(FileNames, BaseOfPath) {
  struct Case {
    const char *path, *base;
    int length;
  } cases[] = {
      {"dir/sub/file.c", "file.c", 4}, {"file.tar.gz", "file.tar.gz", 8},
      {"dir.d/file", "file", 4},       {"dir/", "", 0},
      {".hidden", ".hidden", 0},
  };
  for (const Case &c : cases) {
    // base starts as null, so the string comparison fails if base_of_path never sets it.
    const char *base = nullptr;
    EXPECT_EQ(base_of_path(c.path, &base), c.length) << c.path;
    EXPECT_STREQ(base, c.base) << c.path;
  }
}

// Owns the decoded array for one test. TearDown frees it before the base teardown; it is still
// null if decode never ran.
class RecordedCommandLine : public OptionsWithDiagnostics {
protected:
  cl_decoded_option *decoded = nullptr;
  unsigned count = 0;
  void decode(Words &words) {
    decode_cmdline_options_to_array(words.argc(), words.argv.data(),
                                    OPTF_COMMON | OPTF_TARGET | OPTF_DRIVER, &decoded,
                                    &count);
  }
  void TearDown() override {
    free(decoded);
    OptionsWithDiagnostics::TearDown();
  }
};

// Of these words, only -O2, -g, -flto=4 (recorded as -flto), -march= and -fPIC survive. Warnings,
// paths, macros, dumps, output names and colouring are dropped.
TEST_F(RecordedCommandLine, KeepsWhatShapesTheCode) {
  Words words{"tolvar",
              "-O2",
              "-g",
              "-Wall",
              "-I",
              "inc",
              "-DX=1",
              "-o",
              "out.o",
              "file.c",
              "-flto=4",
              "-fdump-tree-all",
              "-march=armv8-a",
              "-imacros",
              "m.h",
              "-MD",
              "x.d",
              "-quiet",
              "-fverbose-asm",
              "-fPIC",
              "-dumpdir",
              "d/",
              "-fdiagnostics-color=always"};
  decode(words);
  char *line = gen_command_line_string(decoded, count);
  EXPECT_STREQ(line, "-O2 -g -flto -march=armv8-a -fPIC");
  char *producer = gen_producer_string("TOLVAR C17", decoded, count);
  std::string p = producer;
  // The language, the version number, then the recorded line.
  ASSERT_EQ(p.rfind("TOLVAR C17 ", 0), 0u) << p;
  // Skips the 11 characters of "TOLVAR C17 ". The version then runs up to the next blank and must
  // not be empty.
  std::string rest = p.substr(11);
  size_t blank = rest.find(' ');
  ASSERT_NE(blank, std::string::npos) << p;
  EXPECT_GT(blank, 0u) << p;
  // After the version, the producer string holds exactly the line from gen_command_line_string.
  EXPECT_EQ(rest.substr(blank + 1), line) << p;
  free(line);
  free(producer);
}

TEST_F(RecordedCommandLine, NothingToRecordIsEmpty) {
  Words words{"tolvar", "file.c", "-o", "file.o", "-v"};
  decode(words);
  char *line = gen_command_line_string(decoded, count);
  // None of these words is recorded, and the result is an empty string, not null.
  EXPECT_STREQ(line, "");
  free(line);
}

} // namespace
