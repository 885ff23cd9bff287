// The C++ personality of vemmix: C-style inputs are compiled as C++, and a
// link gets the C++ standard library with the math and C library words
// moved behind it.
#include <cstdlib>
#include <cstring>

#include "driver/personality.h"
#include "options/option_decode.h"
#include "options/option_table.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"

int lang_specific_extra_outfiles = 0;

namespace {

// These are distinct bits, ORed into one flag word per command-line word.
constexpr int ARG_LANG_BRACKET = 0x2;
constexpr int ARG_MATH_LIB = 0x4;
constexpr int ARG_C_LIB = 0x8;
constexpr int ARG_DROP = 0x10;

// The name must be strictly longer than the suffix, so ".h" on its own is not a header name. For
// "a.hh", the last three characters are compared with ".hh".
bool ends_with(const char *name, size_t len, const char *suffix) {
  size_t n = strlen(suffix);
  return len > n && strcmp(name + len - n, suffix) == 0;
}

bool is_header_name(const char *name, size_t len) {
  static const char *const suffixes[] = {".H",   ".h",   ".hpp", ".hp", ".hxx",
                                         ".h++", ".HPP", ".tcc", ".hh"};
  for (const char *s : suffixes)
    if (ends_with(name, len, s))
      return true;
  return false;
}

bool is_cxx_language(const char *lang) {
  return strcmp(lang, "c++") == 0 || strcmp(lang, "c++-cpp-output") == 0 ||
         strcmp(lang, "objective-c++") == 0 ||
         strcmp(lang, "objective-c++-cpp-output") == 0;
}

// Every generated word is built with value 1 and marked as coming from the driver.
void generate(cl_decoded_option *out, size_t index, const char *arg) {
  generate_option(index, arg, 1, OPTF_DRIVER, out);
}

} // namespace

void lang_specific_driver(cl_decoded_option **options, unsigned *count,
                          int *added_libraries) {
  cl_decoded_option *in = *options;
  unsigned argc = *count;
  // There is one zeroed flag word per input word; index 0, the program name, is never flagged.
  int *flags = static_cast<int *>(xcalloc(argc, sizeof(int)));
  // library is -1 for no link, 0 for undecided, 1 to link and 2 for static. Once it is -1 it stays
  // there, because later cases change it only from 0 or from anything but -1.
  int library = 0;
  // -stdlib= replaces the default family; only family 2 selects c++ and c++abi.
  int family = 1;
  bool contracts = false;
  bool language_given = false;
  unsigned added = 0;

  for (unsigned i = 1; i < argc; i++) {
    const cl_decoded_option &o = in[i];
    // A word missing its argument gets no flag and is copied through unchanged.
    if (o.error_bits & OPTERR_MISSING_ARG)
      continue;
    const char *arg = o.arg_text;
    switch (o.option_index) {
    case OPT_nostdlibxx:
      // -nostdlib++ is removed from the output and turns off the added libraries.
      flags[i] |= ARG_DROP;
      library = -1;
      break;
    case OPT_nostdlib:
    case OPT_nodefaultlibs:
    case OPT_c:
    case OPT_r:
    case OPT_S:
    case OPT_E:
    case OPT_M:
    case OPT_MM:
    case OPT_fsyntax_only:
      library = -1;
      break;
    case OPT_fcontracts:
      contracts = true;
      break;
    case OPT_l:
      if (arg[0] == '\0')
        flags[i] |= ARG_MATH_LIB;
      else if (strcmp(arg, "c") == 0)
        flags[i] |= ARG_C_LIB;
      else if (library == 0)
        library = 1;
      break;
    case OPT_Wl_:
    case OPT_Xlinker:
      if (library == 0)
        library = 1;
      break;
    // A static request becomes 2, which is still above 0, so the same libraries are added.
    case OPT_static_libcorvix:
      if (library != -1)
        library = 2;
      break;
    case OPT_stdlib_eq:
      family = static_cast<int>(o.option_value);
      break;
    case OPT_x:
      // A language holds for every input after it until the next -x;
      // "none" hands the inputs back to their suffixes.
      language_given = strcmp(arg, "none") != 0;
      if (library == 0 && is_cxx_language(arg))
        library = 1;
      break;
    case OPTIDX_INPUT_FILE: {
      // Names shorter than two characters are ignored. "foo.c" (length 5, '.' then 'c') gets
      // brackets and two more output slots.
      size_t len = strlen(arg);
      if (len < 2)
        break;
      if (language_given)
        break;
      if (len > 2 && arg[len - 2] == '.' &&
          (arg[len - 1] == 'c' || arg[len - 1] == 'h' || arg[len - 1] == 'i')) {
        flags[i] |= ARG_LANG_BRACKET;
        added += 2;
      }
      // Any input that is not a header name turns an undecided link on; a two-character name
      // always counts as a source.
      if (library == 0 && (len == 2 || !is_header_name(arg, len)))
        library = 1;
      break;
    }
    default:
      break;
    }
  }

  // Room for every word, the brackets, three library words and the two
  // held-back words.
  unsigned capacity = argc + added + 3 + 2;
  cl_decoded_option *out =
      static_cast<cl_decoded_option *>(xmalloc(capacity * sizeof(cl_decoded_option)));
  const cl_decoded_option *math = nullptr;
  const cl_decoded_option *c_lib = nullptr;
  unsigned j = 0;
  // The program name always stays first.
  out[j++] = in[0];
  for (unsigned i = 1; i < argc; i++) {
    // Only the first flagged library word of each kind is held back, and only when linking. Later
    // ones stay where they were.
    if (!math && (flags[i] & ARG_MATH_LIB) && library > 0) {
      math = &in[i];
      continue;
    }
    if (!c_lib && (flags[i] & ARG_C_LIB) && library > 0) {
      c_lib = &in[i];
      continue;
    }
    if (flags[i] & ARG_DROP)
      continue;
    // A bracketed input is written as -x LANG, then the file, then -x none, so the language
    // applies to that file alone.
    if (flags[i] & ARG_LANG_BRACKET) {
      const char *name = in[i].arg_text;
      const char *lang = nullptr;
      // The first pass flags only names ending in c, h or i, so no other letter can reach here.
      switch (name[strlen(name) - 1]) {
      case 'h':
        lang = "c++-header";
        break;
      case 'i':
        lang = "c++-cpp-output";
        break;
      case 'c':
        lang = "c++";
        break;
      default:
        tolvar_unreachable();
      }
      generate(&out[j++], OPT_x, lang);
      out[j++] = in[i];
      generate(&out[j++], OPT_x, "none");
      continue;
    }
    out[j++] = in[i];
  }

  if (library > 0) {
    if (contracts && family == 1) {
      generate(&out[j++], OPT_l, "corvixexp");
      generate(&out[j++], OPT_l, "corvix");
      *added_libraries += 2;
    } else if (family == 2) {
      generate(&out[j++], OPT_l, "c++");
      generate(&out[j++], OPT_l, "c++abi");
      *added_libraries += 2;
    } else {
      generate(&out[j++], OPT_l, "corvix");
      *added_libraries += 1;
    }
  }
  // The held-back words follow the added libraries.
  if (math)
    out[j++] = *math;
  if (c_lib)
    out[j++] = *c_lib;

  free(flags);
  // The driver keeps the array for the whole run.
  static cl_decoded_option *rewritten;
  // On the first call this frees null, which does nothing. Each later call frees the array from
  // the call before.
  free(rewritten);
  rewritten = out;
  *options = out;
  *count = j;
}

// Nothing runs before the link.
int lang_specific_pre_link() { return 0; }
