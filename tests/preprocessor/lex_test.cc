// The scanner by dialect: token types and spellings of small snippets, and
// the diagnostics the scanner gives.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/directives.h"
#include "preprocessor/lex.h"
#include "preprocessor/symtab.h"
#include "preprocessor/token_spell.h"
#include "tests/preprocessor/line_table_fixture.h"

namespace {

// Formatted diagnostics of the current run; lex_reader and Scan clear it before each run.
std::vector<std::string> messages;
// Formats the message with its arguments into a 1024-byte buffer, which truncates longer text, and
// records it after its numeric level.
bool record_message(cpp_reader *pfile, cpp_diagnostic_level level, cpp_warning_reason,
                    rich_location *, const char *msgid, va_list *ap) {
  char buf[1024];
  vsnprintf(buf, sizeof buf, msgid, *ap);
  messages.push_back(std::to_string(level) + ": " + buf);
  return true;
}

// What one run produced: the token text, the diagnostics in order, and the name of each NAME
// token's node.
struct Lexed {
  std::string tokens;
  std::vector<std::string> messages;
  std::vector<std::string> nodes; // the identifier each NAME token names
};

// Every token up to EOF as "TYPE spelling", blank-separated; the text is
// pushed without padding after it.
Lexed lex_reader(c_lang lang, const std::string &text,
                 const std::function<void(cpp_reader *)> &setup) {
  // The global list is shared by every run, so it is cleared first.
  messages.clear();
  one_file_line_table table("t.c", 0, 126);
  cpp_reader *pfile = cpp_create_reader(lang, nullptr, &table.set);
  // The callback is installed before setup, so setup code that reports something is recorded too.
  pfile->cb.diagnostic = record_message;
  if (setup)
    setup(pfile);
  // Setup runs before cpp_post_options, so the options and state it changes are in place when
  // post-options processing runs.
  cpp_post_options(pfile);
  // The byte just past the pushed length is set to a newline; the length passed to cpp_push_buffer
  // does not include it.
  std::unique_ptr<unsigned char[]> copy(new unsigned char[text.size() + 1]);
  memcpy(copy.get(), text.data(), text.size());
  copy[text.size()] = '\n';
  cpp_push_buffer(pfile, copy.get(), text.size(), false);
  Lexed out;
  for (;;) {
    const cpp_token *t = _cpp_lex_direct(pfile);
    if (t->type == CPP_EOF)
      break;
    if (!out.tokens.empty())
      out.tokens += ' ';
    // Operators appear as their type name alone. Every other token adds ":" and its text, as in
    // "NAME:a".
    out.tokens += token_spellings[t->type].name;
    if (t->type == CPP_NAME)
      out.nodes.emplace_back(reinterpret_cast<const char *>(NODE_NAME(t->val.node.node)),
                             NODE_LEN(t->val.node.node));
    if (TOKEN_SPELL(t) != SK_OPERATOR) {
      out.tokens += ':';
      out.tokens += reinterpret_cast<char *>(cpp_token_as_text(pfile, t));
    }
  }
  // The reader is destroyed only after all the strings above have been copied out of its tokens
  // and nodes.
  cpp_destroy(pfile);
  out.messages = messages;
  return out;
}

// Adapts a setup that changes only options to the reader form; a null setup changes nothing.
Lexed lex(c_lang lang, const std::string &text, void (*setup)(cpp_options &) = nullptr) {
  return lex_reader(lang, text, [setup](cpp_reader *pfile) {
    if (setup)
      setup(pfile->opts);
  });
}

struct Case {
  c_lang lang;
  const char *text;
  const char *tokens;
};

// Examples: in C++11, "<::" lexes as "<" then "::", while "<:::" and "<::>" still start with the
// "[" digraph; C++98 and C99 always take "<:" as "[". C90 has no extended numbers, so the sign in
// 0x1p-3 is split off. In C++14, "1'e+5" takes the sign out because the separator comes before the
// e.
TEST(Lex, ByDialect) {
  // clang-format off
  const Case cases[] = {
      {CXX11, "a<::b", "NAME:a < :: NAME:b"},
      {CXX98, "a<::b", "NAME:a [ : NAME:b"},
      {CXX11, "<:::", "[ ::"},
      {CXX11, "<::>", "[ ]"},
      {STDC99, "a<::b", "NAME:a [ : NAME:b"},
      {STDC89, "<: %:%: <%", "< : % : % : < %"},
      {STDC99, "x->*y", "NAME:x -> * NAME:y"},
      {CXX11, "x->*y .*", "NAME:x ->* NAME:y .*"},
      {CXX20, "a<=>b", "NAME:a <=> NAME:b"},
      {FERINCXX20, "a<=>b", "NAME:a <=> NAME:b"},
      {CXX17, "a<=>b", "NAME:a <= > NAME:b"},
      {STDC23, "a<=>b", "NAME:a <= > NAME:b"},
      {CXX14, "1'000'000", "NUMBER:1'000'000"},
      {STDC23, "1'000", "NUMBER:1'000"},
      {STDC89, "0x1p-3", "NUMBER:0x1p - NUMBER:3"},
      {STDC99, "0x1p-3", "NUMBER:0x1p-3"},
      {FERINC17, "0x1p-3", "NUMBER:0x1p-3"},
      {STDC89, "1e+5 1.e-2", "NUMBER:1e+5 NUMBER:1.e-2"},
      {CXX14, "1'e+5", "NUMBER:1'e + NUMBER:5"},
      {CXX98, "a::b :::", "NAME:a :: NAME:b :: :"},
      {STDC99, "a::b", "NAME:a : : NAME:b"},
      {CXX11, "a and b or_eq c", "NAME:a && NAME:b |= NAME:c"},
      {STDC99, ">>= <<= ... != == ## -- ++ ->", ">>= <<= ... != == ## -- ++ ->"},
      {STDC99, "a/**/b/* x\n y */c//z\nd", "NAME:a NAME:b NAME:c NAME:d"},
      {STDC11, "\"s\\\"t\" 'c' L\"w\" u\"x\" U'y' u8\"z\"",
       "STRING:\"s\\\"t\" CHAR:'c' WSTRING:L\"w\" STRING16:u\"x\" CHAR32:U'y' UTF8STRING:u8\"z\""},
      {STDC89, "u\"x\"", "NAME:u STRING:\"x\""},
      {STDC17, "u8'c'", "NAME:u8 CHAR:'c'"},
      {STDC23, "u8'c'", "UTF8CHAR:u8'c'"},
      {STDC99, "caf\xc3\xa9 \xc3\x97", "NAME:caf\\U000000e9 OTHER:\xc3\x97"},
      {STDC99, "$x `", "NAME:$x OTHER:`"},
      {STDC99, ".5 .x 1.2.3", "NUMBER:.5 . NAME:x NUMBER:1.2.3"},
  };
  // clang-format on
  for (const Case &c : cases)
    EXPECT_EQ(lex(c.lang, c.text).tokens, c.tokens) << c.lang << " " << c.text;
}

TEST(Lex, Diagnostics) {
  struct DiagCase {
    c_lang lang;
    std::string text;
    const char *tokens;
    std::vector<std::string> messages;
  };
  // clang-format off
  const DiagCase cases[] = {
      {CXX14, "1''0", "NUMBER:1''0", {"3: adjacent digit separators"}},
      {CXX14, "1'", "NUMBER:1 OTHER:'", {"2: missing terminating ' character"}},
      {CXX14, "1''", "NUMBER:1 CHAR:''", {}},
      {STDC99, "$x $y", "NAME:$x NAME:$y", {"2: '$' in identifier or number"}},
      {STDC99, "\"ab", "OTHER:\"ab", {"2: missing terminating \" character"}},
      {ASM, "\"ab", "OTHER:\"ab", {}},
      {STDC99, "a/* x", "NAME:a", {"3: unterminated comment"}},
      {STDC99, "/* /* */", "", {"0: \"/*\" within comment"}},
      // "/*/" neither ends a comment it opens nor nests in one.
      {STDC99, "a /*/ x */ b", "NAME:a NAME:b", {}},
      {STDC99, "/* a /*/ b", "NAME:b", {}},
      {STDC99, "// a\\\nb\nc", "NAME:c", {"0: multi-line comment"}},
      {STDC89, "a//*b*/c", "NAME:a / NAME:c", {}},
      {STDC89, "a//b\nc//d", "NAME:a NAME:c",
       {"3: C++ style comments are not allowed in ISO C90",
        "5: (this will be reported only once per input file)"}},
      // Once the error was given, "//*" still starts a division.
      {STDC89, "a//b\nc//*d*/e", "NAME:a NAME:c / NAME:e",
       {"3: C++ style comments are not allowed in ISO C90",
        "5: (this will be reported only once per input file)"}},
      {FERINC89, "a//b", "NAME:a", {}},
      {STDC99, std::string("a\0 b", 4), "NAME:a NAME:b",
       {"0: null character(s) ignored"}},
      {STDC99, std::string("\"a\0b\"", 5), "STRING:\"a", {"0: null character(s) preserved in literal"}},
  };
  // clang-format on
  for (const DiagCase &c : cases) {
    Lexed got = lex(c.lang, c.text, [](cpp_options &o) { o.comment_warning = true; });
    EXPECT_EQ(got.tokens, c.tokens) << c.text;
    EXPECT_EQ(got.messages, c.messages) << c.text;
  }
}

// A line longer than a token run goes on in the next run.
TEST(Lex, LongLines) {
  std::string text, want;
  // 600 pairs give 1200 tokens, well beyond a single token run.
  for (int i = 0; i < 600; i++) {
    text += "x+";
    // The first pair has no leading blank, matching how lex_reader joins tokens.
    want += i ? " NAME:x +" : "NAME:x +";
  }
  EXPECT_EQ(lex(STDC99, text).tokens, want);
}

// A bad lead byte is reported with the continuation bytes it covers, and
// they are not reported again.
TEST(Lex, InvalidUtf8) {
  // Invalid UTF-8 is reported only with this option on; the last call without it gives no message.
  auto on = [](cpp_options &o) { o.invalid_utf8_warning = 1; };
  // E2 82 is a cut-off three-byte sequence. Each byte becomes its own OTHER token, while the
  // single message names both bytes.
  Lexed got = lex(STDC99, "\xe2\x82(", on);
  EXPECT_EQ(got.tokens, "OTHER:\xe2 OTHER:\x82 (");
  EXPECT_EQ(got.messages,
            std::vector<std::string>{"0: invalid UTF-8 character <e2><82>"});
  // A lone continuation byte is reported alone. F4 90 80 80 decodes above U+10FFFF and is reported
  // with all four bytes.
  got = lex(STDC99, "\x82 \xf4\x90\x80\x80", on);
  EXPECT_EQ(got.messages,
            (std::vector<std::string>{"0: invalid UTF-8 character <82>",
                                      "0: invalid UTF-8 character <f4><90><80><80>"}));
  EXPECT_TRUE(lex(STDC99, "\xe2\x82(").messages.empty());
  // Overlong forms and surrogates do not decode: the lead byte alone is
  // the token, reported with the continuation bytes it covers.
  got = lex(STDC99, "\xc0\x80 \xed\xa0\x80", on);
  EXPECT_EQ(got.tokens, "OTHER:\xc0 OTHER:\x80 OTHER:\xed OTHER:\xa0 OTHER:\x80");
  EXPECT_EQ(got.messages,
            (std::vector<std::string>{"0: invalid UTF-8 character <c0><80>",
                                      "0: invalid UTF-8 character <ed><a0><80>"}));
  // Five bytes that decode above U+10FFFF are one token.
  got = lex(STDC99, "\xf8\x88\x80\x80\x80", on);
  EXPECT_EQ(got.tokens, "OTHER:\xf8\x88\x80\x80\x80");
  EXPECT_EQ(got.messages,
            std::vector<std::string>{"0: invalid UTF-8 character <f8><88><80><80>"});
}

// An identifier spelled with escapes keeps its spelling but names the
// identifier its characters make in UTF-8.
TEST(Lex, EscapedIdentifiersNameTheirUtf8Node) {
  // The escaped spelling and the spelling in raw UTF-8 name the same node.
  Lexed got = lex(STDC99, "\\u00e9t\\U000000e9 \xc3\xa9t\xc3\xa9 plain");
  // As text, extended characters are written as UCNs either way.
  EXPECT_EQ(got.tokens,
            "NAME:\\U000000e9t\\U000000e9 NAME:\\U000000e9t\\U000000e9 NAME:plain");
  EXPECT_EQ(got.nodes, (std::vector<std::string>{"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9",
                                                 "plain"}));
  // Extended characters in identifiers give no message in C99.
  EXPECT_TRUE(got.messages.empty());
}

TEST(Lex, PedanticC90LineComments) {
  // In extended C90 the line comment is accepted unless pedantic is on; here the message comes at
  // level 2, while strict C90 gives it at level 3 without pedantic.
  Lexed got = lex(FERINC89, "a//b\nc//d", [](cpp_options &o) { o.pedantic_mode = true; });
  EXPECT_EQ(got.tokens, "NAME:a NAME:c");
  EXPECT_EQ(got.messages, (std::vector<std::string>{
                              "2: C++ style comments are not allowed in ISO C90",
                              "5: (this will be reported only once per input file)"}));
}

TEST(Lex, FormFeedOutsideDirectives) {
  // Only a directive line reports it; outside one it is white space.
  Lexed got = lex(STDC99, "a\fb", [](cpp_options &o) { o.pedantic_mode = true; });
  // The form feed only separates the two names.
  EXPECT_EQ(got.tokens, "NAME:a NAME:b");
  EXPECT_TRUE(got.messages.empty());
}

} // namespace

