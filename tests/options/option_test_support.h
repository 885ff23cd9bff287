// Shared pieces of the option tests: argument vectors, a fresh diagnostic
// context with standard error captured, and fresh option records.
#ifndef TESTS_OPTIONS_OPTION_TEST_SUPPORT_H
#define TESTS_OPTIONS_OPTION_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/diagnostic.h"
#include "options/common_handler.h"
#include "options/finish_options.h"
#include "options/opt_levels.h"
#include "options/option_decode.h"
#include "options/option_state.h"
#include "options/option_table.h"
#include "support/obstack.h"
#include "tests/support/capture_output.h"

// A null-terminated, writable argument vector.
struct Words {
  std::vector<std::string> storage;
  std::vector<char *> argv;
  Words(std::initializer_list<const char *> words) {
    for (const char *w : words)
      storage.emplace_back(w);
    for (std::string &s : storage)
      argv.push_back(&s[0]);
    argv.push_back(nullptr);
  }
  unsigned argc() const { return unsigned(argv.size() - 1); }
};

class OptionsWithDiagnostics : public testing::Test {
protected:
  tolvar_options opts{}, opts_set{};

  void SetUp() override {
    if (opts_obstack.chunk == nullptr)
      init_opts_obstack();
    init_options_struct(&opts, &opts_set);
    progname = "tolvar";
    global_dc->initialize(int(cl_options_count));
  }
  void TearDown() override {
    capture_stderr();
    global_dc->finish();
    captured_stderr();
  }

  static void capture() { capture_stderr(); }
  static std::string captured() { return captured_stderr(); }

  int *int_var(size_t opt, tolvar_options *o) {
    return static_cast<int *>(option_flag_var(opt, o));
  }
};

// A compiler proper reading its command line through the common handler:
// unknown options are reported, options of other languages pass quietly.
class CompilerOptions : public OptionsWithDiagnostics {
protected:
  cl_option_handlers handlers{};
  // Arguments live as long as the options that point into them.
  std::vector<std::vector<std::string>> command_lines;

  static bool report_unknown(const cl_decoded_option *) { return true; }
  static void ignore_wrong_language(const cl_decoded_option *, unsigned) {}

  void SetUp() override {
    OptionsWithDiagnostics::SetUp();
    handlers.unknown_option_hook = report_unknown;
    handlers.wrong_language_hook = ignore_wrong_language;
    handlers.handler_count = 1;
    handlers.handler_entries[0] = {common_handle_option, OPTF_COMMON};
  }

  // Decodes WORDS (after the program name) under MASK and handles them, with
  // the -O levels first when LEVELS and option finishing after when FINISH;
  // returns what was printed.
  std::string read_command_line(std::initializer_list<const char *> words, unsigned mask,
                                bool levels = false, bool finish = false) {
    std::vector<const char *> all = {"tolvar"};
    all.insert(all.end(), words.begin(), words.end());
    command_lines.emplace_back(all.begin(), all.end());
    std::vector<std::string> &storage = command_lines.back();
    std::vector<char *> argv;
    for (std::string &s : storage)
      argv.push_back(&s[0]);
    argv.push_back(nullptr);
    cl_decoded_option *decoded;
    unsigned count;
    decode_cmdline_options_to_array(unsigned(storage.size()), argv.data(), mask, &decoded,
                                    &count);
    capture();
    if (levels)
      default_options_optimization(&opts, &opts_set, decoded, count, NO_LOCATION, mask,
                                   &handlers, global_dc);
    for (unsigned i = 1; i < count; i++)
      read_cmdline_option(&opts, &opts_set, &decoded[i], NO_LOCATION, mask, &handlers,
                          global_dc);
    if (finish)
      finish_options(&opts, &opts_set, NO_LOCATION);
    free(decoded);
    return captured();
  }
};

#endif
