// The edit context: edited content against a tiny independent applier, and
// the diff applied to the original with patch.
#include "diagnostics/edit_context.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/diagnostic_core.h"
#include "diagnostics/source_location.h"
#include "preprocessor/locations/line_map_build.h"
#include "tests/diagnostics/diagnostic_test_fixture.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

struct edit {
  int line;
  int start;  // first byte column replaced
  int finish; // last byte column replaced; start - 1 for an insertion
  std::string text;
  bool whole_line; // a line inserted before the line
};

std::vector<std::string> split_lines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0, nl;
  while ((nl = text.find('\n', start)) != std::string::npos) {
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  if (start < text.size())
    lines.push_back(text.substr(start));
  return lines;
}

// Applies edits that do not overlap, all in the original's columns.
std::string apply_independently(const std::string &original,
                                const std::vector<edit> &edits) {
  std::vector<std::string> lines = split_lines(original);
  std::vector<std::string> before(lines.size());
  std::vector<std::string> edited = lines;
  std::vector<std::vector<const edit *>> per_line(lines.size());
  for (const edit &e : edits) {
    if (e.whole_line)
      before[e.line - 1] += e.text;
    else
      per_line[e.line - 1].push_back(&e);
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    // Right to left, so earlier columns stay put.
    std::vector<const edit *> &es = per_line[i];
    std::sort(es.begin(), es.end(),
              [](const edit *a, const edit *b) { return a->start > b->start; });
    for (const edit *e : es)
      line.replace(e->start - 1, e->finish - e->start + 1, e->text);
    out += before[i] + line;
    if (i + 1 < lines.size() || original.back() == '\n')
      out += '\n';
  }
  return out;
}

std::string random_word(std::mt19937 &rng) {
  static const char *const words[] = {"", "x", "(", "foo", "bar baz", "\t"};
  return words[rng() % 6];
}

// Edits whose ranges are apart: at most two per line, one in each half.
std::vector<edit> random_edits(std::mt19937 &rng, const std::vector<std::string> &lines) {
  std::vector<edit> edits;
  for (size_t i = 0; i < lines.size(); ++i) {
    int line = static_cast<int>(i) + 1;
    int len = static_cast<int>(lines[i].size());
    if (rng() % 4 == 0)
      edits.push_back({line, 1, 0, "inserted line\n", true});
    if (rng() % 3 != 0 || len < 4)
      continue;
    int half = len / 2;
    for (int part = 0; part < 2; ++part) {
      if (rng() % 2)
        continue;
      int lo = part == 0 ? 1 : half + 2, hi = part == 0 ? half : len;
      if (lo > hi)
        continue;
      int start = lo + static_cast<int>(rng() % (hi - lo + 1));
      int finish = start - 1 + static_cast<int>(rng() % (hi - start + 2));
      std::string text = random_word(rng);
      if (finish < start && text.empty())
        text = "y";
      edits.push_back({line, start, finish, text, false});
    }
  }
  std::shuffle(edits.begin(), edits.end(), rng);
  return edits;
}

std::string run_patch(const ScratchDir &dir, const std::string &file,
                      const std::string &diff) {
  std::string copy = dir.write("patched.c", read_file(file));
  std::string diff_file = dir.write("edits.diff", diff);
  std::string command = "patch -s " + copy + " < " + diff_file;
  EXPECT_EQ(system(command.c_str()), 0) << diff;
  return read_file(copy);
}

TEST(EditContextTest, RandomEditsAgreeWithAnIndependentApplierAndWithPatch) {
  std::mt19937 rng(99);
  for (int round = 0; round < 40; ++round) {
    ScratchDir dir;
    std::string original;
    int count = 1 + static_cast<int>(rng() % 30);
    for (int i = 0; i < count; ++i)
      original += "line " + std::to_string(i + 1) + " = f(a, b);\n";
    if (round % 2)
      original.pop_back(); // no final newline
    std::string file = dir.write("t.c", original);
    one_file_line_table table(file.c_str(), 0, 100);
    line_table = &table.set;
    auto pos = [&](int line, int col) { return table.pos(line, col); };
    std::vector<edit> edits = random_edits(rng, split_lines(original));
    file_cache fc;
    edit_context ec(fc);
    for (const edit &e : edits) {
      rich_location richloc(&table.set, pos(e.line, 1));
      if (e.whole_line || e.finish < e.start)
        richloc.add_fixit_insert_before(pos(e.line, e.start), e.text.c_str());
      else
        richloc.add_fixit_replace(
            source_range{pos(e.line, e.start), pos(e.line, e.finish)}, e.text.c_str());
      ASSERT_EQ(richloc.get_num_fixit_hints(), 1u);
      ec.add_fixits(&richloc);
    }
    char *content = ec.get_content(file.c_str());
    ASSERT_TRUE(content) << "round " << round;
    std::string expected = apply_independently(original, edits);
    EXPECT_EQ(content, expected) << "round " << round;
    char *diff = ec.generate_diff(true);
    ASSERT_TRUE(diff);
    if (!edits.empty())
      EXPECT_EQ(run_patch(dir, file, diff), expected) << "round " << round << "\n"
                                                      << diff;
    free(diff);
    free(content);
    line_table = nullptr;
  }
}