TEST(Lex, RawStrings) {
  struct RawCase {
    c_lang lang;
    std::string text;
    const char *tokens;
    std::vector<std::string> messages;
  };
  // clang-format off
  const RawCase cases[] = {
      {CXX11, "R\"(a)\" LR\"x(b)x\" uR\"(c)\" UR\"(d)\" u8R\"(e)\"",
       "STRING:R\"(a)\" WSTRING:LR\"x(b)x\" STRING16:uR\"(c)\" STRING32:UR\"(d)\" "
       "UTF8STRING:u8R\"(e)\"", {}},
      // Near matches of the closing delimiter stay in the body.
      {CXX11, "R\"d()\" )d )dd\")d\" x", "STRING:R\"d()\" )d )dd\")d\" NAME:x", {}},
      {CXX11, "R\"0123456789abcdef(x)0123456789abcdef\"",
       "STRING:R\"0123456789abcdef(x)0123456789abcdef\"", {}},
      {CXX11, "R\"(a\nb\n)\" c", "STRING:R\"(a\nb\n)\" NAME:c", {}},
      // Line cleaning is undone; no trigraph warning inside.
      {CXX11, "R\"(a\\\nb?\?=)\" ?\?=\n", "STRING:R\"(a\\\nb?\?=)\" #", {}},
      {FERINCXX11, "R\"(a\\\nb?\?=)\" ?\?=\n", "STRING:R\"(a\\\nb?\?=)\" ? ? =",
       {"0: trigraph ?\?= ignored, use -trigraphs to enable"}},
      {CXX11, "R\"(?\?/\nx)\"\n", "STRING:R\"(?\?/\nx)\"", {}},
      {CXX11, "R\"(a\\  \nb)\"\n", "STRING:R\"(a\\ \nb)\"",
       {"0: backslash and newline separated by space"}},
      // The closing delimiter is matched against the characters as written.
      {CXX11, "R\"x(a)\\\nx\" y)x\"\n", "STRING:R\"x(a)\\\nx\" y)x\"", {}},
      {CXX11, "R\"0123456789abcdefg(x)\" y", "OTHER:R\"0123456789abcdefg(x)\" NAME:y",
       {"3: raw string delimiter longer than 16 characters"}},
      {CXX11, "R\"a b(x)\" y", "OTHER:R\"a b(x)\" NAME:y",
       {"3: invalid character ' ' in raw string delimiter"}},
      {CXX11, "R\"ab\nc\" d", "OTHER:R\"ab\nc\" NAME:d",
       {"3: invalid new-line in raw string delimiter"}},
      {CXX11, "x R\"(abc\nd", "NAME:x", {"3: unterminated raw string"}},
      // Dialects without raw strings.
      {STDC11, "R\"(a)\"", "NAME:R STRING:\"(a)\"", {}},
      {STDC23, "LR\"(a)\"", "NAME:LR STRING:\"(a)\"", {}},
      {CXX98, "R\"(a)\"", "NAME:R STRING:\"(a)\"", {}},
  };
  // clang-format on
  for (const RawCase &c : cases) {
    // Among the cases, a 16-character delimiter is accepted and a 17-character one is rejected. In
    // strict C++11, trigraphs and splices are undone inside the raw string but still apply after
    // it; in the extended dialect the trigraph is only warned about.
    Lexed got = lex(c.lang, c.text);
    EXPECT_EQ(got.tokens, c.tokens) << c.lang << " " << c.text;
    EXPECT_EQ(got.messages, c.messages) << c.lang << " " << c.text;
  }
}

