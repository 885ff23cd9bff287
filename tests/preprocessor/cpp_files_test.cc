// Include search on temporary trees: chains, #include_next, directories
// and plain files in the way, the name map, once-only files under two
// names, #import, include guards, the cache, missing headers, precompiled
// header candidates, the file-entries record and the stand-alone reader.
#include "preprocessor/cpp_files.h"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <string>
#include <vector>

#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_dir.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/directives.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/mkdeps.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/preprocessor/message_recorder.h"
#include "tests/support/capture_output.h"
#include "tests/support/scratch_dir.h"

namespace {

int builder_calls;
// Counts the searches that reach the file system through this directory.
char *counting_builder(const char *name, cpp_dir *dir) {
  builder_calls++;
  return strdup((std::string(dir->path_name) + "/" + name).c_str());
}

struct Files : testing::Test {
  ScratchDir tree;
  owned_line_table table{0};
  cpp_reader *pfile = nullptr;
  std::vector<cpp_dir *> dirs;

  void SetUp() override {
    messages.clear();
    builder_calls = 0;
    pfile = cpp_create_reader(FERINC17, nullptr, &table.set);
    pfile->cb.diagnostic = record_message;
  }
  void TearDown() override {
    cpp_destroy(pfile);
    for (cpp_dir *d : dirs) {
      free(d->path_name);
      free(d);
    }
  }
  cpp_dir *dir(const std::string &name, unsigned char sysp = 0) {
    cpp_dir *d = static_cast<cpp_dir *>(calloc(1, sizeof(cpp_dir)));
    d->path_name = strdup(tree.at(name).c_str());
    d->system_level = sysp;
    if (!dirs.empty())
      dirs.back()->next_dir = d;
    dirs.push_back(d);
    return d;
  }
  // quote chain: the first QUOTE directories; angle brackets start after.
  void chains(size_t quote) {
    cpp_set_include_chains(pfile, dirs.empty() ? nullptr : dirs[0],
                           quote < dirs.size() ? dirs[quote] : nullptr, false);
  }
  void main_file(const std::string &text = "int main;\n") {
    tree.write("src/main.c", text);
    ASSERT_NE(cpp_read_main_file(pfile, tree.at("src/main.c").c_str()), nullptr);
  }
  // What an #include directive in the current file does.
  std::string include(const char *name, bool angle, include_type type = IT_INCLUDE) {
    if (!_cpp_stack_include(pfile, name, angle, type, pfile->line_table->highest_line))
      return "-";
    return pfile->buffer->file->found_path;
  }
  void pop() { _cpp_pop_buffer(pfile); }
  std::string text() {
    return std::string(reinterpret_cast<const char *>(pfile->buffer->buf),
                       reinterpret_cast<const char *>(pfile->buffer->rlimit));
  }
};

TEST_F(Files, ChainsAndIncludeNext) {
  tree.write("src/local.h", "local");
  tree.write("quote/q.h", "q");
  tree.write("a/x.h", "a-x");
  tree.write("b/x.h", "b-x");
  tree.write("b/local.h", "b-local");
  dir("quote");
  dir("a");
  dir("b");
  chains(1);
  main_file();
  // Quoted names look in the includer's directory first, then the chain.
  EXPECT_EQ(include("local.h", false), tree.at("src/local.h"));
  pop();
  EXPECT_EQ(include("q.h", false), tree.at("quote/q.h"));
  pop();
  EXPECT_EQ(include("q.h", true), "-"); // angle brackets skip the quote dirs
  EXPECT_EQ(messages.back().second, "q.h: No such file or directory");
  EXPECT_EQ(messages.back().first, LEVEL_FATAL);
  EXPECT_EQ(include("local.h", true), tree.at("b/local.h"));
  pop();
  // #include_next from a/x.h continues after a.
  EXPECT_EQ(include("x.h", true), tree.at("a/x.h"));
  EXPECT_EQ(text(), "a-x");
  EXPECT_EQ(include("x.h", true, IT_INCLUDE_NEXT), tree.at("b/x.h"));
  EXPECT_EQ(text(), "b-x");
  EXPECT_EQ(include("x.h", true, IT_INCLUDE_NEXT), "-");
  // An absolute name is opened as it is.
  EXPECT_EQ(include(tree.at("quote/q.h").c_str(), true), tree.at("quote/q.h"));
}

TEST_F(Files, DirectoriesAndPlainFilesInTheWay) {
  tree.write("a/x.h/inner", ""); // a directory where a file is expected
  tree.write("a/plain", "");     // a plain file where a directory is
  tree.write("b/x.h", "b-x");
  tree.write("b/plain/y.h", "b-y");
  dir("a");
  dir("b");
  chains(0);
  main_file();
  EXPECT_EQ(include("x.h", true), tree.at("b/x.h"));
  pop();
  EXPECT_EQ(include("plain/y.h", true), tree.at("b/plain/y.h"));
  pop();
  EXPECT_TRUE(messages.empty());
  _cpp_file *dir_as_file =
      _cpp_find_file(pfile, "x.h/", pfile->bracket_chain, true, _cpp_FFK_OPTIONAL, 0);
  EXPECT_EQ(dir_as_file, nullptr);
  _cpp_file *through_file = _cpp_find_file(pfile, "plain/z.h", pfile->bracket_chain, true,
                                           _cpp_FFK_HAS_INCLUDE, 0);
  EXPECT_EQ(through_file->error_code, ENOENT);
  EXPECT_TRUE(through_file->error_deferred);
  // The deferred error is reported by the first real include.
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(include("plain/z.h", true), "-");
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(Files, RepeatedLookupComesFromTheCache) {
  tree.write("a/x.h", "x");
  cpp_dir *a = dir("a");
  a->path_builder = counting_builder;
  chains(0);
  main_file();
  EXPECT_EQ(include("x.h", true), tree.at("a/x.h"));
  pop();
  EXPECT_EQ(builder_calls, 1);
  EXPECT_EQ(include("x.h", true), tree.at("a/x.h"));
  pop();
  EXPECT_EQ(builder_calls, 1);
  // So is a failed one: it fails again without a search or a second report.
  EXPECT_EQ(include("none.h", true), "-");
  EXPECT_EQ(include("none.h", true), "-");
  EXPECT_EQ(builder_calls, 2);
  EXPECT_EQ(messages.size(), 1u);
  // The cache compares names as the file system does, without case, and
  // hashes them alike.
  EXPECT_EQ(include("X.H", true), tree.at("a/x.h"));
  EXPECT_EQ(builder_calls, 2);
  EXPECT_TRUE(cpp_included(pfile, "x.h"));
  EXPECT_FALSE(cpp_included(pfile, "none.h"));
  EXPECT_TRUE(cpp_included_before(pfile, "x.h", pfile->line_table->highest_location));
  EXPECT_FALSE(cpp_included_before(pfile, "x.h", 1));
}

TEST_F(Files, NameMap) {
  tree.write("inc/header.tolvar", "foo.h bar/baz.h trailing words\nabs.h\t" +
                                      tree.at("elsewhere/abs.h") + "\n");
  tree.write("inc/bar/baz.h", "baz");
  tree.write("elsewhere/abs.h", "abs");
  tree.write("inc/sub/header.tolvar", "in.h mapped.h\n");
  tree.write("inc/sub/mapped.h", "mapped");
  dir("inc");
  chains(0);
  pfile->opts.remap_names = true;
  main_file();
  EXPECT_EQ(include("foo.h", true), tree.at("inc/bar/baz.h"));
  EXPECT_EQ(text(), "baz");
  pop();
  EXPECT_EQ(include("abs.h", true), tree.at("elsewhere/abs.h"));
  pop();
  // A name with a directory is looked up in that directory's own map.
  EXPECT_EQ(include("sub/in.h", true), tree.at("inc/sub/mapped.h"));
  pop();
  EXPECT_TRUE(messages.empty());
}

TEST_F(Files, OnceOnlyUnderTwoNamesAndImport) {
  tree.write("a/once.h", "same text\n");
  tree.write("a/copy.h", "same text\n");
  tree.write("a/other.h", "different\n");
  struct timeval times[2] = {{1000000, 0}, {1000000, 0}};
  utimes(tree.at("a/once.h").c_str(), times);
  utimes(tree.at("a/copy.h").c_str(), times);
  utimes(tree.at("a/other.h").c_str(), times);
  dir("a");
  chains(0);
  main_file();
  EXPECT_EQ(include("once.h", true), tree.at("a/once.h"));
  _cpp_mark_file_once_only(pfile, pfile->buffer->file); // #pragma once
  pop();
  EXPECT_EQ(include("once.h", true), "-");
  // Same time, size and bytes under another name: not entered.
  EXPECT_EQ(include("copy.h", true), "-");
  EXPECT_EQ(include("other.h", true), tree.at("a/other.h"));
  pop();
  // #import of a file entered by #include does not enter it again.
  EXPECT_EQ(include("other.h", true, IT_IMPORT), "-");
  EXPECT_EQ(include("fresh.h", true, IT_IMPORT), "-");
  tree.write("a/fresh.h", "fresh\n");
  EXPECT_EQ(include("fresh2.h", true), "-");
}

TEST_F(Files, IncludeGuards) {
  tree.write("a/guarded.h", "#ifndef G\n#define G\n#endif\n");
  dir("a");
  chains(0);
  main_file();
  cpp_hashnode *g = cpp_lookup(pfile, reinterpret_cast<const unsigned char *>("G"), 1);
  EXPECT_EQ(include("guarded.h", true), tree.at("a/guarded.h"));
  EXPECT_TRUE(pfile->guard_tracking);
  pfile->guard_candidate = g; // what the directives find
  _cpp_file *file = pfile->buffer->file;
  pop();
  EXPECT_EQ(file->guard_macro, g);
  EXPECT_FALSE(pfile->guard_tracking);
  // Not entered again while the guard is defined.
  EXPECT_EQ(include("guarded.h", true), tree.at("a/guarded.h"));
  pop();
  cpp_define(pfile, "G");
  EXPECT_EQ(include("guarded.h", true), "-");
  cpp_undef(pfile, "G");
  EXPECT_EQ(include("guarded.h", true), tree.at("a/guarded.h"));
}

TEST_F(Files, MissingHeadersAndDependencies) {
  tree.write("src/have.h", "");
  tree.write("sys/s.h", "");
  dir("sys", 1);
  chains(0);
  pfile->opts.dep_output_style = 1;
  pfile->opts.dep_keep_missing = true;
  main_file();
  EXPECT_EQ(include("have.h", false), tree.at("src/have.h"));
  pop();
  EXPECT_EQ(include("s.h", true), tree.at("sys/s.h"));
  pop();
  // A missing quoted header becomes a dependency, without a message.
  EXPECT_EQ(include("gone.h", false), "-");
  EXPECT_TRUE(messages.empty());
  // A missing bracketed header is not printed with -MM: a warning.
  EXPECT_EQ(include("gone2.h", true), "-");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].first, LEVEL_WARNING);
  mkdeps *d = pfile->deps;
  ASSERT_EQ(d->dep_list.count, 3u);
  EXPECT_EQ(std::string(d->dep_list.items[0]), tree.at("src/main.c"));
  EXPECT_EQ(std::string(d->dep_list.items[1]), tree.at("src/have.h"));
  EXPECT_STREQ(d->dep_list.items[2], "gone.h");
  EXPECT_STREQ(d->target_list.items[0], "main.o");
  // With the preprocessed output wanted too, the missing header is fatal.
  pfile->opts.dep_needs_output = true;
  EXPECT_EQ(include("gone3.h", false), "-");
  EXPECT_EQ(messages.back().first, LEVEL_FATAL);
}

