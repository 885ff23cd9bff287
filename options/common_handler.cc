// The handler of language-independent options.
#include "options/common_handler.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>

#include "diagnostics/diagnostic.h"
#include "diagnostics/diagnostic_core.h"
#include "diagnostics/pretty_print.h"
#include "options/cl_optimization.h"
#include "options/debug_options.h"
#include "options/help_output.h"
#include "options/option_decode.h"
#include "options/option_handle_auto.h"
#include "options/option_proposer.h"
#include "options/option_state.h"
#include "options/option_table.h"
#include "options/sanitizer_options.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "support/safe_ctype.h"

// Each --help= argument is appended here in command-line order; the handler below only records it
// and sets exit_after_options, and nothing in this file prints for these entries.
vec<const char *> help_option_arguments;
// Set from -fcanon-prefix-map: true when the option's value is nonzero, false for the negative
// form.
bool flag_canon_prefix_map;

// When non-null, print_help_for calls this with its five arguments unchanged instead of
// print_specific_help.
void (*print_specific_help_hook)(unsigned, unsigned, unsigned, tolvar_options *,
                                 unsigned);

namespace {

// Looks up the variable of option opt_index inside opts and asserts that one exists. Unlike
// string_var, the variable's kind is not checked, so callers must pass only options whose variable
// is an int.
int *int_var(size_t opt_index, tolvar_options *opts) {
  void *var = option_flag_var(opt_index, opts);
  tolvar_assert(var != nullptr);
  return static_cast<int *>(var);
}

// Same lookup as int_var, but it also asserts that the option's variable_kind is OPTVAR_STRING
// before the cast.
const char **string_var(size_t opt_index, tolvar_options *opts) {
  void *var = option_flag_var(opt_index, opts);
  tolvar_assert(var != nullptr && cl_options[opt_index].variable_kind == OPTVAR_STRING);
  return static_cast<const char **>(var);
}

// Reads the same option's slot in opts_set rather than opts; a nonzero slot there marks the option
// as given, as handle_sanitize does for flag_sanitize.
bool given(size_t opt_index, tolvar_options *opts_set) {
  return *int_var(opt_index, opts_set) != 0;
}

// Lets one option imply another without overriding the user. For example, if the user gave
// -fno-tracer before -fprofile-use, tracer's opts_set slot is nonzero, so the implied value is not
// written and tracer stays 0.
void set_unless_given(size_t opt_index, int value, tolvar_options *opts,
                      tolvar_options *opts_set) {
  if (!given(opt_index, opts_set))
    *int_var(opt_index, opts) = value;
}

// Marks the front ends set to say that a fast-math flag is theirs.
typedef bool tolvar_options::*fast_math_flag;
// Each constant names one bool member of tolvar_options. front_end_fixed(opts, FM_X) reads that
// member, and while it is true the fast-math setters below leave the matching option variable as
// it is.
constexpr fast_math_flag FM_ASSOCIATIVE_MATH =
    &tolvar_options::frontend_fixed_associative_math;
constexpr fast_math_flag FM_CX_LIMITED_RANGE =
    &tolvar_options::frontend_fixed_cx_limited_range;
constexpr fast_math_flag FM_EXCESS_PRECISION =
    &tolvar_options::frontend_fixed_excess_precision;
constexpr fast_math_flag FM_FINITE_MATH_ONLY =
    &tolvar_options::frontend_fixed_finite_math_only;
constexpr fast_math_flag FM_MATH_ERRNO = &tolvar_options::frontend_fixed_math_errno;
constexpr fast_math_flag FM_RECIPROCAL_MATH =
    &tolvar_options::frontend_fixed_reciprocal_math;
constexpr fast_math_flag FM_ROUNDING_MATH = &tolvar_options::frontend_fixed_rounding_math;
constexpr fast_math_flag FM_SIGNALING_NANS =
    &tolvar_options::frontend_fixed_signaling_nans;
constexpr fast_math_flag FM_SIGNED_ZEROS = &tolvar_options::frontend_fixed_signed_zeros;
constexpr fast_math_flag FM_TRAPPING_MATH = &tolvar_options::frontend_fixed_trapping_math;
constexpr fast_math_flag FM_UNSAFE_MATH_OPTIMIZATIONS =
    &tolvar_options::frontend_fixed_unsafe_math_optimizations;

// Dereferences the member pointer on opts. The result depends only on what the front end stored,
// not on any option value.
bool front_end_fixed(const tolvar_options *opts, fast_math_flag flag) {
  return opts->*flag;
}

// Turns -Werror=NAME into a lookup of "WNAME" within lang_mask. For example,
// -Werror=unused-variable looks up "Wunused-variable". The name built here is heap-allocated and
// freed at the end on every path.
void handle_werror_eq(tolvar_options *opts, tolvar_options *opts_set,
                      const cl_decoded_option *decoded, unsigned lang_mask,
                      location_t loc, const cl_option_handlers *handlers,
                      diagnostic_context *dc) {
  const char *arg = decoded->arg_text;
  int64_t value = decoded->option_value;
  char *name = xasprintf("W%s", arg);
  size_t opt_index = find_opt(name, lang_mask);
  // Unknown name: reports it, adding the proposer's nearest spelling when there is one. value ? ""
  // : "no-" rebuilds whether the user typed -Werror= or -Wno-error=.
  if (opt_index == OPTIDX_UNKNOWN) {
    option_proposer proposer;
    const char *hint = proposer.suggest_option(name);
    if (hint != nullptr)
      error_at(loc, "%<-W%serror=%s%>: no option %<-%s%>; did you mean %<-%s%>?",
               value ? "" : "no-", arg, name, hint);
    else
      error_at(loc, "%<-W%serror=%s%>: no option %<-%s%>", value ? "" : "no-", arg, name);
  } else if (!(cl_options[opt_index].option_flags & OPTF_WARNING)) {
    // A real option that lacks OPTF_WARNING, such as an -f option reached through "W", is refused
    // here and nothing is changed.
    error_at(loc, "%<-Werror=%s%>: %<-%s%> is not an option that controls warnings", arg,
             name);
  } else {
    const cl_option *option = &cl_options[opt_index];
    // For a joined option, this points into name just past the option's own text, so the joined
    // argument travels along. Because it points into name, the free below must come after
    // control_warning_option returns.
    const char *warning_arg =
        (option->option_flags & OPTF_JOINED) ? name + option->option_text_len : nullptr;
    // -Werror=X makes X an error and turns it on; -Wno-error=X sends DIAG_WARNING with on=false.
    control_warning_option(opt_index, value ? DIAG_ERROR : DIAG_WARNING, warning_arg,
                           value != 0, loc, lang_mask, handlers, opts, opts_set, dc);
  }
  // Freed here, after every branch, because hint's message, the errors and warning_arg all read
  // name.
  free(name);
}

// The single way help is printed in this file, so that installing print_specific_help_hook
// redirects every section at once.
void print_help_for(unsigned include, unsigned exclude, unsigned any,
                    tolvar_options *opts, unsigned lang_mask) {
  if (print_specific_help_hook != nullptr)
    print_specific_help_hook(include, exclude, any, opts, lang_mask);
  else
    print_specific_help(include, exclude, any, opts, lang_mask);
}

// Prints every help section and then stops the run. Undocumented options are excluded unless -v or
// -Wextra is on.
void handle_help(tolvar_options *opts, unsigned lang_mask,
                 void (*target_override_hook)()) {
  // With -v or -Wextra set, undocumented is 0, so no extra bit is excluded; otherwise
  // OPTF_UNDOCUMENTED is added to each exclude mask.
  unsigned undocumented = (*int_var(OPT_v, opts) != 0 || *int_var(OPT_Wextra, opts) != 0)
                              ? 0
                              : OPTF_UNDOCUMENTED;
  if (target_override_hook != nullptr)
    target_override_hook();
  // One pass per language. For i = 0 the include mask is 1, and the exclude mask holds every other
  // language bit plus undocumented, so options shared with other languages are not shown under
  // this one.
  for (unsigned i = 0; i < cl_lang_count; i++)
    print_help_for(1u << i, (OPTF_LANG_MASK & ~(1u << i)) | undocumented, 0, opts,
                   lang_mask);
  // Then a pass with no include bits, whose any mask is every language bit.
  print_help_for(0, undocumented, OPTF_LANG_MASK, opts, lang_mask);
  // Then one section per option class, in this fixed order.
  for (unsigned help_class :
       {OPTF_PARAMS, OPTF_WARNING, OPTF_OPTIMIZATION, OPTF_TARGET, OPTF_COMMON})
    print_help_for(help_class, undocumented, 0, opts, lang_mask);
  // Help ends the run once options are processed, here and for --help=, --target-help and
  // --version.
  opts->exit_after_options = true;
}

// Each letter of the -d argument is applied on its own, so -dAp sets both flag_debug_asm and
// flag_print_asm_name. Letters D, I, M, N and U are accepted here with no effect.
void handle_d_letters(const char *arg, tolvar_options *opts, location_t loc,
                      diagnostic_context *dc) {
  for (const char *p = arg; *p != '\0'; p++) {
    switch (*p) {
    case 'A':
      opts->flag_debug_asm = 1;
      break;
    case 'D':
    case 'I':
    case 'M':
    case 'N':
    case 'U':
      break;
    // Restoring SIGABRT's default action lets an abort produce a core.
    case 'H': {
      // Core dumps of the compiler's own crashes, as large as allowed.
      signal(SIGABRT, SIG_DFL);
      rlimit limit;
      // A failure to read or raise the limit is fatal, and %m adds the errno text.
      if (getrlimit(RLIMIT_CORE, &limit) != 0)
        fatal_error(loc, "getting core file size maximum limit: %m");
      // Raises the soft core limit to the hard limit, the most an unprivileged process may set.
      limit.rlim_cur = limit.rlim_max;
      if (setrlimit(RLIMIT_CORE, &limit) != 0)
        fatal_error(loc, "setting core file size limit to maximum: %m");
      // Makes the diagnostic context abort on an error, which with the raised limit yields a core
      // dump.
      dc->abort_on_error = true;
      break;
    }
    case 'P':
      opts->flag_dump_rtl_in_asm = 1;
      opts->flag_print_asm_name = 1;
      break;
    case 'a':
      opts->flag_dump_all_passed = true;
      break;
    case 'p':
      opts->flag_print_asm_name = 1;
      break;
    case 'x':
      opts->rtl_dump_and_exit = 1;
      break;
    // An unknown letter only warns, and the remaining letters are still processed.
    default:
      warning_at(loc, 0, "unrecognized tolvar debugging option: %c", *p);
      break;
    }
  }
}

// What atoi gives for a -flto= job count, but 0 (no number) for a number
// too big for an int instead of whatever its conversion wraps to.
long lto_job_count(const char *arg) {
  // strtol sets errno only on overflow and never clears it, so without this reset a stale ERANGE
  // would reject a valid count.
  errno = 0;
  // Base 10, trailing text ignored as atoi does: "8" gives 8, "8x" gives 8, and "abc" gives 0.
  long count = strtol(arg, nullptr, 10);
  // With a 64-bit long, "5000000000" parses fine but exceeds INT_MAX, so it gives 0 rather than a
  // wrapped int.
  if (errno == ERANGE || count > INT_MAX || count < INT_MIN)
    return 0;
  return count;
}

// Shared by -fprofile-use and -fprofile-use=, which passes 1.
void handle_profile_use(tolvar_options *opts, tolvar_options *opts_set, int value) {
  enable_fdo_optimizations(opts, opts_set, value);
  set_unless_given(OPT_fprofile_reorder_functions, value, opts, opts_set);
  // Runs after enable_fdo_optimizations, which may just have set -fvpt from value. When value
  // profiling ends up on and the user did not choose, speculative devirtualization is switched
  // off.
  if (*int_var(OPT_fvpt, opts) != 0 && !given(OPT_fdevirtualize_speculatively, opts_set))
    *int_var(OPT_fdevirtualize_speculatively, opts) = 0;
}

// Each of the four options follows value unless the user gave it.
void handle_profile_generate(tolvar_options *opts, tolvar_options *opts_set, int value) {
  for (size_t opt :
       {OPT_fprofile_arcs, OPT_fprofile_values, OPT_finline_functions, OPT_fipa_bit_cp})
    set_unless_given(opt, value, opts, opts_set);
}

// Each variable is written only if the front end has not fixed it. With value 1: unsafe math on
// (and its four dependents), finite-math-only on, math errno off, excess precision 1, signaling
// NaNs off, rounding math off and limited complex range on. opts_set is not read, so these writes
// override options the user gave.
void handle_fast_math(tolvar_options *opts, tolvar_options *opts_set, int value) {
  (void)opts_set;
  // The dependents are updated only when unsafe math itself is free, so a fixed unsafe-math
  // setting also keeps trapping math, signed zeros, associative math and reciprocal math as they
  // are.
  if (!front_end_fixed(opts, FM_UNSAFE_MATH_OPTIMIZATIONS)) {
    *int_var(OPT_funsafe_math_optimizations, opts) = value;
    set_unsafe_math_optimizations_flags(opts, value);
  }
  if (!front_end_fixed(opts, FM_FINITE_MATH_ONLY))
    *int_var(OPT_ffinite_math_only, opts) = value;
  // Inverted: fast math turns errno setting off, and -fno-fast-math turns it back on.
  if (!front_end_fixed(opts, FM_MATH_ERRNO))
    *int_var(OPT_fmath_errno, opts) = !value;
  // Only the positive form touches these four; -fno-fast-math leaves excess precision, signaling
  // NaNs, rounding math and complex range as they were.
  if (value) {
    if (!front_end_fixed(opts, FM_EXCESS_PRECISION))
      *int_var(OPT_fexcess_precision_eq, opts) = 1;
    if (!front_end_fixed(opts, FM_SIGNALING_NANS))
      *int_var(OPT_fsignaling_nans, opts) = 0;
    if (!front_end_fixed(opts, FM_ROUNDING_MATH))
      *int_var(OPT_frounding_math, opts) = 0;
    if (!front_end_fixed(opts, FM_CX_LIMITED_RANGE))
      *int_var(OPT_fcx_limited_range, opts) = 1;
  }
}

// Merges the -fsanitize= argument into the current mask, passing option_value so the negative form
// can remove kinds.
void handle_sanitize(tolvar_options *opts, tolvar_options *opts_set,
                     const cl_decoded_option *decoded, location_t loc) {
  // Marked as given whether this occurrence adds or removes kinds.
  opts_set->flag_sanitize = 1;
  opts->flag_sanitize =
      parse_sanitizer_options(decoded->arg_text, loc, OPT_fsanitize_eq,
                              opts->flag_sanitize, int(decoded->option_value), true);
  // The kernel sanitizers call out and have no stack or global instrumentation.
  if (opts->flag_sanitize & SANITIZE_KERNEL_ADDRESS)
    for (size_t param : {OPT__param_eq_asan_instrumentation_with_call_threshold_eq,
                         OPT__param_eq_asan_globals_eq, OPT__param_eq_asan_stack_eq,
                         OPT__param_eq_asan_instrument_allocas_eq,
                         OPT__param_eq_asan_use_after_return_eq})
      set_unless_given(param, 0, opts, opts_set);
  // The hardware-assisted kernel variant likewise zeroes its three stack, frame-tag and alloca
  // parameters unless the user set them.
  if (opts->flag_sanitize & SANITIZE_KERNEL_HWADDRESS)
    for (size_t param : {OPT__param_eq_hwasan_instrument_stack_eq,
                         OPT__param_eq_hwasan_random_frame_tag_eq,
                         OPT__param_eq_hwasan_instrument_allocas_eq})
      set_unless_given(param, 0, opts, opts_set);
}

// False for an item that is not "su" or "da".
bool handle_callgraph_info(const char *arg, tolvar_options *opts) {
  int *var = int_var(OPT_fcallgraph_info, opts);
  for (const char *p = arg;;) {
    const char *comma = strchr(p, ',');
    // The last item runs to the string's end. An empty item, as in "su,", has length 0 and is
    // rejected.
    size_t len = comma != nullptr ? size_t(comma - p) : strlen(p);
    if (len == 2 && strncmp(p, "su", 2) == 0) {
      *var |= 2;
      opts->flag_stack_usage_info = true;
    } else if (len == 2 && strncmp(p, "da", 2) == 0) {
      *var |= 4;
    } else {
      return false;
    }
    if (comma == nullptr)
      return true;
    p = comma + 1;
  }
}

// Picks the debug format and level for each -g spelling. A missing argument becomes an empty
// string so set_debug_level and the -gdwarf check can read it.
void handle_debug_option(size_t code, const char *arg, int64_t value,
                         tolvar_options *opts, tolvar_options *opts_set, location_t loc) {
  if (arg == nullptr)
    arg = "";
  switch (code) {
  case OPT_g:
    set_debug_level(NO_DEBUG, 1, arg, opts, opts_set, loc);
    break;
  case OPT_gtrund:
    set_debug_level(NO_DEBUG, 2, arg, opts, opts_set, loc);
    break;
  case OPT_gvms:
    set_debug_level(VMS_DEBUG, 0, arg, opts, opts_set, loc);
    break;
  case OPT_gbtf:
    set_debug_level(BTF_DEBUG, 0, arg, opts, opts_set, loc);
    // BTF needs at least level 2 of ordinary debug info, so a lower level is raised.
    if (opts->debug_info_level < 2)
      opts->debug_info_level = 2;
    break;
  case OPT_gctf:
    set_debug_level(CTF_DEBUG, 0, arg, opts, opts_set, loc);
    // CTF raises the level only when the CTF level itself is above 0.
    if (opts->debug_info_level < 2 && opts->ctf_debug_info_level > 0)
      opts->debug_info_level = 2;
    break;
  case OPT_gdwarf:
    // Text joined straight onto -gdwarf, as in -gdwarf4, could mean a version or a level, so it is
    // refused with no other change.
    if (arg[0] != '\0') {
      std::string shown = escaped_text(arg);
      error_at(loc,
               "%<-gdwarf%s%> is ambiguous; use %<-gdwarf-%s%> for DWARF version or "
               "%<-gdwarf%> %<-g%s%> for debug level",
               shown.c_str(), shown.c_str(), shown.c_str());
      break;
    }
    // Plain -gdwarf takes the version already stored: after -gdwarf-4 it reads 4 and passes the
    // check below.
    value = *int_var(OPT_gdwarf_, opts);
    [[fallthrough]];
  case OPT_gdwarf_:
    // Versions 2 to 5 are stored. -gdwarf-6 reports an error and keeps the old version, but
    // DWARF2_DEBUG is still selected below.
    if (value < 2 || value > 5)
      error_at(loc, "dwarf version %wu is not supported", (unsigned long long)value);
    else
      *int_var(OPT_gdwarf_, opts) = int(value);
    set_debug_level(DWARF2_DEBUG, 0, "", opts, opts_set, loc);
    break;
  default:
    tolvar_unreachable();
  }
}

// What the handler of one group of common options made of an option.
enum group_outcome { NOT_IN_GROUP, ACCEPTED, REJECTED };

// One call of the common handler, as the group handlers see it.
struct common_call {
  // The fields up to dc are passed through from common_handle_option's arguments unchanged.
  tolvar_options *opts;
  tolvar_options *opts_set;
  const cl_decoded_option *decoded;
  unsigned lang_mask;
  location_t loc;
  const cl_option_handlers *handlers;
  diagnostic_context *dc;
  void (*target_override_hook)();
  // The option index, used to pick the case in each group.
  size_t code;
  const char *arg;
  // option_value narrowed to int. Cases that need the full 64-bit value read decoded->option_value
  // instead, such as -ftabstop=, -fpack-struct= and -finline-limit=.
  int value;
  // True when the handler runs in the driver, where options that would print or report errors are
  // skipped.
  bool driver_mode;
};

// Diagnostics.
group_outcome diagnostics_option(const common_call &c) {
  tolvar_options *opts = c.opts;
  tolvar_options *opts_set = c.opts_set;
  const cl_decoded_option *decoded = c.decoded;
  unsigned lang_mask = c.lang_mask;
  location_t loc = c.loc;
  const cl_option_handlers *handlers = c.handlers;
  diagnostic_context *dc = c.dc;
  int value = c.value;
  bool driver_mode = c.driver_mode;
  switch (c.code) {
  case OPT_Werror:
    // Records the request only; the diagnostic context decides what it does.
    dc->werror_requested = value;
    break;
  case OPT_Wfatal_errors:
    dc->fatal_errors = value;
    break;
  case OPT_Wsystem_headers:
    dc->warn_system_headers = value;
    break;
  case OPT_w:
    // No negative form is honoured here: inhibit_warnings is set true whatever value is.
    dc->inhibit_warnings = true;
    break;
  case OPT_pedantic_errors:
    // pedantic_errors is set true even for the negative form, while -Wpedantic gets DIAG_ERROR
    // with on/off taken from value.
    dc->pedantic_errors = true;
    control_warning_option(OPT_Wpedantic, DIAG_ERROR, nullptr, value != 0, loc, lang_mask,
                           handlers, opts, opts_set, dc);
    break;
  case OPT_fdiagnostics_color_eq:
    dc->color_init(value);
    break;
  case OPT_fdiagnostics_urls_eq:
    dc->urls_init(value);
    break;
  case OPT_fdiagnostics_text_art_charset_eq:
    dc->set_text_art_charset(diagnostic_text_art_charset(value));
    break;
  case OPT_fdiagnostics_format_eq: {
    // The output format is named after -dumpbase when it is given, and after the main input's base
    // name otherwise.
    const char *base = *string_var(OPT_dumpbase, opts);
    diagnostic_output_format_init(dc, base != nullptr ? base : opts->main_input_basename,
                                  diagnostics_output_format(value),
                                  *int_var(OPT_fdiagnostics_json_formatting, opts) != 0);
    break;
  }
  case OPT_fdiagnostics_column_origin_eq:
    dc->column_origin = value;
    break;
  case OPT_fdiagnostics_column_unit_eq:
    dc->column_unit_setting = diagnostics_column_unit(value);
    break;
  case OPT_fdiagnostics_escape_format_eq:
    dc->escape_format = diagnostics_escape_format(value);
    break;
  case OPT_fdiagnostics_minimum_margin_width_eq:
    dc->source_printing.min_margin_width = value;
    break;
  case OPT_fdiagnostics_parseable_fixits:
    dc->extra_output_kind = value ? 1 : 0;
    break;
  case OPT_fdiagnostics_path_format_eq:
    dc->path_format = diagnostic_path_format(value);
    break;
  case OPT_fdiagnostics_show_caret:
    dc->source_printing.enabled = value;
    break;
  case OPT_fdiagnostics_show_labels:
    dc->source_printing.show_labels = value;
    break;
  case OPT_fdiagnostics_show_line_numbers:
    dc->source_printing.show_line_numbers = value;
    break;
  case OPT_fdiagnostics_show_cwe:
    dc->show_cwe = value;
    break;
  case OPT_fdiagnostics_show_rules:
    dc->show_rules = value;
    break;
  case OPT_fdiagnostics_show_option:
    dc->show_option_requested = value;
    break;
  case OPT_fdiagnostics_show_path_depths:
    dc->show_path_depths = value;
    break;
  case OPT_fdiagnostics_show_location_eq:
    dc->printer->wrap_rule = diagnostic_prefixing_rule(value);
    break;
  case OPT_fmax_errors_eq:
    dc->max_errors = value;
    break;
  case OPT_fmessage_length_eq:
    // One value bounds both the printer's line length and the caret line's width.
    pp_set_line_maximum_length(dc->printer, value);
    diagnostic_set_caret_max_width(dc, value);
    break;
  case OPT_fshow_column:
    dc->show_column = value;
    break;
  case OPT_freport_bug:
    dc->report_bug = value;
    break;
  case OPT_ftabstop_eq:
    // The range is checked on the 64-bit value before the int copy is stored, so 4294967297 (1
    // after narrowing) is refused. An out-of-range tab stop is dropped without a message.
    if (decoded->option_value >= 1 && decoded->option_value <= 100)
      dc->tabstop = value;
    break;
  case OPT_Werror_eq:
    // In the driver the option is accepted but has no effect, because lang_mask there is
    // OPTF_DRIVER rather than a language set.
    if (!driver_mode)
      handle_werror_eq(opts, opts_set, decoded, lang_mask, loc, handlers, dc);
    break;
  default:
    // Lets common_handle_option offer the code to the next group.
    return NOT_IN_GROUP;
  }
  return ACCEPTED;
}

// Help and version.
group_outcome help_option(const common_call &c) {
  tolvar_options *opts = c.opts;
  unsigned lang_mask = c.lang_mask;
  void (*target_override_hook)() = c.target_override_hook;
  const char *arg = c.arg;
  bool driver_mode = c.driver_mode;
  switch (c.code) {
  // Full help is printed outside the driver only; in the driver this option is accepted but does
  // nothing.
  case OPT__help:
    if (!driver_mode)
      handle_help(opts, lang_mask, target_override_hook);
    break;
  case OPT__help_eq:
    // Recorded and ends the run even in the driver; nothing is printed here.
    help_option_arguments.safe_push(arg);
    opts->exit_after_options = true;
    break;
  case OPT__target_help:
    if (!driver_mode) {
      // Called before printing so it can adjust target options first.
      if (target_override_hook != nullptr)
        target_override_hook();
      print_help_for(OPTF_TARGET, 0, 0, opts, lang_mask);
      opts->exit_after_options = true;
    }
    break;
  case OPT__version:
    // Only ends the run; the version text is not printed in this file.
    if (!driver_mode)
      opts->exit_after_options = true;
    break;
  default:
    return NOT_IN_GROUP;
  }
  return ACCEPTED;
}

// Debug information.
group_outcome debug_option(const common_call &c) {
  switch (c.code) {
  case OPT_g:
  case OPT_gtrund:
  case OPT_gvms:
  case OPT_gbtf:
  case OPT_gctf:
  case OPT_gdwarf:
  case OPT_gdwarf_:
    // Passes the 64-bit option_value, so -gdwarf-N is checked before any narrowing to int.
    handle_debug_option(c.code, c.arg, c.decoded->option_value, c.opts, c.opts_set,
                        c.loc);
    break;
  case OPT_gcodeview:
  case OPT_gz:
  case OPT_gz_eq:
    // Accepted with nothing done here; like every accepted option they still reach
    // common_handle_option_auto.
    break;
  default:
    return NOT_IN_GROUP;
  }
  return ACCEPTED;
}

// Sanitizers and instrumentation.
group_outcome instrumentation_option(const common_call &c) {
  tolvar_options *opts = c.opts;
  tolvar_options *opts_set = c.opts_set;
  const cl_decoded_option *decoded = c.decoded;
  location_t loc = c.loc;
  const char *arg = c.arg;
  int value = c.value;
  switch (c.code) {
  case OPT_fsanitize_eq:
    handle_sanitize(opts, opts_set, decoded, loc);
    break;
  case OPT_fsanitize_recover_eq:
    // Merges into the current recover mask, so repeated options accumulate.
    opts->flag_sanitize_recover = parse_sanitizer_options(
        arg, loc, OPT_fsanitize_recover_eq, opts->flag_sanitize_recover, value, true);
    break;
  case OPT_fsanitize_recover:
    // Both forms change only the bits of the fixed masks and keep every other bit of the current
    // value.
    if (value)
      opts->flag_sanitize_recover |= 0x3fff6e0;
    else
      opts->flag_sanitize_recover &= 0xfc00001f;
    break;
  case OPT_fsanitize_trap_eq:
    // The int variable is passed to the parser as unsigned and the merged result is stored back as
    // int.
    opts->flag_sanitize_trap =
        int(parse_sanitizer_options(arg, loc, OPT_fsanitize_trap_eq,
                                    unsigned(opts->flag_sanitize_trap), value, true));
    break;
  case OPT_fsanitize_trap:
    if (value)
      opts->flag_sanitize_trap |= 0x3ffffe0;
    else
      opts->flag_sanitize_trap &= int(0xfc00001f);
    break;
  case OPT_fsanitize_address_use_after_scope:
    *int_var(OPT_fsanitize_address_use_after_scope, opts) = value;
    break;
  case OPT_fzero_call_used_regs_eq:
    opts->flag_zero_call_used_regs = int(parse_zero_call_used_regs_options(arg));
    break;
  case OPT_fpatchable_function_entry_eq: {
    int64_t size, start;
    parse_and_check_patch_area(arg, true, &size, &start);
    break;
  }
  case OPT_finstrument_functions_exclude_file_list_eq:
    // Appended, so repeated options build one list; escaping and splitting follow
    // add_comma_separated_to_vector.
    add_comma_separated_to_vector(&opts->flag_instrument_functions_exclude_files, arg);
    break;
  case OPT_finstrument_functions_exclude_function_list_eq:
    add_comma_separated_to_vector(&opts->flag_instrument_functions_exclude_functions,
                                  arg);
    break;
  case OPT_fcallgraph_info:
    *int_var(OPT_fcallgraph_info, opts) = 1;
    break;
  case OPT_fcallgraph_info_eq:
    // A bad item makes common_handle_option return false, and the option's variable is not stored.
    if (!handle_callgraph_info(arg, opts))
      return REJECTED;
    break;
  case OPT_fstack_usage:
    *int_var(OPT_fstack_usage, opts) = value;
    opts->flag_stack_usage_info = value != 0;
    break;
  case OPT_Wstack_usage_eq:
    // Any value other than -1 turns stack usage info on.
    opts->flag_stack_usage_info = decoded->option_value != -1;
    break;
  case OPT_fstack_check_eq:
    // "no", "generic" and "specific" map to 0, 1 and 2. Any other word warns, keeps the old value,
    // and the option is still accepted.
    if (strcmp(arg, "no") == 0)
      opts->flag_stack_check = 0;
    else if (strcmp(arg, "generic") == 0)
      opts->flag_stack_check = 1;
    else if (strcmp(arg, "specific") == 0)
      opts->flag_stack_check = 2;
    else
      warning_at(loc, 0, "unknown stack check parameter %qs", arg);
    break;
  default:
    return NOT_IN_GROUP;
  }
  return ACCEPTED;
}

// Profiles and what optimisation options imply.
group_outcome optimization_option(const common_call &c) {
  tolvar_options *opts = c.opts;
  tolvar_options *opts_set = c.opts_set;
  const cl_decoded_option *decoded = c.decoded;
  location_t loc = c.loc;
  diagnostic_context *dc = c.dc;
  const char *arg = c.arg;
  int value = c.value;
  bool driver_mode = c.driver_mode;
  switch (c.code) {
  // The path is copied and -fauto-profile marked on; value is forced to 1 before the fall-through,
  // so the path form always enables the implied optimisations.
  case OPT_fauto_profile_eq:
    *string_var(OPT_fauto_profile_eq, opts) = xstrdup(arg);
    *int_var(OPT_fauto_profile, opts) = 1;
    value = 1;
    [[fallthrough]];
  case OPT_fauto_profile:
    enable_fdo_optimizations(opts, opts_set, value);
    // Profile correction is implied only for auto profiles.
    set_unless_given(OPT_fprofile_correction, value, opts, opts_set);
    break;
  // The path goes into the -fprofile-dir= variable, and the optimisations are enabled as if value
  // were 1.
  case OPT_fprofile_use_eq:
    *string_var(OPT_fprofile_dir_eq, opts) = xstrdup(arg);
    *int_var(OPT_fprofile_use, opts) = 1;
    handle_profile_use(opts, opts_set, 1);
    break;
  case OPT_fprofile_use:
    handle_profile_use(opts, opts_set, value);
    break;
  case OPT_fprofile_generate_eq:
    *string_var(OPT_fprofile_dir_eq, opts) = xstrdup(arg);
    handle_profile_generate(opts, opts_set, 1);
    break;
  case OPT_fprofile_generate:
    handle_profile_generate(opts, opts_set, value);
    break;
  case OPT_fprofile_info_section:
    *string_var(OPT_fprofile_info_section_eq, opts) = ".lorrow_info";
    break;
  case OPT_ffast_math:
    handle_fast_math(opts, opts_set, value);
    break;
  case OPT_funsafe_math_optimizations:
    // Only the four dependent flags are set here; the option's own variable is stored afterwards
    // by common_handle_option_auto.
    set_unsafe_math_optimizations_flags(opts, value);
    break;
  case OPT_fstrict_overflow:
    *int_var(OPT_fwrapv, opts) = !value;
    *int_var(OPT_fwrapv_pointer, opts) = !value;
    if (!value)
      *int_var(OPT_ftrapv, opts) = 0;
    break;
  case OPT_fwrapv:
    // -fwrapv and -ftrapv exclude each other: turning one on clears the other, so the later of the
    // two wins.
    if (value)
      *int_var(OPT_ftrapv, opts) = 0;
    break;
  case OPT_ftrapv:
    if (value)
      *int_var(OPT_fwrapv, opts) = 0;
    break;
  case OPT_finline_limit_eq: {
    // The halves go to int parameters; a limit past them is no limit.
    int half = int(std::min<int64_t>(decoded->option_value / 2, INT_MAX));
    set_unless_given(OPT__param_eq_max_inline_insns_single_eq, half, opts, opts_set);
    set_unless_given(OPT__param_eq_max_inline_insns_auto_eq, half, opts, opts_set);
    break;
  }
  case OPT_fipa_icf:
    *int_var(OPT_fipa_icf_functions, opts) = value;
    *int_var(OPT_fipa_icf_variables, opts) = value;
    break;
  case OPT_fsched_stalled_insns_eq:
    // 0 means no limit.
    *int_var(OPT_fsched_stalled_insns_eq, opts) = value == 0 ? -1 : value;
    break;
  case OPT_fsched_stalled_insns_dep_eq:
    *int_var(OPT_fsched_stalled_insns_dep_eq, opts) = value;
    break;
  case OPT_Wstrict_aliasing:
    // -Wstrict-aliasing with no level means level 3, and the negative form means 0.
    tolvar_assert(value == 0 || value == 1);
    *int_var(OPT_Wstrict_aliasing_eq, opts) = value ? 3 : 0;
    break;
  case OPT_Wstrict_overflow:
    *int_var(OPT_Wstrict_overflow_eq, opts) = value ? 2 : 0;
    break;
  case OPT_fpack_struct_eq: {
    int64_t align = decoded->option_value;
    // Only 1, 2, 4, 8 and 16 pass. The bit test is zero only for powers of two, so 12 gives 12 &
    // 11 = 8 and is refused; 0 and negatives are refused before the test.
    if (align <= 0 || (align & (align - 1)) != 0 || align > 16)
      error_at(loc, "structure alignment must be a small power of two, not %wu",
               (unsigned long long)align);
    else
      opts->initial_max_fld_align = int(align);
    break;
  }
  case OPT_falign_functions_eq:
    // Each -falign-*= argument is checked, and for a first value of 0 both the flag and its string
    // are reset.
    check_alignment_argument(loc, arg, "functions", int_var(OPT_falign_functions, opts),
                             string_var(OPT_falign_functions_eq, opts));
    break;
  case OPT_falign_jumps_eq:
    check_alignment_argument(loc, arg, "jumps", int_var(OPT_falign_jumps, opts),
                             string_var(OPT_falign_jumps_eq, opts));
    break;
  case OPT_falign_labels_eq:
    check_alignment_argument(loc, arg, "labels", int_var(OPT_falign_labels, opts),
                             string_var(OPT_falign_labels_eq, opts));
    break;
  case OPT_falign_loops_eq:
    check_alignment_argument(loc, arg, "loops", int_var(OPT_falign_loops, opts),
                             string_var(OPT_falign_loops_eq, opts));
    break;
  case OPT_flto:
    *string_var(OPT_flto_eq, opts) = value ? "" : nullptr;
    break;
  case OPT_flto_eq:
    // Besides the three words, only a count that lto_job_count reads as nonzero passes, so -flto=8
    // is accepted while -flto=0 and -flto=abc report an error.
    if (strcmp(arg, "none") != 0 && strcmp(arg, "jobserver") != 0 &&
        strcmp(arg, "auto") != 0 && lto_job_count(arg) == 0)
      error_at(loc, "unrecognized argument to %<-flto=%> option: %qs", arg);
    break;
  case OPT_foffload_abi_eq:
    // Always an error for this compiler.
    error_at(loc, "%<-foffload-abi%> option can be specified only for offload compiler");
    break;
  case OPT_fcanon_prefix_map:
    flag_canon_prefix_map = value != 0;
    break;
  case OPT_frandom_seed:
  case OPT_fstack_limit:
    // Only the negative form means something on its own.
    if (value)
      return REJECTED;
    break;
  case OPT_aux_info:
    opts->flag_gen_aux_info = 1;
    break;
  case OPT_d:
    handle_d_letters(arg, opts, loc, dc);
    break;
  case OPT_Wattributes_eq:
    // In the driver the option is accepted with no effect, like -Werror=.
    if (driver_mode)
      break;
    if (value) {
      error_at(loc, "arguments ignored for %<-Wattributes=%>; use %<-Wno-attributes=%> "
                    "instead");
      break;
    }
    // The empty argument skips this test, and "foo::bar," is refused before anything is added.
    if (arg[0] != '\0' && arg[strlen(arg) - 1] == ',') {
      error_at(loc, "trailing %<,%> in arguments for %<-Wno-attributes=%>");
      break;
    }
    // An empty argument adds no items.
    add_comma_separated_to_vector(&opts->flag_ignored_attributes, arg);
    break;
  default:
    return NOT_IN_GROUP;
  }
  return ACCEPTED;
}

// Recorded in their variables, or acted on elsewhere.
group_outcome recorded_option(const common_call &c) {
  // Accepted with nothing done here; their variables are stored by common_handle_option_auto, or
  // they are handled elsewhere.
  switch (c.code) {
  case OPT__completion_eq:
  case OPT_O:
  case OPT_Ofast:
  case OPT_Og:
  case OPT_Os:
  case OPT_Oz:
  case OPT_fasan_shadow_offset_eq:
  case OPT_fcall_saved_:
  case OPT_fcall_used_:
  case OPT_fdbg_cnt_eq:
  case OPT_fdebug_prefix_map_eq:
  case OPT_fdump_:
  case OPT_ffile_prefix_map_eq:
  case OPT_ffixed_:
  case OPT_fmultiflags:
  case OPT_foffload_options_eq:
  case OPT_fopt_info:
  case OPT_fopt_info_:
  case OPT_fplugin_arg_:
  case OPT_fplugin_eq:
  case OPT_fprofile_prefix_map_eq:
  case OPT_frandom_seed_eq:
  case OPT_fsched_verbose_eq:
  case OPT_fstack_limit_register_eq:
  case OPT_fstack_limit_symbol_eq:
  case OPT_ftree_vectorize:
  case OPT_fuse_ld_eq_kwobe:
  case OPT_fuse_ld_eq_classic:
  case OPT_fuse_ld_eq_fendal:
  case OPT_fuse_ld_eq_lld:
  case OPT_fuse_ld_eq_mold:
  case OPT_fuse_linker_plugin:
    break;
  default:
    return NOT_IN_GROUP;
  }
  return ACCEPTED;
}

} // namespace