// An unpaired bidirectional control in a raw string is warned as in an
// ordinary one, also when the raw string runs on to the next line.
TEST(Lex, RawStringBidi) {
  // The warning is on at level 1 for all three runs.
  auto on = [](cpp_options &o) { o.bidi_warning_level = 1; };
  // U+202E left unpaired in an ordinary string gives the one reference message.
  Lexed plain = lex(CXX11, "\"\xe2\x80\xae\"\n", on);
  ASSERT_EQ(plain.messages.size(), 1u);
  // The same control before the raw string's closing delimiter gives the same message.
  Lexed raw = lex(CXX11, "R\"()\xe2\x80\xae)\"\n", on);
  EXPECT_EQ(raw.tokens, "STRING:R\"()\xe2\x80\xae)\"");
  EXPECT_EQ(raw.messages, plain.messages);
  // The raw string spreads over two lines here, and the message is still the same.
  raw = lex(CXX11, "R\"(\xe2\x80\xae\n)\"\n", on);
  EXPECT_EQ(raw.tokens, "STRING:R\"(\xe2\x80\xae\n)\"");
  EXPECT_EQ(raw.messages, plain.messages);
}

namespace {

// Looks up the identifier node spelled NAME in the reader's table.
cpp_hashnode *node_named(cpp_reader *pfile, const char *name) {
  return cpp_lookup(pfile, reinterpret_cast<const unsigned char *>(name),
                    static_cast<unsigned int>(strlen(name)));
}

// Setup takes the whole reader, so a case can set reader state as well as options; an empty
// function changes nothing.
struct ReaderCase {
  c_lang lang;
  std::string text;
  std::function<void(cpp_reader *)> setup;
  const char *tokens;
  std::vector<std::string> messages;
};

// Each case gets a fresh reader through lex_reader, so the setup of one case never reaches the
// next.
void expect_cases(const std::vector<ReaderCase> &cases) {
  for (const ReaderCase &c : cases) {
    Lexed got = lex_reader(c.lang, c.text, c.setup);
    EXPECT_EQ(got.tokens, c.tokens) << c.text;
    EXPECT_EQ(got.messages, c.messages) << c.text;
  }
}

// Shared setup that turns on pedantic mode only.
auto pedantic = [](cpp_reader *pfile) { pfile->opts.pedantic_mode = true; };

} // namespace