// Edits on lines 10 and 16 share a hunk (13 >= 13); 10 and 17 do not.
TEST(EditContextTest, HunksJoinWhenTheirContextsMeet) {
  struct hunk_case {
    int second_line;
    int hunks;
  };
  const hunk_case cases[] = {{16, 1}, {17, 2}};
  for (const hunk_case &c : cases) {
    ScratchDir dir;
    std::string original;
    for (int i = 1; i <= 30; ++i)
      original += "l" + std::to_string(i) + "\n";
    std::string file = dir.write("t.c", original);
    one_file_line_table table(file.c_str(), 0, 100);
    line_table = &table.set;
    file_cache fc;
    edit_context ec(fc);
    for (int line : {10, c.second_line}) {
      location_t at = table.pos(line, 1);
      rich_location richloc(&table.set, at);
      richloc.add_fixit_replace(source_range{at, at}, "L");
      ec.add_fixits(&richloc);
    }
    char *diff = ec.generate_diff(false);
    ASSERT_TRUE(diff);
    std::string text = diff;
    int hunks = 0;
    for (size_t at = 0; (at = text.find("@@ -", at)) != std::string::npos; ++at)
      ++hunks;
    EXPECT_EQ(hunks, c.hunks) << text;
    char *content = ec.get_content(file.c_str());
    ASSERT_TRUE(content);
    EXPECT_EQ(run_patch(dir, file, text), content);
    free(content);
    free(diff);

    // A fix-it past the end of its line spoils every later answer.
    location_t past = table.pos(1, 50);
    rich_location bad(&table.set, past);
    bad.add_fixit_replace(source_range{past, past}, "x");
    ec.add_fixits(&bad);
    EXPECT_EQ(ec.generate_diff(false), nullptr);
    EXPECT_EQ(ec.get_content(file.c_str()), nullptr);
    line_table = nullptr;
  }
}

// "int a;\nint b;\n" with a line table on it, installed as the global one.
struct two_line_file {
  ScratchDir dir;
  std::string file = dir.write("t.c", "int a;\nint b;\n");
  one_file_line_table table{file.c_str(), 0, 100};
  file_cache fc;
  edit_context ec{fc};

  two_line_file() {
    linemap_line_start(&table.set, 2, 100);
    line_table = &table.set;
  }
  ~two_line_file() { line_table = nullptr; }
};

// Golden diffs: edits meet through the line events (a second insertion at
// one column lands after the first; a deletion after a replacement uses the
// replaced line's columns), and a whole line goes before its line.
TEST(EditContextTest, GoldenDiffs) {
  struct hint {
    int line, start, finish; // finish < start: an insertion
    const char *text;
  };
  struct diff_case {
    const char *name;
    std::vector<hint> hints;
    const char *diff;
    const char *content;
  };
  // clang-format off
  const diff_case cases[] = {
      {"a line before line 1", {{1, 1, 0, "// head\n"}},
       "@@ -1,2 +1,3 @@\n"
       "+// head\n"
       " int a;\n"
       " int b;\n",
       "// head\nint a;\nint b;\n"},
      {"edits meeting on two lines", {{1, 1, 0, "// head\n"}, {1, 5, 5, "alpha"}, {1, 6, 6, ""}, {2, 5, 4, "x"}, {2, 5, 4, "y"}},
       "@@ -1,2 +1,3 @@\n"
       "-int a;\n"
       "-int b;\n"
       "+// head\n"
       "+int alpha\n"
       "+int xyb;\n",
       "// head\nint alpha\nint xyb;\n"},
  };
  // clang-format on
  for (const diff_case &c : cases) {
    SCOPED_TRACE(c.name);
    two_line_file f;
    one_file_line_table &table = f.table;
    for (const hint &h : c.hints) {
      rich_location richloc(&table.set, table.pos(h.line, 1));
      if (h.finish < h.start)
        richloc.add_fixit_insert_before(table.pos(h.line, h.start), h.text);
      else
        richloc.add_fixit_replace(
            source_range{table.pos(h.line, h.start), table.pos(h.line, h.finish)},
            h.text);
      f.ec.add_fixits(&richloc);
    }
    char *diff = f.ec.generate_diff(false);
    ASSERT_TRUE(diff);
    EXPECT_STREQ(diff, c.diff);
    char *content = f.ec.get_content(f.file.c_str());
    ASSERT_TRUE(content);
    EXPECT_STREQ(content, c.content);
    EXPECT_EQ(run_patch(f.dir, f.file, diff), c.content);
    free(content);
    free(diff);
  }
}

