// Token spellings and paste avoidance.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "preprocessor/avoid_paste.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/token_spell.h"
#include "tests/preprocessor/line_table_fixture.h"

namespace {

// Shared by record_message and the tests; SetUp clears it, so each test sees only the messages it
// caused.
std::vector<std::string> messages;
bool record_message(cpp_reader *, cpp_diagnostic_level level, cpp_warning_reason,
                    rich_location *, const char *msgid, va_list *ap) {
  char buf[1024];
  // Text longer than 1023 characters is cut off, which is harmless for the short messages checked
  // here.
  vsnprintf(buf, sizeof buf, msgid, *ap);
  // The level is printed as a plain integer, so an expected entry reads like "4: unspellable token
  // PADDING".
  messages.push_back(std::to_string(level) + ": " + buf);
  return true;
}

// Tokens are built by hand rather than lexed, so each case controls its type, flags and value
// exactly.
struct Tokens : testing::Test {
  one_file_line_table table{"t.c", 0, 80};
  cpp_reader *pfile = nullptr;

  void SetUp() override {
    messages.clear();
    // The diagnostic hook is installed after the reader exists, so only messages raised by the
    // tests themselves are recorded.
    pfile = cpp_create_reader(FERINCXX20, nullptr, &table.set);
    pfile->cb.diagnostic = record_message;
  }
  void TearDown() override { cpp_destroy(pfile); }