// Offers the option to each group in turn until one claims it. A REJECTED option returns false at
// once; otherwise the generated auto handler runs after the group's own work and the result is
// true.
bool common_handle_option(tolvar_options *opts, tolvar_options *opts_set,
                          const cl_decoded_option *decoded, unsigned lang_mask, int kind,
                          location_t loc, const cl_option_handlers *handlers,
                          diagnostic_context *dc, void (*target_override_hook)()) {
  // At most two canonical words: the option, plus at most one separate argument.
  tolvar_assert(decoded->canonical_word_count <= 2);
  // Built once and shared by every group. value narrows the 64-bit option_value, and driver_mode
  // holds when lang_mask is exactly OPTF_DRIVER.
  const common_call call = {opts,
                            opts_set,
                            decoded,
                            lang_mask,
                            loc,
                            handlers,
                            dc,
                            target_override_hook,
                            decoded->option_index,
                            decoded->arg_text,
                            int(decoded->option_value),
                            lang_mask == OPTF_DRIVER};
  // clang-format off
  static group_outcome (*const groups[])(const common_call &) = {
      diagnostics_option,
      help_option,
      debug_option,
      instrumentation_option,
      optimization_option,
      recorded_option,
  };
  // clang-format on
  group_outcome outcome = NOT_IN_GROUP;
  // The first group not answering NOT_IN_GROUP decides, so a code listed in two groups only ever
  // reaches the earlier one.
  for (size_t i = 0; outcome == NOT_IN_GROUP && i < sizeof groups / sizeof groups[0]; i++)
    outcome = groups[i](call);
  // Nothing further runs for a rejected option, so its variable keeps its old value.
  if (outcome == REJECTED)
    return false;
  // Everything else only sets its variable.
  if (outcome == NOT_IN_GROUP)
    tolvar_assert(call.code < cl_options_count &&
                  cl_options[call.code].variable_offset != CL_NO_VARIABLE);

  // Runs for both ACCEPTED and unclaimed options, after any group handler has run.
  common_handle_option_auto(opts, opts_set, decoded, lang_mask, kind, loc, handlers, dc);
  return true;
}

