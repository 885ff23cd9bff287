// The file cache: line splitting against an independent splitter in any
// reading order, eviction, files that change, byte-order marks and input
// conversion.
#include "diagnostics/file_cache.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "diagnostics/source_location.h"
#include "preprocessor/line_map_build.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

std::string line_of(file_cache &fc, const std::string &file, int line) {
  char_span s = fc.get_source_line(file.c_str(), line);
  return s.ptr ? std::string(s.ptr, s.len) : std::string("<none>");
}

struct split_result {
  std::vector<std::string> lines;
  bool missing_newline;
};

std::string unhex(const std::string &hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

std::vector<split_result> python_split(const std::vector<std::string> &files) {
  std::string command = std::string("python3 ") + LINE_SPLITTER;
  for (const std::string &f : files)
    command += " " + f;
  FILE *p = popen(command.c_str(), "r");
  std::string out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  EXPECT_EQ(pclose(p), 0);
  std::vector<split_result> results(1);
  size_t start = 0, nl;
  while ((nl = out.find('\n', start)) != std::string::npos) {
    std::string row = out.substr(start, nl - start);
    start = nl + 1;
    if (row == "missing" || row == "terminated") {
      results.back().missing_newline = row == "missing";
      results.emplace_back();
    } else {
      results.back().lines.push_back(unhex(row));
    }
  }
  results.pop_back();
  return results;
}

// Random text whose line ends straddle the buffer's growth points.
std::string random_file(std::mt19937 &rng) {
  static const char *const ends[] = {"\n", "\r\n", "\r"};
  static const char body[] = "ab \t\xc3\xa9xyz";
  size_t size = std::uniform_int_distribution<size_t>(0, 40000)(rng);
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    if (rng() % 40 == 0)
      text += ends[rng() % 3];
    else
      text += body[rng() % (sizeof body - 1)];
  }
  for (size_t boundary = 4096; boundary < size; boundary *= 2) {
    size_t at = boundary - 2 + rng() % 4;
    if (at < text.size()) {
      std::string end = ends[rng() % 3];
      text.replace(at, std::min(end.size(), text.size() - at), end);
    }
  }
  if (!text.empty() && rng() % 3 == 0)
    text += ends[rng() % 3];
  return text;
}

TEST(FileCacheTest, LinesAgreeWithAnIndependentSplitterInRandomOrder) {
  ScratchDir dir;
  std::mt19937 rng(1234);
  // One python3 run splits every file: its start-up is the slow part.
  const int rounds = 30;
  std::vector<std::string> texts, files;
  for (int round = 0; round < rounds; ++round) {
    texts.push_back(random_file(rng));
    files.push_back(dir.write("f" + std::to_string(round) + ".c", texts.back()));
  }
  std::vector<split_result> splits = python_split(files);
  ASSERT_EQ(splits.size(), files.size());
  for (int round = 0; round < rounds; ++round) {
    const std::string &file = files[round], &text = texts[round];
    const split_result &expected = splits[round];
    int count = static_cast<int>(expected.lines.size());
    // The line table's idea of the file's length decides the line record:
    // none, exact, or stale in either direction.
    for (int hint : {0, count, count / 2, count * 2}) {
      SCOPED_TRACE(testing::Message() << "round " << round << " hint " << hint);
      std::unique_ptr<one_file_line_table> table;
      if (hint > 0) {
        table = std::make_unique<one_file_line_table>(file.c_str(), 0, 80);
        linemap_line_start(&table->set, static_cast<linenum_type>(hint), 80);
        line_table = &table->set;
      }
      file_cache fc;
      // A sample of lines, plus the edges; the next test reads every line.
      std::vector<int> order = {0, 1, count, count + 1, count + 2};
      for (int i = 0; i < 60; ++i)
        order.push_back(std::uniform_int_distribution<int>(1, count + 1)(rng));
      std::shuffle(order.begin(), order.end(), rng);
      for (int line : order) {
        std::string want =
            line >= 1 && line <= count ? expected.lines[line - 1] : "<none>";
        ASSERT_EQ(line_of(fc, file, line), want) << "line " << line;
      }
      EXPECT_EQ(fc.missing_trailing_newline_p(file.c_str()), expected.missing_newline);
      char_span all = fc.get_source_file_content(file.c_str());
      EXPECT_EQ(std::string(all.ptr ? all.ptr : "", all.len), text);
      // Lines read back after the whole file, through the record.
      for (int i = 0; i < 20 && count > 0; ++i) {
        int line = std::uniform_int_distribution<int>(1, count)(rng);
        ASSERT_EQ(line_of(fc, file, line), expected.lines[line - 1]) << "line " << line;
      }
      line_table = nullptr;
    }
  }
}

