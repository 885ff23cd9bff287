// Directives-only scanning: what the host is told to print, where printing
// resumes, and which lines run as directives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/directives_only.h"
#include "preprocessor/token_spell.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/preprocessor/message_recorder.h"
#include "tests/support/scratch_dir.h"

namespace {

using tasks = std::vector<std::string>;

// "print LINES TEXT", "location FILE:LINE" or "token SPELLING".
void record_task(cpp_reader *pfile, CPP_DO_task task, void *data, ...) {
  tasks &out = *static_cast<tasks *>(data);
  va_list ap;
  va_start(ap, data);
  if (task == CPP_DO_print) {
    unsigned lines = va_arg(ap, unsigned);
    const char *text = va_arg(ap, const char *);
    size_t len = va_arg(ap, size_t);
    out.push_back("print " + std::to_string(lines) + " " + std::string(text, len));
  } else if (task == CPP_DO_location) {
    location_t loc = va_arg(ap, location_t);
    const char *file = linemap_get_expansion_filename(pfile->line_table, loc);
    const char *slash = file ? strrchr(file, '/') : nullptr;
    out.push_back("location " + std::string(slash ? slash + 1 : "?") + ":" +
                  std::to_string(linemap_get_expansion_line(pfile->line_table, loc)));
  } else {
    const cpp_token *tok = va_arg(ap, const cpp_token *);
    out.push_back("token " + std::string(TOKEN_SPELL(tok) == SK_NONE
                                             ? token_spellings[tok->type].name
                                             : reinterpret_cast<const char *>(
                                                   cpp_token_as_text(pfile, tok))));
  }
  va_end(ap);
}

struct DirectivesOnly : testing::Test {
  ScratchDir tree;
  owned_line_table table{0};
  cpp_reader *pfile = nullptr;
  tasks seen;