// Columns of the unedited line map through the edits made before them.
TEST(EditContextTest, EffectiveColumns) {
  two_line_file f;
  rich_location richloc(&f.table.set, f.table.pos(1, 5));
  richloc.add_fixit_replace(source_range{f.table.pos(1, 5), f.table.pos(1, 5)}, "alpha");
  f.ec.add_fixits(&richloc);
  const char *file = f.file.c_str();
  EXPECT_EQ(f.ec.get_effective_column(file, 1, 4), 4);
  EXPECT_EQ(f.ec.get_effective_column(file, 1, 6), 10);
  EXPECT_EQ(f.ec.get_effective_column(file, 2, 6), 6);
  EXPECT_EQ(f.ec.get_effective_column("other.c", 1, 6), 6);
}

// Once the diagnostic context has an edit context, the fix-its of every
// diagnostic it prints go there, unless the rich location keeps them out.
class ContextEditTest : public DiagnosticTest {
protected:
  two_line_file f;
  location_t at(int line, int column) { return f.table.pos(line, column); }
  void replace(rich_location &richloc, int line, int column, const char *text) {
    richloc.add_fixit_replace(source_range{at(line, column), at(line, column)}, text);
  }
};

TEST_F(ContextEditTest, ReportedFixitsBecomeTheDiff) {
  global_dc->create_edit_context();
  ASSERT_NE(global_dc->active_edit_context, nullptr);
  capture();
  rich_location renamed(&f.table.set, at(1, 5));
  replace(renamed, 1, 5, "alpha");
  EXPECT_TRUE(warning_at(&renamed, 0, "rename"));

  rich_location kept_out(&f.table.set, at(2, 5));
  replace(kept_out, 2, 5, "never");
  kept_out.fixits_cannot_be_auto_applied();
  EXPECT_TRUE(warning_at(&kept_out, 0, "kept out"));

  // A warning that is not printed gives nothing either.
  global_dc->inhibit_warnings = true;
  rich_location dropped(&f.table.set, at(2, 5));
  replace(dropped, 2, 5, "dropped");
  EXPECT_FALSE(warning_at(&dropped, 0, "dropped"));
  global_dc->inhibit_warnings = false;

  rich_location comment(&f.table.set, at(2, 1));
  comment.add_fixit_insert_before(at(2, 1), "// b\n");
  error_at(&comment, "explain b");
  std::string text = captured();
  EXPECT_NE(text.find("error: explain b"), std::string::npos) << text;

  char *diff = global_dc->active_edit_context->generate_diff(true);
  ASSERT_TRUE(diff);
  EXPECT_EQ(std::string(diff).substr(0, 4), "--- ") << diff;
  EXPECT_EQ(run_patch(f.dir, f.file, diff), "int alpha;\n// b\nint b;\n") << diff;
  free(diff);
}

// A second edit context starts afresh; finishing deletes it (the leak
// checker of the sanitizer build would see it otherwise).
TEST_F(ContextEditTest, ANewEditContextReplacesTheOld) {
  global_dc->create_edit_context();
  capture();
  rich_location renamed(&f.table.set, at(1, 5));
  replace(renamed, 1, 5, "alpha");
  warning_at(&renamed, 0, "rename");
  captured();
  char *diff = global_dc->active_edit_context->generate_diff(false);
  ASSERT_TRUE(diff);
  EXPECT_NE(std::string(diff), "");
  free(diff);

  global_dc->create_edit_context();
  diff = global_dc->active_edit_context->generate_diff(false);
  ASSERT_TRUE(diff);
  EXPECT_EQ(std::string(diff), "");
  free(diff);

  global_dc->finish();
  EXPECT_EQ(global_dc->active_edit_context, nullptr);
  global_dc->initialize(0);
}

// Only a finished context has no file cache; the assertion then makes the
// bare report.
TEST(ContextEditDeathTest, NoFileCacheIsAnInternalError) {
  EXPECT_EXIT(
      {
        global_dc->initialize(0);
        global_dc->finish();
        global_dc->create_edit_context();
      },
      testing::KilledBySignal(SIGABRT),
      "internal compiler error: in create_edit_context");
}

} // namespace