std::vector<std::string> pch_checked;
bool check_pch(cpp_reader *, const char *name, int fd) {
  pch_checked.push_back(name);
  return fd >= 0 && strstr(name, "good") != nullptr;
}
std::string pch_loaded;
void load_pch(cpp_reader *, const char *name, int fd, const char *orig) {
  pch_loaded = std::string(name) + " for " + orig;
  close(fd);
}

TEST_F(Files, PrecompiledHeaderCandidates) {
  tree.write("a/x.h", "x");
  tree.write("a/x.h.pek/bad", "");
  tree.write("a/x.h.pek/good", "");
  tree.write("a/y.h", "y");
  tree.write("a/y.h.pek", "");
  dir("a");
  chains(0);
  pfile->cb.check_pch = check_pch;
  pfile->cb.load_pch = load_pch;
  pfile->opts.show_includes = true;
  main_file();
  pch_checked.clear();
  capture_stderr();
  EXPECT_EQ(include("x.h", true), "-");
  // Once a header was looked up, no later one may come precompiled.
  EXPECT_EQ(include("y.h", true), tree.at("a/y.h"));
  std::string marks = captured_stderr();
  EXPECT_EQ(pch_loaded, tree.at("a/x.h.pek/good") + " for " + tree.at("a/x.h"));
  // Whatever order the directory lists them in, each candidate tried is
  // marked, and the search stops at the valid one.
  std::string expected;
  for (auto &c : pch_checked)
    expected += (c.find("good") != std::string::npos ? "! " : "x ") + c + "\n";
  EXPECT_EQ(marks, expected);
  EXPECT_EQ(pch_checked.back(), tree.at("a/x.h.pek/good"));
  EXPECT_TRUE(messages.empty());
}

