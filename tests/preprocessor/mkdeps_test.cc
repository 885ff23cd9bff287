// Dependency output: Make quoting checked by GNU make reading the rules
// back, line wrapping, vpath reduction, P1689R5 parsed by python3's json,
// and the saved list.
#include "preprocessor/mkdeps.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "preprocessor/cpp_reader.h"
#include "tests/support/scratch_dir.h"

namespace {

// Collects each formatted diagnostic as plain text, without its level. SetUp clears it before
// every Deps test, and GnuMakeReadsHostileNamesBack counts it to confirm each refused name was
// reported once.
std::vector<std::string> messages;
// Formats msgid with the caller's arguments into a 512-byte buffer, so vsnprintf cuts off any
// longer message. It then records the text and returns true.
bool record_diagnostic(cpp_reader *, cpp_diagnostic_level, cpp_warning_reason,
                       rich_location *, const char *msgid, va_list *ap) {
  char buf[512];
  vsnprintf(buf, sizeof buf, msgid, *ap);
  messages.push_back(buf);
  return true;
}

// Runs fn on a memory stream and returns what it wrote.
template <typename F> std::string written(F fn) {
  char *text = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&text, &size);
  fn(f);
  // open_memstream only settles text and size at fclose, so the copy is taken after it. The buffer
  // then belongs to the caller, which frees it once copied.
  fclose(f);
  std::string s(text, size);
  free(text);
  return s;
}

// Each test starts with a zeroed cpp_reader, a fresh dependency set from deps_init, and
// diagnostics routed into messages. TearDown frees the set.
struct Deps : testing::Test {
  cpp_reader pfile = {};
  void SetUp() override {
    messages.clear();
    pfile.cb.diagnostic = record_diagnostic;
    pfile.deps = deps_init();
  }
  void TearDown() override { deps_free(pfile.deps); }
  // Writes the Make rules at the given column limit, 72 unless a test asks otherwise, and fails
  // the test if deps_write returns false.
  std::string make(unsigned int colmax = 72) {
    return written([&](FILE *f) { EXPECT_TRUE(deps_write(&pfile, f, colmax)); });
  }
};

TEST(Munge, EscapesWhatMakeReads) {
  struct {
    const char *name, *quoted;
  } cases[] = {
      // clang-format off
      {"a b$c#d", "a\\ b$$c\\#d"},
      {"x\\\\ y", "x\\\\\\\\\\ y"},
      {"tab\tx", "tab\\\tx"},
      {"dir\\file", "dir\\file"},
      {"c:d", "c\\:d"},
      {"e\\:f", "e\\\\\\:f"},
      {"g|h", "g\\|h"},
      {"plain.h", "plain.h"},
      // clang-format on
  };
  for (auto &c : cases)
    EXPECT_STREQ(munge(c.name), c.quoted) << c.name;
  // The second argument is appended to the name, and the result is quoted in the same way.
  EXPECT_STREQ(munge("mod", ".c++m"), "mod.c++m");
  // Newline, carriage return, semicolon, equals sign and a trailing backslash cannot be quoted for
  // Make, so munge returns null for them.
  for (const char *refused : {"a\nb", "a\rb", "a;b", "a=b", "trail\\"})
    EXPECT_EQ(munge(refused), nullptr) << refused;
}

