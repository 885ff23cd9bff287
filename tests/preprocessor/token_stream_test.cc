// The token stream: look-ahead, backing up, the line-change notice and
// printing lines.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/directives.h"
#include "preprocessor/locations/line_map_build.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/pragmas.h"
#include "preprocessor/token_spell.h"
#include "preprocessor/token_stream.h"
#include "tests/preprocessor/line_table_fixture.h"

namespace {

// Discards every diagnostic, for the tests started with start().
bool quiet(cpp_reader *, cpp_diagnostic_level, cpp_warning_reason, rich_location *,
           const char *, va_list *) {
  return true;
}

std::vector<std::string> messages;
// Keeps the message text only, without its level, and cuts it off at 511 characters.
bool record(cpp_reader *, cpp_diagnostic_level, cpp_warning_reason, rich_location *,
            const char *msgid, va_list *ap) {
  char buf[512];
  vsnprintf(buf, sizeof buf, msgid, *ap);
  messages.push_back(buf);
  return true;
}

std::vector<std::string> line_starts;
// Called when a token begins a new output line; tokens without a spelling, such as EOF, are
// recorded by their type name instead.
void on_line_change(cpp_reader *pfile, const cpp_token *token, int) {
  line_starts.push_back(TOKEN_SPELL(token) == SK_NONE
                            ? token_spellings[token->type].name
                            : reinterpret_cast<char *>(cpp_token_as_text(pfile, token)));
}

// The reader is created by start or start_modules, not by SetUp, so each test can choose the
// language and options; TearDown destroys it only if one was made.
struct Stream : testing::Test {
  one_file_line_table table{"t.c", 0, 126};
  cpp_reader *pfile = nullptr;
  // text is destroyed after TearDown has destroyed the reader, so the reader's buffer never
  // outlives the bytes it points into.
  std::unique_ptr<unsigned char[]> text;

  void SetUp() override {
    line_starts.clear();
    messages.clear();
  }
  void TearDown() override {
    if (pfile)
      cpp_destroy(pfile);
  }
  void start(const std::string &input) {
    pfile = cpp_create_reader(STDC99, nullptr, &table.set);
    pfile->cb.diagnostic = quiet;
    pfile->cb.line_change = on_line_change;
    // A newline is stored one past the length given to cpp_push_buffer, so the buffer text is
    // followed by a line end that is not counted in its size.
    text.reset(new unsigned char[input.size() + 1]);
    memcpy(text.get(), input.data(), input.size());
    text[input.size()] = '\n';
    cpp_push_buffer(pfile, text.get(), input.size(), false);
  }
  // A reader for LANG with modules and the messages recorded.
  void start_modules(c_lang lang, const std::string &input,
                     void (*setup)(cpp_reader *) = nullptr) {
    // setup runs before cpp_post_options, so any options it changes and macros it defines are in
    // place when the options are finalised.
    pfile = cpp_create_reader(lang, nullptr, &table.set);
    pfile->cb.diagnostic = record;
    pfile->opts.modules_mode = true;
    if (setup)
      setup(pfile);
    cpp_post_options(pfile);
    text.reset(new unsigned char[input.size() + 1]);
    memcpy(text.get(), input.data(), input.size());
    text[input.size()] = '\n';
    cpp_push_buffer(pfile, text.get(), input.size(), false);
  }
  // Tokens up to EOF; a NAME shows its node's name in brackets.
  std::vector<std::string> all() {
    std::vector<std::string> out;
    for (;;) {
      const cpp_token *t = _cpp_lex_token(pfile);
      if (t->type == CPP_EOF)
        return out;
      if (t->type == CPP_NAME)
        out.push_back(
            "[" +
            std::string(reinterpret_cast<const char *>(NODE_NAME(t->val.node.node)),
                        NODE_LEN(t->val.node.node)) +
            "]");
      else if (TOKEN_SPELL(t) == SK_NONE)
        out.push_back(token_spellings[t->type].name);
      else
        out.push_back(reinterpret_cast<char *>(cpp_token_as_text(pfile, t)));
    }
  }
  std::string next() {
    return reinterpret_cast<char *>(cpp_token_as_text(pfile, _cpp_lex_token(pfile)));
  }
};

TEST_F(Stream, PeekConsumesNothing) {
  start("a b\nc d\ne");
  EXPECT_EQ(next(), "a");
  // Peek indexes count from the next unread token: after "a", index 0 is b, 1 is c and 2 is d.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(
                cpp_token_as_text(pfile, cpp_peek_token(pfile, 2)))),
            "d");
  EXPECT_EQ(next(), "b");
  EXPECT_EQ(next(), "c");
  EXPECT_EQ(next(), "d");
  EXPECT_EQ(next(), "e");
  EXPECT_EQ(_cpp_lex_token(pfile)->type, CPP_EOF);
  // Peeking does not announce lines; re-delivered line starts are announced
  // once, when they are read.
  EXPECT_EQ(line_starts, (std::vector<std::string>{"a", "c", "e", "EOF"}));
}

