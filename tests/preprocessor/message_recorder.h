// A reader's diagnostics kept as (level, formatted text) pairs, for tests
// that check what was reported.
#ifndef TESTS_PREPROCESSOR_MESSAGE_RECORDER_H
#define TESTS_PREPROCESSOR_MESSAGE_RECORDER_H

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "preprocessor/cpp_reader.h"

using msgs = std::vector<std::pair<int, std::string>>;

// What record_message has seen; a test clears it before it starts.
inline msgs messages;

inline bool record_message(cpp_reader *, cpp_diagnostic_level level, cpp_warning_reason,
                           rich_location *, const char *msgid, va_list *ap) {
  char buf[1024];
  vsnprintf(buf, sizeof buf, msgid, *ap);
  messages.push_back({level, buf});
  return true;
}

#endif
