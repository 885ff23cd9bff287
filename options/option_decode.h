// Decoding of command-line words into options, and their canonical forms.
#ifndef OPTIONS_OPTION_DECODE_H
#define OPTIONS_OPTION_DECODE_H

#include <cstddef>
#include <cstdint>

struct cl_option;

// error_bits of a decoded option: problems found while decoding, reported
// only when the option is handled.
constexpr int OPTERR_DISABLED = 0x01;
constexpr int OPTERR_MISSING_ARG = 0x02;
constexpr int OPTERR_WRONG_LANG = 0x04;
constexpr int OPTERR_BAD_INTEGER = 0x08;
constexpr int OPTERR_OUT_OF_RANGE = 0x10;
constexpr int OPTERR_BAD_ENUM = 0x20;
constexpr int OPTERR_NEGATED = 0x40;
constexpr int OPTERR_BAD_ENUM_SET = 0x80;

struct cl_decoded_option {
  size_t option_index;
  const char *warning_text;
  // The argument; the whole word of an unknown option; an input file name.
  const char *arg_text;
  const char *original_text;
  const char *canonical_words[4];
  size_t canonical_word_count;
  int64_t option_value;
  // The bits an enumeration-set argument covers.
  int64_t value_mask;
  int error_bits;
};

// One way of respelling an option that is not in the table as written.
struct option_map_entry {
  const char *first_word_prefix;
  const char *second_word; // null: one word; "": any following word
  const char *new_prefix;
  bool another_char_needed;
  bool negated;
};

extern const option_map_entry option_map[];
extern const size_t option_map_count;

// Decodes ARGV[0..ARGC) (ARGV[0] the program name, ARGV[ARGC] null) into a
// new xmalloc'd array, pruned of cancelled options. "--param X" is rewritten
// in ARGV itself.
void decode_cmdline_options_to_array(unsigned argc, char **argv, unsigned lang_mask,
                                     cl_decoded_option **decoded_options,
                                     unsigned *decoded_options_count);

// Decodes the option at ARGV[0] (ARGV ends with a null); returns the number
// of words used.
unsigned decode_cmdline_option(const char *const *argv, unsigned lang_mask,
                               cl_decoded_option *decoded);

void generate_option(size_t opt_index, const char *arg, int64_t value, unsigned lang_mask,
                     cl_decoded_option *decoded);
void generate_option_input_file(const char *file, cl_decoded_option *decoded);
void generate_canonical_option(size_t opt_index, const char *arg, int64_t value,
                               cl_decoded_option *decoded);

// The value of a decimal (or, without units, prefixed) integer, or -1 with
// *ERR set: ERANGE for a number above INT64_MAX, EINVAL for anything else.
// A number with a size unit that comes to more than INT64_MAX gives -1
// with *ERR 0.
int64_t integral_argument(const char *arg, int *err, bool byte_size_suffix);

// The decoding error bits for an integer argument of OPTION that
// integral_argument refused with ERR. A number too big to read gets the
// error of any value past the option's limit: its range, else the size of
// its 32-bit variable (*VALUE becomes INT64_MAX for storing to report),
// else that of an unreadable number.
int integer_argument_error(const cl_option *option, int err, int64_t *value);

// The strings one after another, on opts_obstack; the list ends with null.
char *opts_concat(const char *first, ...);

// The option_map prefix that starts TEXT[0..LEN) and, in *NEW_PREFIX, what it
// stands for; null when none does.
const char *get_option_prefix_remapping(const char *text, size_t len,
                                        const char **new_prefix);

// Whether option NEXT (or the cycle it starts from ORIG_NEXT) cancels an
// earlier OPT.
bool cancel_option(size_t opt, size_t next, size_t orig_next);

#endif