TEST_F(Files, FileEntriesRecord) {
  tree.write("a/one.h", "one\n");
  tree.write("a/two.h", "two two\n");
  dir("a");
  chains(0);
  main_file();
  include("one.h", true);
  _cpp_mark_file_once_only(pfile, pfile->buffer->file);
  pop();
  include("two.h", true);
  pop();
  std::string record = tree.at("record");
  FILE *f = fopen(record.c_str(), "wb");
  ASSERT_TRUE(_cpp_save_file_entries(pfile, f));
  fclose(f);
  std::string bytes = read_file(record);
  ASSERT_EQ(bytes.size(), 16u + 3 * 32);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[8], 1);

  // A second reader that has the record skips the once-only contents under
  // any name.
  cpp_reader *second = cpp_create_reader(FERINC17, nullptr, &table.set);
  second->cb.diagnostic = record_message;
  f = fopen(record.c_str(), "rb");
  EXPECT_TRUE(_cpp_read_file_entries(second, f));
  fclose(f);
  tree.write("b/renamed.h", "one\n");
  tree.write("b/two.h", "two two\n");
  cpp_dir *b = dir("b");
  cpp_set_include_chains(second, b, b, false);
  tree.write("src/main2.c", "");
  ASSERT_NE(cpp_read_main_file(second, tree.at("src/main2.c").c_str()), nullptr);
  EXPECT_FALSE(_cpp_stack_include(second, "renamed.h", true, IT_INCLUDE, 0));
  EXPECT_TRUE(_cpp_stack_include(second, "two.h", true, IT_INCLUDE, 0));
  EXPECT_FALSE(_cpp_stack_include(second, "two.h", true, IT_IMPORT, 0));
  cpp_destroy(second);

  // A forged count larger than the file, and a short record, are refused.
  std::string forged = bytes;
  forged[7] = 0x7f;
  tree.write("forged", forged);
  tree.write("short", bytes.substr(0, bytes.size() - 1));
  for (const char *name : {"forged", "short"}) {
    f = fopen(tree.at(name).c_str(), "rb");
    EXPECT_FALSE(_cpp_read_file_entries(pfile, f)) << name;
    fclose(f);
  }
}

