// Creating, configuring and destroying a reader; the per-language
// defaults, predefined macros and the identifier tables.
#include "preprocessor/cpp_init.h"

#include <cstdlib>
#include <cstring>

#include "preprocessor/builtin_array.h"
#include "preprocessor/cpp_buff.h"
#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_expr.h"
#include "preprocessor/cpp_files.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/cpp_token.h"
#include "preprocessor/directives.h"
#include "preprocessor/exec_charset.h"
#include "preprocessor/expanded_arrays.h"
#include "preprocessor/lex.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/mkdeps.h"
#include "preprocessor/pragmas.h"
#include "preprocessor/symtab.h"
#include "preprocessor/token_stream.h"
#include "support/alloc.h"
#include "support/obstack_growth.h"

// Shared by every reader and filled once per process by cpp_create_reader; each entry not set by
// init_trigraph_map stays zero.
unsigned char _cpp_trigraph_map[256];

// One row per c_lang value, in enum order; cpp_set_lang copies a whole row over the options, so
// each row must list its values in the order of lang_flags' fields.
const lang_flags lang_defaults[ASM + 1] = {
    // clang-format off
    /* FERINC89   */ {0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0},
    /* FERINC99   */ {1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0},
    /* FERINC11   */ {1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0},
    /* FERINC17   */ {1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0},
    /* FERINC23   */ {1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 0, 1},
    /* STDC89     */ {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* STDC94     */ {0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* STDC99     */ {1, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* STDC11     */ {1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* STDC17     */ {1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* STDC23     */ {1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 0, 1},
    /* FERINCXX   */ {0, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1},
    /* CXX98      */ {0, 1, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1},
    /* FERINCXX11 */ {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1},
    /* CXX11      */ {1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1},
    /* FERINCXX14 */ {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1},
    /* CXX14      */ {1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1},
    /* FERINCXX17 */ {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1},
    /* CXX17      */ {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1},
    /* FERINCXX20 */ {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1},
    /* CXX20      */ {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1},
    /* FERINCXX23 */ {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1},
    /* CXX23      */ {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1},
    /* FERINCXX26 */ {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1},
    /* CXX26      */ {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1},
    /* ASM        */ {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    // clang-format on
};

// The C++ named operators and their token types.
struct named_operator {
  const char *name;
  unsigned char type;
};
// cpp_post_options stores each type in its node's directive_index; cpp_named_operator2name
// searches this table the other way.
static const named_operator operator_array[] = {
    {"and", 15},   {"and_eq", 33}, {"bitand", 9},  {"bitor", 10},
    {"compl", 14}, {"not", 1},     {"not_eq", 24}, {"or", 16},
    {"or_eq", 34}, {"xor", 11},    {"xor_eq", 35},
};

static const unsigned char *ustr(const char *s) {
  return reinterpret_cast<const unsigned char *>(s);
}

static cpp_hashnode *lookup_name(cpp_reader *pfile, const char *name) {
  return cpp_lookup(pfile, ustr(name), static_cast<unsigned int>(strlen(name)));
}

// Each character of FROM maps to the character at the same position in TO; the loop stops at
// FROM's terminating NUL.
static void init_trigraph_map() {
  static const char from[] = "=)!('>/<-", to[] = "#]|[^}\\{~";
  for (int i = 0; from[i]; i++)
    _cpp_trigraph_map[static_cast<unsigned char>(from[i])] =
        static_cast<unsigned char>(to[i]);
}

void cpp_set_lang(cpp_reader *pfile, c_lang lang) {
  pfile->opts.language = lang;
  // Assigns only the lang_flags part of the options, so every flag in it that was set before this
  // call is replaced by the row's value.
  static_cast<lang_flags &>(pfile->opts) = lang_defaults[lang];
}

void cpp_set_line_map(cpp_reader *pfile, line_maps *line_table) {
  pfile->line_table = line_table;
}

cpp_reader *cpp_create_reader(c_lang lang, ht *table, line_maps *line_table,
                              ht *extra_table) {
  // The trigraph map is global, so it is built on the first reader's creation and reused by later
  // ones.
  static bool initialized;
  if (!initialized) {
    init_trigraph_map();
    initialized = true;
  }
  // xcalloc zero-fills, so each option not set below starts as zero, false or null.
  cpp_reader *pfile = static_cast<cpp_reader *>(xcalloc(1, sizeof(cpp_reader)));
  cpp_set_lang(pfile, lang);
  cpp_options &o = pfile->opts;
  o.drop_comments = true;
  o.drop_macro_comments = true;
  o.deprecated_warning = true;
  // 2 means undecided: cpp_post_options turns it into the inverse of trigraph_seqs once the
  // language is final.
  o.trigraph_warning = 2;
  o.multichar_warning = true;
  o.endif_labels_warning = true;
  o.variadic_macros_warning = true;
  o.builtin_redefined_warning = true;
  o.dollar_idents = true;
  o.dollar_warning = true;
  // Copied into track_macro_expansion here and again in cpp_post_options, so a later change to the
  // option takes effect there.
  o.macro_loc_tracking = 2;
  o.named_operators = true;
  o.literal_suffix_warning = true;
  o.ext_numeric_suffixes = true;
  o.narrow_exec_charset = "UTF-8";
  o.input_charset = "UTF-8";
  o.normalize_warning_level = 1;
  o.c90_c99_compat_warning = -1;
  o.c11_c23_compat_warning = -1;
  o.bidi_warning_level = 1;
  o.arith_bits = 64;
  o.char_bits = 8;
  o.int_bits = 32;
  o.wchar_bits = 32;
  o.wchar_unsigned = true;
  o.u8char_unsigned = true;
  o.target_big_endian = true;
  o.canonical_system_paths = true;
  o.include_depth_limit = 200;

  // The empty path_name serves as the start directory for main files found without a search chain.
  pfile->absolute_dir.path_name = const_cast<char *>("");
  pfile->line_table = line_table;
  // -1 marks the date and time stamp as not yet computed.
  pfile->date_stamp = static_cast<time_t>(-1);
  _cpp_expand_op_stack(pfile);
  obstack_specify_allocation(&pfile->buffer_ob, 0, 0, xmalloc, free);
  _cpp_init_tokenrun(&pfile->base_run, 250);
  pfile->base_run.arena = &pfile->token_arena;
  pfile->cur_run = &pfile->base_run;
  pfile->cur_token = pfile->base_run.base;
  pfile->a_buff = _cpp_get_buff(pfile, 0);
  pfile->u_buff = _cpp_get_buff(pfile, 0);
  // Traditional mode reads from the current context; its output buffer
  // grows on first use.
  pfile->context = &pfile->base_context;
  _cpp_init_files(pfile);
  _cpp_init_hashtable(pfile, table, extra_table);
  _cpp_init_directives(pfile);

  // Macro expansion: the base context, the padding that keeps tokens apart
  // and the end of a collected argument.
  pfile->context = &pfile->base_context;
  pfile->avoid_paste.type = CPP_PADDING;
  pfile->endarg.type = CPP_EOF;
  // Set here as well so a reader is usable before cpp_post_options runs.
  pfile->track_macro_expansion = o.macro_loc_tracking;
  return pfile;
}

void cpp_post_options(cpp_reader *pfile) {
  cpp_options &o = pfile->opts;
  // Traditional-C warnings are turned off for C++ whatever the host asked for.
  if (o.cplusplus_lang)
    o.warn_traditional_c = false;
  // Already preprocessed input gets no macro expansion unless only directives are being handled,
  // and is never read in traditional mode.
  if (o.preprocessed_input) {
    if (!o.directives_only_mode)
      pfile->expansion_prevented = 1;
    o.traditional_mode = false;
  }
  pfile->track_macro_expansion = o.macro_loc_tracking;
  // Resolves the undecided value: with trigraphs on, warnings default off; with them off, on.
  if (o.trigraph_warning == 2)
    o.trigraph_warning = !o.trigraph_seqs;
  // Traditional mode clears both after the resolution above, so neither survives.
  if (o.traditional_mode)
    o.trigraph_seqs = o.trigraph_warning = 0;

  // Each pair holds the node the lexer meets and the node handed to the host; "__import" has no
  // trailing blank, so both entries are the same node.
  if (o.modules_mode) {
    static const char *const names[4] = {"export ", "module ", "import ", "__import"};
    for (int i = 0; i < 4; i++) {
      // Looks up the full spelling, e.g. "export " with its blank, 7 characters; the next lookup
      // takes 6, giving "export".
      cpp_hashnode *spelled = lookup_name(pfile, names[i]);
      // The lexer sees the name without its blank; the host gets the other.
      cpp_hashnode *seen =
          i < 3 ? cpp_lookup(pfile, ustr(names[i]),
                             static_cast<unsigned int>(strlen(names[i]) - 1))
                : spelled;
      // ID_MODULE marks only the lexer-visible node, which is the one the lexer will meet in
      // source.
      seen->flags |= ID_MODULE;
      pfile->spec_nodes.n_modules[i][0] = seen;
      pfile->spec_nodes.n_modules[i][1] = spelled;
    }
  }

  // Named-operator meaning needs C++ with named operators on; the warning flags alone still mark
  // the nodes, in C too.
  unsigned int flags = 0;
  if (o.cplusplus_lang && o.named_operators)
    flags |= ID_NAMED_OPERATOR;
  if (o.operator_names_warning)
    flags |= ID_DIAGNOSE | ID_WARN_OPERATOR;
  // With no flag to add the nodes are left untouched, keeping any directive data they hold.
  if (flags)
    for (const named_operator &op : operator_array) {
      cpp_hashnode *node = lookup_name(pfile, op.name);
      node->flags |= flags;
      node->is_directive = 0;
      // directive_index doubles as the operator's token type, so is_directive is cleared to keep
      // the node from being taken as a directive.
      node->directive_index = op.type;
    }
}

// Linear search over the 11 entries; returns null for a type that is no named operator.
const char *cpp_named_operator2name(int type) {
  for (const named_operator &op : operator_array)
    if (op.type == type)
      return op.name;
  return nullptr;
}

// The __has_ queries the host answers (attributes and built-ins).
static bool host_query_row(unsigned short kind) { return kind >= 11 && kind <= 13; }

void cpp_init_special_builtins(cpp_reader *pfile) {
  // Counts leading rows of builtin_array: 17 in traditional mode, 18 otherwise, and 19 whenever
  // system_header_stdc_zero is set without strict_iso, whatever the mode.
  size_t n = pfile->opts.traditional_mode ? 17 : 18;
  if (pfile->opts.system_header_stdc_zero && !pfile->opts.strict_iso)
    n = 19;
  for (size_t i = 0; i < n; i++) {
    const builtin_macro &b = builtin_array[i];
    // The host-answered queries are skipped for assembler and when the host gave no
    // attribute_query callback, since nothing could answer them.
    if (host_query_row(b.kind) &&
        (pfile->opts.language == ASM || !pfile->cb.attribute_query))
      continue;
    // cpp_lookup makes the node when absent, so the name always gets a node to turn into a
    // built-in.
    cpp_hashnode *node = cpp_lookup(pfile, ustr(b.name), b.len);
    node->type = IDK_BUILTIN_MACRO;
    node->value.builtin = b.kind;
    if (b.always_warn_if_redefined)
      node->flags |= ID_WARN;
  }
}

// Searches the whole array by name, ignoring the row count and host-query skip used at startup; a
// name not found changes nothing.
void _cpp_restore_special_builtin(cpp_reader *pfile, const char *name) {
  for (const builtin_macro &b : builtin_array)
    if (strcmp(b.name, name) == 0) {
      cpp_hashnode *node = cpp_lookup(pfile, ustr(b.name), b.len);
      node->type = IDK_BUILTIN_MACRO;
      node->value.builtin = b.kind;
      if (b.always_warn_if_redefined)
        node->flags |= ID_WARN;
      return;
    }
}

// The special built-ins come first, so the plain definitions below go on top of them.
void cpp_init_builtins(cpp_reader *pfile, int hosted) {
  const cpp_options &o = pfile->opts;
  cpp_init_special_builtins(pfile);
  // When system headers want __STDC__ as 0, the 19th built-in row is active and no plain __STDC__
  // 1 is defined.
  bool stdc_special = o.system_header_stdc_zero && !o.strict_iso;
  if (!o.traditional_mode && !stdc_special)
    _cpp_define_builtin(pfile, "__STDC__ 1");

  c_lang lang = o.language;
  // The chain falls back to 199711L, so CXX98 and FERINCXX take the default.
  if (o.cplusplus_lang) {
    const char *v = "__cplusplus 199711L";
    if (lang == CXX26 || lang == FERINCXX26)
      v = "__cplusplus 202400L";
    else if (lang == CXX23 || lang == FERINCXX23)
      v = "__cplusplus 202302L";
    else if (lang == CXX20 || lang == FERINCXX20)
      v = "__cplusplus 202002L";
    else if (lang == CXX17 || lang == FERINCXX17)
      v = "__cplusplus 201703L";
    else if (lang == CXX14 || lang == FERINCXX14)
      v = "__cplusplus 201402L";
    else if (lang == CXX11 || lang == FERINCXX11)
      v = "__cplusplus 201103L";
    _cpp_define_builtin(pfile, v);
  } else if (lang == ASM) {
    _cpp_define_builtin(pfile, "__ASSEMBLER__ 1");
  } else if (lang == STDC94) {
    _cpp_define_builtin(pfile, "__STDC_VERSION__ 199409L");
  } else if (lang == STDC23 || lang == FERINC23) {
    _cpp_define_builtin(pfile, "__STDC_VERSION__ 202000L");
  } else if (lang == STDC17 || lang == FERINC17) {
    _cpp_define_builtin(pfile, "__STDC_VERSION__ 201710L");
  } else if (lang == STDC11 || lang == FERINC11) {
    _cpp_define_builtin(pfile, "__STDC_VERSION__ 201112L");
  } else if (o.c99_rules) {
    _cpp_define_builtin(pfile, "__STDC_VERSION__ 199901L");
  }

  // CXX98 and FERINCXX never get these even when unicode_literals is set.
  if (o.unicode_literals && lang != CXX98 && lang != FERINCXX) {
    _cpp_define_builtin(pfile, "__STDC_UTF_16__ 1");
    _cpp_define_builtin(pfile, "__STDC_UTF_32__ 1");
  }
  _cpp_define_builtin(pfile, hosted ? "__STDC_HOSTED__ 1" : "__STDC_HOSTED__ 0");
  if (o.objc_mode)
    _cpp_define_builtin(pfile, "__OBJC__ 1");
}

// Made lazily on the first call that finds dependency output requested, then returned by later
// calls; null when none is requested.
mkdeps *cpp_get_deps(cpp_reader *pfile) {
  if (!pfile->deps && (pfile->opts.dep_output_style || pfile->opts.dep_json_format))
    pfile->deps = deps_init();
  return pfile->deps;
}

// "# 0 " or "# 1 " at P: how our own output starts, so a line marker of a
// preprocessed file is recognised by its bytes alone.
static bool starts_line_marker(const unsigned char *p, const unsigned char *limit) {
  // Needs four bytes before looking, so a buffer ending early is never read past its limit.
  return limit - p >= 4 && p[0] == '#' && p[1] == ' ' && (p[2] == '0' || p[2] == '1') &&
         p[3] == ' ';
}

// A second marker naming a directory ("# 1 \"DIR//\"") records where the
// input was preprocessed; anything else is left to be read normally.
static void read_original_directory(cpp_reader *pfile) {
  // Only a marker right at the next line is considered; otherwise no token is consumed.
  if (!starts_line_marker(pfile->buffer->next_line, pfile->buffer->rlimit))
    return;
  // Reads the "#", then the line number and the name; the last two are lexed with in_directive set
  // and it is cleared again afterwards.
  _cpp_lex_direct(pfile);
  pfile->state.in_directive = 1;
  _cpp_lex_direct(pfile);
  const cpp_token *name = _cpp_lex_direct(pfile);
  pfile->state.in_directive = 0;
  const unsigned char *text = name->type == CPP_STRING ? name->val.str.text : nullptr;
  size_t len = text ? name->val.str.len : 0;
  // LEN counts both quotes, so the slashes sit at len-3 and len-2; e.g. "\"/src//\"" has len 8 and
  // yields "/src". A non-string leaves len 0 and is rejected before TEXT is read, and "\"//\""
  // (len 4) is rejected too.
  if (len <= 4 || text[len - 2] != '/' || text[len - 3] != '/') {
    _cpp_backup_tokens_direct(pfile, 3);
    return;
  }
  if (pfile->cb.on_dir_change) {
    // Copies the len-4 characters between the opening quote and the slashes into a NUL-terminated
    // string; it is freed as soon as the callback returns, so a callback keeping it must copy it.
    char *dir = xstrndup(reinterpret_cast<const char *>(text) + 1, len - 4);
    pfile->cb.on_dir_change(pfile, dir);
    free(dir);
  }
}

// Preprocessed input names its original file in a leading line marker;
// that name replaces the file's own from its first line.
static void read_original_filename(cpp_reader *pfile) {
  line_maps *set = pfile->line_table;
  // The index of the main file's map before the marker is handled, so a map the marker adds can be
  // recognised by a higher index.
  const unsigned int initial = set->info_ordinary.used - 1;
  cpp_buffer *buffer = pfile->buffer;
  // Requires more than the four marker bytes, so a buffer holding only "# 1 " is treated as
  // unmarked.
  if (buffer->rlimit - buffer->buf > 4 &&
      starts_line_marker(buffer->buf, buffer->rlimit)) {
    const cpp_token *hash = _cpp_lex_direct(pfile);
    // Handling the directive runs the line marker, which can push a new ordinary map.
    if (_cpp_handle_directive(pfile, hash->flags & TF_WHITE_BEFORE)) {
      read_original_directory(pfile);
      line_map_ordinary *maps = set->info_ordinary.maps;
      const unsigned int last = set->info_ordinary.used - 1;
      // Any map the marker added is folded into the main file's slot: every later map is dropped
      // and the slot keeps its start and reason with the marker's file and line.
      if (last > initial && maps[last].reason == LC_RENAME_VERBATIM) {
        // The marker's map stands for the whole file, from its start.
        line_map_ordinary renamed = maps[last];
        renamed.start_location = maps[initial].start_location;
        renamed.reason = maps[initial].reason;
        maps[initial] = renamed;
        set->info_ordinary.used = initial + 1;
        // The lookup cache and highest locations would otherwise point at the dropped maps.
        set->info_ordinary.m_cache = initial;
        set->highest_location = set->highest_line = renamed.start_location;
      }
      return;
    }
    // Not a directive (assembler): the "#" stays a token.
    _cpp_backup_tokens_direct(pfile, 1);
  }
  // No marker: the text is the file's own, from line 1.
  line_map_ordinary *map = &set->info_ordinary.maps[initial];
  map->to_line = 1;
  _cpp_do_file_change(pfile, LC_RENAME_VERBATIM, map->to_file, 1, map->sysp);
}

// Returns the name the last ordinary map records, which for preprocessed input is the marker's
// name, or null when the file is not found or no map exists.
const char *cpp_read_main_file(cpp_reader *pfile, const char *fname, bool injecting) {
  if (mkdeps *deps = cpp_get_deps(pfile))
    deps_add_default_target(deps, fname);

  // Preprocessed input is always looked up from the absolute directory; otherwise main_file_search
  // 2 uses the quote chain and 3 the bracket chain.
  cpp_dir *start = &pfile->absolute_dir;
  if (!pfile->opts.preprocessed_input) {
    if (pfile->opts.main_file_search == 2)
      start = pfile->quote_chain;
    else if (pfile->opts.main_file_search == 3)
      start = pfile->bracket_chain;
  }
  // Angle-bracket lookup is used only with the bracket chain, i.e. main_file_search 3.
  _cpp_file *main = _cpp_find_file(pfile, fname, start, pfile->opts.main_file_search == 3,
                                   _cpp_FFK_NORMAL, 0);
  if (_cpp_find_failed(main))
    return nullptr;
  pfile->main_source = main;
  // Injected and preprocessed main files both stack as IT_MAIN_INJECT; only preprocessed ones then
  // get their leading marker read, and only when stacking succeeded.
  bool stacked = _cpp_stack_file(
      pfile, main, injecting || pfile->opts.preprocessed_input ? IT_MAIN_INJECT : IT_MAIN,
      0);
  if (stacked && pfile->opts.preprocessed_input)
    read_original_filename(pfile);
  const line_map_ordinary *map = LINEMAPS_LAST_ORDINARY_MAP(pfile->line_table);
  if (!map)
    return nullptr;
  pfile->main_loc = map->start_location;
  // main_loc is recorded only on success; a null return leaves it unchanged.
  return map->to_file;
}

location_t cpp_main_loc(const cpp_reader *pfile) { return pfile->main_loc; }

// Unused macros are reported while the buffers still exist, before they are popped below.
void cpp_finish(cpp_reader *pfile, FILE *deps_stream, FILE *fdeps_stream) {
  if (pfile->opts.unused_macros_warning)
    cpp_forall_identifiers(pfile, _cpp_warn_if_unused_macro, nullptr);
  while (pfile->buffer)
    _cpp_pop_buffer(pfile);
  // Module dependencies are written only for dep_json_format 1; ferror tells a stream failure
  // apart from a name that is not valid UTF-8.
  if (fdeps_stream && pfile->opts.dep_json_format == 1 && cpp_get_deps(pfile)) {
    if (!deps_write_p1689r5(pfile->deps, fdeps_stream)) {
      if (ferror(fdeps_stream))
        cpp_errno(pfile, LEVEL_ERROR, "writing module dependencies");
      else
        cpp_error(pfile, LEVEL_ERROR, "a module dependency name is not valid UTF-8");
    }
  }
  if (pfile->opts.dep_output_style && deps_stream && cpp_get_deps(pfile) &&
      !deps_write(pfile, deps_stream, 72))
    cpp_errno(pfile, LEVEL_ERROR, "writing dependencies");
  // Missing include guards are reported only when includes are being shown.
  if (pfile->opts.show_includes)
    _cpp_report_missing_guards(pfile);
}

// Frees everything the reader owns; host-supplied hash tables survive because
// _cpp_destroy_hashtable destroys only tables it made.
void cpp_destroy(cpp_reader *pfile) {
  free(pfile->op_stack);
  while (pfile->buffer)
    _cpp_pop_buffer(pfile);
  deps_free(pfile->deps);
  // The kept comments' copies.
  for (int i = 0; i < pfile->comments.count; i++)
    free(pfile->comments.entries[i].comment);
  free(pfile->comments.entries);
  // base_context is part of the reader, so popping stops there and it is not freed; spare contexts
  // are freed one by one.
  while (pfile->context && pfile->context != &pfile->base_context)
    _cpp_pop_context(pfile);
  while (cpp_context *spare = pfile->spare_contexts) {
    pfile->spare_contexts = spare->next;
    free(spare);
  }
  free(pfile->macro_param_saved);
  free(pfile->macro_buffer);
  expanded_arrays_free_pool(&pfile->expanded_pool);
  expanded_arrays_free_pool(&pfile->arg_locs_pool);
  obstack_free(&pfile->buffer_ob, nullptr);
  _cpp_free_buff(pfile->a_buff);
  _cpp_free_buff(pfile->u_buff);
  _cpp_free_buff(pfile->free_buffs);
  _cpp_free_tokenruns(&pfile->base_run);
  _cpp_free_pragmas(pfile);
  free(pfile->out.base);
  _cpp_destroy_hashtable(pfile);
  _cpp_cleanup_files(pfile);
  _cpp_destroy_iconv(pfile);
  free(pfile);
}

// Nodes come zero-filled from the reader's identifier obstack.
template <typename T> static hashnode alloc_node(ht *table) {
  // Allocates from the owning reader's identifier obstack, so table->owner must be set before the
  // first lookup, as _cpp_init_hashtable does.
  void *node = obstack_alloc(&table->owner->hash_ob, sizeof(T));
  // Zero-filling makes a new node IDK_NONE with no flags and no value.
  memset(node, 0, sizeof(T));
  return static_cast<hashnode>(node);
}

void _cpp_init_hashtable(cpp_reader *pfile, ht *table, ht *extra_table) {
  // A null table means the reader makes and owns one; the our_ flags record that so only such
  // tables are destroyed.
  if (!table) {
    pfile->our_hashtable = true;
    table = ht_create(13);
    table->make_node = alloc_node<cpp_hashnode>;
  }
  if (!extra_table) {
    pfile->our_extra_hashtable = true;
    extra_table = ht_create(6);
    extra_table->make_node = alloc_node<cpp_hashnode_extra>;
  }
  // The identifier obstack is started only when at least one table allocates through alloc_node.
  if (pfile->our_hashtable || pfile->our_extra_hashtable)
    obstack_begin_growing(&pfile->hash_ob);
  table->owner = pfile;
  extra_table->owner = pfile;
  pfile->hash_table = table;
  pfile->extra_hash_table = extra_table;

  // The directive names and internal pragmas are registered by their own
  // layers once those exist.
  cpp_spec_nodes &s = pfile->spec_nodes;
  s.n_defined = lookup_name(pfile, "defined");
  s.n_true = lookup_name(pfile, "true");
  s.n_false = lookup_name(pfile, "false");
  s.n__VA_ARGS__ = lookup_name(pfile, "__VA_ARGS__");
  // ID_DIAGNOSE marks both variadic names for diagnosis wherever they appear.
  s.n__VA_ARGS__->flags |= ID_DIAGNOSE;
  s.n__VA_OPT__ = lookup_name(pfile, "__VA_OPT__");
  s.n__VA_OPT__->flags |= ID_DIAGNOSE;
  _cpp_init_internal_pragmas(pfile);
}

// Mirrors _cpp_init_hashtable: only reader-made tables and their obstack are freed, and both
// pointers are cleared.
void _cpp_destroy_hashtable(cpp_reader *pfile) {
  if (pfile->our_hashtable)
    ht_destroy(pfile->hash_table);
  if (pfile->our_extra_hashtable)
    ht_destroy(pfile->extra_hash_table);
  if (pfile->our_hashtable || pfile->our_extra_hashtable)
    obstack_free(&pfile->hash_ob, nullptr);
  pfile->hash_table = pfile->extra_hash_table = nullptr;
}

// HT_ALLOC asks the table to make the node when the name is absent.
cpp_hashnode *cpp_lookup(cpp_reader *pfile, const unsigned char *str, unsigned int len) {
  return reinterpret_cast<cpp_hashnode *>(
      ht_lookup(pfile->hash_table, str, len, HT_ALLOC));
}

bool cpp_defined(cpp_reader *pfile, const unsigned char *str, int len) {
  auto *node = reinterpret_cast<cpp_hashnode *>(
      ht_lookup(pfile->hash_table, str, static_cast<size_t>(len), HT_NO_INSERT));
  // HT_NO_INSERT adds nothing; the result is false for an unknown name, a non-macro, or a macro
  // flagged ID_CONDITIONAL.
  return node && cpp_macro_p(node) && !(node->flags & ID_CONDITIONAL);
}

namespace {
// Bundles the callback and its data so both pass through ht_forall's single pointer argument.
struct forall_data {
  cpp_cb cb;
  void *data;
};
} // namespace

// Hands back the callback's result unchanged to ht_forall.
static int forall_one(cpp_reader *pfile, hashnode node, const void *v) {
  const forall_data *d = static_cast<const forall_data *>(v);
  return d->cb(pfile, reinterpret_cast<cpp_hashnode *>(node), d->data);
}

void cpp_forall_identifiers(cpp_reader *pfile, cpp_cb cb, void *data) {
  forall_data d = {cb, data};
  ht_forall(pfile->hash_table, forall_one, &d);
}
