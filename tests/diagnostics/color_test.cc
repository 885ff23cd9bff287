// Colour and hyperlink decisions: the capability table, TOLVAR_COLORS, and
// the colour and URL rules over environments and terminals.
#include "diagnostics/color.h"
#include "diagnostics/diagnostic.h"
#include "diagnostics/url.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Tests the colour capability table (parse_tolvar_colors and the colorize_start/colorize_stop
// lookups), the capability name each diagnostic kind maps to, and the colour and hyperlink rules
// applied to a terminal_env. The ColorTable fixture reloads default_values before and after each
// test, so a case that replaced entries cannot leak into the next test. The non-fixture tests that
// look up "error" depend on that restored table. make_env builds environments by hand, so most
// decisions are checked without the process environment; ReadsTheProcessEnvironment is the
// exception. The death tests pass enum values outside their range.
const char *const default_values =
    "error=01;31:warning=01;35:note=01;36:range1=32:range2=34:locus=01:quote=01:"
    "path=01;36:fnname=01;32:targs=35:fixit-insert=32:fixit-delete=31:"
    "diff-filename=01:diff-hunk=36:diff-delete=31:diff-insert=32:type-diff=01;32:"
    "valid=01;32:invalid=01;31";

// Expected start sequence for a capability value: the SGR code followed by erase-in-line. For
// example, sgr("01;31") gives "\33[01;31m\33[K".
std::string sgr(const char *value) { return std::string("\33[") + value + "m\33[K"; }

// Returns a std::string, so EXPECT_EQ compares the text and not the pointers.
std::string start(const char *name) { return colorize_start(true, name); }

class ColorTable : public ::testing::Test {
protected:
  // Every fixture test begins and ends with the full default table, so each test's expectations
  // can assume the defaults.
  void SetUp() override { ASSERT_TRUE(parse_tolvar_colors(default_values)); }
  void TearDown() override { parse_tolvar_colors(default_values); }
};

TEST_F(ColorTable, DefaultsAndLookup) {
  const struct {
    const char *name;
    const char *value;
  } defaults[] = {
      {"error", "01;31"},      {"warning", "01;35"},   {"note", "01;36"},
      {"range1", "32"},        {"range2", "34"},       {"locus", "01"},
      {"quote", "01"},         {"path", "01;36"},      {"fnname", "01;32"},
      {"targs", "35"},         {"fixit-insert", "32"}, {"fixit-delete", "31"},
      {"diff-filename", "01"}, {"diff-hunk", "36"},    {"diff-delete", "31"},
      {"diff-insert", "32"},   {"type-diff", "01;32"}, {"valid", "01;32"},
      {"invalid", "01;31"},
  };
  for (const auto &row : defaults) {
    // With colour on, each name yields its default SGR sequence. With colour off, the result is
    // empty whatever the table holds.
    EXPECT_EQ(start(row.name), sgr(row.value)) << row.name;
    EXPECT_STREQ(colorize_start(false, row.name), "") << row.name;
  }
  // Unknown and null names give an empty string rather than failing.
  EXPECT_EQ(start("no-such-capability"), "");
  EXPECT_STREQ(colorize_start(true, nullptr), "");
  // The name is matched by length and bytes, not as a terminated string.
  EXPECT_EQ(colorize_start(true, "errors", 5), sgr("01;31"));
  // "err" holds the right leading bytes but has the wrong length, so it matches nothing.
  EXPECT_STREQ(colorize_start(true, "err", 3), "");
  // The stop sequence is the same for every capability: a reset and then erase-in-line.
  EXPECT_STREQ(colorize_stop(true), "\33[m\33[K");
  EXPECT_STREQ(colorize_stop(false), "");
}

TEST(KindColours, EachKindNamesItsCapability) {
  const struct {
    diagnostic_t kind;
    const char *color; // null: no colour
  } cases[] = {
      {DIAG_ERROR, "error"},     {DIAG_FATAL, "error"},   {DIAG_ICE, "error"},
      {DIAG_WARNING, "warning"}, {DIAG_NOTE, "note"},     {DIAG_PATH, "path"},
      {DIAG_IGNORED, nullptr},   {DIAG_PEDWARN, nullptr},
  };
  // The error-like kinds share the "error" capability. Ignored diagnostics and pedwarns get a null
  // name, which means no colour.
  for (const auto &c : cases)
    EXPECT_STREQ(diagnostic_get_color_for_kind(c.kind), c.color) << c.kind;
}