// Parses an -falign-*= argument of up to four colon-separated decimal numbers, each at most 65536.
// For "32:16:8" it pushes 32, 16 and 8. "32::8" has an empty item, and "1:2:3:4:5" has too many.
bool parse_and_check_align_values(const char *flag, const char *name,
                                  vec<unsigned> *result_values, bool report_error,
                                  location_t loc) {
  constexpr unsigned long long max_alignment = 65536;
  auto_vec<unsigned long long> values;
  for (const char *p = flag;;) {
    const char *colon = strchr(p, ':');
    size_t len = colon != nullptr ? size_t(colon - p) : strlen(p);
    // Signs, spaces and empty items fail this test, so strtoull only ever sees digits.
    bool digits = len != 0;
    for (size_t i = 0; i < len; i++)
      digits &= ISDIGIT(p[i]) != 0;
    if (!digits) {
      if (report_error)
        error_at(loc, "invalid arguments for %<-falign-%s%> option: %qs", name, flag);
      return false;
    }
    // An overlong digit string saturates at ULLONG_MAX and is then refused by the range check
    // below.
    values.safe_push(strtoull(p, nullptr, 10));
    if (colon == nullptr)
      break;
    p = colon + 1;
  }
  // The count is checked before anything is pushed to result_values.
  if (values.length() > 4) {
    if (report_error)
      error_at(loc, "invalid number of arguments for %<-falign-%s%> option: %qs", name,
               flag);
    return false;
  }
  for (unsigned i = 0; i < values.length(); i++) {
    // Values are pushed one by one as they pass, so a later out-of-range value leaves the earlier
    // ones in result_values.
    if (values[i] > max_alignment) {
      if (report_error)
        error_at(loc, "%<-falign-%s%> is not between 0 and %d", name, int(max_alignment));
      return false;
    }
    result_values->safe_push(unsigned(values[i]));
  }
  return true;
}