// Lines of every kind: each terminator, empty lines, NUL bytes, now and
// then a line far longer than the first buffer, and every form of last line.
std::string varied_file(std::mt19937 &rng) {
  static const char *const ends[] = {"\n", "\r\n", "\r"};
  static const char body[] = "ab \t\xc3\xa9xyz\0;";
  size_t lines = std::uniform_int_distribution<size_t>(0, 3000)(rng);
  std::string text;
  for (size_t i = 0; i < lines; ++i) {
    unsigned kind = rng() % 100;
    size_t len = kind < 10   ? 0
                 : kind < 11 ? std::uniform_int_distribution<size_t>(4000, 40000)(rng)
                             : rng() % 60;
    for (size_t j = 0; j < len; ++j)
      text += body[rng() % (sizeof body - 1)];
    text += ends[rng() % 3];
  }
  // A last line without terminator, or ending in "\r".
  if (rng() % 2)
    text += "last";
  if (rng() % 3 == 0)
    text += '\r';
  // Line ends where the buffer fills and grows.
  for (size_t boundary = 4096; boundary < text.size(); boundary *= 2) {
    std::string end = ends[rng() % 3];
    text.replace(boundary - 1 + rng() % 2, end.size(), end);
  }
  return text;
}

// Every line in random order, from the end down, and alternately from
// either end, each time with lines past the last one among them.
std::vector<std::vector<int>> read_orders(int count, std::mt19937 &rng) {
  std::vector<int> up;
  for (int line = 1; line <= count + 2; ++line)
    up.push_back(line);
  up.push_back(count + 100);
  std::vector<int> shuffled = up, down(up.rbegin(), up.rend()), zigzag;
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  for (size_t i = 0, j = up.size() - 1; i <= j; ++i, --j) {
    zigzag.push_back(up[i]);
    if (i != j)
      zigzag.push_back(up[j]);
  }
  return {shuffled, down, zigzag};
}

TEST(FileCacheTest, EveryLineInAnyOrderAgreesWithAnIndependentSplitter) {
  ScratchDir dir;
  std::mt19937 rng(4321);
  const int rounds = 12;
  std::vector<std::string> texts, files;
  for (int round = 0; round < rounds; ++round) {
    texts.push_back(varied_file(rng));
    files.push_back(dir.write("v" + std::to_string(round) + ".c", texts.back()));
  }
  std::vector<split_result> splits = python_split(files);
  ASSERT_EQ(splits.size(), files.size());
  for (int round = 0; round < rounds; ++round) {
    const split_result &expected = splits[round];
    int count = static_cast<int>(expected.lines.size());
    // The same text behind a byte-order mark, read by a cache that skips it.
    std::string with_bom =
        dir.write("bom" + std::to_string(round) + ".c", "\xef\xbb\xbf" + texts[round]);
    // No hint; a hint small enough that every line up to it is recorded;
    // stale in either direction; exact.
    for (int hint : {0, 50, count / 2, count * 2, count}) {
      std::unique_ptr<one_file_line_table> table;
      if (hint > 0) {
        table = std::make_unique<one_file_line_table>(with_bom.c_str(), 0, 80);
        linemap_line_start(&table->set, static_cast<linenum_type>(hint), 80);
        line_table = &table->set;
      }
      for (const std::vector<int> &order : read_orders(count, rng)) {
        SCOPED_TRACE(testing::Message()
                     << "file " << round << " of " << count << " lines, hint " << hint
                     << ", first line read " << order[0]);
        file_cache fc;
        fc.initialize_input_context(nullptr, true);
        for (int line : order) {
          std::string want =
              line >= 1 && line <= count ? expected.lines[line - 1] : "<none>";
          ASSERT_EQ(line_of(fc, with_bom, line), want) << "line " << line;
        }
        EXPECT_EQ(fc.missing_trailing_newline_p(with_bom.c_str()),
                  expected.missing_newline);
        char_span all = fc.get_source_file_content(with_bom.c_str());
        EXPECT_EQ(std::string(all.ptr ? all.ptr : "", all.len), texts[round]);
      }
      line_table = nullptr;
    }
  }
}