TEST_F(Stream, PeekOverADirective) {
  start("a\n#define X 1\nb c");
  EXPECT_EQ(next(), "a");
  // The #define line is run while peeking and yields no tokens, so index 1 after "a" is c.
  EXPECT_EQ(std::string(reinterpret_cast<char *>(
                cpp_token_as_text(pfile, cpp_peek_token(pfile, 1)))),
            "c");
  EXPECT_EQ(next(), "b");
  EXPECT_EQ(next(), "c");
}

TEST_F(Stream, PeekStopsAtEof) {
  start("a");
  // Peeking past the end yields EOF without consuming "a".
  EXPECT_EQ(cpp_peek_token(pfile, 5)->type, CPP_EOF);
  EXPECT_EQ(next(), "a");
}

// A deferred pragma's token is the directive's result, kept in one reader
// field: peeking stops at it and keeps a copy, and the stream reads on
// unchanged.
TEST_F(Stream, PeekStopsAtADeferredPragma) {
  start("a\n#pragma foo x\nb");
  cpp_register_deferred_pragma(pfile, nullptr, "foo", 5, false, false);
  EXPECT_EQ(next(), "a");
  const cpp_token *peeked = cpp_peek_token(pfile, 3);
  EXPECT_EQ(peeked->type, CPP_PRAGMA);
  EXPECT_NE(peeked, &pfile->directive_result);
  EXPECT_EQ(peeked->val.pragma, 5u);
  const cpp_token *t = _cpp_lex_token(pfile);
  EXPECT_EQ(t->type, CPP_PRAGMA);
  EXPECT_EQ(t->val.pragma, 5u);
  EXPECT_EQ(next(), "x");
  EXPECT_EQ(_cpp_lex_token(pfile)->type, CPP_PRAGMA_EOL);
  EXPECT_EQ(next(), "b");
}

TEST_F(Stream, BackupAcrossRuns) {
  std::string input;
  for (int i = 0; i < 300; i++)
    input += "t" + std::to_string(i) + " ";
  start(input);
  // After t0 through t259 have been read, backing up 20 tokens makes t240 the next one delivered,
  // and reading then continues through t299 from the lexer.
  for (int i = 0; i < 260; i++)
    next();
  cpp_backup_tokens(pfile, 20);
  for (int i = 240; i < 300; i++)
    EXPECT_EQ(next(), "t" + std::to_string(i));
}

TEST_F(Stream, DirectiveLinesAreRunNotDelivered) {
  start("#define X 1\nX");
  // The directive line gives no tokens, and X arrives unexpanded because _cpp_lex_token does no
  // macro expansion.
  EXPECT_EQ(next(), "X");
}

TEST_F(Stream, SkippedTokensAreDropped) {
  start("a b");
  // While skipping, both names are dropped and the first token seen is EOF.
  pfile->state.skipping = true;
  EXPECT_EQ(_cpp_lex_token(pfile)->type, CPP_EOF);
}

TEST_F(Stream, OutputLine) {
  start("  a+ b (c)\n%>x");
  char *out = nullptr;
  size_t size = 0;
  FILE *fp = open_memstream(&out, &size);
  // Leading spaces are dropped and runs of spaces shrink to one; the digraph keeps its written
  // form "%>".
  cpp_output_line(pfile, fp);
  fclose(fp);
  // A token at a line start without white space joins the line.
  EXPECT_STREQ(out, "a+ b (c)%>x\n");
  free(out);
}