void check_alignment_argument(location_t loc, const char *flag, const char *name,
                              int *opt_flag, const char **opt_str) {
  auto_vec<unsigned> values;
  // values[0] exists after a successful parse, which always pushes at least one value. A first
  // value of 0, as in -falign-functions=0, sets the flag to 1 and drops the string.
  if (parse_and_check_align_values(flag, name, &values, true, loc) && values[0] == 0) {
    *opt_flag = 1;
    *opt_str = nullptr;
  }
}

// The outputs are zeroed first, so a null argument yields size 0 and start 0. "N,M" gives size N
// and start M, while "N" alone gives size N and start 0.
void parse_and_check_patch_area(const char *arg, bool report_error,
                                int64_t *patch_area_size, int64_t *patch_area_start) {
  *patch_area_size = 0;
  *patch_area_start = 0;
  if (arg == nullptr)
    return;
  const char *comma = strchr(arg, ',');
  int err;
  if (comma != nullptr) {
    // The size part is copied so that integral_argument sees only the text before the comma.
    char *first = xstrndup(arg, size_t(comma - arg));
    *patch_area_size = integral_argument(first, &err, false);
    free(first);
    *patch_area_start = integral_argument(comma + 1, &err, false);
  } else {
    *patch_area_size = integral_argument(arg, &err, false);
  }
  // -1 from a bad number counts as too big.
  if (uint64_t(*patch_area_size) > 65535 || uint64_t(*patch_area_start) > 65535 ||
      *patch_area_start > *patch_area_size)
    if (report_error)
      error("invalid arguments for %<-fpatchable-function-entry%>");
}