  void SetUp() override { messages.clear(); }
  void TearDown() override {
    if (pfile)
      cpp_destroy(pfile);
  }
  // Scans main.c (TEXT) in language LANG; the tasks land in SEEN.
  void run(const std::string &text, c_lang lang = FERINC17, bool modules = false) {
    if (pfile)
      cpp_destroy(pfile);
    seen.clear();
    messages.clear();
    pfile = cpp_create_reader(lang, nullptr, &table.set);
    pfile->cb.diagnostic = record_message;
    pfile->opts.directives_only_mode = true;
    pfile->opts.modules_mode = modules;
    cpp_post_options(pfile);
    tree.write("main.c", text);
    ASSERT_NE(cpp_read_main_file(pfile, tree.at("main.c").c_str()), nullptr);
    cpp_directive_only_process(pfile, &seen, record_task);
    EXPECT_EQ(pfile->buffer, nullptr);
  }
  bool poisoned(const char *name) {
    return cpp_lookup(pfile, reinterpret_cast<const unsigned char *>(name),
                      static_cast<unsigned int>(strlen(name)))
               ->flags &
           ID_POISONED;
  }
};

TEST_F(DirectivesOnly, TextWithoutDirectivesIsOnePrint) {
  std::string text = "int a; /* # */\nx # is not here\\\n#either\n'#' \"#\" // #\nend\n";
  run(text);
  EXPECT_EQ(seen, (tasks{"print 5 " + text}));
  EXPECT_TRUE(messages.empty());
}

TEST_F(DirectivesOnly, LastLineWithoutNewline) {
  run("a\nb");
  EXPECT_EQ(seen, (tasks{"print 2 a\nb\n"}));
}

TEST_F(DirectivesOnly, DirectivesSplitThePrinting) {
  run("a\n  /* c */ #pragma TOLVAR poison P\nx # y\n#pragma TOLVAR poison Q\n");
  EXPECT_EQ(seen,
            (tasks{"print 1 a\n  /* c */ ", "location main.c:3", "print 1 x # y\n"}));
  EXPECT_TRUE(poisoned("P"));
  EXPECT_TRUE(poisoned("Q"));
}

TEST_F(DirectivesOnly, ContinuationsKeepTheLineStart) {
  // A continuation leaves the line where it was: "#" after "\\\n" at a line
  // start is a directive, after text it is not.
  run("\\\n#pragma TOLVAR poison A\nb \\\n#pragma TOLVAR poison B\n");
  EXPECT_TRUE(poisoned("A"));
  EXPECT_FALSE(poisoned("B"));
  EXPECT_EQ(seen, (tasks{"print 1 \\\n", "location main.c:3",
                         "print 2 b \\\n#pragma TOLVAR poison B\n"}));
}

TEST_F(DirectivesOnly, IncludedFileIsProcessedInPlace) {
  tree.write("b.h", "in_b\n");
  run("a\n#include \"b.h\"\nc\n");
  // Printing resumes in the including file at a new location.
  EXPECT_EQ(seen, (tasks{"print 1 a\n", "location b.h:1", "print 1 in_b\n",
                         "location main.c:3", "print 1 c\n"}));
}

// A "#" as a buffer's last byte is a null directive that ends it.
TEST_F(DirectivesOnly, HashEndingTheBufferIsANullDirective) {
  run("a\n #");
  EXPECT_EQ(seen, (tasks{"print 1 a\n "}));
  // In an included file the scan goes on in the includer.
  tree.write("b.h", "in_b\n#");
  run("#include \"b.h\"\nc\n");
  EXPECT_EQ(seen, (tasks{"location b.h:1", "print 1 in_b\n", "location main.c:2",
                         "print 1 c\n"}));
  EXPECT_TRUE(messages.empty());
}

// Whether the directive on the line after TEXT runs tells whether TEXT's
// literals ended where they should.
TEST_F(DirectivesOnly, LiteralsHideWhatLooksLikeDirectives) {
  struct {
    const char *text;
    c_lang lang;
    bool runs;
  } cases[] = {
      {"a = 1'000;", CXX14, true},
      {"a = .5'0;", CXX14, true},
      {"a = 0x1'f.p+1'0'; b = '", CXX17, true},
      {"c = u8'a';", CXX17, true},
      {"c = x'a';", CXX17, true},
      // Without digit separators the apostrophe opens a literal.
      {"a = 1'000;", CXX11, false},
      {"s = R\"(a\"b)\";", CXX11, true},
      {"R\"(a\"b)\";", CXX11, true},
      {"s = u8R\"(a\"b)\";", CXX11, true},
      {"s = LR\"(a\"b)\";", CXX11, true},
      // Not a raw string: an identifier ends in R.
      {"s = xR\"(a\"b)\";", CXX11, false},
      // No raw strings in C.
      {"s = R\"(a\"b)\";", FERINC89, false},
      {"s = \"a\\\"b\";", FERINC17, true},
      {"s = \"a\\\\\"b\";", FERINC17, false},
      {"s = \"a\\\n\";", FERINC17, true},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.text);
    run(std::string(c.text) + "\n#pragma TOLVAR poison HIDDEN\nend\n", c.lang);
    EXPECT_EQ(poisoned("HIDDEN"), c.runs);
  }
}

TEST_F(DirectivesOnly, RawStringBodyIsNotScanned) {
  std::string text = "auto s = R\"d(\n#pragma TOLVAR poison RAW\n)\"\n)d\";\n";
  run(text, CXX11);
  EXPECT_FALSE(poisoned("RAW"));
  EXPECT_EQ(seen, (tasks{"print 4 " + text}));
  EXPECT_TRUE(messages.empty());
}

TEST_F(DirectivesOnly, Errors) {
  struct {
    const char *text;
    c_lang lang;
    const char *message;
  } cases[] = {
      {"a /* b\nc\n", FERINC17, "unterminated comment"},
      {"a \"b\nc\n", FERINC17, "unterminated literal"},
      {"a R\"(b\nc\n", CXX11, "unterminated literal"},
      {"s = R\"a b(x)a b\";\n", CXX11, "invalid character ' ' in raw string delimiter"},
      {"s = R\"a\\b(x)a\\b\";\n", CXX11,
       "invalid character '\\' in raw string delimiter"},
      {"s = R\"0123456789abcdefg(x)0123456789abcdefg\";\n", CXX11,
       "raw string delimiter longer than 16 characters"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.text);
    run(c.text, c.lang);
    EXPECT_EQ(messages, (msgs{{LEVEL_ERROR, c.message}}));
    // Everything is still printed.
    std::string text = c.text;
    EXPECT_EQ(seen, (tasks{"print " +
                           std::to_string(std::count(text.begin(), text.end(), '\n')) +
                           " " + text}));
  }
  // A 16-character delimiter is fine.
  run("s = R\"0123456789abcdef(x)0123456789abcdef\";\n", CXX11);
  EXPECT_TRUE(messages.empty());
}