  // Looking up the same text twice gives the same node, which the Equivalence test relies on when
  // it compares two tokens built from "x".
  cpp_hashnode *node(const char *name) {
    return cpp_lookup(pfile, reinterpret_cast<const unsigned char *>(name),
                      static_cast<unsigned int>(strlen(name)));
  }
  // The token is value-initialised, so the val union and every field not set below start at zero.
  cpp_token op(cpp_ttype type, unsigned short flags = 0) {
    cpp_token t{};
    t.type = static_cast<unsigned char>(type);
    t.flags = flags;
    return t;
  }
  // The spelling node defaults to the name itself; IdentifierSpellings passes a different one to
  // show which of the two each output path uses.
  cpp_token name(const char *text, const char *spelling = nullptr) {
    cpp_token t = op(CPP_NAME);
    t.val.node.node = node(text);
    t.val.node.spelling = node(spelling ? spelling : text);
    return t;
  }
  // The token points at the caller's text without copying it; string literals outlive every token
  // built here, and len comes from strlen, so it excludes the terminator.
  cpp_token literal(cpp_ttype type, const char *text) {
    cpp_token t = op(type);
    t.val.str.text = reinterpret_cast<const unsigned char *>(text);
    t.val.str.len = static_cast<unsigned int>(strlen(text));
    return t;
  }
  // The end pointer returned by cpp_spell_token gives the length; no terminator is written, and
  // every spelling tested fits in 256 bytes.
  std::string spell(const cpp_token &t, bool for_string = false) {
    unsigned char buf[256];
    unsigned char *end = cpp_spell_token(pfile, &t, buf, for_string);
    return std::string(reinterpret_cast<char *>(buf), end - buf);
  }
};

// A true result means a space must separate the two tokens when printed, or re-lexing would merge
// them; for example "+" then "=" would read back as "+=".
TEST_F(Tokens, AvoidPaste) {
  struct Case {
    cpp_token first, second;
    bool want;
  };
  // clang-format off
  const Case cases[] = {
      {op(CPP_PLUS), op(CPP_EQ), true},
      {op(CPP_EQ), op(CPP_EQ), true},
      {op(CPP_EQ_EQ), op(CPP_EQ), false},
      {op(CPP_MOD), op(CPP_COLON), true},
      {op(CPP_MOD), op(CPP_GREATER), true},
      {op(CPP_MOD), op(CPP_MOD), false},
      {op(CPP_LESS), op(CPP_OPEN_SQUARE, TF_DIGRAPH_FORM), true},
      {op(CPP_LESS), op(CPP_OPEN_SQUARE), false},
      {op(CPP_MINUS), op(CPP_GREATER), true},
      {op(CPP_DIV), op(CPP_MULT), true},
      {op(CPP_DEREF), op(CPP_MULT), true},
      {op(CPP_LESS_EQ), op(CPP_GREATER), true},
      {op(CPP_HASH), op(CPP_MOD), true},
      {op(CPP_DOT), literal(CPP_NUMBER, "1"), true},
      {op(CPP_DOT), literal(CPP_NUMBER, ".5"), true},
      {op(CPP_DOT), op(CPP_MULT), true},
      {name("x"), literal(CPP_NUMBER, "1e3"), true},
      // Digits continue a name whatever follows them: "x1.5" is x1 .5.
      {name("x"), literal(CPP_NUMBER, "1.5"), true},
      {name("x"), literal(CPP_NUMBER, "1e+5"), true},
      {name("x"), literal(CPP_NUMBER, ".5"), false},
      {name("x"), name("y"), true},
      {name("x"), literal(CPP_STRING, "\"s\""), true},
      // A prefix would join the name, or the number, before it.
      {name("x"), literal(CPP_WSTRING, "L\"s\""), true},
      {name("x"), literal(CPP_UTF8CHAR, "u8'c'"), true},
      {literal(CPP_NUMBER, "1"), literal(CPP_WSTRING, "L\"s\""), true},
      {literal(CPP_NUMBER, "1"), literal(CPP_STRING, "\"s\""), false},
      {name("x"), op(CPP_AND, TF_OPERATOR_NAME), true},
      {literal(CPP_NUMBER, "1"), op(CPP_PLUS), true},
      {literal(CPP_NUMBER, "1"), op(CPP_MULT), false},
      {literal(CPP_OTHER, "\\"), name("u"), true},
      {literal(CPP_OTHER, "@"), name("u"), false},
      {literal(CPP_STRING, "\"s\""), name("_x"), true},
      {literal(CPP_STRING, "\"s\""), literal(CPP_STRING, "u8\"t\""), true},
      {literal(CPP_STRING, "\"s\""), literal(CPP_STRING, "\"t\""), false},
      // A character literal takes a suffix as a string does.
      {literal(CPP_CHAR, "'c'"), name("x"), true},
      {literal(CPP_WCHAR, "L'c'"), name("_x"), true},
      {literal(CPP_CHAR, "'c'"), literal(CPP_STRING, "u8\"t\""), true},
      {literal(CPP_CHAR, "'c'"), op(CPP_PLUS), false},
      // A name or a number would run into the suffix.
      {literal(CPP_STRING_USERDEF, "\"s\"_x"), name("y"), true},
      {literal(CPP_CHAR_USERDEF, "'c'_x"), literal(CPP_NUMBER, "1"), true},
      {literal(CPP_STRING_USERDEF, "\"s\"_x"), literal(CPP_NUMBER, "1.5"), true},
      {literal(CPP_STRING_USERDEF, "\"s\"_x"), literal(CPP_NUMBER, ".5"), false},
      // Digit separators: "1'c'_y" would be one number.
      {literal(CPP_NUMBER, "1"), literal(CPP_CHAR_USERDEF, "'c'_y"), true},
      {name("L"), literal(CPP_CHAR_USERDEF, "'c'_y"), true},
      {literal(CPP_STRING, "\"s\""), literal(CPP_NUMBER, "1"), false},
      {op(CPP_COMMA), op(CPP_COMMA), false},
  };
  // clang-format on
  int i = 0;
  // Each pair is checked with the first token before the second, since the question is whether the
  // second would join onto the first.
  for (const Case &c : cases)
    EXPECT_EQ(cpp_avoid_paste(pfile, &c.first, &c.second), c.want) << "case " << i++;
}

// The digit joins the name with or without dollars in names.
TEST_F(Tokens, NameBeforeNumberWhateverDollars) {
  cpp_token x = name("x");
  cpp_token num = literal(CPP_NUMBER, "1$");
  EXPECT_TRUE(cpp_avoid_paste(pfile, &x, &num));
  // The answer stays true because the leading digit already joins x, whatever happens to the "$".
  pfile->opts.dollar_idents = false;
  EXPECT_TRUE(cpp_avoid_paste(pfile, &x, &num));
}

TEST_F(Tokens, Spellings) {
  // The digraph flag selects the alternative spelling, and cpp_type2name on the next lines follows
  // the same flag.
  EXPECT_EQ(spell(op(CPP_OPEN_SQUARE, TF_DIGRAPH_FORM)), "<:");
  EXPECT_EQ(spell(op(CPP_PASTE, TF_DIGRAPH_FORM)), "%:%:");
  EXPECT_EQ(spell(op(CPP_SPACESHIP)), "<=>");
  EXPECT_EQ(spell(literal(CPP_STRING, "\"a\\n\"")), "\"a\\n\"");
  // An operator-name token spells from its node, so val.node is filled in even though the type is
  // CPP_AND.
  cpp_token bitand_tok = op(CPP_AND, TF_OPERATOR_NAME);
  bitand_tok.val.node.node = bitand_tok.val.node.spelling = node("bitand");
  EXPECT_EQ(spell(bitand_tok), "bitand");
  EXPECT_STREQ(cpp_type2name(CPP_OPEN_SQUARE, TF_DIGRAPH_FORM), "<:");
  EXPECT_STREQ(cpp_type2name(CPP_NUMBER, 0), "NUMBER");
  EXPECT_STREQ(cpp_type2name(CPP_XOR, TF_OPERATOR_NAME), "xor");
  // None of these tokens is unspellable, so no diagnostic is raised.
  EXPECT_TRUE(messages.empty());
}

TEST_F(Tokens, IdentifierSpellings) {
  // The node's name holds the raw UTF-8 bytes, while the spelling node holds the name as written
  // with universal character names.
  cpp_token id = name("a\xc3\xa9\xf0\x9f\x98\x80", "a\\u00e9\\U0001F600");
  // The default spelling writes each non-ASCII character from the node name as \U with eight
  // lowercase hex digits; passing true on the next line returns the written spelling unchanged.
  EXPECT_EQ(spell(id), "a\\U000000e9\\U0001f600");
  EXPECT_EQ(spell(id, true), "a\\u00e9\\U0001F600");
  // Both lengths are ten times the name's byte count: 7 bytes give 70 and "abc" gives 30.
  EXPECT_EQ(cpp_token_len(&id), 70u);
  EXPECT_STREQ(reinterpret_cast<char *>(cpp_token_as_text(pfile, &id)),
               "a\\U000000e9\\U0001f600");
  cpp_token abc = name("abc");
  EXPECT_EQ(cpp_token_len(&abc), 30u);
  EXPECT_TRUE(cpp_ideq(&abc, "abc"));
  // The comparison is exact, so a prefix of the name does not match.
  EXPECT_FALSE(cpp_ideq(&abc, "ab"));
}

TEST_F(Tokens, UnspellableToken) {
  // PADDING has no spelling, so nothing is written and one diagnostic is recorded instead.
  EXPECT_EQ(spell(op(CPP_PADDING)), "");
  EXPECT_EQ(messages, std::vector<std::string>{"4: unspellable token PADDING"});
}

TEST_F(Tokens, OutputToken) {
  char *text = nullptr;
  size_t size = 0;
  // The stream's buffer is only valid once fclose has run, and it must be released with free.
  FILE *out = open_memstream(&text, &size);
  cpp_token header = literal(CPP_HEADER_NAME, "a.h");
  cpp_token e_acute = name("\xc3\xa9");
  cpp_token brace = op(CPP_CLOSE_BRACE, TF_DIGRAPH_FORM);
  cpp_token eof = op(CPP_EOF);
  // No separators are added between tokens: the header name gets its quotes, é becomes a UCN, the
  // digraph keeps "%>", and EOF writes nothing.
  for (const cpp_token *t : {&header, &e_acute, &brace, &eof})
    cpp_output_token(t, out);
  fclose(out);
  EXPECT_STREQ(text, "\"a.h\"\\U000000e9%>");
  free(text);
}

TEST_F(Tokens, Equivalence) {
  cpp_token a = literal(CPP_STRING, "\"x\"");
  cpp_token b = literal(CPP_STRING, "\"x\"");
  EXPECT_TRUE(_cpp_equiv_tokens(&a, &b));
  // Flags take part in the comparison, so white space before one token makes otherwise identical
  // strings differ.
  b.flags = TF_WHITE_BEFORE;
  EXPECT_FALSE(_cpp_equiv_tokens(&a, &b));
  cpp_token p1 = op(CPP_PASTE), p2 = op(CPP_PASTE);
  // PASTE tokens are compared by their token_no.
  p1.val.token_no = 1;
  p2.val.token_no = 2;
  EXPECT_FALSE(_cpp_equiv_tokens(&p1, &p2));
  cpp_token n1 = name("x"), n2 = name("x");
  EXPECT_TRUE(_cpp_equiv_tokens(&n1, &n2));
  // The node is the same but the spelling differs, and that alone makes the tokens unequal.
  n2.val.node.spelling = node("\\u0078");
  EXPECT_FALSE(_cpp_equiv_tokens(&n1, &n2));
  // The index of the val field in use follows from the token type: node for NAME, token_no for
  // PASTE, str for STRING and source for PADDING.
  EXPECT_EQ(cpp_token_val_index(&n1), CPP_TOKEN_FLD_NODE);
  EXPECT_EQ(cpp_token_val_index(&p1), CPP_TOKEN_FLD_TOKEN_NO);
  EXPECT_EQ(cpp_token_val_index(&a), CPP_TOKEN_FLD_STR);
  cpp_token pad = op(CPP_PADDING);
  EXPECT_EQ(cpp_token_val_index(&pad), CPP_TOKEN_FLD_SOURCE);
}

} // namespace