// Each listed optimisation follows value unless the user gave it. Profile feedback of either kind
// calls this.
void enable_fdo_optimizations(tolvar_options *opts, tolvar_options *opts_set, int value) {
  for (size_t opt :
       {OPT_fbranch_probabilities, OPT_fprofile_values, OPT_funroll_loops,
        OPT_fpeel_loops, OPT_ftracer, OPT_fvpt, OPT_finline_functions, OPT_fipa_cp})
    set_unless_given(opt, value, opts, opts_set);
  // Clone and bit propagation are only ever turned on here; a value of 0 leaves them unchanged.
  if (value) {
    set_unless_given(OPT_fipa_cp_clone, 1, opts, opts_set);
    set_unless_given(OPT_fipa_bit_cp, 1, opts, opts_set);
  }
  for (size_t opt : {OPT_fpredictive_commoning, OPT_fsplit_loops, OPT_funswitch_loops,
                     OPT_fgcse_after_reload, OPT_ftree_loop_vectorize,
                     OPT_ftree_slp_vectorize, OPT_fversion_loops_for_strides})
    set_unless_given(opt, value, opts, opts_set);
  // The dynamic cost model, whatever the value.
  set_unless_given(OPT_fvect_cost_model_eq, -1, opts, opts_set);
  for (size_t opt : {OPT_ftree_loop_distribute_patterns, OPT_floop_interchange,
                     OPT_floop_unroll_and_jam, OPT_ftree_loop_distribution})
    set_unless_given(opt, value, opts, opts_set);
}

