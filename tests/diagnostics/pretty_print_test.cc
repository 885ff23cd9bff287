// The pretty printer: directives against the C library's printf, quoting,
// numbered arguments, quoted-span links, prefixes, wrapping, flushing and
// the internal errors of malformed formats.
#include "diagnostics/pretty_print.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "diagnostics/urlifier.h"
#include "support/alloc.h"

namespace {

// Runs the three phases over one format and returns the text, leaving the
// printer's buffer empty.
std::string vformat(pretty_printer &pp, const urlifier *u, const char *fmt, va_list *ap,
                    int err) {
  // The error number is stored with the text, so %m prints the value current when the message was
  // made, not the errno at the time of formatting.
  text_info text(fmt, ap, err);
  pp_format(&pp, &text, u);
  pp_output_formatted_text(&pp, u);
  std::string out = pp_formatted_text(&pp);
  // Clearing lets one printer be reused by many calls, as fmt_with does in the QuotedLinks tests.
  pp_clear_output_area(&pp);
  return out;
}

std::string fmt_with(pretty_printer &pp, const urlifier *u, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string out = vformat(pp, u, fmt, &ap, errno);
  va_end(ap);
  return out;
}

std::string fmt(const char *format, ...) {
  // Each call uses a fresh default printer with no urlifier, so no state carries over between
  // calls.
  pretty_printer pp;
  va_list ap;
  va_start(ap, format);
  std::string out = vformat(pp, nullptr, format, &ap, errno);
  va_end(ap);
  return out;
}

std::string fmt_color(const char *format, ...) {
  pretty_printer pp;
  pp.show_color = true;
  va_list ap;
  va_start(ap, format);
  std::string out = vformat(pp, nullptr, format, &ap, errno);
  va_end(ap);
  return out;
}

// Bold plus erase-to-end-of-line: what a quoted span is wrapped in when colour is on; color_off is
// the matching reset.
const std::string quote_on = "\33[01m\33[K";
const std::string color_off = "\33[m\33[K";

// ---- Conversions ----

enum arg_kind { INT, LONG, LLONG, UINT, ULONG, ULLONG, DOUBLE, PTR, CHAR };

struct conversion_case {
  const char *pp_format;
  // The C library is given the same argument with the same cast, so both sides receive an
  // identical varargs value.
  const char *c_format; // what the C library is asked with the same argument
  arg_kind kind;
  // Only the field matching `kind` is read: ivalue for the signed kinds and CHAR, uvalue for the
  // unsigned kinds and PTR, dvalue for DOUBLE.
  long long ivalue;
  unsigned long long uvalue;
  double dvalue;
};

std::string expected_with_snprintf(const conversion_case &c) {
  char buf[128];
  switch (c.kind) {
  case INT:
  case CHAR:
    // A char travels through varargs as an int, so CHAR takes the INT path on both sides.
    snprintf(buf, sizeof buf, c.c_format, static_cast<int>(c.ivalue));
    break;
  case LONG:
    snprintf(buf, sizeof buf, c.c_format, static_cast<long>(c.ivalue));
    break;
  case LLONG:
    snprintf(buf, sizeof buf, c.c_format, c.ivalue);
    break;
  case UINT:
    snprintf(buf, sizeof buf, c.c_format, static_cast<unsigned>(c.uvalue));
    break;
  case ULONG:
    snprintf(buf, sizeof buf, c.c_format, static_cast<unsigned long>(c.uvalue));
    break;
  case ULLONG:
    snprintf(buf, sizeof buf, c.c_format, c.uvalue);
    break;
  case DOUBLE:
    snprintf(buf, sizeof buf, c.c_format, c.dvalue);
    break;
  case PTR:
    snprintf(buf, sizeof buf, c.c_format, reinterpret_cast<void *>(c.uvalue));
    break;
  }
  return buf;
}

std::string actual(const conversion_case &c) {
  switch (c.kind) {
  case INT:
  case CHAR:
    return fmt(c.pp_format, static_cast<int>(c.ivalue));
  case LONG:
    return fmt(c.pp_format, static_cast<long>(c.ivalue));
  case LLONG:
    return fmt(c.pp_format, c.ivalue);
  case UINT:
    return fmt(c.pp_format, static_cast<unsigned>(c.uvalue));
  case ULONG:
    return fmt(c.pp_format, static_cast<unsigned long>(c.uvalue));
  case ULLONG:
    return fmt(c.pp_format, c.uvalue);
  case DOUBLE:
    return fmt(c.pp_format, c.dvalue);
  case PTR:
    return fmt(c.pp_format, reinterpret_cast<void *>(c.uvalue));
  }
  // Reached only for a kind outside the enum.
  return "";
}

#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-nonliteral"
TEST(Conversions, NumbersMatchTheCLibrary) {
  // %w is checked against %lld or %llo, and %z and %t against the long forms. %wx is compared with
  // %#llx: 0x1f gives "0x1f", while 0 gives a bare "0", since # adds no prefix to zero. %qd is the
  // C form wrapped in single quotes.
  const conversion_case cases[] = {
      {"%d", "%d", INT, -5, 0, 0},
      {"%i", "%i", INT, INT_MIN, 0, 0},
      {"%d", "%d", INT, INT_MAX, 0, 0},
      {"%ld", "%ld", LONG, LONG_MIN, 0, 0},
      {"%li", "%li", LONG, LONG_MAX, 0, 0},
      {"%lld", "%lld", LLONG, LLONG_MIN, 0, 0},
      {"%wd", "%lld", LLONG, -1234567890123LL, 0, 0},
      {"%zd", "%ld", LONG, -7, 0, 0},
      {"%td", "%ld", LONG, PTRDIFF_MIN, 0, 0},
      {"%o", "%o", UINT, 0, 8, 0},
      {"%lo", "%lo", ULONG, 0, ULONG_MAX, 0},
      {"%llo", "%llo", ULLONG, 0, 01234567012345670ULL, 0},
      {"%wo", "%llo", ULLONG, 0, ULLONG_MAX, 0},
      {"%zo", "%lo", ULONG, 0, 0777, 0},
      {"%to", "%llo", ULLONG, 0, 0100, 0},
      {"%u", "%u", UINT, 0, UINT_MAX, 0},
      {"%lu", "%lu", ULONG, 0, ULONG_MAX, 0},
      {"%llu", "%llu", ULLONG, 0, ULLONG_MAX, 0},
      {"%wu", "%llu", ULLONG, 0, 18446744073709551557ULL, 0},
      {"%zu", "%lu", ULONG, 0, SIZE_MAX, 0},
      {"%tu", "%llu", ULLONG, 0, 42, 0},
      {"%x", "%x", UINT, 0, 0xdeadbeef, 0},
      {"%x", "%x", UINT, 0, 0, 0},
      {"%lx", "%lx", ULONG, 0, 0xfeedfacecafeULL, 0},
      {"%llx", "%llx", ULLONG, 0, ULLONG_MAX, 0},
      {"%wx", "%#llx", ULLONG, 0, 0x1f, 0},
      {"%wx", "%#llx", ULLONG, 0, 0, 0},
      {"%zx", "%lx", ULONG, 0, 0xabc, 0},
      {"%tx", "%llx", ULLONG, 0, 0x10, 0},
      {"%f", "%f", DOUBLE, 0, 0, 3.25},
      {"%f", "%f", DOUBLE, 0, 0, -0.0},
      {"%f", "%f", DOUBLE, 0, 0, 1e20},
      {"%f", "%f", DOUBLE, 0, 0, -1.0 / 3},
      {"%p", "%p", PTR, 0, 0x12345678, 0},
      {"%p", "%p", PTR, 0, 0, 0},
      {"%c", "%c", CHAR, 'A', 0, 0},
      {"%qd", "'%d'", INT, 17, 0, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(actual(c), expected_with_snprintf(c)) << c.pp_format;
  // Text between directives passes through, and -1 and 4000000000 keep their signedness.
  EXPECT_EQ(fmt("[%d|%u]", -1, 4000000000u), "[-1|4000000000]");
  // + and # only reach a client decoder.
  EXPECT_EQ(fmt("%+d %#x", 5, 255u), "5 ff");
}
#pragma clang diagnostic pop

TEST(Conversions, Strings) {
  EXPECT_EQ(fmt("<%s>", "text"), "<text>");
  EXPECT_EQ(fmt("<%s>", ""), "<>");
  EXPECT_EQ(fmt("%.3s", "abcdef"), "abc");
  EXPECT_EQ(fmt("%.0s|", "abcdef"), "|");
  EXPECT_EQ(fmt("%.10s", "abc"), "abc");
  // A fixed precision is not bounded by the argument count.
  EXPECT_EQ(fmt("%.301s|%.99999999999s", "abc", "de"), "abc|de");
  EXPECT_EQ(fmt("%.*s", 3, "abcdef"), "abc");
  // As in C, a negative precision taken from an argument means no limit.
  EXPECT_EQ(fmt("%.*s", -1, "abcdef"), "abcdef");
  EXPECT_EQ(fmt("%q.*s", 2, "abcdef"), "'ab'");
  // A bounded string need not be terminated: the sanitizer build catches
  // a read past the buffer.
  char *unterminated = static_cast<char *>(malloc(4));
  memcpy(unterminated, "wxyz", 4);
  EXPECT_EQ(fmt("%.*s!", 4, unterminated), "wxyz!");
  EXPECT_EQ(fmt("%.4s!", unterminated), "wxyz!");
  free(unterminated);
}

TEST(Conversions, QuotedStringsAndCharacters) {
  const struct {
    const char *arg;
    const char *expected;
  } strings[] = {
      {"a\tb", "'a\\x09b'"},
      {"plain", "'plain'"},
      {"caf\xc3\xa9", "'caf\xc3\xa9'"},      // valid UTF-8 passes whole
      {"\xe4\xb8\x80!", "'\xe4\xb8\x80!'"},  // three bytes
      {"x\xff", "'x\\xff'"},                 // never a lead byte
      {"\xc0\x80", "'\\xc0\\x80'"},          // overlong
      {"\xed\xa0\x80", "'\\xed\\xa0\\x80'"}, // surrogate
      {"\xc3", "'\\xc3'"},                   // cut short
      {"\x7f\x1b", "'\\x7f\\x1b'"},
  };
  // Tabs, DEL, ESC and every byte that does not start a valid, minimal, non-surrogate UTF-8
  // sequence become \xNN, while valid sequences pass whole.
  for (const auto &c : strings) {
    EXPECT_EQ(fmt("%qs", c.arg), c.expected) << c.expected;
    // The same escapes, without the quotes, for names printed with %s.
    std::string bare = c.expected;
    EXPECT_EQ(escaped_text(c.arg), bare.substr(1, bare.size() - 2)) << c.expected;
    // xescaped_text returns a malloc'd copy, so it is released with free.
    char *plain = xescaped_text(c.arg);
    EXPECT_EQ(plain, bare.substr(1, bare.size() - 2)) << c.expected;
    free(plain);
  }
  // With colour on, the colour codes sit inside the quotes and around the escaped text.
  EXPECT_EQ(fmt_color("%qs", "a\tb"), "'" + quote_on + "a\\x09b" + color_off + "'");
  // %qc escapes a control character and any byte above 0x7f alone, since one byte of 0xe9 is not
  // valid UTF-8.
  EXPECT_EQ(fmt("%qc %qc %qc", 'a', '\n', 0xe9), "'a' '\\x0a' '\\xe9'");
  EXPECT_EQ(fmt("%c%c", 'o', 'k'), "ok");
}

TEST(Conversions, ArgumentFreeDirectives) {
  EXPECT_EQ(fmt("100%%"), "100%");
  // %< and %> each print a quote around the span, and %' prints a lone quote.
  EXPECT_EQ(fmt("%<x%> %'"), "'x' '");
  EXPECT_EQ(fmt_color("%<x%>"), "'" + quote_on + "x" + color_off + "'");
  // %R only resets colour, so without colour it prints nothing.
  EXPECT_EQ(fmt("a%Rb"), "ab");
  EXPECT_EQ(fmt_color("a%Rb"), "a" + color_off + "b");
  // %r takes a colour name from the arguments: "error" gives 01;31, an unknown name prints no
  // code, and without colour nothing is printed for either.
  EXPECT_EQ(fmt_color("%rerr%R", "error"), "\33[01;31m\33[Kerr" + color_off);
  EXPECT_EQ(fmt("%rerr%R", "error"), "err");
  EXPECT_EQ(fmt_color("%rx", "no-such-colour"), "x");
}

// %m prints the error of the moment the message was made.
std::string message_with_errno(pretty_printer &pp, int err_at_creation, ...) {
  va_list ap;
  va_start(ap, err_at_creation);
  text_info text("open: %m", &ap, err_at_creation);
  // errno changes after the text_info is made, so the output shows the saved error rather than
  // EACCES.
  errno = EACCES;
  pp_format(&pp, &text, nullptr);
  pp_output_formatted_text(&pp, nullptr);
  va_end(ap);
  std::string out = pp_formatted_text(&pp);
  pp_clear_output_area(&pp);
  return out;
}

TEST(Conversions, ErrnoIsTakenWhenTheMessageIsMade) {
  pretty_printer pp;
  // Opening under a missing directory fails with ENOENT, which is captured before anything else
  // can change errno.
  ASSERT_EQ(fopen("/nonexistent/dir/file", "r"), nullptr);
  int err = errno;
  EXPECT_EQ(message_with_errno(pp, err), std::string("open: ") + strerror(ENOENT));
  errno = ENOENT;
  // pp_printf makes its text_info on the spot, so it takes the errno of that moment.
  pp_printf(&pp, "%m");
  EXPECT_STREQ(pp_formatted_text(&pp), strerror(ENOENT));
}

TEST(Conversions, NumberedArguments) {
  EXPECT_EQ(fmt("%2$s %1$s", "first", "second"), "second first");
  EXPECT_EQ(fmt("%1$s-%2$d-%3$qs", "a", 2, "c"), "a-2-'c'");
  EXPECT_EQ(fmt("%3$d%1$d%2$d", 1, 2, 3), "312");
  // The precision comes from argument 1 (3) and the string from argument 2, so "abcdef" prints as
  // "abc".
  EXPECT_EQ(fmt("[%2$.*1$s]", 3, "abcdef"), "[abc]");
  EXPECT_EQ(fmt("%2$.*1$s|%3$d", -1, "all", 7), "all|7");
  EXPECT_EQ(fmt("%.*s|%d", 2, "xyz", 9), "xy|9");
}

TEST(Conversions, IntegerListsEventsAndLinks) {
  int values[] = {1, -2, 300};
  // %Z consumes an int pointer and an unsigned count, and prints the values joined by ", "; a
  // count of zero prints nothing between the braces.
  EXPECT_EQ(fmt("{%Z}", values, 3u), "{1, -2, 300}");
  EXPECT_EQ(fmt("{%Z}", values, 0u), "{}");
  int event = 0;
  // %@ takes a pointer to an event number and prints it plus one: 0 shows as (1) and 41 as (42),
  // in bold cyan when colour is on.
  EXPECT_EQ(fmt("at %@", &event), "at (1)");
  event = 41;
  EXPECT_EQ(fmt_color("%@", &event), "\33[01;36m\33[K(42)" + color_off);

  pretty_printer pp;
  // The default URL format prints only the link text of a %{...%} span.
  EXPECT_EQ(fmt_with(pp, nullptr, "%{link%}", "https://a/b"), "link");
  pp.url_format = URL_FORMAT_BEL;
  EXPECT_EQ(fmt_with(pp, nullptr, "%{link%}", "https://a/b"),
            "\33]8;;https://a/b\alink\33]8;;\a");
  pp.url_format = URL_FORMAT_ST;
  EXPECT_EQ(fmt_with(pp, nullptr, "%{link%}", "https://a/b"),
            "\33]8;;https://a/b\33\\link\33]8;;\33\\");
  // A link without URL leaves no pending state behind.
  fmt_with(pp, nullptr, "%{x%}", static_cast<const char *>(nullptr));
  EXPECT_FALSE(pp.skip_null_url_end);
}

// ---- Quoted spans and links ----

// Links every quoted "-W..." text and records what it was asked.
class test_urlifier : public urlifier {
public:
  // Declared const in the interface, hence the mutable record. Each call is recorded, and a URL is
  // returned only for text starting with "-W", built from what follows it.
  char *get_url_for_quoted_text(const char *text, size_t len) const override {
    asked.emplace_back(text, len);
    if (len < 2 || text[0] != '-' || text[1] != 'W')
      return nullptr;
    std::string url = "https://doc/" + std::string(text + 2, len - 2);
    return strdup(url.c_str());
  }
  mutable std::vector<std::string> asked;
};

std::string link(const std::string &url, const std::string &text,
                 const char *term = "\a") {
  // An OSC 8 hyperlink with the given terminator: BEL by default, or ESC backslash for the ST
  // format.
  return "\33]8;;" + url + term + text + "\33]8;;" + term;
}

class QuotedLinks : public ::testing::Test {
protected:
  // BEL is chosen so that links are emitted; the default format prints none.
  QuotedLinks() { pp.url_format = URL_FORMAT_BEL; }
  pretty_printer pp;
  test_urlifier u;
};

TEST_F(QuotedLinks, WithinOneChunk) {
  EXPECT_EQ(fmt_with(pp, &u, "use %<-Wall%> here"),
            "use '" + link("https://doc/all", "-Wall") + "' here");
  EXPECT_EQ(fmt_with(pp, &u, "use %qs", "-Wextra"),
            "use '" + link("https://doc/extra", "-Wextra") + "'");
  EXPECT_EQ(fmt_with(pp, &u, "%<-Wa%> %<-Wb%>"), "'" + link("https://doc/a", "-Wa") +
                                                     "' '" +
                                                     link("https://doc/b", "-Wb") + "'");
  // The urlifier is asked once per quoted span, in the order of the spans.
  EXPECT_EQ(u.asked, (std::vector<std::string>{"-Wall", "-Wextra", "-Wa", "-Wb"}));
}

// The link goes inside the colour codes, never the other way round, however the quoted text is
// built.
TEST_F(QuotedLinks, ColourStaysOutsideTheLink) {
  pp.show_color = true;
  const std::string expected =
      "'" + quote_on + link("https://doc/all", "-Wall") + color_off + "'";
  EXPECT_EQ(fmt_with(pp, &u, "%<-Wall%>"), expected);
  EXPECT_EQ(fmt_with(pp, &u, "%qs", "-Wall"), expected);
  EXPECT_EQ(fmt_with(pp, &u, "%<-W%s%>", "all"), expected);
}

TEST_F(QuotedLinks, SpansAcrossChunks) {
  // "-W" is literal text and "all" comes from an argument, so they sit in separate chunks; the
  // urlifier still receives the joined "-Wall".
  EXPECT_EQ(fmt_with(pp, &u, "see %<-W%s%> now", "all"),
            "see '" + link("https://doc/all", "-Wall") + "' now");
  // A second cross-chunk span starts after the first link was inserted
  // in its chunk, and a one-chunk span sits between them.
  EXPECT_EQ(fmt_with(pp, &u, "%<-W%s%> %<-Wx%> %<-W%s%>", "a", "b"),
            "'" + link("https://doc/a", "-Wa") + "' '" + link("https://doc/x", "-Wx") +
                "' '" + link("https://doc/b", "-Wb") + "'");
  // Both parts come from arguments, and the link still covers the whole span.
  EXPECT_EQ(fmt_with(pp, &u, "%<%s%d%>", "-W", 3),
            "'" + link("https://doc/3", "-W3") + "'");
  pp.url_format = URL_FORMAT_ST;
  EXPECT_EQ(fmt_with(pp, &u, "%<-W%s%>", "st"),
            "'" + link("https://doc/st", "-Wst", "\33\\") + "'");
}

TEST_F(QuotedLinks, NoLinkWhenNothingToLink) {
  // Empty spans print bare quotes and never reach the urlifier.
  EXPECT_EQ(fmt_with(pp, &u, "%<%> %qs", ""), "'' ''");
  EXPECT_TRUE(u.asked.empty()); // empty spans never reach the urlifier
  // Text that is not "-W..." is still offered to the urlifier, but it returns no URL, so no link
  // is made.
  EXPECT_EQ(fmt_with(pp, &u, "%<-fno%> %<x%s%>", "y"), "'-fno' 'xy'");
  EXPECT_EQ(u.asked, (std::vector<std::string>{"-fno", "xy"}));
  u.asked.clear();
  // With URL_FORMAT_NONE the urlifier is never asked at all.
  pp.url_format = URL_FORMAT_NONE;
  EXPECT_EQ(fmt_with(pp, &u, "%<-Wall%> %qs %<-W%s%>", "-Wx", "y"),
            "'-Wall' '-Wx' '-Wy'");
  EXPECT_TRUE(u.asked.empty());
  pp.url_format = URL_FORMAT_BEL;
  // With no urlifier, even a "-W" span gets no link.
  EXPECT_EQ(fmt_with(pp, nullptr, "%<-Wall%>"), "'-Wall'");
}

// ---- Text output, prefixes and wrapping ----

// Lines of TEXT without their newlines.
std::vector<std::string> lines_of(const std::string &text) {
  // A trailing piece is always pushed, so "a\n" gives {"a", ""} and an empty text gives {""}.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  lines.push_back(text.substr(start));
  return lines;
}

TEST(Prefixes, EffectiveMaximumLength) {
  pretty_printer pp(20);
  EXPECT_EQ(pp.effective_max_length, 20);
  pp.wrap_rule = PREFIXING_RULE_EVERY_LINE;
  pp_set_prefix(&pp, xstrdup(std::string(30, 'p').c_str()));
  // A 30-character prefix on a limit of 20 leaves 20 - 30, below 32, and the expected maximum is
  // 20 + 32 = 52.
  EXPECT_EQ(pp.effective_max_length, 52);
  pp_set_prefix(&pp, xstrdup("short"));
  EXPECT_EQ(pp.effective_max_length, 52); // 20 - 5 is still below 32
  pp_set_line_maximum_length(&pp, 100);
  // With a limit of 100 the remaining 95 is not below 32, so the limit stands as it is.
  EXPECT_EQ(pp.effective_max_length, 100);
  pp.wrap_rule = PREFIXING_RULE_ONCE;
  pp_set_line_maximum_length(&pp, 20);
  // Under PREFIXING_RULE_ONCE the prefix plays no part, and 0 stays 0, which means no wrapping.
  EXPECT_EQ(pp.effective_max_length, 20);
  pp_set_line_maximum_length(&pp, 0);
  EXPECT_EQ(pp.effective_max_length, 0);
}

TEST(Prefixes, Rules) {
  const char *text = "one two three four five six seven";
  {
    pretty_printer pp(20);
    pp_set_prefix(&pp, xstrdup("pfx: "));
    pp_string(&pp, text);
    // The prefix once, then continuation lines indented by three spaces.
    EXPECT_STREQ(pp_formatted_text(&pp),
                 "pfx: one two three \n   four five six \n   seven");
  }
  {
    pretty_printer pp(20);
    pp.wrap_rule = PREFIXING_RULE_EVERY_LINE;
    pp_set_prefix(&pp, xstrdup("pfx: "));
    pp_string(&pp, text);
    for (const std::string &line : lines_of(pp_formatted_text(&pp)))
      EXPECT_EQ(line.compare(0, 5, "pfx: "), 0) << line;
  }
  {
    pretty_printer pp(20);
    pp.wrap_rule = PREFIXING_RULE_NEVER;
    pp_set_prefix(&pp, xstrdup("pfx: "));
    pp_string(&pp, text);
    // Under PREFIXING_RULE_NEVER the prefix is never printed, and lines wrap at the full 20
    // columns.
    EXPECT_STREQ(pp_formatted_text(&pp), "one two three four \nfive six seven");
  }
}

TEST(Prefixes, EmittedOncePerMessage) {
  pretty_printer pp;
  pp_set_prefix(&pp, xstrdup("p: "));
  pp_string(&pp, "a");
  // A newline inside one message gives an indented continuation, not a second prefix.
  pp_newline(&pp);
  pp_string(&pp, "b");
  EXPECT_STREQ(pp_formatted_text(&pp), "p: a\n   b");
  // With flush_to_stream off, pp_flush keeps the text in the buffer, so both messages can be read
  // back.
  pp.buffer->flush_to_stream = false;
  pp_flush(&pp); // a new message starts: the prefix is due again
  pp_newline(&pp);
  pp_string(&pp, "c");
  EXPECT_STREQ(pp_formatted_text(&pp), "p: a\n   b\np: c");
  // The caller takes the prefix string and must free it, and the printer is left with none.
  char *taken = pp_take_prefix(&pp);
  EXPECT_STREQ(taken, "p: ");
  EXPECT_EQ(pp.line_prefix, nullptr);
  free(taken);
}

TEST(Prefixes, ArgumentsAreWrappedWithTheMessage) {
  pretty_printer pp(40);
  pp.wrap_rule = PREFIXING_RULE_EVERY_LINE;
  pp_set_prefix(&pp, xstrdup("P: "));
  std::string words;
  for (int i = 0; i < 12; i++)
    words += "word" + std::to_string(i) + " ";
  // Text from %s is wrapped together with the literal parts: about 85 characters at a limit of 40
  // need at least three lines, each carrying the prefix.
  pp_printf(&pp, "start %s%d end", words.c_str(), 5);
  std::vector<std::string> lines = lines_of(pp_formatted_text(&pp));
  EXPECT_GE(lines.size(), 3u);
  for (const std::string &line : lines) {
    EXPECT_EQ(line.compare(0, 3, "P: "), 0) << line;
    EXPECT_LE(line.size(), 40u) << line;
  }
}

// Checks the wrapping rules on OUT, the wrapped form of IN, and that IN
// comes back when each inserted newline is removed (or, where it replaced
// the blank at the end of a full line, turned back into that blank).
void check_wrapped(const std::string &in, const std::string &out, int limit) {
  // Rule 1: only a line holding a single word, trailing blanks aside, may exceed the limit.
  for (const std::string &line : lines_of(out)) {
    std::string body = line;
    while (!body.empty() && body.back() == ' ')
      body.pop_back();
    if (static_cast<int>(line.size()) > limit)
      EXPECT_EQ(body.find(' '), std::string::npos) << "overlong line '" << line << "'";
  }
  // Rule 2: no newline lands right before a UTF-8 continuation byte, that is, one of the form
  // 10xxxxxx.
  for (size_t i = 0; i + 1 < out.size(); i++)
    if (out[i] == '\n')
      EXPECT_NE(static_cast<unsigned char>(out[i + 1]) & 0xC0, 0x80)
          << "newline before a continuation byte at " << i;
  // Rule 3: a two-pointer walk in which equal bytes advance both texts, and an inserted newline
  // advances only OUT, also consuming a blank in IN if it replaced one.
  size_t i = 0, j = 0;
  while (i < out.size() && j < in.size()) {
    if (out[i] == in[j]) {
      i++, j++;
    } else if (out[i] == '\n') {
      i++;
      if (in[j] == ' ')
        j++;
    } else {
      break;
    }
  }
  EXPECT_TRUE(i == out.size() && j == in.size())
      << "text not kept: in '" << in << "' out '" << out << "'";
}

TEST(Wrapping, RandomTextsKeepTheRules) {
  // A fixed seed keeps the 400 random texts the same on every run.
  std::mt19937 rng(12345);
  // Pieces of one to four bytes, so words mix ASCII with two-, three- and four-byte UTF-8
  // sequences.
  const char *const pieces[] = {
      "a",          "bb", "ccc", "\xc3\xa9", "\xe4\xb8\x80", "\xf0\x9f\x98\x80",
      "longerword", "x"};
  for (int round = 0; round < 400; round++) {
    std::string in;
    int words = 1 + static_cast<int>(rng() % 15);
    for (int w = 0; w < words; w++) {
      if (w > 0)
        in += ' ';
      int parts = 1 + static_cast<int>(rng() % 4);
      for (int k = 0; k < parts; k++)
        in += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
    }
    // The limits run from 4 to 33.
    int limit = 4 + static_cast<int>(rng() % 30);
    pretty_printer pp(limit);
    pp_string(&pp, in.c_str());
    check_wrapped(in, pp_formatted_text(&pp), limit);
  }
}

TEST(Wrapping, Cases) {
  const struct {
    int limit;
    const char *in, *out;
  } cases[] = {
      {10, "aaa bbb ccc ddd", "aaa bbb \nccc ddd"},
      {10, "averyveryverylongword x", "averyveryverylongword\nx"},
      {10, "x averyveryverylongword", "x \naveryveryverylongword"},
      {10, "line one\nline two", "line one\nline two"},
      {10, "ab\tcd", "ab cd"}, // a blank becomes one space
      {0, "no wrapping at all here", "no wrapping at all here"},
      // A blank at the end of a full line becomes the line break.
      {5, "abcde fg", "abcde\nfg"},
  };
  for (const auto &c : cases) {
    pretty_printer pp(c.limit);
    pp_string(&pp, c.in);
    EXPECT_STREQ(pp_formatted_text(&pp), c.out) << c.in;
  }
}

TEST(Wrapping, CharactersNeverSplitAUtf8Sequence) {
  pretty_printer pp(3);
  // Bytes are fed one at a time, yet the break comes after the whole é and before "c", never
  // between é's two bytes.
  for (const char *p = "ab\xc3\xa9"
                       "c\xe4\xb8\x80";
       *p != '\0'; p++)
    pp_character(&pp, static_cast<unsigned char>(*p));
  EXPECT_STREQ(pp_formatted_text(&pp), "ab\xc3\xa9\nc\xe4\xb8\x80");
}

// ---- Text output helpers ----

TEST(TextOutput, SmallWriters) {
  pretty_printer pp;
  pp_string(&pp, "a");
  // With padding_mode still 0, no space is written.
  pp_maybe_space(&pp);
  pp.padding_mode = 1;
  pp_maybe_space(&pp);
  pp_maybe_space(&pp); // the pending space was spent
  // The output shows this adding ", " after the pending space, giving "a , ".
  pp_separate_with(&pp, ',');
  pp_newline_and_indent(&pp, 2);
  pp_string(&pp, "b");
  pp_unicode_character(&pp, 0xe9);
  pp_unicode_character(&pp, 0x4e00);
  pp_unicode_character(&pp, 0x1f600);
  EXPECT_STREQ(pp_formatted_text(&pp), "a , \n  b\xc3\xa9\xe4\xb8\x80\xf0\x9f\x98\x80");
  // line_length counts the bytes since the last newline: two spaces and "b" (3), then é (2), 一 (3)
  // and 😀 (4).
  EXPECT_EQ(pp.buffer->line_length, 3 + 2 + 3 + 4);
  EXPECT_EQ(*pp_last_position_in_text(&pp), '\x80');
  // A zero second coefficient prints a plain number; a nonzero one prints both in brackets, and
  // uint16 values stay unsigned.
  pp_wide_integer(&pp, poly_int2<int64_t>{{-3, 0}});
  pp_wide_integer(&pp, poly_int2<uint64_t>{{1, 2}});
  pp_wide_integer(&pp, poly_int2<uint16_t>{{65535, 1}});
  // The 17 bytes skipped are "a , \n  b" (8) plus the nine bytes of the three encoded characters.
  EXPECT_EQ(std::string(pp_formatted_text(&pp)).substr(17), "-3[1,2][65535,1]");
  pp_clear_output_area(&pp);
  // After clearing, there is no last position, no text and no line length.
  EXPECT_EQ(pp_last_position_in_text(&pp), nullptr);
  EXPECT_STREQ(pp_formatted_text(&pp), "");
  EXPECT_EQ(pp.buffer->line_length, 0);
}

// A printer takes its chunks with its first text, so that a run that
// prints nothing touches no page for them; until then it reads as empty.
TEST(TextOutput, ChunksAreTakenWithTheFirstText) {
  const struct {
    const char *what;
    void (*first)(pretty_printer *pp);
    const char *want;
  } cases[] = {
      {"nothing", [](pretty_printer *) {}, ""},
      {"cleared", [](pretty_printer *pp) { pp_clear_output_area(pp); }, ""},
      {"a character", [](pretty_printer *pp) { pp_character(pp, 'c'); }, "c"},
      {"a message", [](pretty_printer *pp) { pp_printf(pp, "%qs %d", "x", 1); }, "'x' 1"},
      {"a copy's message",
       [](pretty_printer *pp) {
         // A copy of a printer that has printed nothing has taken no memory either.
         pretty_printer copy(*pp);
         EXPECT_EQ(obstack_memory_used(&copy.buffer->formatted_obstack), 0u);
         pp_printf(&copy, "%s", "copied");
         pp_string(pp, pp_formatted_text(&copy));
       },
       "copied"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    pretty_printer pp;
    // Before any text, neither obstack has used any memory, and there is no last position.
    EXPECT_EQ(obstack_memory_used(&pp.buffer->formatted_obstack), 0u);
    EXPECT_EQ(obstack_memory_used(&pp.buffer->chunk_obstack), 0u);
    EXPECT_EQ(pp_last_position_in_text(&pp), nullptr);
    c.first(&pp);
    EXPECT_STREQ(pp_formatted_text(&pp), c.want);
    pp_clear_output_area(&pp);
    EXPECT_STREQ(pp_formatted_text(&pp), "");
  }
}

TEST(TextOutput, FormattedTextKeepsGrowing) {
  pretty_printer pp;
  pp_string(&pp, "ab");
  EXPECT_STREQ(pp_formatted_text(&pp), "ab");
  pp_string(&pp, "c");
  // Each pp_formatted_text call returns the whole text appended so far, not just the latest part.
  EXPECT_STREQ(pp_formatted_text(&pp), "abc");
  // Text far larger than one obstack chunk.
  std::string big(100000, 'z');
  pp_string(&pp, big.c_str());
  EXPECT_EQ(std::string(pp_formatted_text(&pp)), "abc" + big);
}

TEST(TextOutput, UrlBeginAndEnd) {
  const struct {
    url_escape_format format;
    const char *with_url;
  } cases[] = {
      {URL_FORMAT_NONE, "x"},
      {URL_FORMAT_ST, "\33]8;;u\33\\x\33]8;;\33\\"},
      {URL_FORMAT_BEL, "\33]8;;u\ax\33]8;;\a"},
  };
  for (const auto &c : cases) {
    pretty_printer pp;
    pp.url_format = c.format;
    pp_begin_url(&pp, "u");
    pp_string(&pp, "x");
    pp_end_url(&pp);
    EXPECT_STREQ(pp_formatted_text(&pp), c.with_url);
    pp_clear_output_area(&pp);
    // No URL: the matching end prints nothing, the one after it does.
    pp_begin_url(&pp, nullptr);
    pp_end_url(&pp);
    EXPECT_STREQ(pp_formatted_text(&pp), "");
    pp_end_url(&pp);
    EXPECT_STREQ(pp_formatted_text(&pp), get_end_url_string(c.format));
  }
}

// ---- Whole-message entry points ----

TEST(Messages, VerbatimNeitherPrefixesNorWraps) {
  pretty_printer pp(8);
  pp.wrap_rule = PREFIXING_RULE_EVERY_LINE;
  pp_set_prefix(&pp, xstrdup("P: "));
  pp_verbatim(&pp, "%s and %d more", "some long words", 42);
  // Despite the 8-column limit and the every-line rule, verbatim output gets no prefix and no line
  // breaks.
  EXPECT_STREQ(pp_formatted_text(&pp), "some long words and 42 more");
  // The wrapping settings are as before once the call returns.
  EXPECT_EQ(pp.wrap_rule, PREFIXING_RULE_EVERY_LINE);
  EXPECT_EQ(pp.line_cutoff, 8);
}

// Only phase one runs, so the parsed chunks stay pending until pp_output_formatted_text.
void format_only(pretty_printer *pp, const char *f, ...) {
  va_list ap;
  va_start(ap, f);
  text_info text(f, &ap, 0);
  pp_format(pp, &text, nullptr);
  va_end(ap);
}

TEST(Messages, FormatsNest) {
  pretty_printer pp;
  format_only(&pp, "outer %s %d", "x", 1);
  format_only(&pp, "inner %s", "y");
  // Pending formats are output last-in first-out: the inner one first, then the outer one after
  // the "|".
  pp_output_formatted_text(&pp, nullptr);
  pp_string(&pp, "|");
  pp_output_formatted_text(&pp, nullptr);
  EXPECT_STREQ(pp_formatted_text(&pp), "inner y|outer x 1");
  // Once both have been output, no chunk array is left pending.
  EXPECT_EQ(pp.buffer->current_chunk_array, nullptr);
}

TEST(Messages, ManyMessagesReuseTheChunkObstack) {
  pretty_printer pp;
  pp_printf(&pp, "%s %d", "warm", 0);
  pp_clear_output_area(&pp);
  // The size is measured after one warm-up message, so the 1000 later messages must reuse that
  // memory, not grow it.
  size_t used = obstack_memory_used(&pp.buffer->chunk_obstack);
  for (int i = 0; i < 1000; i++) {
    pp_printf(&pp, "message %d with %qs and %<quote%>", i, "arg");
    pp_clear_output_area(&pp);
  }
  EXPECT_EQ(obstack_memory_used(&pp.buffer->chunk_obstack), used);
}

class counting_postprocessor : public pp_postprocessor {
public:
  explicit counting_postprocessor(int *count) : count(count) {}
  // Clones share the same counter, so a copy's messages count toward the same total.
  pp_postprocessor *clone() const override { return new counting_postprocessor(count); }
  void handle(pretty_printer *pp) override {
    (*count)++;
    // Runs while the directives' output still goes to the chunk obstack.
    EXPECT_EQ(pp->buffer->current_obstack, &pp->buffer->chunk_obstack);
  }
  int *count;
};

// Formats %E as "<E precision flags>" and can refuse with %F.
bool test_decoder(pretty_printer *pp, text_info *text, const char *spec, int precision,
                  bool wide, bool plus, bool hash, bool *quoted, const char **) {
  // Returning false means the directive is not handled; a later death test shows this aborts.
  if (*spec == 'F')
    return false;
  int value = va_arg(*text->argument_list, int);
  char buf[64];
  // precision, wide, plus, hash and quoted are printed as the printer decoded them from the
  // modifiers. In the expected output, l gives 1, ll 2, z 3, t 4 and w sets wide.
  snprintf(buf, sizeof buf, "<%c%d %d%d%d%d %d>", *spec, precision, wide, plus, hash,
           *quoted, value);
  pp_string(pp, buf);
  return true;
}

TEST(Messages, DecoderAndPostprocessor) {
  int handled = 0;
  pretty_printer pp;
  pp.format_decoder = test_decoder;
  pp.format_postprocessor = new counting_postprocessor(&handled);
  // In %+#qlE the q sets quoted, so the printer adds quotes around the decoder's text: '<E1 0111
  // 2>'.
  EXPECT_EQ(fmt_with(pp, nullptr, "%E %+#qlE %zE %tE %wE %llE", 1, 2, 3, 4, 5, 6),
            "<E0 0000 1> '<E1 0111 2>' <E3 0000 3> <E4 0000 4> <E0 1000 5> <E2 0000 6>");
  // The postprocessor ran once for the one message.
  EXPECT_EQ(handled, 1);

  pp.show_color = true;
  pp.url_format = URL_FORMAT_ST;
  pp.indentation = 5;
  pp_set_line_maximum_length(&pp, 40);
  pp_string(&pp, "old text");
  // The clone copies the settings and the decoder but none of the buffered text, and it gets its
  // own postprocessor through clone().
  std::unique_ptr<pretty_printer> copy(pp.clone());
  EXPECT_STREQ(pp_formatted_text(copy.get()), "");
  EXPECT_EQ(copy->line_cutoff, 40);
  EXPECT_EQ(copy->indentation, 5);
  EXPECT_TRUE(copy->show_color);
  EXPECT_EQ(copy->url_format, URL_FORMAT_ST);
  EXPECT_EQ(copy->format_decoder, test_decoder);
  ASSERT_NE(copy->format_postprocessor, nullptr);
  EXPECT_NE(copy->format_postprocessor, pp.format_postprocessor);
  copy->indentation = 0;
  EXPECT_EQ(fmt_with(*copy, nullptr, "%E", 7), "<E0 0000 7>");
  // The cloned postprocessor counts into the same int, so the total reaches 2.
  EXPECT_EQ(handled, 2);
}

// ---- Streams ----

struct memstream {
  // open_memstream is POSIX; data and size become valid only after a flush, which text() performs.
  memstream() { stream = open_memstream(&data, &size); }
  ~memstream() {
    fclose(stream);
    free(data);
  }
  std::string text() {
    fflush(stream);
    return std::string(data, size);
  }
  FILE *stream;
  char *data = nullptr;
  size_t size = 0;
};

TEST(Streams, Flushing) {
  memstream out;
  pretty_printer pp;
  pp.buffer->output_stream = out.stream;
  pp_set_prefix(&pp, xstrdup("p: "));
  pp_string(&pp, "one");
  // Writing the line to the stream empties the buffer and marks the prefix as not yet emitted, so
  // the next message starts with it again.
  pp_newline_and_flush(&pp);
  EXPECT_EQ(out.text(), "p: one\n");
  EXPECT_STREQ(pp_formatted_text(&pp), "");
  EXPECT_FALSE(pp.prefix_emitted);

  pp.buffer->flush_to_stream = false;
  pp_string(&pp, "two");
  // With flush_to_stream off, pp_flush writes nothing; pp_really_flush then writes regardless.
  pp_flush(&pp);
  EXPECT_EQ(out.text(), "p: one\n");
  EXPECT_STREQ(pp_formatted_text(&pp), "p: two");
  pp_really_flush(&pp);
  EXPECT_EQ(out.text(), "p: one\np: two");
}

TEST(Streams, DotLabels) {
  const char *text = "a\"b\\c|{d} <e>\n&f";
  {
    memstream out;
    pretty_printer pp;
    pp.buffer->output_stream = out.stream;
    pp_string(&pp, text);
    // In record form, |, {, }, the space, < and > are escaped as well as quotes and backslashes,
    // and a newline becomes \l followed by an escaped newline; the buffer is emptied after
    // writing.
    pp_write_text_as_dot_label_to_stream(&pp, true);
    std::string record = out.text();
    EXPECT_EQ(record, "a\\\"b\\\\c\\|\\{d\\}\\ \\<e\\>\\l\\\n&f");
    EXPECT_STREQ(pp_formatted_text(&pp), "");
    pp_string(&pp, text);
    pp_write_text_as_dot_label_to_stream(&pp, false);
    // Outside record form, only quotes, backslashes and newlines change.
    EXPECT_EQ(out.text().substr(record.size()), "a\\\"b\\\\c|{d} <e>\\l\\\n&f");
  }
  {
    memstream out;
    pretty_printer pp;
    pp.buffer->output_stream = out.stream;
    pp_string(&pp, text);
    pp_write_text_as_html_like_dot_to_stream(&pp);
    // The HTML-like form escapes ", < and & as entities and leaves backslashes and newlines as
    // they are.
    EXPECT_EQ(out.text(), "a&quot;b\\c|{d} &lt;e&gt;\n&amp;f");
  }
}

// ---- UTF-8 and identifiers ----

TEST(Utf8, Decoding) {
  const struct {
    const char *bytes;
    size_t len;
    size_t expect_len;
    unsigned int expect_value;
  } cases[] = {
      {"A", 1, 1, 'A'},
      {"\xc3\xa9", 2, 2, 0xe9},
      {"\xe4\xb8\x80", 3, 3, 0x4e00},
      {"\xf0\x9f\x98\x80", 4, 4, 0x1f600},
      {"\xf8\x88\x80\x80\x80", 5, 5, 0x200000},
      {"\xfc\x84\x80\x80\x80\x80", 6, 6, 0x4000000},
      {"\xef\xbf\xbf", 3, 3, 0xffff},
      {"\xc3\xa9", 1, 0, 0xffffffff}, // cut short
      {"\x80", 1, 0, 0xffffffff},     // continuation byte first
      {"\xfe\x80\x80\x80\x80\x80\x80", 7, 0, 0xffffffff},
      {"\xc3\x41", 2, 0, 0xffffffff},         // bad continuation
      {"\xc1\xbf", 2, 0, 0xffffffff},         // overlong two-byte
      {"\xe0\x9f\xbf", 3, 0, 0xffffffff},     // overlong three-byte
      {"\xf0\x8f\xbf\xbf", 4, 0, 0xffffffff}, // overlong four-byte
      {"\xf8\x87\xbf\xbf\xbf", 5, 0, 0xffffffff},
      {"\xfc\x83\xbf\xbf\xbf\xbf", 6, 0, 0xffffffff},
      {"\xed\xa0\x80", 3, 0, 0xffffffff}, // surrogate
      {"\xed\xbf\xbf", 3, 0, 0xffffffff},
  };
  // decode_utf8_char returns the bytes consumed, reading no more than len. On any error it returns
  // 0 and sets the value to 0xffffffff, and it accepts the five- and six-byte forms.
  for (const auto &c : cases) {
    unsigned int value = 0;
    size_t len =
        decode_utf8_char(reinterpret_cast<const unsigned char *>(c.bytes), c.len, &value);
    EXPECT_EQ(len, c.expect_len) << testing::PrintToString(c.bytes);
    EXPECT_EQ(value, c.expect_value) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8, IdentifiersForTheLocale) {
  const char *ascii = "plain_id";
  // Text that needs no change comes back as the same pointer, not as a copy.
  EXPECT_EQ(identifier_to_locale(ascii), ascii);
  const char *empty = "";
  EXPECT_EQ(identifier_to_locale(empty), empty);
  const struct {
    const char *in, *out;
  } cases[] = {
      {"caf\xc3\xa9", "caf\\U000000e9"},
      {"\xf0\x9f\x98\x80x", "\\U0001f600x"},
      {"a\x01z", "a\\001z"},
      {"bad\xff", "bad\\377"},
      // One invalid byte makes every non-printable byte octal.
      {"\xc3\xa9\xff", "\\303\\251\\377"},
      {"\xc2\x85", "\\302\\205"}, // a C1 control character
  };
  for (const auto &c : cases) {
    // A changed result is a new string and must be released with identifier_to_locale_free.
    const char *out = identifier_to_locale(c.in);
    EXPECT_STREQ(out, c.out);
    identifier_to_locale_free(const_cast<char *>(out));
  }
  // The result has one space per character of the argument, and the caller frees it.
  char *spaces = get_spaces("four");
  EXPECT_STREQ(spaces, "    ");
  free(spaces);
}

// ---- Malformed formats ----

void format_and_discard(const char *f, ...) {
  pretty_printer pp;
  va_list ap;
  va_start(ap, f);
  text_info text(f, &ap, 0);
  pp_format(&pp, &text, nullptr);
  pp_output_formatted_text(&pp, nullptr);
  va_end(ap);
}

TEST(MalformedDeathTest, InternalErrors) {
  // With 30 directives this format is named as 61 chunks and the bare 30 below as 60; the trailing
  // "x" is what pushes it over the limit.
  std::string sixty_one_chunks;
  for (int i = 0; i < 30; i++)
    sixty_one_chunks += "%d";
  sixty_one_chunks += "x";
  int event = -1;
  const struct {
    const char *format;
  } cases[] = {
      {"trailing %"},
      {"%1$s %s"}, // numbered then unnumbered
      {"%s %1$s"}, // unnumbered then numbered
      {"%31$s"},   // beyond 30
      {"%0$s"},
      {"%1$s %1$s"}, // used twice
      {"%2$s"},      // argument 1 has no directive
      {"%3d"},       // width without $
      {"%.5d"},      // precision only for strings
      {"%.*d"},
      {"%2$.*2$s"}, // precision must be the argument before
      {"%q"},
      {"%qqs"},
      {"%lllu"},
      {"%lzu"},
      {"%wlu"},
      {"%zwu"},
      {"%tzu"},
      {"%##d"},
      {"%k"}, // unknown conversion, no decoder
      {sixty_one_chunks.c_str()},
  };
  for (const auto &c : cases) {
    // Each format must abort with "internal compiler error" on stderr; the spare arguments give
    // every directive something to consume before it reaches the check.
    EXPECT_EXIT(format_and_discard(c.format, "a", "b", "c", 1, 2, 3),
                testing::KilledBySignal(SIGABRT), "internal compiler error")
        << c.format;
  }
  // A negative event number aborts as well.
  EXPECT_EXIT(format_and_discard("%@", &event), testing::KilledBySignal(SIGABRT),
              "internal compiler error");
  // A decoder that declines a directive makes the printer abort.
  EXPECT_EXIT(
      {
        pretty_printer pp;
        pp.format_decoder = test_decoder;
        pp_printf(&pp, "%F", 1);
      },
      testing::KilledBySignal(SIGABRT), "internal compiler error");
  // A url_format outside the enum aborts as soon as a link is begun.
  EXPECT_EXIT(
      {
        pretty_printer pp;
        pp.url_format = static_cast<url_escape_format>(3);
        pp_begin_url(&pp, "u");
      },
      testing::KilledBySignal(SIGABRT), "internal compiler error");
}

TEST(MalformedDeathTest, SixtyChunksAreAllowed) {
  std::string sixty;
  for (int i = 0; i < 30; i++)
    sixty += "%d";
  pretty_printer pp;
  // Thirty directives with thirty arguments is the largest format that still prints.
  pp_printf(&pp, sixty.c_str(), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
            18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30);
  EXPECT_STREQ(pp_formatted_text(&pp),
               "123456789101112131415161718192021222324252627282930");
}

} // namespace