// A slot given to another file, or to the same file read again, must not
// find lines where the last file had them.
TEST(FileCacheTest, AnEvictedFileIsReadAfresh) {
  ScratchDir dir;
  std::string first, second;
  for (int i = 1; i <= 300; ++i) {
    first += "first " + std::to_string(i) + "\n";
    second += "the second file's line " + std::to_string(i) + "\r\n";
  }
  std::string file = dir.write("t.c", first);
  file_cache fc;
  EXPECT_EQ(line_of(fc, file, 300), "first 300");
  EXPECT_EQ(line_of(fc, file, 70), "first 70");
  dir.write("t.c", second);
  // Cached: the old text holds until the file is evicted.
  EXPECT_EQ(line_of(fc, file, 100), "first 100");
  fc.forcibly_evict_file(file.c_str());
  EXPECT_EQ(line_of(fc, file, 250), "the second file's line 250\r");
  for (int line : {40, 33, 32, 1, 299, 65, 64, 301})
    EXPECT_EQ(line_of(fc, file, line),
              line <= 300 ? "the second file's line " + std::to_string(line) + "\r"
                          : "<none>");
}

// The file is read only as far as the lines asked for, so what is appended
// before the reading gets there is read too, and earlier lines stay put.
TEST(FileCacheTest, AFileGrowingAheadOfTheReadingIsReadToItsNewEnd) {
  ScratchDir dir;
  std::string text;
  for (int i = 1; i <= 2000; ++i)
    text += "line " + std::to_string(i) + "\n";
  std::string file = dir.write("t.c", text);
  file_cache fc;
  EXPECT_EQ(line_of(fc, file, 10), "line 10");
  {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    for (int i = 2001; i <= 2100; ++i)
      out << "line " << i << "\n";
  }
  std::mt19937 rng(99);
  std::vector<int> order;
  for (int line = 1; line <= 2101; ++line)
    order.push_back(line);
  std::shuffle(order.begin(), order.end(), rng);
  for (int line : order)
    ASSERT_EQ(line_of(fc, file, line),
              line <= 2100 ? "line " + std::to_string(line) : "<none>");
}

TEST(FileCacheTest, LineEnds) {
  struct line_end_case {
    const char *text;
    std::vector<std::string> lines;
    bool missing_newline;
  };
  // clang-format off
  const line_end_case cases[] = {
      {"", {}, true},
      {"a\r\nb\r\n", {"a\r", "b\r"}, false},
      {"a\rb\rc", {"a", "b", "c"}, true},
      {"a\nb\r", {"a", "b"}, false},
      {"\n\n", {"", ""}, false},
      {"x", {"x"}, true},
  };
  // clang-format on
  ScratchDir dir;
  for (const line_end_case &c : cases) {
    std::string file = dir.write("t.c", c.text);
    file_cache fc;
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(line_of(fc, file, static_cast<int>(i) + 1), c.lines[i]) << c.text;
    EXPECT_EQ(line_of(fc, file, static_cast<int>(c.lines.size()) + 1), "<none>");
    EXPECT_EQ(fc.missing_trailing_newline_p(file.c_str()), c.missing_newline) << c.text;
  }
}

TEST(FileCacheTest, AnEarlierLineIsReadAgainFromTheStart) {
  ScratchDir dir;
  std::string file = dir.write("t.c", "one\ntwo\nthree\nfour\nfive\n");
  file_cache fc;
  EXPECT_EQ(line_of(fc, file, 5), "five");
  EXPECT_EQ(line_of(fc, file, 2), "two");
  EXPECT_EQ(line_of(fc, file, 0), "<none>");
  EXPECT_EQ(line_of(fc, dir.at("absent.c"), 1), "<none>");
}

// A directory opens for reading but its first read fails: no lines, now
// or when asked again.
TEST(FileCacheTest, AFileWhoseReadFailsHasNoLines) {
  ScratchDir dir;
  std::string sub = dir.at("sub");
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  file_cache fc;
  for (int line : {1, 2, 1})
    EXPECT_EQ(line_of(fc, sub, line), "<none>") << "line " << line;
  EXPECT_EQ(fc.get_source_file_content(sub.c_str()).len, 0u);
}

