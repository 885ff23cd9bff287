// The reader: its options with the per-language defaults, the host's
// callbacks, and the state of every layer of the preprocessor.
#ifndef PREPROCESSOR_CPP_READER_H
#define PREPROCESSOR_CPP_READER_H

#include <cstdarg>
#include <cstddef>
#include <ctime>

#include "preprocessor/charset_convert.h"
#include "preprocessor/cpp_diagnostic.h"
#include "preprocessor/cpp_dir.h"
#include "preprocessor/cpp_token.h"
#include "preprocessor/expanded_arrays.h"
#include "preprocessor/locations/line_map.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/token_run.h"
#include "support/obstack.h"
#include "support/region_arena.h"

struct line_maps;
class rich_location;
struct cpp_buffer;
struct cpp_hashnode;
struct cpp_macro;
struct cpp_token;
struct _cpp_file;
struct file_cache_entry_pool;
struct ht;
struct mkdeps;
struct _cpp_buff;

// Rows of lang_defaults: the FERIN rows are the dialects with extensions.
enum c_lang {
  FERINC89,
  FERINC99,
  FERINC11,
  FERINC17,
  FERINC23,
  STDC89,
  STDC94,
  STDC99,
  STDC11,
  STDC17,
  STDC23,
  FERINCXX,
  CXX98,
  FERINCXX11,
  CXX11,
  FERINCXX14,
  CXX14,
  FERINCXX17,
  CXX17,
  FERINCXX20,
  CXX20,
  FERINCXX23,
  CXX23,
  FERINCXX26,
  CXX26,
  ASM
};

// One row of lang_defaults.
struct lang_flags {
  unsigned char c99_rules;
  unsigned char cplusplus_lang;
  unsigned char ext_pp_numbers;
  unsigned char ucn_identifiers;
  unsigned char c11_identifier_chars;
  unsigned char xid_identifier_chars;
  unsigned char strict_iso;
  unsigned char digraph_tokens;
  unsigned char unicode_literals;
  unsigned char raw_literals;
  unsigned char ud_suffixes;
  unsigned char binary_literals;
  unsigned char digit_separator_quotes;
  unsigned char trigraph_seqs;
  unsigned char u8_char_literals;
  unsigned char va_opt_allowed;
  unsigned char scope_token;
  unsigned char decimal_float_suffixes;
  unsigned char size_suffixes;
  unsigned char elifdef_directives;
  unsigned char warning_directive_std;
  unsigned char delimited_escapes;
  unsigned char true_false_in_if;
};

// The language row's flags come first (cpp_set_lang copies them whole).
struct cpp_options : lang_flags {
  c_lang language;

  bool objc_mode;
  bool drop_comments;
  bool drop_macro_comments;
  bool show_includes;
  bool deprecated_warning;
  bool comment_warning;
  bool date_time_warning;
  unsigned char trigraph_warning; // 2: decided by cpp_post_options
  bool multichar_warning;
  bool warn_traditional_c;
  bool long_long_warning;
  bool endif_labels_warning;
  bool sign_change_warning;
  bool variadic_macros_warning;
  bool builtin_redefined_warning;
  unsigned char fallthrough_level;
  bool remap_names;
  bool dollar_idents;
  bool dollar_warning;
  bool undef_warning;
  bool expansion_to_defined_warning;
  bool unused_macros_warning;
  bool pedantic_mode;
  bool preprocessed_input;
  unsigned char macro_loc_tracking;
  bool named_operators;
  bool operator_names_warning;
  bool traditional_mode;
  bool literal_suffix_warning;
  bool ext_numeric_suffixes;
  bool modules_mode;
  const char *narrow_exec_charset;
  const char *wide_exec_charset;
  const char *input_charset;
  int normalize_warning_level;
  bool invalid_pch_warning;
  signed char c90_c99_compat_warning;
  signed char c11_c23_compat_warning;
  bool cxx11_compat_warning;
  // Read by the host only: it decides on the warnings of these reasons.
  bool cxx20_compat_warning;
  bool missing_include_dirs_warning;
  bool unicode_warning;
  unsigned char bidi_warning_level;
  unsigned char invalid_utf8_warning;
  int dep_output_style; // 0 none, 1 user headers, 2 all headers
  int dep_json_format;
  bool dep_keep_missing;
  bool dep_phony_rules;
  bool dep_module_rules;
  bool dep_skip_main;
  bool dep_needs_output;
  size_t arith_bits;
  size_t char_bits;
  size_t int_bits;
  size_t wchar_bits;
  bool plain_char_unsigned;
  bool wchar_unsigned;
  bool u8char_unsigned;
  bool target_big_endian;
  bool system_header_stdc_zero;
  bool directives_only_mode;
  bool canonical_system_paths;
  unsigned int include_depth_limit;
  unsigned char main_file_search; // 0 by name, 2 quote chain, 3 bracket chain
};