// GNU make includes the rules we write and gives the names back through
// $@ and $^; a name Make cannot carry is reported and left out.
TEST_F(Deps, GnuMakeReadsHostileNamesBack) {
  ScratchDir dir;
  std::vector<std::string> names = {"a b.h", "c$d.h",  "e#f.h", "g:h.h",   "i|j.h",
                                    "k\\ l", "m\\\\n", "t\tx",  "%p.h",    "q'r\"s.h",
                                    "u*v.h", "w[x].h", "y?z.h", "bs\\x.h", "(paren).h"};
  // The target carries a blank and a $, so the Makefile below must name it in Make's own quoting
  // for its rule to match.
  deps_add_target(&pfile.deps[0], "out put$.o", true);
  std::string expected_deps;
  for (auto &n : names) {
    // Each dependency exists as a file, because make would otherwise stop with no rule to make it.
    dir.write(n, "");
    deps_add_dep(pfile.deps, n.c_str());
    // This is how make reports $^: the raw names joined by single blanks, in the order they were
    // added.
    expected_deps += (expected_deps.empty() ? "" : " ") + n;
  }
  // Each of these four is refused and reported, which is why exactly four messages are expected
  // below.
  for (const char *refused : {"n=o.h", "semi;x.h", "nl\nx.h", "back\\"})
    deps_add_dep(pfile.deps, refused);
  std::string rules = make();
  EXPECT_EQ(messages.size(), 4u);
  dir.write("deps.d", rules);
  // The Makefile's rule repeats the quoted target so that its recipe runs. @: itself does nothing,
  // while the two $(info) calls print $@ and $^ as make expanded them.
  dir.write("Makefile", "include deps.d\n"
                        "out\\ put$$.o:\n"
                        "\t@:$(info @=[$@])$(info ^=[$^])\n");
  // -s keeps make's own echo out of the output, and 2>&1 puts any error from reading deps.d into
  // out.
  FILE *p = popen(("make -s -C " + dir.path + " 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p))
    out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << out;
  EXPECT_EQ(out, "@=[out put$.o]\n^=[" + expected_deps + "]\n") << rules;
}

// Thirty headers make the rule far longer than 72 columns, so it has to wrap several times.
TEST_F(Deps, WrapsAtTheColumnLimit) {
  deps_add_target(pfile.deps, "main.o", true);
  for (int i = 0; i < 30; i++)
    deps_add_dep(pfile.deps, ("dir/header" + std::to_string(i) + ".h").c_str());
  // This name is longer than the limit on its own. It still gets a line of its own rather than
  // being split.
  std::string longname(100, 'n');
  deps_add_dep(pfile.deps, longname.c_str());
  std::string out = make();
  size_t start = 0;
  int lines = 0;
  for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
    std::string line = out.substr(start, nl - start);
    // Every line after the first is a continuation and starts with a blank.
    if (start)
      EXPECT_EQ(line[0], ' ') << line;
    // Every line but the last ends in " \", the two characters that allow the 72 + 2 bound below.
    if (nl + 1 < out.size())
      EXPECT_EQ(line.substr(line.size() - 2), " \\") << line;
    if (line.find(longname) == std::string::npos)
      EXPECT_LE(line.size(), 72u + 2) << line;
    lines++;
  }
  EXPECT_GT(lines, 5);
  EXPECT_NE(out.find(" " + longname + "\n"), std::string::npos);
  // A limit below 34 is raised to 34; 0 is none.
  std::string narrow = make(5), unlimited = make(0);
  // A requested limit of 5 is raised, so the first line still holds the target and two headers
  // before it wraps.
  EXPECT_NE(narrow.find("main.o: dir/header0.h dir/header1.h \\\n"), std::string::npos);
  EXPECT_EQ(unlimited.find('\\'), std::string::npos);
}

TEST_F(Deps, TargetsDefaultsAndVpath) {
  struct {
    const char *main, *target;
  } cases[] = {{"dir/file.c", "file.o"}, {"Makefile", "Makefile.o"}, {"", "-"}};
  for (auto &c : cases) {
    mkdeps *d = deps_init();
    // The default target is the main file's base name with its suffix replaced by .o, or with .o
    // appended if it has none; an empty name gives "-".
    deps_add_default_target(d, c.main);
    ASSERT_EQ(d->target_list.count, 1u);
    EXPECT_STREQ(d->target_list.items[0], c.target);
    // A default target is only added while the list is empty, so this second call changes nothing.
    deps_add_default_target(d, "other.c");
    EXPECT_EQ(d->target_list.count, 1u);
    deps_free(d);
  }
  // The colon-separated vpath entries are stripped from the front of a dependency ("gen/x.h"
  // becomes "x.h"). "src/../y.h" is kept whole, and repeated "./" and extra slashes are dropped.
  deps_add_vpath(pfile.deps, "src:gen");
  deps_add_dep(pfile.deps, "gen/x.h");
  deps_add_dep(pfile.deps, "src/../y.h");
  deps_add_dep(pfile.deps, "././z.h");
  deps_add_dep(pfile.deps, ".//w.h");
  EXPECT_STREQ(pfile.deps->dep_list.items[0], "x.h");
  EXPECT_STREQ(pfile.deps->dep_list.items[1], "src/../y.h");
  EXPECT_STREQ(pfile.deps->dep_list.items[2], "z.h");
  EXPECT_STREQ(pfile.deps->dep_list.items[3], "w.h");

  // Unquoted targets go before the quoted ones and are written as given.
  deps_add_target(pfile.deps, "q 1", true);
  deps_add_target(pfile.deps, "u 1", false);
  deps_add_target(pfile.deps, "q 2", true);
  deps_add_target(pfile.deps, "u 2", false);
  // The quoted target the unquoted one displaces moves to the end.
  EXPECT_EQ(make(0).substr(0, 18), "u 1 u 2 q\\ 2 q\\ 1:");
}

// With phony rules on, each dependency after the first gets an empty rule ("a.h:"), while the main
// file gets none.
TEST_F(Deps, PhonyRulesAndModules) {
  pfile.opts.dep_phony_rules = true;
  deps_add_target(pfile.deps, "main.o", true);
  deps_add_dep(pfile.deps, "main.c");
  deps_add_dep(pfile.deps, "a.h");
  EXPECT_EQ(make(), "main.o: main.c a.h\na.h:\n");

  pfile.opts.dep_phony_rules = false;
  // Phony rules are off again, so "a.h:" disappears. The module output M.gcm joins main.o as a
  // target, the import N becomes a dependency on N.c++m, and M.c++m is a phony name for M.gcm.
  pfile.opts.dep_module_rules = true;
  deps_add_module_target(pfile.deps, "M", "M.gcm", false, true);
  deps_add_module_dep(pfile.deps, "N");
  EXPECT_EQ(make(), "main.o M.gcm: main.c a.h\n"
                    "main.o M.gcm: N.c++m\n"
                    "M.c++m: M.gcm\n"
                    ".PHONY: M.c++m\n"
                    "M.gcm:| main.o\n"
                    "CXX_IMPORTS += N.c++m\n");
}

// Has python3 load the document and dump it again with sorted keys, which gives one canonical
// line. Python's error text comes back instead if the document is not JSON (2>&1), so a comparison
// shows why it failed.
std::string python_json(const std::string &doc) {
  ScratchDir dir;
  std::string file = dir.write("doc.json", doc);
  FILE *p = popen((std::string(TOLVAR_PYTHON3) +
                   " -c 'import json,sys; print(json.dumps(json.load(open(sys.argv[1])), "
                   "sort_keys=True))' " +
                   file + " 2>&1")
                      .c_str(),
                  "r");
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p))
    out.append(buf, n);
  pclose(p);
  return out;
}