TEST_F(ColorTable, TolvarColors) {
  const struct {
    const char *value; // null: unset
    bool colour_on;
    const char *error, *warning, *note; // expected SGR values afterwards
  } cases[] = {
      {nullptr, true, "01;31", "01;35", "01;36"},
      {"", false, "01;31", "01;35", "01;36"},
      {"error=01;32", true, "01;32", "01;35", "01;36"},
      // Parsing stops at the letter; the entry after it is not applied.
      {"error=01;32:warning=x:note=33", true, "01;32", "01;35", "01;36"},
      {"error=01;32:error=04", true, "04", "01;35", "01;36"},
      {"error=", true, "", "01;35", "01;36"},
      {"error=1:=2:warning=3", true, "1", "01;35", "01;36"},
      {"error=1=2:warning=3", true, "01;31", "01;35", "01;36"},
      {"error:warning=33:bogus=1:errors=2:note=", true, "01;31", "33", ""},
      {"note=01;4::warning=7:", true, "01;31", "7", "01;4"},
      {":", true, "01;31", "01;35", "01;36"},
  };
  // Cases show the parse rules. Entries completed before a malformed one stay applied; the
  // malformed entry and everything after it are dropped, e.g. "error=1=2" leaves even error at
  // 01;31. Unknown names, names without '=' and empty entries are skipped. A later duplicate wins,
  // and "note=" sets an empty value. The result is false only for an empty string.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
    // Reload the defaults for each case, so every row starts from the same table.
    ASSERT_TRUE(parse_tolvar_colors(default_values));
    EXPECT_EQ(parse_tolvar_colors(c.value), c.colour_on);
    EXPECT_EQ(start("error"), sgr(c.error));
    EXPECT_EQ(start("warning"), sgr(c.warning));
    EXPECT_EQ(start("note"), sgr(c.note));
    // quote is never named in any case, so it must keep "01": only named entries change.
    EXPECT_EQ(start("quote"), sgr("01"));
  }
}

TEST_F(ColorTable, ReplacingOwnTextsRepeatedly) {
  // Each value replaces (and frees) the previous allocated one; the
  // sanitizer build catches a double free or a leak here.
  for (int i = 0; i < 100; i++)
    ASSERT_TRUE(parse_tolvar_colors(i % 2 ? "error=1:path=2" : "error=3"));
  // The last iteration is i = 99, which is odd, so "error=1:path=2" was the final value parsed.
  EXPECT_EQ(start("error"), sgr("1"));
  EXPECT_EQ(start("path"), sgr("2"));
}

// Unset variables are null pointers here, which is distinct from empty strings; several rules tell
// the two apart.
terminal_env make_env(bool tty, const char *term, const char *colorterm = nullptr,
                      const char *tolvar_urls = nullptr, const char *term_urls = nullptr,
                      const char *tolvar_colors = nullptr) {
  terminal_env env;
  env.stderr_is_tty = tty;
  env.term = term;
  env.colorterm = colorterm;
  env.tolvar_urls = tolvar_urls;
  env.term_urls = term_urls;
  env.tolvar_colors = tolvar_colors;
  return env;
}

const url_escape_format NONE = URL_FORMAT_NONE, ST = URL_FORMAT_ST, BEL = URL_FORMAT_BEL;

// Colour under auto needs stderr on a tty and a TERM that is set and not "dumb". Colour under
// always is off only when TOLVAR_COLORS is empty. Links under auto also need a tty and a usable
// TERM, and some TERM and COLORTERM values give none. Under always, the default is BEL. A set
// TOLVAR_URLS overrides TERM_URLS: "no" or empty gives none, "st" gives ST, and anything else
// (even "ST") gives BEL.
TEST(TerminalDecisions, ColourAndUrlRules) {
  const struct {
    terminal_env env;
    bool colour_auto, colour_always;
    url_escape_format url_auto, url_always;
  } cases[] = {
      {make_env(true, "xterm-256color"), true, true, BEL, BEL},
      {make_env(true, "dumb"), false, true, NONE, BEL},
      {make_env(false, "xterm-256color"), false, true, NONE, BEL},
      {make_env(true, nullptr), false, true, NONE, BEL},
      // Plain xterm and the Linux console get no links unless asked.
      {make_env(true, "xterm"), true, true, NONE, BEL},
      {make_env(true, "linux"), true, true, NONE, BEL},
      {make_env(true, "xterm", nullptr, nullptr, "st"), true, true, ST, ST},
      {make_env(true, "xterm", "truecolor"), true, true, BEL, BEL},
      {make_env(true, "xterm-256color", "gnome-terminal", "st"), true, true, NONE, ST},
      {make_env(true, "xterm-256color", "xfce4-terminal"), true, true, NONE, BEL},
      {make_env(true, "xterm-256color", nullptr, "no"), true, true, NONE, NONE},
      {make_env(true, "xterm-256color", nullptr, ""), true, true, NONE, NONE},
      {make_env(true, "xterm-256color", nullptr, "bel"), true, true, BEL, BEL},
      {make_env(true, "xterm-256color", nullptr, "yes"), true, true, BEL, BEL},
      {make_env(true, "xterm-256color", nullptr, "ST"), true, true, BEL, BEL},
      // TOLVAR_URLS wins over TERM_URLS, whatever its value.
      {make_env(true, "xterm", nullptr, "st", "no"), true, true, ST, ST},
      {make_env(true, "xterm", nullptr, "no", "st"), true, true, NONE, NONE},
      {make_env(true, "xterm", nullptr, nullptr, "no"), true, true, NONE, NONE},
      {make_env(false, "xterm", nullptr, "st"), false, true, NONE, ST},
      {make_env(true, "dumb", nullptr, "st"), false, true, NONE, ST},
      // An empty TOLVAR_COLORS turns colour off but not links.
      {make_env(true, "xterm-256color", nullptr, nullptr, nullptr, ""), false, false, BEL,
       BEL},
      {make_env(false, "xterm-256color", nullptr, nullptr, nullptr, ""), false, false,
       NONE, BEL},
      {make_env(true, "dumb", nullptr, nullptr, nullptr, ""), false, false, NONE, BEL},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    const auto &c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    EXPECT_EQ(colorize_init(COLOR_RULE_AUTO, c.env), c.colour_auto);
    EXPECT_EQ(colorize_init(COLOR_RULE_ALWAYS, c.env), c.colour_always);
    // The never rules must refuse in every environment.
    EXPECT_FALSE(colorize_init(COLOR_RULE_NEVER, c.env));
    EXPECT_EQ(determine_url_format(URL_RULE_AUTO, c.env), c.url_auto);
    EXPECT_EQ(determine_url_format(URL_RULE_ALWAYS, c.env), c.url_always);
    EXPECT_EQ(determine_url_format(URL_RULE_NEVER, c.env), NONE);
  }
}