TEST_F(Stream, OutputLineToString) {
  start("x  <% y");
  // The output is "#", the given name, a space and then the line's tokens with the spaces between
  // them shrunk to one.
  unsigned char *s =
      cpp_output_line_to_string(pfile, reinterpret_cast<const unsigned char *>("error"));
  EXPECT_STREQ(reinterpret_cast<char *>(s), "#error x <% y");
  free(s);
}

TEST_F(Stream, ModuleControlLines) {
  start_modules(CXX20, "export module m;\nexport int x;\nimport = 3;\nmodule\ny");
  std::vector<std::string> want = {"[export ]", "[module ]", "[m]", ";", "PRAGMA_EOL",
                                   "[export]", "[int]", "[x]", ";",
                                   // Not control lines: ordinary tokens, and the end of
                                   // the line is not a token.
                                   "[import]", "=", "3", ";", "[module]", "[y]"};
  EXPECT_EQ(all(), want);
  EXPECT_FALSE(pfile->state.in_deferred_pragma);
  EXPECT_TRUE(messages.empty());
}

// Peeking over a line that starts with a module keyword leaves the stream
// as it was, control line or not.
TEST_F(Stream, PeekOverModuleKeywordLines) {
  start_modules(CXX20, "import = 3;\nexport int x;\nmodule m;\nz");
  EXPECT_EQ(cpp_peek_token(pfile, 2)->type, CPP_NUMBER);
  EXPECT_EQ(cpp_peek_token(pfile, 6)->type, CPP_NAME);
  EXPECT_EQ(cpp_peek_token(pfile, 12)->type, CPP_NAME);
  EXPECT_EQ(all(), (std::vector<std::string>{"[import]", "=", "3", ";", "[export]",
                                             "[int]", "[x]", ";", "[module ]", "[m]", ";",
                                             "PRAGMA_EOL", "[z]"}));
}

TEST_F(Stream, ModuleKeywordsAreNotExpanded) {
  // Defining "module" as an object-like macro raises a message, and the keyword token is marked so
  // it is not expanded.
  start_modules(CXX20, "module;\n", [](cpp_reader *p) { cpp_define(p, "module=1"); });
  const cpp_token *t = _cpp_lex_token(pfile);
  EXPECT_TRUE(t->flags & TF_NO_EXPAND);
  EXPECT_EQ(messages,
            std::vector<std::string>{
                "module control-line \"module\" cannot be an object-like macro"});

  // Both words macros: reported in the order they are written; a
  // function-like macro is fine.
  TearDown();
  // TearDown destroys the reader and SetUp clears the recorded messages, so a second reader starts
  // fresh.
  SetUp();
  start_modules(CXX20, "export module m;\nexport import x;\n", [](cpp_reader *p) {
    cpp_define(p, "export=1");
    cpp_define(p, "module=2");
    cpp_define(p, "import()=3");
  });
  EXPECT_EQ(all(), (std::vector<std::string>{"[export ]", "[module ]", "[m]", ";",
                                             "PRAGMA_EOL", "[export ]", "[import ]",
                                             "[x]", ";", "PRAGMA_EOL"}));
  // "export" is reported once for each line it starts; "import" is defined function-like and draws
  // no message.
  EXPECT_EQ(messages,
            (std::vector<std::string>{
                "module control-line \"export\" cannot be an object-like macro",
                "module control-line \"module\" cannot be an object-like macro",
                "module control-line \"export\" cannot be an object-like macro"}));
}