TEST(P1689, EmptyDocument) {
  mkdeps *d = deps_init();
  std::string doc = written([&](FILE *f) { EXPECT_TRUE(deps_write_p1689r5(d, f)); });
  // Even an empty dependency set is written as one rule with an empty "requires" array.
  EXPECT_EQ(doc, "{\n\"rules\": [\n{\n\"requires\": [\n]\n}\n],\n\"version\": 0,\n"
                 "\"revision\": 0\n}\n");
  EXPECT_EQ(python_json(doc),
            "{\"revision\": 0, \"rules\": [{\"requires\": []}], \"version\": 0}\n");
  deps_free(d);
}

TEST(P1689, FullDocumentParsesAsJson) {
  mkdeps *d = deps_init();
  // In the expected JSON, the second target becomes primary-output and the other two are listed
  // under outputs. The quotes, the backslash and the control byte come back escaped, which shows
  // the writer escaped them.
  fdeps_add_target(d, "first.o", true);
  fdeps_add_target(d, "main \"q\"\\.o", true);
  fdeps_add_target(d, "ctl\x01.o", false);
  deps_add_module_target(d, "M:part", nullptr, false, true);
  deps_add_module_dep(d, "A");
  deps_add_module_dep(d, "B\xc3\xa9");
  std::string doc = written([&](FILE *f) { EXPECT_TRUE(deps_write_p1689r5(d, f)); });
  EXPECT_EQ(
      python_json(doc),
      "{\"revision\": 0, \"rules\": [{\"outputs\": [\"first.o\", \"ctl\\u0001.o\"], "
      "\"primary-output\": \"main \\\"q\\\"\\\\.o\", \"provides\": [{\"is-interface\": "
      "true, \"logical-name\": \"M:part\"}], \"requires\": [{\"logical-name\": \"A\"}, "
      "{\"logical-name\": \"B\\u00e9\"}]}], \"version\": 0}\n");
  // A name that is not UTF-8 is written as null and reported.
  deps_add_module_dep(d, "bad\xff");
  // The writer returns false for the bad name but still finishes the document, so python can parse
  // it.
  doc = written([&](FILE *f) { EXPECT_FALSE(deps_write_p1689r5(d, f)); });
  EXPECT_NE(python_json(doc).find("{\"logical-name\": null}"), std::string::npos);
  deps_free(d);
}