// The host's callbacks, all null at creation.
struct cpp_callbacks {
  void (*line_change)(cpp_reader *pfile, const cpp_token *token, int parsing_args);
  void (*file_change)(cpp_reader *pfile, const line_map_ordinary *map);
  void (*on_dir_change)(cpp_reader *pfile, const char *dir);
  void (*include)(cpp_reader *pfile, location_t loc, const unsigned char *directive,
                  const char *name, int angle_brackets, const cpp_token **comments);
  void (*define)(cpp_reader *pfile, location_t loc, cpp_hashnode *node);
  void (*undef)(cpp_reader *pfile, location_t loc, cpp_hashnode *node);
  void (*ident)(cpp_reader *pfile, location_t loc, const void *str);
  void (*unknown_pragma)(cpp_reader *pfile, location_t loc);
  bool (*check_pch)(cpp_reader *pfile, const char *name, int fd);
  void (*load_pch)(cpp_reader *pfile, const char *name, int fd, const char *orig_name);
  const char *(*header_missing)(cpp_reader *pfile, const char *name, cpp_dir **dir);
  cpp_hashnode *(*macro_to_expand)(cpp_reader *pfile, const cpp_token *token);
  // True when a diagnostic was actually emitted.
  bool (*diagnostic)(cpp_reader *pfile, cpp_diagnostic_level level,
                     cpp_warning_reason reason, rich_location *richloc, const char *msgid,
                     va_list *ap);
  void (*used_define)(cpp_reader *pfile, location_t loc, cpp_hashnode *node);
  void (*used_undef)(cpp_reader *pfile, location_t loc, cpp_hashnode *node);
  void (*before_define)(cpp_reader *pfile);
  void (*macro_used)(cpp_reader *pfile, location_t loc, cpp_hashnode *node);
  int (*attribute_query)(cpp_reader *pfile, bool std_syntax);
  int (*builtin_query)(cpp_reader *pfile);
  int (*feature_query)(cpp_reader *pfile, bool feature);
  void (*lazy_macro)(cpp_macro *macro, unsigned int cookie);
  cpp_macro *(*deferred_macro)(cpp_reader *pfile, location_t loc, cpp_hashnode *node);
  time_t (*source_date)(cpp_reader *pfile);
  const char *(*directive_suggestion)(cpp_reader *pfile, const char *goal,
                                      const char *const *candidates);
  void (*comment)(cpp_reader *pfile, location_t loc, const unsigned char *text,
                  size_t length);
  const char *(*remap_filename)(const char *name);
  char *(*include_translator)(cpp_reader *pfile, line_maps *lmaps, location_t loc,
                              const char *path);
};

// What the lexer is in the middle of.
struct lexer_state {
  // 2 while an #include line is read.
  unsigned char in_directive;
  // Arguments of a function-like macro are being collected: a buffer's end
  // does not pop it.
  unsigned char parsing_args;
  bool skipping;
  // A directive wants a header name after "<".
  bool angled_headers;
  bool in_deferred_pragma;
  bool pragma_allow_expansion;
  // Nonzero: macro names are not expanded.
  unsigned char prevent_expansion;
  bool save_comments;
  bool va_args_ok;
  bool poisoned_ok;
  bool discarding_output;
  bool directive_wants_padding;
  // Traditional mode: in an #if or #elif line.
  bool in_expression;
  // Macro expansion is about to start (delivery keeps the invocation point).
  bool about_to_expand_macro_p;
};

// The identifier nodes looked up once at creation.
struct cpp_spec_nodes {
  cpp_hashnode *n_defined;
  cpp_hashnode *n_true;
  cpp_hashnode *n_false;
  cpp_hashnode *n__VA_ARGS__;
  cpp_hashnode *n__VA_OPT__;
  // Module keywords: the name the lexer sees and the one the host receives.
  cpp_hashnode *n_modules[4][2];
};

struct directive;
struct pragma_entry;
struct pushed_macro;
struct op;
struct macro_arg_saved_data;

struct cpp_reader {
  line_maps *line_table;
  cpp_options opts;
  cpp_callbacks cb;
  cset_converter narrow_converter;
  cset_converter utf8_converter;
  cset_converter char16_converter;
  cset_converter char32_converter;
  cset_converter wide_converter;

  // Input buffers.
  cpp_buffer *buffer;
  cpp_buffer *overlaid_buffer;
  obstack buffer_ob;
  lexer_state state;