// With set = 1, trapping math and signed zeros go off while associative and reciprocal math go on;
// set = 0 reverses all four. Each is skipped while the front end has fixed it.
void set_unsafe_math_optimizations_flags(tolvar_options *opts, int set) {
  if (!front_end_fixed(opts, FM_TRAPPING_MATH))
    *int_var(OPT_ftrapping_math, opts) = !set;
  if (!front_end_fixed(opts, FM_SIGNED_ZEROS))
    *int_var(OPT_fsigned_zeros, opts) = !set;
  if (!front_end_fixed(opts, FM_ASSOCIATIVE_MATH))
    *int_var(OPT_fassociative_math, opts) = set;
  if (!front_end_fixed(opts, FM_RECIPROCAL_MATH))
    *int_var(OPT_freciprocal_math, opts) = set;
}

// True only when all six checked settings have their fast-math values. Limited complex range,
// signaling NaNs and rounding math are not checked, so -ffast-math followed by
// -fno-cx-limited-range still gives true.
bool fast_math_flags_set_p(const tolvar_options *opts) {
  // int_var takes a non-const record; the variables are only read here.
  auto *o = const_cast<tolvar_options *>(opts);
  return !*int_var(OPT_ftrapping_math, o) &&
         *int_var(OPT_funsafe_math_optimizations, o) &&
         *int_var(OPT_ffinite_math_only, o) && !*int_var(OPT_fsigned_zeros, o) &&
         !*int_var(OPT_fmath_errno, o) && *int_var(OPT_fexcess_precision_eq, o) == 1;
}