TEST_F(Stream, ImportHeaderNames) {
  // Preprocessed input: the name itself is the path.
  start_modules(CXX20, "import <vec/tor>;\nexport import \"a.h\";\nimport /x;",
                [](cpp_reader *p) { p->opts.preprocessed_input = true; });
  auto header = [this]() {
    // After an import keyword, _cpp_module_header_token turns the following name into a
    // HEADER_NAME token; with preprocessed input its text is the name itself with "./" in front.
    const cpp_token *t = _cpp_module_header_token(pfile, _cpp_lex_token(pfile));
    return std::string(token_spellings[t->type].name) + " " +
           reinterpret_cast<char *>(cpp_token_as_text(pfile, t));
  };
  EXPECT_EQ(header(), "NAME import ");
  EXPECT_TRUE(pfile->state.prevent_expansion);
  EXPECT_EQ(header(), "HEADER_NAME ./vec/tor");
  EXPECT_EQ(pfile->state_header_countdown, 0);
  EXPECT_FALSE(pfile->state.angled_headers);
  EXPECT_EQ(header(), "; ;");
  EXPECT_EQ(header(), "PRAGMA_EOL ");
  EXPECT_FALSE(pfile->state.prevent_expansion);

  EXPECT_EQ(header(), "NAME export ");
  EXPECT_EQ(header(), "NAME import ");
  EXPECT_EQ(header(), "HEADER_NAME ./a.h");
  EXPECT_EQ(header(), "; ;");
  EXPECT_EQ(header(), "PRAGMA_EOL ");
  // "/" cannot start a header name: not a control line.
  EXPECT_EQ(header(), "NAME import");
  EXPECT_EQ(header(), "/ /");
}

TEST_F(Stream, CommentsAreKeptAgainAfterAModuleLine) {
  start_modules(CXX20, "module m; // a\n/* b */", [](cpp_reader *p) {
    p->opts.drop_comments = false;
    p->state.save_comments = true;
  });
  EXPECT_EQ(all(),
            (std::vector<std::string>{"[module ]", "[m]", ";", "PRAGMA_EOL", "/* b */"}));
}

TEST_F(Stream, ModuleLineInAnIncludedFile) {
  // Entering "inc.h" makes the input count as an included file, yet the lines are still read as
  // control lines and only one message results.
  linemap_add(&table.set, LC_ENTER, 0, "inc.h", 1);
  linemap_line_start(&table.set, 1, 80);
  start_modules(CXX20, "module;\nimport x;\n");
  EXPECT_EQ(all(), (std::vector<std::string>{"[module ]", ";", "PRAGMA_EOL", "[import ]",
                                             "[x]", ";", "PRAGMA_EOL"}));
  EXPECT_EQ(messages,
            std::vector<std::string>{"module control-line cannot be in included file"});
}

TEST_F(Stream, ImportOfAMissingHeaderUnit) {
  start_modules(CXX20, "import \"nowhere-to-be-found.h\";");
  _cpp_module_header_token(pfile, _cpp_lex_token(pfile));
  // The first call consumed the import keyword; a header that cannot be found gives a HEADER_NAME
  // with empty text.
  const cpp_token *t = _cpp_module_header_token(pfile, _cpp_lex_token(pfile));
  EXPECT_EQ(t->type, CPP_HEADER_NAME);
  EXPECT_EQ(t->val.str.len, 0u);
}

// Two macro contexts over the lexer: "p" with one token left, and inside
// it "q" with two (through pointers).
struct Contexts : Stream {
  // p_tokens[0] stands for a token already delivered and is never read; SetUp gives all four
  // tokens the NUMBER type.
  cpp_token p_tokens[2] = {};
  cpp_token q_tokens[2] = {};
  const cpp_token *q_ptrs[2] = {&q_tokens[0], &q_tokens[1]};
  cpp_context p = {}, q = {};

