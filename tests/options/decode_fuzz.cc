// Fuzz target: the first byte chooses the language mask, the rest is a
// command line with words separated by NUL bytes. Decoding must not crash
// and every decoded option must be well formed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "options/option_decode.h"
#include "options/option_state.h"
#include "options/option_table.h"
#include "support/obstack.h"

namespace {

// Aborts instead of asserting, so a broken invariant counts as a crash in any build.
void check(bool ok) {
  if (!ok)
    abort();
}

// The first byte modulo the array's length picks one of six masks. For example, a byte of 7 gives
// 7 % 6 = 1, which picks OPTF_COMMON.
const unsigned masks[] = {OPTF_DRIVER,
                          OPTF_COMMON,
                          OPTF_COMMON | 0x8,
                          OPTF_COMMON | 0x40,
                          OPTF_TARGET | OPTF_PARAMS,
                          0x3fff};

// A decoded entry's index must be either a real row or a special index above OPTIDX_COUNT;
// OPTIDX_COUNT itself is excluded. It must also have one to four canonical words.
void check_decoded(const cl_decoded_option &d) {
  size_t idx = d.option_index;
  check(idx < OPTIDX_COUNT || (idx > OPTIDX_COUNT && idx <= OPTIDX_INPUT_FILE));
  check(d.original_text != nullptr);
  check(d.canonical_word_count >= 1 && d.canonical_word_count <= 4);
  // Ignored and removed-warning entries need only the checks above.
  if (idx == OPTIDX_IGNORE || idx == OPTIDX_WARN_REMOVED)
    return;
  for (size_t i = 0; i < d.canonical_word_count; i++)
    check(d.canonical_words[i] != nullptr || (d.error_bits & OPTERR_MISSING_ARG));
  // A row that takes a joined or separate argument but has none must be explained by a
  // missing-argument error, by being an alias, or by its no-argument-in-driver trait.
  if (idx < cl_options_count && d.arg_text == nullptr)
    check(!(cl_options[idx].option_flags & (OPTF_JOINED | OPTF_SEPARATE)) ||
          (d.error_bits & OPTERR_MISSING_ARG) ||
          cl_options[idx].alias_index != OPTIDX_COUNT ||
          (cl_options[idx].argument_traits & OPTT_NO_ARG_IN_DRIVER));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  // Sets up the obstack on the first call only. Later calls rely on the reset at the end of the
  // previous input.
  if (opts_obstack.chunk == nullptr)
    init_opts_obstack();
  unsigned mask = masks[data[0] % (sizeof masks / sizeof masks[0])];

  std::vector<std::string> words = {"tolvar"};
  std::string word;
  // Each NUL ends a word, so adjacent NULs give empty words. The last word is always pushed, so
  // the single input byte "\x00" yields {"tolvar", ""}.
  for (size_t i = 1; i < size; i++) {
    if (data[i] == '\0') {
      words.push_back(word);
      word.clear();
    } else {
      word += char(data[i]);
    }
  }
  words.push_back(word);

  // The pointers address the strings in words, which is not changed afterwards, so they stay
  // valid. A null ends the list.
  std::vector<char *> argv;
  for (std::string &w : words)
    argv.push_back(&w[0]);
  argv.push_back(nullptr);

  cl_decoded_option *decoded;
  unsigned count;
  decode_cmdline_options_to_array(unsigned(words.size()), argv.data(), mask, &decoded,
                                  &count);
  // At least the program name is decoded, and at most six entries per word.
  check(count >= 1 && count <= words.size() + 5 * words.size());
  check(decoded[0].option_index == OPTIDX_PROGRAM_NAME);
  for (unsigned i = 0; i < count; i++)
    check_decoded(decoded[i]);
  free(decoded);
  // Decoding's strings are never freed one by one; start afresh.
  obstack_free(&opts_obstack, nullptr);
  // Reinitialises so the next input finds a live chunk.
  init_opts_obstack();
  return 0;
}