TEST(Lex, IdentifierDiagnostics) {
  // Marks "bad" as poisoned with diagnostics and records 5 as poisoned_loc in its extra node.
  // Setting poisoned_ok or skipping silences the messages, as the next cases show.
  auto poison = [](cpp_reader *pfile) {
    node_named(pfile, "bad")->flags |= ID_POISONED | ID_DIAGNOSE;
    auto *extra = reinterpret_cast<cpp_hashnode_extra *>(
        ht_lookup(pfile->extra_hash_table, reinterpret_cast<const unsigned char *>("bad"),
                  3, HT_ALLOC));
    extra->poisoned_loc = 5;
  };
  // clang-format off
  expect_cases({
      {STDC99, "bad", poison, "NAME:bad",
       {"3: attempt to use poisoned \"bad\"", "5: poisoned here"}},
      {STDC99, "bad", [poison](cpp_reader *p) { poison(p); p->state.poisoned_ok = true; },
       "NAME:bad", {}},
      {STDC99, "bad", [poison](cpp_reader *p) { poison(p); p->state.skipping = true; },
       "NAME:bad", {}},
      {STDC99, "__VA_ARGS__", nullptr, "NAME:__VA_ARGS__",
       {"2: __VA_ARGS__ can only appear in the expansion of a C99 variadic macro"}},
      {CXX11, "__VA_ARGS__", nullptr, "NAME:__VA_ARGS__",
       {"2: __VA_ARGS__ can only appear in the expansion of a C++11 variadic macro"}},
      {CXX11, "__VA_ARGS__", [](cpp_reader *p) { p->state.va_args_ok = true; },
       "NAME:__VA_ARGS__", {}},
      {CXX20, "__VA_OPT__", nullptr, "NAME:__VA_OPT__",
       {"2: __VA_OPT__ can only appear in the expansion of a C++20 variadic macro"}},
      {CXX20, "__VA_OPT__", [](cpp_reader *p) { p->state.va_args_ok = true; },
       "NAME:__VA_OPT__", {}},
      {CXX17, "__VA_OPT__", pedantic, "NAME:__VA_OPT__",
       {"2: __VA_OPT__ is not available until C++20"}},
      {STDC17, "__VA_OPT__", pedantic, "NAME:__VA_OPT__",
       {"2: __VA_OPT__ is not available until C23"}},
      {CXX17, "__VA_OPT__", nullptr, "NAME:__VA_OPT__",
       {"2: __VA_OPT__ can only appear in the expansion of a C++20 variadic macro"}},
      {CXX17, "__VA_OPT__", [](cpp_reader *p) { p->state.va_args_ok = true; },
       "NAME:__VA_OPT__", {}},
      {STDC99, "a and b", [](cpp_reader *p) { p->opts.operator_names_warning = true; },
       "NAME:a NAME:and NAME:b",
       {"0: identifier \"and\" is a special operator name in C++"}},
      {STDC99, "a and b", nullptr, "NAME:a NAME:and NAME:b", {}},
  });
  // clang-format on
}

