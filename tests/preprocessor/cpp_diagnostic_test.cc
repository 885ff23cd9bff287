// The diagnostic funnel: every entry point's level, reason and location,
// the column override, the errno texts, the host's answer passed back, and
// a reader without a callback.
#include "preprocessor/cpp_diagnostic.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "preprocessor/cpp_reader.h"
#include "preprocessor/locations/rich_location.h"
#include "tests/preprocessor/line_table_fixture.h"

namespace {

// One delivered message: what the funnel passed to the callback, with its column taken from the
// first expanded location and its text already formatted.
struct seen {
  int level, reason;
  location_t loc;
  int column;
  std::string text;
};
// The callback is a plain function, so what it sees goes to this file-level state. SetUp resets
// that state before every test.
std::vector<seen> messages;
// The callback returns this value to the funnel. HostAnswerComesBack shows the value coming back
// out of the public entry points.
bool answer = true;

bool record(cpp_reader *, cpp_diagnostic_level level, cpp_warning_reason reason,
            rich_location *richloc, const char *msgid, va_list *ap) {
  char buf[512];
  // Formats the message with its arguments. Text longer than 511 characters is cut off by
  // vsnprintf.
  vsnprintf(buf, sizeof buf, msgid, *ap);
  messages.push_back(
      {level, reason, richloc->get_loc(), richloc->get_expanded_location(0).column, buf});
  return answer;
}

// The reader is a zero-initialised struct rather than one made by cpp_create_reader. Only its line
// table and diagnostic callback are set, which is all the funnel needs here.
struct Funnel : testing::Test {
  one_file_line_table table{"f.c", 0, 100};
  cpp_reader pfile = {};
  void SetUp() override {
    messages.clear();
    answer = true;
    pfile.line_table = &table.set;
    pfile.cb.diagnostic = record;
  }
};

// The expected table shows the rules. Entry points without a location report at 0 with column 0.
// The error forms carry REASON_NONE. The warning, pedantic and system-header forms map to their
// own levels. A nonzero column argument (12) overrides the column of "at", which is 7; zero keeps
// it.
TEST_F(Funnel, LevelsReasonsAndLocations) {
  location_t at = table.pos(3, 7);
  cpp_error(&pfile, LEVEL_ERROR, "e %d", 1);
  cpp_warning(&pfile, REASON_TRIGRAPHS, "w");
  cpp_pedwarning(&pfile, REASON_PEDANTIC, "p");
  cpp_warning_syshdr(&pfile, REASON_UNDEF, "s");
  cpp_error_with_line(&pfile, LEVEL_FATAL, at, 0, "el");
  cpp_warning_with_line(&pfile, REASON_COMMENT, at, 12, "wl");
  cpp_pedwarning_with_line(&pfile, REASON_LONG_LONG, at, 0, "pl");
  cpp_warning_with_line_syshdr(&pfile, REASON_BIDI_CHARS, at, 0, "sl");
  cpp_error_at(&pfile, LEVEL_NOTE, at, "ea");
  // The rich_location overloads report at the caller's own rich location, here built around "at".
  rich_location rich(&table.set, at);
  cpp_error_at(&pfile, LEVEL_INTERNAL, &rich, "er");
  cpp_warning_at(&pfile, REASON_UNICODE, &rich, "wr");
  cpp_pedwarning_at(&pfile, REASON_INVALID_UTF8, &rich, "pr");
  struct {
    int level, reason;
    bool at_location;
    int column;
    const char *text;
  } expected[] = {
      // clang-format off
      {LEVEL_ERROR, REASON_NONE, false, 0, "e 1"},
      {LEVEL_WARNING, REASON_TRIGRAPHS, false, 0, "w"},
      {LEVEL_PEDANTIC, REASON_PEDANTIC, false, 0, "p"},
      {LEVEL_SYSTEM_WARNING, REASON_UNDEF, false, 0, "s"},
      {LEVEL_FATAL, REASON_NONE, true, 7, "el"},
      {LEVEL_WARNING, REASON_COMMENT, true, 12, "wl"},
      {LEVEL_PEDANTIC, REASON_LONG_LONG, true, 7, "pl"},
      {LEVEL_SYSTEM_WARNING, REASON_BIDI_CHARS, true, 7, "sl"},
      {LEVEL_NOTE, REASON_NONE, true, 7, "ea"},
      {LEVEL_INTERNAL, REASON_NONE, true, 7, "er"},
      {LEVEL_WARNING, REASON_UNICODE, true, 7, "wr"},
      {LEVEL_PEDANTIC, REASON_INVALID_UTF8, true, 7, "pr"},
      // clang-format on
  };
  // ASSERT stops the test before the loop can index past the end of expected.
  ASSERT_EQ(messages.size(), std::size(expected));
  for (size_t i = 0; i < messages.size(); i++) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(messages[i].level, expected[i].level);
    EXPECT_EQ(messages[i].reason, expected[i].reason);
    // Before any token is lexed the current location is 0.
    EXPECT_EQ(messages[i].loc, expected[i].at_location ? at : 0u);
    EXPECT_EQ(messages[i].column, expected[i].column);
    EXPECT_EQ(messages[i].text, expected[i].text);
  }
}

