// Identifier spellings with universal character names become their UTF-8
// names in the identifier table.
#include "preprocessor/interpret_identifier.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/symtab.h"
#include "tests/preprocessor/line_table_fixture.h"
#include "tests/preprocessor/literal_reader.h"

namespace {

// Views the string's bytes as unsigned, the form the identifier and hash table calls take; the
// pointer is valid only while s lives.
const unsigned char *bytes(const std::string &s) {
  return reinterpret_cast<const unsigned char *>(s.data());
}

struct InterpretIdentifier : testing::Test {
  owned_line_table table{0};
  cpp_reader *pfile = nullptr;

  void SetUp() override {
    literal_test::diagnostics().clear();
    pfile = cpp_create_reader(CXX23, nullptr, &table.set);
    // Routes diagnostics to the recording callback, so a test can compare them afterwards.
    pfile->cb.diagnostic = literal_test::record_diagnostic;
  }
  void TearDown() override { cpp_destroy(pfile); }

  // Interprets the spelling, then copies NODE_LEN bytes of the entered node's name into a string.
  std::string name_of(const std::string &spelling) {
    cpp_hashnode *node =
        _cpp_interpret_identifier(pfile, bytes(spelling), spelling.size());
    return std::string(reinterpret_cast<const char *>(NODE_NAME(node)), NODE_LEN(node));
  }
};

TEST_F(InterpretIdentifier, EscapesBecomeUtf8) {
  struct name_case {
    const char *spelling;
    std::string name;
  };
  const name_case cases[] = {
      {"plain_1", "plain_1"},
      // Four digits only: the letters after are the identifier's own.
      {"caf\\u00e9abc", "caf\xC3\xA9"
                        "abc"},
      {"\\U00010400x", "\xF0\x90\x90\x80x"},
      {"\\u{E9}\\u{0000000041}", "\xC3\xA9"
                                 "A"},
      {"\\u{7FFFFFFF}", "\xFD\xBF\xBF\xBF\xBF\xBF"},
      {"a\\u0024b", "a$b"},
      {"a\\u{24}b", "a$b"},
      {"\\N{LATIN SMALL LETTER E WITH ACUTE}t", "\xC3\xA9t"},
      {"\\N{HANGUL SYLLABLE GAG}", "\xEA\xB0\x81"},
      // Reported by the lexer; the character stands for 1.
      {"x\\N{NO SUCH CHARACTER}y", std::string("x\x01y")},
      // Characters written directly stay as they are.
      {"\xC3\xA9\\u0301", "\xC3\xA9\xCC\x81"},
  };
  for (const name_case &c : cases)
    EXPECT_EQ(name_of(c.spelling), c.name) << c.spelling;
  // An empty record shows that interpreting reports nothing here, even for the unknown \N name.
  EXPECT_EQ(literal_test::literal_reader::messages(), "");
}

TEST_F(InterpretIdentifier, TheNodeIsEnteredOnce) {
  std::string utf8 = "na\xC3\xAFve";
  // HT_NO_INSERT only looks, so this shows the name is absent before it is interpreted.
  ASSERT_EQ(ht_lookup(pfile->hash_table, bytes(utf8), utf8.size(), HT_NO_INSERT),
            nullptr);
  std::string spelling = "na\\u00efve";
  cpp_hashnode *node = _cpp_interpret_identifier(pfile, bytes(spelling), spelling.size());
  // The plain UTF-8 lookup finds the node, so the escaped spelling was entered under its decoded
  // name.
  EXPECT_EQ(cpp_lookup(pfile, bytes(utf8), static_cast<unsigned int>(utf8.size())), node);
  std::string other = "na\\N{LATIN SMALL LETTER I WITH DIAERESIS}ve";
  // A \N spelling of the same character decodes to the same bytes, and so to the same node.
  EXPECT_EQ(_cpp_interpret_identifier(pfile, bytes(other), other.size()), node);
}

// A value past 31 bits has no UTF-8 form: the name ends before it.
TEST_F(InterpretIdentifier, AnUnencodableValueEndsTheName) {
  // \UFFFFFFFF is above 0x7FFFFFFF, so the name stops at that escape and the letters cd after it
  // are lost.
  EXPECT_EQ(name_of("ab\\UFFFFFFFFcd"), "ab");
  EXPECT_EQ(name_of("\\u{80000000}z"), "");
  // Each unencodable escape yields one error line made of the level, the message and the strerror
  // text, so two such lines are expected.
  std::string once = std::to_string(LEVEL_ERROR) +
                     ":converting UCN to source character set: " + strerror(EILSEQ) +
                     "\n";
  EXPECT_EQ(literal_test::literal_reader::messages(), once + once);
}

} // namespace