// _cpp_lex_identifier reads an identifier from the start of a C string and stops at the first
// character that cannot continue it, such as the blank in "__VA_ARGS__ rest" or the "+" in "abc+".
TEST(Lex, LexIdentifierLooksUpWithDiagnostics) {
  one_file_line_table table("t.c", 0, 126);
  messages.clear();
  cpp_reader *pfile = cpp_create_reader(STDC99, nullptr, &table.set);
  pfile->cb.diagnostic = record_message;
  cpp_post_options(pfile);
  cpp_hashnode *node = _cpp_lex_identifier(pfile, "__VA_ARGS__ rest");
  // The special __VA_ARGS__ node is returned, and its single diagnostic is still given.
  EXPECT_EQ(node, pfile->spec_nodes.n__VA_ARGS__);
  EXPECT_EQ(messages.size(), 1u);
  // Hashed while scanned: the same node as a plain lookup.
  EXPECT_EQ(_cpp_lex_identifier(pfile, "abc+"), node_named(pfile, "abc"));
  cpp_destroy(pfile);
}

TEST(Lex, Normalization) {
  // Builds a setup that sets the normalization warning level to n. The cases show level 1
  // reporting text not in NFC, level 3 reporting neither form, and only level 0 reporting text not
  // in NFKC.
  auto level = [](int n) {
    return [n](cpp_reader *p) { p->opts.normalize_warning_level = n; };
  };
  // The message spells the name with its characters as escapes.
  // clang-format off
  expect_cases({
      // "e" and a combining acute accent: not composed, so not in NFC.
      {STDC11, "e\xcc\x81", level(1), "NAME:e\\U00000301",
       {"2: `e\\U00000301' is not in NFC"}},
      {STDC11, "e\xcc\x81", level(3), "NAME:e\\U00000301", {}},
      // The "fi" ligature is in NFC but not in NFKC.
      {STDC11, "x\xef\xac\x81", level(0), "NAME:x\\U0000fb01",
       {"0: `x\\U0000fb01' is not in NFKC"}},
      {STDC11, "x\xef\xac\x81", level(1), "NAME:x\\U0000fb01", {}},
  });
  // clang-format on
}

TEST(Lex, LiteralSuffixes) {
  // Defines __M, _M and PRId as macros and turns on both suffix warnings.
  auto macros = [](cpp_reader *p) {
    p->opts.literal_suffix_warning = true;
    p->opts.cxx11_compat_warning = true;
    cpp_define(p, "__M=1");
    cpp_define(p, "_M=1");
    cpp_define(p, "PRId=1");
  };
  // clang-format off
  expect_cases({
      {CXX11, "\"s\"_x 'c'_y u8\"t\"_z", nullptr,
       "STRING_USERDEF:\"s\"_x CHAR_USERDEF:'c'_y UTF8STRING_USERDEF:u8\"t\"_z", {}},
      {CXX11, "R\"d(a\nb)d\"_r", nullptr, "STRING_USERDEF:R\"d(a\nb)d\"_r", {}},
      {CXX11, "LR\"(a)\"s", nullptr, "WSTRING_USERDEF:LR\"(a)\"s", {}},
      // The suffix is the identifier's name, however it is spelled.
      {CXX11, "\"s\"_\\u00e9 R\"(a\nb)\"_\\u00e9x 'c'_\\U000000e9", nullptr,
       "STRING_USERDEF:\"s\"_\xc3\xa9 STRING_USERDEF:R\"(a\nb)\"_\xc3\xa9x "
       "CHAR_USERDEF:'c'_\xc3\xa9", {}},
      // A macro keeps its own token, unless its name is a user's suffix.
      {CXX11, "\"s\"__M \"s\"_M \"%\"PRId", macros,
       "STRING:\"s\" NAME:__M STRING_USERDEF:\"s\"_M STRING:\"%\" NAME:PRId",
       {"0: invalid suffix on literal; C++11 requires a space between literal and string macro",
        "0: invalid suffix on literal; C++11 requires a space between literal and string macro"}},
      {CXX98, "\"s\"PRId \"s\"x", macros, "STRING:\"s\" NAME:PRId STRING:\"s\" NAME:x",
       {"0: C++11 requires a space between string literal and macro"}},
      {STDC99, "\"s\"PRId", macros, "STRING:\"s\" NAME:PRId",
       {"0: C++11 requires a space between string literal and macro"}},
      {STDC99, "\"s\"PRId", [](cpp_reader *p) { p->opts.cxx11_compat_warning = true; }, "STRING:\"s\" NAME:PRId", {}},
  });
  // clang-format on
}