// Each errno message is the given name, then ": ", then strerror of errno at the time of the call.
// An empty file name is reported as "stdout", and the location passed in is kept.
TEST_F(Funnel, ErrnoTexts) {
  errno = ENOENT;
  cpp_errno(&pfile, LEVEL_ERROR, "opening");
  errno = ENOSPC;
  cpp_errno_filename(&pfile, LEVEL_ERROR, "", table.pos(1, 1));
  errno = EACCES;
  cpp_errno_filename(&pfile, LEVEL_WARNING, "out.d", 0);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].text, std::string("opening: ") + strerror(ENOENT));
  EXPECT_EQ(messages[1].text, std::string("stdout: ") + strerror(ENOSPC));
  EXPECT_EQ(messages[1].loc, table.pos(1, 1));
  EXPECT_EQ(messages[2].text, std::string("out.d: ") + strerror(EACCES));
}

// The funnel hands back whatever the callback answered, whatever the level is.
TEST_F(Funnel, HostAnswerComesBack) {
  answer = false;
  EXPECT_FALSE(cpp_warning(&pfile, REASON_MULTICHAR, "suppressed"));
  EXPECT_FALSE(cpp_error(&pfile, LEVEL_ERROR, "suppressed too"));
  answer = true;
  EXPECT_TRUE(cpp_pedwarning(&pfile, REASON_PEDANTIC, "shown"));
}

// Traditional mode reports at the line table's highest line, and inside a
// directive at the directive's line (the scanned line has moved the table
// on by then).
TEST_F(Funnel, TraditionalModeUsesTheHighestLine) {
  pfile.opts.traditional_mode = true;
  // Nothing is in a directive yet, so the message is placed at highest_line.
  cpp_error(&pfile, LEVEL_ERROR, "t");
  EXPECT_EQ(messages.at(0).loc, table.set.highest_line);
  // With in_directive set, directive_line is used instead. The NE check makes sure the two
  // locations differ, so that the test can tell them apart.
  pfile.state.in_directive = 1;
  pfile.directive_line = table.pos(2, 1);
  cpp_error(&pfile, LEVEL_ERROR, "in a directive");
  EXPECT_EQ(messages.at(1).loc, table.pos(2, 1));
  EXPECT_NE(messages.at(1).loc, table.set.highest_line);
}

// With no callback there is nowhere to deliver the message, and the funnel dies with an internal
// compiler error.
TEST_F(Funnel, MissingCallbackIsAnInternalError) {
  pfile.cb.diagnostic = nullptr;
  EXPECT_DEATH(cpp_error(&pfile, LEVEL_ERROR, "lost"), "internal compiler error");
}

} // namespace