// The same six tests against a saved per-function record, where an excess precision of 1 is the
// fast setting.
bool fast_math_flags_struct_set_p(const cl_optimization *opt) {
  return !opt->opt_ftrapping_math && opt->opt_funsafe_math_optimizations &&
         opt->opt_ffinite_math_only && !opt->opt_fsigned_zeros && !opt->opt_fmath_errno &&
         opt->opt_fexcess_precision == 1;
}

// Appends the items of a comma-separated argument to the vector at *pvec, first allocating a
// zeroed vector when *pvec is null.
void add_comma_separated_to_vector(void **pvec, const char *arg) {
  auto *v = static_cast<vec<char *> *>(*pvec);
  if (v == nullptr) {
    v = static_cast<vec<char *> *>(xcalloc(1, sizeof(vec<char *>)));
    *pvec = v;
  }
  // The items are cut in place out of one copy, which the vector keeps.
  char *copy = xstrdup(arg);
  // r reads and w writes within the same copy. w never passes r, so escapes can shrink the text in
  // place.
  char *r = copy, *w = copy, *item = copy;
  while (*r != '\0') {
    // Each comma ends an item, and empty items are kept: "a,,b" pushes "a", "", "b".
    if (*r == ',') {
      *w++ = '\0';
      r++;
      v->safe_push(item);
      item = w;
      continue;
    }
    // Only "\," is an escape, giving a literal comma, so "a\,b,c" yields the items "a,b" and "c";
    // any other backslash is kept as written.
    if (*r == '\\' && r[1] == ',')
      r++;
    *w++ = *r++;
  }
  *w = '\0';
  // A trailing empty item is not pushed. The copy is freed only when no item was pushed at all, as
  // for an empty argument; otherwise the first item points at the copy and the vector keeps it.
  if (*item != '\0')
    v->safe_push(item);
  else if (item == copy)
    free(copy);
}
