// Runs a personality's rewrite on a decoded command line and renders the
// result one option per string, its canonical words joined by spaces.
#ifndef TESTS_DRIVER_PERSONALITY_HARNESS_H
#define TESTS_DRIVER_PERSONALITY_HARNESS_H

#include <cstdlib>
#include <string>
#include <vector>

#include "driver/personality.h"
#include "options/option_decode.h"
#include "options/option_state.h"
#include "options/option_table.h"

struct rewrite_result {
  std::vector<std::string> options;
  int added_libraries;
};

inline std::string render_option(const cl_decoded_option &o) {
  std::string s;
  for (size_t k = 0; k < o.canonical_word_count; k++) {
    if (k)
      s += ' ';
    s += o.canonical_words[k];
  }
  return s;
}

// WORDS (the program name first) decoded as the drivers decode them; the
// options point into WORDS, which must outlive them.
inline void decode_words(std::vector<std::string> &words, cl_decoded_option **decoded,
                         unsigned *count) {
  std::vector<char *> argv;
  for (std::string &w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  static bool ready = (init_opts_obstack(), true);
  (void)ready;
  decode_cmdline_options_to_array(unsigned(words.size()), argv.data(), OPTF_DRIVER,
                                  decoded, count);
}

inline rewrite_result rewrite(std::vector<std::string> words) {
  words.insert(words.begin(), "driver");
  cl_decoded_option *decoded = nullptr;
  unsigned count = 0;
  decode_words(words, &decoded, &count);
  rewrite_result r{{}, 0};
  cl_decoded_option *before = decoded;
  lang_specific_driver(&decoded, &count, &r.added_libraries);
  for (unsigned i = 1; i < count; i++)
    r.options.push_back(render_option(decoded[i]));
  // The personality may keep its rewritten array; only the incoming one is ours.
  free(before);
  return r;
}

#endif