// Bytes that are not valid UTF-8 are reported inside literals and comments only with the option
// on; valid multibyte text such as é and € gives nothing.
TEST(Lex, InvalidUtf8InLiteralsAndComments) {
  auto warn = [](cpp_reader *p) { p->opts.invalid_utf8_warning = 1; };
  // clang-format off
  expect_cases({
      {STDC99, "\"a\x80z\" x", warn, "STRING:\"a\x80z\" NAME:x",
       {"0: invalid UTF-8 character <80>"}},
      {STDC99, "'\xc3\xa9' \"\xe2\x82\xac\"", warn, "CHAR:'\xc3\xa9' STRING:\"\xe2\x82\xac\"", {}},
      {STDC99, "/* \xff */ a // \xc3\n", warn, "NAME:a",
       {"0: invalid UTF-8 character <ff>", "0: invalid UTF-8 character <c3>"}},
      {STDC99, "/* \xff */ a // \xc3\n", nullptr, "NAME:a", {}},
      // Above U+10FFFF.
      {CXX11, "R\"(\xf5\x80\x80\x80)\"", warn, "STRING:R\"(\xf5\x80\x80\x80)\"",
       {"0: invalid UTF-8 character <f5><80><80><80>"}},
      // A surrogate is not a character.
      {STDC99, "\"\xed\xa0\x80\"", warn, "STRING:\"\xed\xa0\x80\"",
       {"0: invalid UTF-8 character <ed><a0><80>"}},
  });
  // clang-format on
}

namespace {

// A reader over one text, for tests that look at single tokens.
struct Scan {
  // The line table is a member so that it lives as long as the reader; the reader's location
  // lookups use it.
  one_file_line_table table{"t.c", 0, 126};
  cpp_reader *pfile;
  // Holds the pushed text. Members are destroyed after the destructor body, so both the text and
  // the table outlive cpp_destroy.
  std::unique_ptr<unsigned char[]> copy;

  // Prepares the reader in the same order as lex_reader: callback, setup, post options, then the
  // text with a newline just past its length.
  Scan(c_lang lang, const std::string &text,
       const std::function<void(cpp_reader *)> &setup = nullptr) {
    messages.clear();
    pfile = cpp_create_reader(lang, nullptr, &table.set);
    pfile->cb.diagnostic = record_message;
    if (setup)
      setup(pfile);
    cpp_post_options(pfile);
    copy.reset(new unsigned char[text.size() + 1]);
    memcpy(copy.get(), text.data(), text.size());
    copy[text.size()] = '\n';
    cpp_push_buffer(pfile, copy.get(), text.size(), false);
  }
  ~Scan() { cpp_destroy(pfile); }
  // Each call scans one more token directly from the buffer.
  const cpp_token *next() { return _cpp_lex_direct(pfile); }
  std::string text(const cpp_token *t) {
    return reinterpret_cast<char *>(cpp_token_as_text(pfile, t));
  }
  // Start and finish of the source range that the token's location stands for.
  location_t start(const cpp_token *t) {
    return table.set.get_range_from_loc(t->src_loc).start;
  }
  location_t finish(const cpp_token *t) {
    return table.set.get_range_from_loc(t->src_loc).finish;
  }
};

} // namespace

TEST(Lex, FallthroughMarksTheNextIdentifier) {
  Scan s(STDC99,
         "/* FALLTHRU */ x /* fall thru here */ y\n// Falls through.\n  z 1\n"
         "/* FALLTHRU */ 2 w",
         [](cpp_reader *p) { p->opts.fallthrough_level = 3; });
  const cpp_token *x = s.next();
  EXPECT_EQ(s.text(x), "x");
  EXPECT_TRUE(x->flags & TF_FALLTHROUGH_BEFORE);
  // Level 3 wants the whole comment in one of its forms.
  EXPECT_FALSE(s.next()->flags & TF_FALLTHROUGH_BEFORE);
  const cpp_token *z = s.next();
  EXPECT_EQ(s.text(z), "z");
  EXPECT_TRUE(z->flags & TF_FALLTHROUGH_BEFORE);
  EXPECT_FALSE(s.next()->flags & TF_FALLTHROUGH_BEFORE); // 1
  // Only identifiers take the mark, and only the one right after.
  EXPECT_FALSE(s.next()->flags & TF_FALLTHROUGH_BEFORE); // 2
  EXPECT_FALSE(s.next()->flags & TF_FALLTHROUGH_BEFORE); // w
}

namespace {
std::vector<std::string> seen_comments;
void on_comment(cpp_reader *, location_t, const unsigned char *text, size_t len) {
  seen_comments.emplace_back(reinterpret_cast<const char *>(text), len);
}
} // namespace