TEST(TerminalDecisions, AutoColourIgnoresTolvarColorsWithoutTerminal) {
  // The table must not change when the automatic rule says no colour.
  terminal_env env = make_env(false, "xterm", nullptr, nullptr, nullptr, "error=07");
  // Automatic colour says no, so TOLVAR_COLORS "error=07" must not be parsed: error keeps its
  // default sequence.
  EXPECT_FALSE(colorize_init(COLOR_RULE_AUTO, env));
  EXPECT_EQ(start("error"), sgr("01;31"));
}

TEST(TerminalDecisions, ReadsTheProcessEnvironment) {
  setenv("TERM", "vt220", 1);
  setenv("COLORTERM", "truecolor", 1);
  setenv("TOLVAR_COLORS", "", 1);
  setenv("TOLVAR_URLS", "st", 1);
  unsetenv("TERM_URLS");
  // read_terminal_env copies what the process environment holds: an empty value stays "", and an
  // unset one is null.
  terminal_env env = read_terminal_env();
  EXPECT_STREQ(env.term, "vt220");
  EXPECT_STREQ(env.colorterm, "truecolor");
  EXPECT_STREQ(env.tolvar_colors, "");
  EXPECT_STREQ(env.tolvar_urls, "st");
  EXPECT_EQ(env.term_urls, nullptr);
  // The tty flag follows file descriptor 2, whatever stream stderr was redirected to.
  EXPECT_EQ(env.stderr_is_tty, isatty(2) != 0);
  // The overloads without an env read the process environment, so an empty TOLVAR_COLORS turns
  // even the always rule off.
  EXPECT_FALSE(colorize_init(COLOR_RULE_ALWAYS));
  EXPECT_EQ(determine_url_format(URL_RULE_ALWAYS), ST);
  EXPECT_EQ(parse_env_vars_for_urls(), ST);
  unsetenv("TOLVAR_URLS");
  // With TOLVAR_URLS gone and TERM_URLS unset, the format falls back to BEL.
  EXPECT_EQ(parse_env_vars_for_urls(), BEL);
  unsetenv("TOLVAR_COLORS");
  EXPECT_TRUE(colorize_init(COLOR_RULE_ALWAYS));
}

TEST(UrlForms, TerminatorsAndEndTexts) {
  // OSC 8 hyperlink endings: ST is ESC backslash and BEL is "\a". The end string is an empty link
  // closed by that terminator, and NONE gives an empty string.
  EXPECT_STREQ(get_url_terminator(ST), "\33\\");
  EXPECT_STREQ(get_url_terminator(BEL), "\a");
  EXPECT_STREQ(get_end_url_string(NONE), "");
  EXPECT_STREQ(get_end_url_string(ST), "\33]8;;\33\\");
  EXPECT_STREQ(get_end_url_string(BEL), "\33]8;;\a");
}

TEST(TerminalDeathTest, RuleValuesOutOfRange) {
  terminal_env env = make_env(true, "xterm");
  // The value 3 lies outside each enum's range. Each function reports an internal error naming
  // itself, and the process dies by SIGABRT.
  EXPECT_EXIT(colorize_init(static_cast<diagnostic_color_rule_t>(3), env),
              testing::KilledBySignal(SIGABRT),
              "internal compiler error: in colorize_init");
  EXPECT_EXIT(determine_url_format(static_cast<diagnostic_url_rule_t>(3), env),
              testing::KilledBySignal(SIGABRT),
              "internal compiler error: in determine_url_format");
  EXPECT_EXIT(get_end_url_string(static_cast<url_escape_format>(3)),
              testing::KilledBySignal(SIGABRT), "internal compiler error");
}

} // namespace
