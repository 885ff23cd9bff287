// Bidirectional control characters at every -Wbidi-chars= level, on cases
// built like the published "Trojan Source" attacks.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "preprocessor/bidi.h"
#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/lex.h"
#include "preprocessor/locations/rich_location.h"
#include "tests/preprocessor/line_table_fixture.h"

namespace {

// UTF-8 of the controls.
#define U8_RLO "\xe2\x80\xae"
#define U8_LRE "\xe2\x80\xaa"
#define U8_PDF "\xe2\x80\xac"
#define U8_LRM "\xe2\x80\x8e"
#define U8_LRI "\xe2\x81\xa6"
#define U8_RLI "\xe2\x81\xa7"
#define U8_PDI "\xe2\x81\xa9"

// Global sinks filled by record. lex clears messages at the start of each run; labels is reset
// inside each callback, so it keeps only the labels of the last message.
std::vector<std::string> messages;
std::vector<std::string> labels; // of the last message
// Diagnostic callback. It formats the message into a 1024-byte buffer, so longer text is cut off.
// It also checks that each report is a bidi warning and records one label text per location, or an
// empty string where a range has no label.
bool record(cpp_reader *, cpp_diagnostic_level, cpp_warning_reason reason,
            rich_location *rich, const char *msgid, va_list *ap) {
  char buf[1024];
  vsnprintf(buf, sizeof buf, msgid, *ap);
  EXPECT_EQ(reason, REASON_BIDI_CHARS);
  messages.push_back(buf);
  labels.clear();
  for (unsigned i = 0; i < rich->get_num_locations(); i++) {
    const location_range *r = rich->get_range(i);
    labels.push_back(r->label ? r->label->get_text(i).text : "");
  }
  return true;
}

// Lexes TEXT as a C++23 file at the given bidi warning level and returns the messages reported. A
// newline is stored just past the length given to cpp_push_buffer, so the last line is terminated
// even though the length leaves it out.
std::vector<std::string> lex(unsigned char level, const std::string &text) {
  messages.clear();
  // Line table for the single file t.c. The reader is built over its set and destroyed before the
  // table goes out of scope.
  one_file_line_table table("t.c", 0, 126);
  cpp_reader *pfile = cpp_create_reader(CXX23, nullptr, &table.set);
  pfile->cb.diagnostic = record;
  pfile->opts.bidi_warning_level = level;
  std::unique_ptr<unsigned char[]> copy(new unsigned char[text.size() + 1]);
  memcpy(copy.get(), text.data(), text.size());
  copy[text.size()] = '\n';
  cpp_push_buffer(pfile, copy.get(), text.size(), false);
  // Lexing token by token up to CPP_EOF drives every check; the tokens themselves are thrown away.
  while (_cpp_lex_direct(pfile)->type != CPP_EOF) {
  }
  cpp_destroy(pfile);
  return messages;
}

using Msgs = std::vector<std::string>;
// The singular text is expected where one context is left open (the RLI in a comment, one RLO) and
// the plural where several are (the RLO and two LRIs).
const std::string unpaired1 = "unpaired UTF-8 bidirectional control character detected";
const std::string unpaired2 = "unpaired UTF-8 bidirectional control characters detected";

// The stretched string: an RLO and isolates left open inside a literal.
const std::string stretched = "if (access_level != \"user" U8_RLO " " U8_LRI
                              "// Check if admin" U8_PDI " " U8_LRI "\") {}";
// The commented-out check: an RLI opened in a comment.
const std::string commented = "/* } if (isAdmin) " U8_RLI " begin admins only */ x";

// Level 0 reports nothing, 1 only the unpaired summary, 2 each control found, and 3 both of these.
// Level 5 gives the same as 1 for these UTF-8 inputs.
TEST(Bidi, TrojanSourceAtEveryLevel) {
  struct Case {
    unsigned char level;
    const std::string &text;
    Msgs want;
  };
  // clang-format off
  const Case cases[] = {
      {0, stretched, {}},
      {1, stretched, {unpaired2}},
      {2, stretched,
       {"found problematic Unicode character \"U+202E (RIGHT-TO-LEFT OVERRIDE)\"",
        "found problematic Unicode character \"U+2066 (LEFT-TO-RIGHT ISOLATE)\"",
        "found problematic Unicode character \"U+2066 (LEFT-TO-RIGHT ISOLATE)\""}},
      {3, stretched,
       {"found problematic Unicode character \"U+202E (RIGHT-TO-LEFT OVERRIDE)\"",
        "found problematic Unicode character \"U+2066 (LEFT-TO-RIGHT ISOLATE)\"",
        "found problematic Unicode character \"U+2066 (LEFT-TO-RIGHT ISOLATE)\"", unpaired2}},
      {0, commented, {}},
      {1, commented, {unpaired1}},
      {5, commented, {unpaired1}},
      {2, commented, {"found problematic Unicode character \"U+2067 (RIGHT-TO-LEFT ISOLATE)\""}},
  };
  // clang-format on
  for (const Case &c : cases)
    EXPECT_EQ(lex(c.level, c.text), c.want) << int(c.level) << " " << c.text;
}

TEST(Bidi, UnpairedLabels) {
  // The unpaired report carries two labelled ranges: the end of the context first, then the
  // control that opened it.
  EXPECT_EQ(lex(1, "\"a" U8_RLO "b\""), Msgs{unpaired1});
  EXPECT_EQ(labels,
            (Msgs{"end of bidirectional context", "U+202E (RIGHT-TO-LEFT OVERRIDE)"}));
}

// At level 2 a mark in a comment is reported, and so is a closer with nothing open. At level 1 the
// same characters give nothing, since no context stays unpaired.
TEST(Bidi, MarksAndUnopenedClosers) {
  EXPECT_EQ(lex(2, "// a" U8_LRM "b\n"),
            Msgs{"found problematic Unicode character \"U+200E (LEFT-TO-RIGHT MARK)\""});
  EXPECT_EQ(
      lex(2, "\"" U8_PDF "\""),
      Msgs{"\"U+202C (POP DIRECTIONAL FORMATTING)\" is closing an unopened context"});
  EXPECT_TRUE(lex(1, "// a" U8_LRM U8_PDF "b\n").empty());
}

TEST(Bidi, UniversalCharacterNames) {
  // Contexts opened only by UCNs need the ucn bit.
  EXPECT_TRUE(lex(1, "\"\\u202e\"").empty());
  EXPECT_EQ(lex(5, "\"\\u202e\""), Msgs{unpaired1});
  // At level 5 a context opened in UTF-8 and closed by a UCN is reported as a mismatch; level 1
  // lets it pass.
  EXPECT_EQ(lex(5, "\"" U8_LRE "\\u202C\""),
            Msgs{"UTF-8 vs UCN mismatch when closing a context by \"U+202C (POP "
                 "DIRECTIONAL FORMATTING)\""});
  EXPECT_TRUE(lex(1, "\"" U8_LRE "\\u202C\"").empty());
  // The named escape form counts as a UCN here too.
  EXPECT_EQ(lex(5, "\"\\N{RIGHT-TO-LEFT OVERRIDE}\""), Msgs{unpaired1});
  // Level 6 reports the braced escape form as a found character.
  EXPECT_EQ(
      lex(6, "/* \\u{0000202e} */"),
      Msgs{"found problematic Unicode character \"U+202E (RIGHT-TO-LEFT OVERRIDE)\""});
  // get_bidi_ucn_1 maps this eight-digit value to NONE (see EscapeRecognition), so even level 7
  // reports nothing.
  EXPECT_TRUE(lex(7, "/* \\U0001202E */").empty());
}

TEST(Bidi, BlockCommentLinesCloseContexts) {
  // A PDF on the next line of the same block comment does not close the RLO. The context ends at
  // the line break and is reported unpaired.
  EXPECT_EQ(lex(1, "/* " U8_RLO "\n" U8_PDF " */"), (Msgs{unpaired1}));
}

TEST(Bidi, PdiPopsThroughEmbeddings) {
  // Drives the bidi state machine directly; on_close first clears any context left by earlier
  // tests, and again at the end. The PDI pops the inner LRE and the RLI, leaving only the first
  // LRE, whose current context reads as PDF.
  bidi::on_close();
  bidi::on_char(bidi::kind::LRE, false, 1);
  bidi::on_char(bidi::kind::RLI, false, 2);
  bidi::on_char(bidi::kind::LRE, false, 3);
  bidi::on_char(bidi::kind::PDI, false, 4);
  EXPECT_EQ(bidi::depth(), 1);
  EXPECT_EQ(bidi::current_ctx(), bidi::kind::PDF);
  bidi::on_close();
}

TEST(Bidi, EscapeRecognition) {
  const unsigned char *end;
  // is_U selects the eight-digit form; otherwise four digits or the braced form are read.
  auto ucn = [&](const char *s, bool is_U) {
    return get_bidi_ucn_1(reinterpret_cast<const unsigned char *>(s), is_U, &end);
  };
  EXPECT_EQ(ucn("{0000202e}\n", false), bidi::kind::RLO);
  EXPECT_EQ(ucn("0001202E\n", true), bidi::kind::NONE);
  EXPECT_EQ(ucn("0000202E\n", true), bidi::kind::RLO);
  EXPECT_EQ(ucn("2069\n", false), bidi::kind::PDI);
  EXPECT_EQ(ucn("2070\n", false), bidi::kind::NONE);
}

} // namespace