TEST(Lex, KeptComments) {
  seen_comments.clear();
  Scan s(STDC99, "a /* c */ b // d */ e\n/* FALLTHRU */ f", [](cpp_reader *p) {
    // With comments saved, each one comes back as a CPP_COMMENT token as well as going to the
    // callback. Fallthrough level 4 marks the FALLTHRU comment token itself.
    p->state.save_comments = true;
    p->opts.fallthrough_level = 4;
    p->cb.comment = on_comment;
  });
  std::vector<std::string> got;
  const cpp_token *t;
  while ((t = s.next())->type != CPP_EOF) {
    got.push_back(s.text(t));
    if (t->type == CPP_COMMENT && got.back() == "/* FALLTHRU */")
      EXPECT_TRUE(t->flags & TF_FALLTHROUGH_BEFORE);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"a", "/* c */", "b", "// d */ e",
                                           "/* FALLTHRU */", "f"}));
  EXPECT_EQ(seen_comments,
            (std::vector<std::string>{"/* c */", "// d */ e", "/* FALLTHRU */"}));
  cpp_comment_table *table = cpp_get_comments(s.pfile);
  // The kept comments are also collected in the reader's table, in the order they were read.
  ASSERT_EQ(table->count, 3);
  EXPECT_STREQ(table->entries[1].comment, "// d */ e");
}

TEST(Lex, KeptLineCommentInADirectiveBecomesABlockComment) {
  seen_comments.clear();
  Scan s(STDC99, "x // a */ b /*c\ny", [](cpp_reader *p) {
    p->state.save_comments = true;
    p->cb.comment = on_comment;
  });
  EXPECT_EQ(s.text(s.next()), "x");
  // in_directive is set by hand before the comment is scanned, so the comment is read as part of a
  // directive line.
  s.pfile->state.in_directive = 1;
  const cpp_token *c = s.next();
  ASSERT_EQ(c->type, CPP_COMMENT);
  EXPECT_EQ(s.text(c), "/* a *| b |*c*/");
  // The host still sees the comment as written.
  EXPECT_EQ(seen_comments, std::vector<std::string>{"// a */ b /*c"});
  // Inside the directive the newline ends the line, so EOF comes before y.
  EXPECT_EQ(s.next()->type, CPP_EOF);
}

// Where a file name is wanted a backslash is an ordinary character, in a
// header name and in a string; "<" without ">" on its line is the operator.
TEST(Lex, HeaderNames) {
  Scan s(STDC99, "<a\\>b> \"c\\\" d\n<e.h\nf");
  // angled_headers must be set before the first token is read, because it decides how "<" and the
  // quote are scanned.
  s.pfile->state.angled_headers = true;
  const cpp_token *t = s.next();
  EXPECT_EQ(t->type, CPP_HEADER_NAME);
  // The header name ends at the first ">" and keeps its backslash, so its text is just a and a
  // backslash; "b" and ">" follow as ordinary tokens.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(t->val.str.text), t->val.str.len),
            "a\\");
  EXPECT_EQ(s.text(s.next()), "b");
  EXPECT_EQ(s.text(s.next()), ">");
  t = s.next();
  EXPECT_EQ(t->type, CPP_STRING);
  // The backslash does not escape the quote, so the string closes right after it.
  EXPECT_EQ(s.text(t), "\"c\\\"");
  EXPECT_EQ(s.text(s.next()), "d");
  // "<e.h" has no ">" on its line, so "<" is returned as the operator.
  EXPECT_EQ(s.next()->type, CPP_LESS);
  EXPECT_EQ(s.text(s.next()), "e");
  s.pfile->state.angled_headers = false;
  EXPECT_EQ(s.text(s.next()), ".");
  EXPECT_TRUE(messages.empty());
}

TEST(Lex, DeferredPragmaEndsWithPragmaEol) {
  Scan s(STDC99, "x p q\nr");
  EXPECT_EQ(s.text(s.next()), "x");
  s.pfile->state.in_deferred_pragma = true;
  s.pfile->state.prevent_expansion = 1;
  EXPECT_EQ(s.text(s.next()), "p");
  EXPECT_EQ(s.text(s.next()), "q");
  const cpp_token *eol = s.next();
  EXPECT_EQ(eol->type, CPP_PRAGMA_EOL);
  EXPECT_FALSE(eol->flags & TF_WHITE_BEFORE);
  EXPECT_FALSE(s.pfile->state.in_deferred_pragma);
  EXPECT_EQ(s.pfile->state.prevent_expansion, 0);
  EXPECT_EQ(s.text(s.next()), "r");

  // With expansion allowed the counter stays; a line already used up
  // ends the pragma at once.
  s.pfile->state.in_deferred_pragma = true;
  s.pfile->state.pragma_allow_expansion = true;
  s.pfile->state.prevent_expansion = 1;
  EXPECT_EQ(s.next()->type, CPP_PRAGMA_EOL);
  s.pfile->state.in_deferred_pragma = true;
  EXPECT_EQ(s.next()->type, CPP_PRAGMA_EOL);
  EXPECT_EQ(s.pfile->state.prevent_expansion, 1);
  EXPECT_EQ(s.next()->type, CPP_EOF);
}