  // Memory pools, the free list of blocks, and the token runs.
  _cpp_buff *a_buff;
  _cpp_buff *u_buff;
  _cpp_buff *free_buffs;
  tokenrun base_run;
  // The regions of the runs past the first few.
  region_arena token_arena;
  tokenrun *cur_run;
  cpp_token *cur_token;
  unsigned int lookaheads;
  // Raised while look-ahead tokens must survive a new line.
  unsigned int keep_tokens;
  cpp_comment_table comments;

  // Identifier tables.
  ht *hash_table;
  ht *extra_hash_table;
  bool our_hashtable;
  bool our_extra_hashtable;
  obstack hash_ob;
  cpp_spec_nodes spec_nodes;

  // File search (each htab maps names to file_cache_entry chains).
  struct htab *file_cache;
  struct htab *dir_cache;
  struct htab *missing_paths;
  obstack missing_paths_ob;
  file_cache_entry_pool *file_cache_pool;
  _cpp_file *files_list;
  _cpp_file *main_source;
  cpp_dir *quote_chain;
  cpp_dir *bracket_chain;
  cpp_dir absolute_dir; // empty-named: absolute names and the main file
  bool quote_skips_own_dir;
  bool any_once_only;
  // Include guards: tracking until the first token that is not #ifndef.
  bool guard_tracking;
  const cpp_hashnode *guard_candidate;

  mkdeps *deps;

  location_t main_loc;
  time_t date_stamp; // (time_t)-1 until the date macros need it
  location_t forced_token_location;
  // Macro expansion disabled for good (preprocessed input).
  int expansion_prevented;
  // #if evaluation: nonzero inside an operand that is not evaluated, where
  // its diagnostics stay silent.
  int unevaluated_depth;

  // Directives.
  const directive *directive;
  cpp_token directive_result; // PADDING: nothing
  location_t directive_line;
  location_t invocation_location;
  // The candidate of the last "#if !defined X".
  const cpp_hashnode *mi_ind_cmacro;
  // The C++20 module lines: tokens until a header name may follow.
  unsigned char state_header_countdown;

  // Macro expansion: the context stack (base_context has no previous entry).
  cpp_context base_context;
  cpp_context *context;
  // Contexts popped, for the next pushes (linked by NEXT).
  cpp_context *spare_contexts;
  cpp_hashnode *top_most_macro_node;
  // Its definition where its name was read (null for a built-in): a
  // directive among its arguments may change the node's.
  const cpp_macro *top_most_macro;
  cpp_token avoid_paste; // PADDING, no source, location 0
  cpp_token endarg;      // EOF ending a collected argument
  // Parameters saved while a definition is parsed.
  macro_arg_saved_data *macro_param_saved;
  unsigned int macro_param_saved_count;
  unsigned int macro_param_saved_alloc;
  // cpp_macro_definition's buffer.
  unsigned char *macro_buffer;
  unsigned int macro_buffer_len;
  // -ftrack-macro-expansion= (0, 1 or 2).
  int track_macro_expansion;
  // Argument pre-expansions nested inside one another, and whether the
  // limit on them was reported.
  unsigned int arg_expansion_depth;
  bool arg_depth_reported;
  // The context of the innermost argument being pre-expanded: arguments
  // collected straight from it borrow its tokens instead of copying them.
  cpp_context *arg_expansion_context;
  // Expanded arguments' arrays given back, for the next pre-expansions.
  expanded_block_pool expanded_pool;
  // Location arrays of collected arguments, kept for reuse.
  expanded_block_pool arg_locs_pool;
  // _Pragma stays a name (while arguments are pre-expanded).
  bool ignore__Pragma;

  // #if evaluation: the operator stack.
  op *op_stack;
  op *op_limit;

  // Pragmas and #pragma push_macro.
  pragma_entry *pragmas;
  pushed_macro *pushed_macros;

  // Built-in macros.
  const unsigned char *date;
  const unsigned char *time;
  int time_stamp_status; // cpp_get_date's status, 0 until asked
  time_t time_stamp;
  unsigned int counter;
  // Built-ins whose operands are being read, one inside the other.
  unsigned int builtin_depth;

  // Traditional mode: the output buffer and the overlaid buffer's state.
  struct {
    unsigned char *base;
    unsigned char *limit;
    unsigned char *cur;
    location_t first_line;
  } out;
  const unsigned char *saved_cur;
  const unsigned char *saved_rlimit;
  const unsigned char *saved_line_base;
};

extern const lang_flags lang_defaults[ASM + 1];

#endif