// At the end, the Make rules and the module document go to their streams;
// a stream that fails, or a module name that is not UTF-8, is reported.
TEST_F(Files, FinishReportsDependencyWriteErrors) {
  pfile->opts.dep_output_style = 2;
  pfile->opts.dep_json_format = 1;
  main_file();
  deps_add_module_dep(pfile->deps, "bad\xff");
  FILE *full = fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  setvbuf(full, nullptr, _IONBF, 0);
  char *doc = nullptr;
  size_t size = 0;
  FILE *json = open_memstream(&doc, &size);
  cpp_finish(pfile, full, json);
  fclose(json);
  fclose(full);
  free(doc);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].second, "a module dependency name is not valid UTF-8");
  EXPECT_EQ(messages[1].second, std::string("writing dependencies: ") + strerror(ENOSPC));
}

TEST(ConvertedSource, ReadsTheWholePath) {
  ScratchDir tree;
  tree.write("sub/name.c", "\xef\xbb\xbfin sub\n");
  tree.write("name.c", "in top\n");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(tree.path.c_str()), 0);
  cpp_converted_text t = cpp_get_converted_source("sub/name.c", "UTF-8");
  cpp_converted_text missing = cpp_get_converted_source("sub/none.c", "UTF-8");
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_NE(t.data, nullptr);
  EXPECT_EQ(std::string(t.data, t.len), "in sub\n"); // after the byte-order mark
  free(t.to_free);
  EXPECT_EQ(missing.data, nullptr);
  EXPECT_EQ(missing.to_free, nullptr);
  EXPECT_EQ(missing.len, 0u);

  // An empty path reads standard input; Latin-1 comes out as UTF-8.
  tree.write("latin1", "caf\xe9\n");
  int saved = dup(0);
  FILE *in = fopen(tree.at("latin1").c_str(), "rb");
  dup2(fileno(in), 0);
  cpp_converted_text from_stdin = cpp_get_converted_source("", "ISO-8859-1");
  dup2(saved, 0);
  close(saved);
  fclose(in);
  ASSERT_NE(from_stdin.data, nullptr);
  EXPECT_EQ(std::string(from_stdin.data, from_stdin.len), "caf\xc3\xa9\n");
  free(from_stdin.to_free);
}

} // namespace
