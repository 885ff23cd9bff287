// Runs specs against a started driver with a recorder in place of child
// execution, and spec lists and spec-function tables made by the test.
#ifndef TESTS_DRIVER_SPEC_HARNESS_H
#define TESTS_DRIVER_SPEC_HARNESS_H

#include <cstring>
#include <string>
#include <vector>

#include "driver/child_execution.h"
#include "driver/spec_interpreter.h"
#include "driver/spec_tables.h"

// The commands execute was given, one line each, words in brackets.
inline std::string &executed() {
  static std::string commands;
  return commands;
}

inline std::string words_of(const vec<const char *> &words) {
  std::string text;
  for (const char *w : words)
    text += std::string("[") + w + "]";
  return text;
}

inline int record_command() {
  executed() += words_of(spec_state.argbuf) + "\n";
  return 0;
}

// Puts NAME with VALUE at the head of the spec list.
inline void define_spec(const char *name, const char *value) {
  spec_entry *e = new spec_entry{};
  e->name = name;
  e->name_len = static_cast<int>(strlen(name));
  e->own_value = value;
  e->value = &e->own_value;
  e->next = specs;
  specs = e;
}

// What do_spec ran for SPEC; a failing result follows as "=N".
inline std::string run_spec(const char *spec) {
  executed().clear();
  execute_hook = record_command;
  int value = do_spec(spec);
  std::string text = executed();
  if (value)
    text += "=" + std::to_string(value);
  return text;
}

// The words do_spec_2 collected for SPEC (running what its newlines end).
inline std::string expand_words(const char *spec) {
  executed().clear();
  execute_hook = record_command;
  int value = do_spec_2(spec, nullptr);
  std::string text = words_of(spec_state.argbuf);
  if (value)
    text += "=" + std::to_string(value);
  return text;
}

#endif