// Quotes the files in the order given, deletes them all, and lists the
// ones the cache can no longer answer for: the evicted ones.
TEST(FileCacheTest, EvictionKeepsTheMostUsedFiles) {
  struct eviction_case {
    const char *name;
    std::vector<int> accesses;
    std::vector<int> evicted;
  };
  std::vector<int> once17, once18;
  for (int i = 0; i < 17; ++i)
    once17.push_back(i);
  once18 = once17;
  once18.push_back(17);
  std::vector<int> first_three_times = {0, 0, 0};
  for (int i = 1; i < 17; ++i)
    first_three_times.push_back(i);
  std::vector<int> revisited;
  for (int i = 0; i < 16; ++i)
    revisited.push_back(i);
  revisited.insert(revisited.end(), {0, 0, 16});
  const eviction_case cases[] = {
      {"17 files once: the first goes", once17, {0}},
      {"18 files once: the first two go", once18, {0, 1}},
      // Later files start above the highest use count, so early quotes fade.
      {"three early quotes do not outweigh later files", first_three_times, {0}},
      {"a file quoted three times keeps its slot", revisited, {1}},
  };
  for (const eviction_case &c : cases) {
    ScratchDir dir;
    int files = *std::max_element(c.accesses.begin(), c.accesses.end()) + 1;
    std::vector<std::string> names;
    for (int i = 0; i < files; ++i)
      names.push_back(dir.write("f" + std::to_string(i) + ".c", "line\n"));
    file_cache fc;
    for (int i : c.accesses)
      ASSERT_EQ(line_of(fc, names[i], 1), "line");
    for (const std::string &n : names)
      std::remove(n.c_str());
    std::vector<int> evicted;
    for (int i = 0; i < files; ++i)
      if (line_of(fc, names[i], 1) == "<none>")
        evicted.push_back(i);
    EXPECT_EQ(evicted, c.evicted) << c.name;
  }
}

TEST(FileCacheTest, TheCacheOwnsItsKeys) {
  ScratchDir dir;
  std::string file = dir.write("t.c", "kept\n");
  file_cache fc;
  {
    std::string name = file;
    ASSERT_EQ(line_of(fc, name, 1), "kept");
    name.assign(name.size(), 'x');
  }
  std::remove(file.c_str());
  EXPECT_EQ(line_of(fc, file, 1), "kept");
  fc.forcibly_evict_file(file.c_str());
  EXPECT_EQ(line_of(fc, file, 1), "<none>");
}

TEST(FileCacheTest, ByteOrderMarkSkippedOnlyWhenAsked) {
  ScratchDir dir;
  std::string file = dir.write("bom.c", "\xef\xbb\xbfint x;\nint y;\n");
  file_cache plain;
  EXPECT_EQ(line_of(plain, file, 1), "\xef\xbb\xbfint x;");
  file_cache skipping;
  skipping.initialize_input_context(nullptr, true);
  EXPECT_EQ(line_of(skipping, file, 1), "int x;");
  EXPECT_EQ(line_of(skipping, file, 2), "int y;");
  char_span all = skipping.get_source_file_content(file.c_str());
  EXPECT_EQ(std::string(all.ptr, all.len), "int x;\nint y;\n");
}

const char *latin1_for_l1_files(const char *file) {
  std::string name = file;
  return name.size() > 3 && name.compare(name.size() - 3, 3, ".l1") == 0 ? "ISO-8859-1"
                                                                         : nullptr;
}

TEST(FileCacheTest, Latin1InputIsConvertedToUtf8) {
  ScratchDir dir;
  std::string latin1 = dir.write("t.l1", "caf\xe9\n\xa9 2026");
  std::string utf8 = dir.write("t.c", "caf\xc3\xa9\n");
  file_cache fc;
  fc.initialize_input_context(latin1_for_l1_files, false);
  EXPECT_EQ(line_of(fc, latin1, 1), "caf\xc3\xa9");
  EXPECT_EQ(line_of(fc, latin1, 2), "\xc2\xa9 2026");
  EXPECT_EQ(line_of(fc, latin1, 3), "<none>");
  EXPECT_TRUE(fc.missing_trailing_newline_p(latin1.c_str()));
  EXPECT_EQ(line_of(fc, utf8, 1), "caf\xc3\xa9");
}

} // namespace