TEST(P1689, WriteErrorIsReported) {
  mkdeps *d = deps_init();
  // Every write to /dev/full fails. With buffering off, the failure happens inside each function's
  // own write instead of waiting for fclose.
  FILE *full = fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_FALSE(deps_write_p1689r5(d, full));
  EXPECT_EQ(deps_save(d, full), -1);
  fclose(full);
  deps_free(d);
}

std::string saved(const std::vector<std::string> &names) {
  mkdeps *d = deps_init();
  for (auto &n : names)
    deps_add_dep(d, n.c_str());
  std::string s = written([&](FILE *f) { EXPECT_EQ(deps_save(d, f), 0); });
  deps_free(d);
  return s;
}

// Reads the bytes back through a read-only fmemopen stream and returns deps_restore's result.
// Whatever names made it into the list are copied out even when the restore fails.
int restored(const std::string &bytes, const char *self, std::vector<std::string> *out) {
  mkdeps *d = deps_init();
  FILE *f = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "r");
  int r = deps_restore(d, f, self);
  fclose(f);
  for (size_t i = 0; i < d->dep_list.count; i++)
    out->push_back(d->dep_list.items[i]);
  deps_free(d);
  return r;
}

TEST(SavedDeps, RoundTripAndHostileLengths) {
  std::string bytes = saved({"self.h", "a.h", "dir/b.h"});
  std::vector<std::string> names;
  // Restoring with the name "self.h" leaves that name out of the list.
  EXPECT_EQ(restored(bytes, "self.h", &names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"a.h", "dir/b.h"}));
  names.clear();
  // With a null self name the restore succeeds but the list stays empty.
  EXPECT_EQ(restored(bytes, nullptr, &names), 0);
  EXPECT_TRUE(names.empty());

  // Short input, a length far past the end, an empty name, an inner NUL.
  auto u64 = [](uint64_t v) { return std::string(reinterpret_cast<char *>(&v), 8); };
  for (const std::string &bad :
       {bytes.substr(0, bytes.size() - 1), u64(1) + u64(~0ull >> 1) + "abc",
        u64(~0ull) + u64(1) + "x", u64(1) + u64(0),
        u64(1) + u64(3) + std::string("a\0b", 3), std::string("\1\0\0", 3)}) {
    names.clear();
    EXPECT_EQ(restored(bad, "self", &names), -1);
  }
}

} // namespace