  void SetUp() override {
    Stream::SetUp();
    start("lexed1 lexed2");
    for (cpp_token *t : {&p_tokens[0], &p_tokens[1], &q_tokens[0], &q_tokens[1]})
      t->type = CPP_NUMBER;
    p_tokens[1].val.str = {2, reinterpret_cast<const unsigned char *>("p1")};
    q_tokens[0].val.str = {2, reinterpret_cast<const unsigned char *>("q0")};
    q_tokens[1].val.str = {2, reinterpret_cast<const unsigned char *>("q1")};
    // The reader must be at its base context when the chain is built, since p's prev points there;
    // q is made current last.
    pfile->context = &pfile->base_context;
    p.prev = &pfile->base_context;
    p.tokens_kind = TOKENS_KIND_DIRECT;
    p.u.iso.first.token = &p_tokens[1]; // p_tokens[0] was delivered
    // last points one past the final token, so p has exactly one token, p1, remaining.
    p.u.iso.last.token = &p_tokens[2];
    q.prev = &p;
    q.tokens_kind = TOKENS_KIND_INDIRECT;
    q.u.iso.first.ptoken = &q_ptrs[0];
    q.u.iso.last.ptoken = &q_ptrs[2];
    pfile->context = &q;
  }
  // The contexts live here, not on the heap: the reader must not pop them.
  void TearDown() override {
    // The reader is returned to its base context before it is destroyed, so it never tries to
    // release these stack-allocated contexts.
    pfile->context = &pfile->base_context;
    Stream::TearDown();
  }
  std::string peek(int i) {
    return reinterpret_cast<char *>(cpp_token_as_text(pfile, cpp_peek_token(pfile, i)));
  }
};

TEST_F(Contexts, PeekWalksOutwardThenLexes) {
  EXPECT_EQ(_cpp_remaining_tokens_num_in_context(&q), 2u);
  EXPECT_EQ(_cpp_remaining_tokens_num_in_context(&p), 1u);
  // Peeking reads q's two tokens, then p's one, then lexes new tokens, without moving any context.
  EXPECT_EQ(peek(0), "q0");
  EXPECT_EQ(peek(1), "q1");
  EXPECT_EQ(peek(2), "p1");
  EXPECT_EQ(peek(3), "lexed1");
  EXPECT_EQ(peek(4), "lexed2");
  // Nothing was consumed.
  EXPECT_EQ(_cpp_remaining_tokens_num_in_context(&q), 2u);
  // Once the reader is back at its base context, the lexed token that was peeked is still the next
  // one delivered.
  pfile->context = &pfile->base_context;
  EXPECT_EQ(next(), "lexed1");
}

TEST_F(Contexts, BackupInsideAMacroContext) {
  pfile->context = &p;
  // A direct context backs up by moving first.token back one, and an indirect one by moving
  // first.ptoken back one.
  cpp_backup_tokens(pfile, 1);
  EXPECT_EQ(p.u.iso.first.token, &p_tokens[0]);
  pfile->context = &q;
  q.u.iso.first.ptoken = &q_ptrs[1];
  cpp_backup_tokens(pfile, 1);
  EXPECT_EQ(q.u.iso.first.ptoken, &q_ptrs[0]);

  location_t locs[2] = {10, 11};
  macro_context mc = {nullptr, locs, &locs[1]};
  // An extended context also moves its current virtual location back one, here from locs[1] to
  // locs[0].
  q.tokens_kind = TOKENS_KIND_EXTENDED;
  q.c.mc = &mc;
  q.u.iso.first.ptoken = &q_ptrs[1];
  cpp_backup_tokens(pfile, 1);
  EXPECT_EQ(q.u.iso.first.ptoken, &q_ptrs[0]);
  EXPECT_EQ(mc.cur_virt_loc, &locs[0]);
}

TEST_F(Contexts, BackingUpTwoTokensInAMacroIsAnInternalError) {
  // q is already at its first token, and backing up two tokens inside a macro context kills the
  // process.
  EXPECT_DEATH(cpp_backup_tokens(pfile, 2), "");
}

TEST_F(Stream, PoppingABufferReportsItsOpenConditionals) {
  start("x");
  pfile->cb.diagnostic = record;
  location_t line1 = table.pos(1, 1), line2 = table.pos(2, 1);
  // The two entries form a chain starting at outer, and popping the buffer reports one message for
  // each.
  if_stack inner = {nullptr, line2, nullptr, false, false, 5};
  if_stack outer = {&inner, line1, nullptr, false, false, 4};
  pfile->buffer->if_stack = &outer;
  pfile->state.skipping = true;
  _cpp_pop_buffer(pfile);
  EXPECT_EQ(messages,
            (std::vector<std::string>{"unterminated #if", "unterminated #else"}));
  // Popping the buffer also clears the skipping state.
  EXPECT_FALSE(pfile->state.skipping);
}

} // namespace
