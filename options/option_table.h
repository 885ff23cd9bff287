// The option table: row formats, the generated tables and option lookup.
#ifndef OPTIONS_OPTION_TABLE_H
#define OPTIONS_OPTION_TABLE_H

#include <cstddef>
#include <cstdint>

#include "options/option_codes.h"

struct tolvar_options;

// option_flags: bits 0-13 are the languages of lang_names, then the classes.
constexpr unsigned OPTF_LANG_MASK = 0x3fff;
constexpr unsigned OPTF_PARAMS = 0x10000;
constexpr unsigned OPTF_WARNING = 0x20000;
constexpr unsigned OPTF_OPTIMIZATION = 0x40000;
constexpr unsigned OPTF_DRIVER = 0x80000;
constexpr unsigned OPTF_TARGET = 0x100000;
constexpr unsigned OPTF_COMMON = 0x200000;
constexpr unsigned OPTF_JOINED = 0x400000;
constexpr unsigned OPTF_SEPARATE = 0x800000;
constexpr unsigned OPTF_UNDOCUMENTED = 0x1000000;
constexpr unsigned OPTF_NOT_RECORDED = 0x2000000;

// argument_traits bits.
constexpr unsigned OPTT_DISABLED = 0x1;
constexpr unsigned OPTT_EXTRA_SEPARATE_ARGS = 0x6; // a count, shifted by 1
constexpr unsigned OPTT_ALIAS_KEEPS_SEPARATE = 0x8;
constexpr unsigned OPTT_ALIAS_NEGATES = 0x10;
constexpr unsigned OPTT_NO_ARG_IN_DRIVER = 0x20;
constexpr unsigned OPTT_DRIVER_REJECTS = 0x40;
constexpr unsigned OPTT_NO_NEGATIVE_FORM = 0x80;
constexpr unsigned OPTT_EMPTY_ARG_ALLOWED = 0x100;
constexpr unsigned OPTT_UNSIGNED_ARG = 0x200;
constexpr unsigned OPTT_WIDE_VARIABLE = 0x400;
constexpr unsigned OPTT_LOWERCASE_ARG = 0x800;
constexpr unsigned OPTT_SIZE_SUFFIX_ARG = 0x1000;

// variable_kind values.
enum cl_var_type : unsigned {
  OPTVAR_INT,
  OPTVAR_EQUALS,
  OPTVAR_CLEAR_BITS,
  OPTVAR_SET_BITS,
  OPTVAR_SIZE,
  OPTVAR_STRING,
  OPTVAR_ENUM,
  OPTVAR_DEFERRED,
};

// enum_arg_flags bits; the set group (from 1) sits above them.
constexpr unsigned ENUMARG_CANONICAL = 0x1;
constexpr unsigned ENUMARG_DRIVER_ONLY = 0x2;
constexpr unsigned ENUMARG_SET_SHIFT = 2;

constexpr uint16_t CL_NO_VARIABLE = 0xffff;

struct cl_option {
  const char *option_text;
  const char *help_text;
  const char *missing_arg_text;
  const char *use_warning_text;
  const char *alias_arg_text;
  const char *alias_neg_arg_text;
  uint16_t alias_index;
  uint16_t prefix_index;
  uint8_t option_text_len;
  int32_t negation_index;
  uint32_t option_flags;
  uint16_t argument_traits;
  uint16_t variable_offset;
  uint16_t enum_index;
  uint32_t variable_kind;
  int64_t variable_value;
  int32_t range_low;
  int32_t range_high;
};

struct cl_enum_arg {
  const char *value_text;
  int32_t enum_value;
  uint32_t enum_arg_flags;
};

struct cl_enum {
  const char *enum_help_text;
  const char *unknown_value_error;
  const cl_enum_arg *enum_values;
  uint64_t variable_size;
  void (*set_fn)(void *variable, int value);
  int (*get_fn)(const void *variable);
};

struct cl_var {
  const char *name;
  uint16_t offset;
};

extern const cl_option cl_options[];
extern const unsigned cl_options_count;
extern const char *const lang_names[];
extern const unsigned cl_lang_count;
extern const cl_enum cl_enums[];
extern const unsigned cl_enums_count;
extern const cl_var cl_vars[];

// The row of TEXT (an option word without its first '-') valid under
// LANG_MASK, a row of another language when that is all there is, or
// OPTIDX_UNKNOWN.
size_t find_opt(const char *text, unsigned lang_mask);

// The same lookup over any sorted table with prefix chains (a test seam).
size_t find_opt_in(const cl_option *table, size_t count, const char *text,
                   unsigned lang_mask);

// Whether OPTION is a placeholder row ("-gno-"): a joined, undocumented row
// of no language and no other class, whose matches are no options at all.
bool is_placeholder_row(const cl_option *option);

bool option_ok_for_language(const cl_option *option, unsigned lang_mask);
bool enum_arg_ok_for_language(const cl_enum_arg *enum_arg, unsigned lang_mask);

// Position in ENUM_ARGS of the value spelled by ARG (its first LEN bytes when
// LEN is not 0), stored in *VALUE; -1 when none is allowed for LANG_MASK.
int enum_arg_to_value(const cl_enum_arg *enum_args, const char *arg, size_t len,
                      int64_t *value, unsigned lang_mask);
bool enum_value_to_arg(const cl_enum_arg *enum_args, const char **argp, int value,
                       unsigned lang_mask);
bool opt_enum_arg_to_value(size_t opt_index, const char *arg, int *value,
                           unsigned lang_mask);

// Address of the option's variable inside OPTS, or null.
void *option_flag_var(size_t opt_index, tolvar_options *opts);

#endif