TEST_F(DirectivesOnly, CommentsAndTheLineStart) {
  // A line comment ends at a newline not preceded by a backslash; a block
  // comment keeps the line start as it was.
  run("// a \\\n#pragma TOLVAR poison C1\n/* x\n */ #pragma TOLVAR poison C2\n"
      "a /* */ #pragma TOLVAR poison C3\n/*/ #pragma TOLVAR poison C4 */\n"
      // A backslash between "*" and "/" ends the comment only as a
      // continuation.
      "/* *\\/\n#pragma TOLVAR poison C5\n*/\n/* *\\\n/\n#pragma TOLVAR poison C6\n",
      FERINC17);
  EXPECT_FALSE(poisoned("C1"));
  EXPECT_TRUE(poisoned("C2"));
  EXPECT_FALSE(poisoned("C3"));
  EXPECT_FALSE(poisoned("C4"));
  EXPECT_FALSE(poisoned("C5"));
  EXPECT_TRUE(poisoned("C6"));
  EXPECT_TRUE(messages.empty());
}

// Lines that start with a module keyword but are not control lines stay
// text.
TEST_F(DirectivesOnly, ModuleLookalikesAreText) {
  for (const char *line :
       {"import = 1;", "export int x;", "modules m;", "import u8\"x\";", "module ::x;",
        "import <<x;", "import R\"(x)\";", "module \"x\";", "export import;", "_x;"}) {
    SCOPED_TRACE(line);
    std::string text = std::string(line) + "\n";
    run(text, CXX20, true);
    EXPECT_EQ(seen, (tasks{"print 1 " + text}));
  }
}

// With no header unit for <x.h>, the header name's text is empty.
TEST_F(DirectivesOnly, ModuleControlLinesAreTokens) {
  run("int a;\n  export module m;\nimport <x.h>;\nint b;\n", CXX20, true);
  EXPECT_EQ(seen, (tasks{"print 1 int a;\n", "token export ", "token module ", "token m",
                         "token ;", "token PRAGMA_EOL", "location main.c:3",
                         "token import ", "token ", "token ;", "token PRAGMA_EOL",
                         "location main.c:4", "print 1 int b;\n"}));
}

TEST(DoPeek, ContinuationsAreSkipped) {
  auto u = [](const char *s) { return reinterpret_cast<const unsigned char *>(s); };
  const char *s = "\\\n\\\r\nx\\";
  const unsigned char *limit = u(s) + strlen(s);
  EXPECT_EQ(do_peek_next(u(s), limit), u(s) + 5);
  // A backslash that starts no continuation stays.
  EXPECT_EQ(do_peek_next(u(s) + 6, limit), u(s) + 6);
  EXPECT_EQ(do_peek_prev(u(s) + 5, u(s)), nullptr);
  const char *t = "ab\\\nc";
  EXPECT_EQ(do_peek_prev(u(t) + 4, u(t)), u(t) + 1);
  EXPECT_EQ(do_peek_prev(u(t) + 1, u(t)), u(t));

  struct {
    const char *text;
    int after; // offset of the result, -1 for none
  } idents[] = {
      {"import <x>", 7}, {"im\\\nport\t \\\n <", 13}, {"importx", -1},
      {"impor", -1},     {"import\\\n_", -1},         {"import", 6},
  };
  for (auto &c : idents) {
    SCOPED_TRACE(c.text);
    const unsigned char *r =
        do_peek_ident("import", u(c.text) + 1, u(c.text) + strlen(c.text));
    EXPECT_EQ(r ? r - u(c.text) : -1, c.after);
  }
}

} // namespace