TEST(Lex, EofInADirectiveKeepsTheNewlinesLocation) {
  Scan s(STDC99, "ab  \ncd");
  EXPECT_EQ(s.text(s.next()), "ab");
  // The directive starts after "ab" has been read, so the newline now ends it.
  s.pfile->state.in_directive = 1;
  const cpp_token *eof = s.next();
  EXPECT_EQ(eof->type, CPP_EOF);
  // The EOF sits at the newline, column 5, after the two trailing blanks.
  EXPECT_EQ(eof->src_loc, s.table.pos(1, 5));
  EXPECT_FALSE(eof->flags & TF_LINE_START);
  // Asked again with the line used up: the line table's current line.
  eof = s.next();
  EXPECT_EQ(eof->type, CPP_EOF);
  EXPECT_EQ(eof->src_loc, s.table.set.highest_line);
  // Leaving the directive lets scanning go on to the next line.
  s.pfile->state.in_directive = 0;
  EXPECT_EQ(s.text(s.next()), "cd");
}

TEST(Lex, TokensCoverTheirSpelling) {
  Scan s(STDC99, "abc  += \"s t\"\nab\\\ncd x\\\n+");
  const cpp_token *t = s.next();
  EXPECT_EQ(s.start(t), s.table.pos(1, 1));
  EXPECT_EQ(s.finish(t), s.table.pos(1, 3));
  t = s.next();
  EXPECT_EQ(s.start(t), s.table.pos(1, 6));
  EXPECT_EQ(s.finish(t), s.table.pos(1, 7));
  t = s.next();
  EXPECT_EQ(s.finish(t), s.table.pos(1, 13));
  // A name continued over a backslash-newline ends on the next line.
  t = s.next();
  EXPECT_EQ(s.text(t), "abcd");
  EXPECT_EQ(s.start(t), s.table.pos(2, 1));
  // The range ends at d, the second column of the third line.
  EXPECT_EQ(s.finish(t), s.table.pos(3, 2));
  // A backslash-newline right after a token is not part of it.
  t = s.next();
  EXPECT_EQ(s.text(t), "x");
  // x ends at column 4, before its backslash at column 5.
  EXPECT_EQ(s.finish(t), s.table.pos(3, 4));
  t = s.next();
  EXPECT_EQ(s.text(t), "+");
  EXPECT_EQ(s.start(t), s.table.pos(4, 1));
}

TEST(Lex, EofWhileCollectingArgumentsLeavesTheBuffer) {
  Scan s(STDC99, "f (a");
  EXPECT_EQ(s.text(s.next()), "f");
  // parsing_args is set after "f", as if the arguments of a function-like macro were being
  // collected.
  s.pfile->state.parsing_args = 2;
  EXPECT_EQ(s.text(s.next()), "(");
  EXPECT_EQ(s.text(s.next()), "a");
  const cpp_token *eof = s.next();
  EXPECT_EQ(eof->type, CPP_EOF);
  // The EOF is placed at the newline, column 5, and is not at the start of a line.
  EXPECT_EQ(eof->src_loc, s.table.pos(1, 5));
  EXPECT_FALSE(eof->flags & TF_LINE_START);
  // The caller decides: the buffer is still there.
  EXPECT_NE(s.pfile->buffer, nullptr);
}

// Cleaning a line that lost a backslash-newline leaves a gap before the
// next line: a comment over both must not show it.
TEST(Lex, KeptCommentOverCleanedLines) {
  seen_comments.clear();
  Scan s(STDC99, "/* a\\\n b\n c\\\nd */ x", [](cpp_reader *p) {
    p->state.save_comments = true;
    p->cb.comment = on_comment;
  });
  const cpp_token *c = s.next();
  ASSERT_EQ(c->type, CPP_COMMENT);
  EXPECT_EQ(s.text(c), "/* a b\n cd */");
  EXPECT_EQ(seen_comments, std::vector<std::string>{"/* a b\n cd */"});
  EXPECT_EQ(s.text(s.next()), "x");
}

// The comment is judged on its cleaned text.
TEST(Lex, FallthroughCommentOverABackslashNewline) {
  // "FALL", a splice and "THRU" are recognized only after the splice has been removed.
  Scan s(STDC99, "/* FALL\\\nTHRU */ x",
         [](cpp_reader *p) { p->opts.fallthrough_level = 4; });
  EXPECT_TRUE(s.next()->flags & TF_FALLTHROUGH_BEFORE);
}

TEST(Lex, FormFeedAndVerticalTabInADirective) {
  // With pedantic on, form feeds and vertical tabs inside a directive are reported.
  Scan s(STDC99, "a\fb\vc\f\fd", pedantic);
  std::string got = s.text(s.next());
  // The directive starts after "a" is read, so the form feed before b is scanned inside the
  // directive and reported as well.
  s.pfile->state.in_directive = 1;
  // Only names remain between the separators, so their texts join to "abcd".
  for (const cpp_token *t = s.next(); t->type != CPP_EOF; t = s.next())
    got += s.text(t);
  EXPECT_EQ(got, "abcd");
  // One report for each such byte.
  EXPECT_EQ(messages,
            (std::vector<std::string>{"2: form feed in preprocessing directive",
                                      "2: vertical tab in preprocessing directive",
                                      "2: form feed in preprocessing directive",
                                      "2: form feed in preprocessing directive"}));
}
