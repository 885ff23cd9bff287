// The directive table, dispatch of one directive with its dialect
// diagnostics, the end-of-directive machinery, and running directives on
// the library user's text (-D, -U, -A).
#include "preprocessor/directives.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/directive_handlers.h"
#include "preprocessor/line_clean.h"
#include "preprocessor/locations/line_map_build.h"
#include "preprocessor/locations/rich_location.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/pragmas.h"
#include "preprocessor/token_spell.h"
#include "preprocessor/token_stream.h"
#include "preprocessor/traditional.h"
#include "support/alloc.h"
#include "support/filenames.h"

// Runs one preprocessing directive and the directives built from the library user's text.
// _cpp_handle_directive lexes the name after "#" and picks an entry of dtable, or linemarker_dir
// for a number. It drops the entry for disallowed lines in preprocessed input and, inside a
// skipped group, for anything but a conditional. It then calls the handler between start_directive
// and end_directive, which set and reset the lexer state. In traditional mode
// prepare_directive_trad first overlays the buffer with the scanned line. cpp_define, cpp_undef,
// cpp_assert and the like copy their text with a trailing newline and go through run_directive the
// same way.
#define D(NAME, ORIGIN, FLAGS, HANDLER)                                                  \
  {                                                                                      \
    HANDLER, reinterpret_cast<const unsigned char *>(NAME),                              \
        static_cast<unsigned short>(sizeof(NAME) - 1), ORIGIN, FLAGS                     \
  }

// Entries are indexed by the T_ numbers (T_DEFINE, T_IF, T_ELIF and so on), so their order must
// match those numbers and directive_names.
const directive_entry dtable[N_DIRECTIVES] = {
    D("define", ORIGIN_TRADITIONAL, DIR_IN_PREPROCESSED, do_define),
    D("include", ORIGIN_TRADITIONAL, DIR_EXPAND | DIR_FILE_NAME, do_include),
    D("endif", ORIGIN_TRADITIONAL, DIR_COND, do_endif),
    D("ifdef", ORIGIN_TRADITIONAL, DIR_COND | DIR_OPENS_COND, do_ifdef),
    D("if", ORIGIN_TRADITIONAL, DIR_COND | DIR_OPENS_COND | DIR_EXPAND, do_if),
    D("else", ORIGIN_TRADITIONAL, DIR_COND, do_else),
    D("ifndef", ORIGIN_TRADITIONAL, DIR_COND | DIR_OPENS_COND, do_ifndef),
    D("undef", ORIGIN_TRADITIONAL, DIR_IN_PREPROCESSED, do_undef),
    D("line", ORIGIN_TRADITIONAL, DIR_EXPAND, do_line),
    D("elif", ORIGIN_C89, DIR_COND | DIR_EXPAND, do_elif),
    D("elifdef", ORIGIN_C23, DIR_COND | DIR_ELIFDEF, do_elifdef),
    D("elifndef", ORIGIN_C23, DIR_COND | DIR_ELIFDEF, do_elifndef),
    D("error", ORIGIN_C89, 0, do_error),
    D("pragma", ORIGIN_C89, DIR_IN_PREPROCESSED, do_pragma),
    D("warning", ORIGIN_C23, 0, do_warning),
    D("include_next", ORIGIN_EXTENSION, DIR_EXPAND | DIR_FILE_NAME, do_include_next),
    D("ident", ORIGIN_EXTENSION, DIR_IN_PREPROCESSED, do_ident),
    D("import", ORIGIN_EXTENSION, DIR_EXPAND | DIR_FILE_NAME, do_import),
    D("assert", ORIGIN_EXTENSION, DIR_DEPRECATED, do_assert),
    D("unassert", ORIGIN_EXTENSION, DIR_DEPRECATED, do_unassert),
    D("sccs", ORIGIN_EXTENSION, DIR_IN_PREPROCESSED, do_ident),
};

// Used for "# 33 file" lines, whose first token is a number; allowed in preprocessed input, where
// such markers are normal.
const directive_entry linemarker_dir =
    D("#", ORIGIN_TRADITIONAL, DIR_IN_PREPROCESSED, do_linemarker);
#undef D

const directive *_cpp_directive_entry(unsigned int number) { return &dtable[number]; }

// The same spellings in the same order as dtable, null-terminated, handed to the host's
// directive_suggestion callback as the candidates.
const char *const directive_names[N_DIRECTIVES + 1] = {
    "define", "include",  "endif",   "ifdef",        "if",      "else",
    "ifndef", "undef",    "line",    "elif",         "elifdef", "elifndef",
    "error",  "pragma",   "warning", "include_next", "ident",   "import",
    "assert", "unassert", "sccs",    nullptr};

// Marks each directive name's node with its table index, so the dispatcher maps a lexed name to
// its entry without a search; must run before the first directive is handled.
void _cpp_init_directives(cpp_reader *pfile) {
  for (unsigned int i = 0; i < N_DIRECTIVES; i++) {
    cpp_hashnode *node = cpp_lookup(pfile, dtable[i].name, dtable[i].length);
    node->is_directive = 1;
    // The index is kept in 7 bits, which holds all 21 entries.
    node->directive_index = i & 0x7f;
  }
}

// The last token lexed ended the line.
static bool seen_eol(cpp_reader *pfile) { return pfile->cur_token[-1].type == CPP_EOF; }

// Comments are not kept inside a directive line, and a padding directive_result means the
// directive hands back no token.
void start_directive(cpp_reader *pfile) {
  pfile->state.in_directive = 1;
  pfile->state.save_comments = false;
  pfile->directive_result.type = CPP_PADDING;
  pfile->directive_line = pfile->line_table->highest_line;
}

// With SKIP_LINE false the rest of the line is left unread, as when a "#" line is passed through
// as text.
void end_directive(cpp_reader *pfile, bool skip_line) {
  // Undoes the prevent_expansion increment made by prepare_directive_trad.
  if (pfile->opts.traditional_mode) {
    if (!pfile->state.in_deferred_pragma)
      pfile->state.prevent_expansion--;
    // #define reads its body from the buffer itself: there is no overlay.
    if (pfile->directive != &dtable[T_DEFINE])
      _cpp_remove_overlay(pfile);
  } else if (!pfile->state.in_deferred_pragma && skip_line) {
    // Once the line is gone its tokens are dead, so the token run is rewound to its start unless
    // keep_tokens says look-ahead tokens must survive.
    skip_rest_of_line(pfile);
    if (!pfile->keep_tokens) {
      pfile->cur_run = &pfile->base_run;
      pfile->cur_token = pfile->base_run.base;
    }
  }
  pfile->state.save_comments = !pfile->opts.drop_comments;
  pfile->state.in_directive = 0;
  pfile->state.in_expression = false;
  pfile->state.angled_headers = false;
  pfile->directive = nullptr;
}

// Traditional mode: the rest of the line, scanned (and expanded where the
// directive wants it), replaces the buffer's text while the directive runs.
static void prepare_directive_trad(cpp_reader *pfile) {
  // #define is left out here: it reads its own body from the buffer, and end_directive removes no
  // overlay for it.
  if (pfile->directive != &dtable[T_DEFINE]) {
    // An unknown directive's line is not expanded either.
    bool no_expand = !pfile->directive || !(pfile->directive->flags & DIR_EXPAND);
    bool was_skipping = pfile->state.skipping;
    pfile->state.in_expression =
        pfile->directive == &dtable[T_IF] || pfile->directive == &dtable[T_ELIF];
    // Only an expression that will be evaluated is expanded: the macros of
    // an #if in a skipped group, or of an #elif after a taken group, must
    // not be diagnosed.
    if (pfile->state.in_expression) {
      const if_stack *ifs = pfile->buffer->if_stack;
      // An #if is expanded only when its group is not being skipped; an #elif only when an open
      // conditional exists and no earlier group of it was taken. A stray #elif with no if_stack is
      // therefore read as skipped.
      pfile->state.skipping =
          pfile->directive == &dtable[T_IF] ? was_skipping : !ifs || ifs->skip_elses;
    }
    if (no_expand)
      pfile->state.prevent_expansion++;
    _cpp_scan_out_logical_line(pfile, nullptr, false);
    if (no_expand)
      pfile->state.prevent_expansion--;
    pfile->state.skipping = was_skipping;
    // The handler then lexes the scanned, possibly expanded, text instead of the raw line.
    _cpp_overlay_buffer(pfile, pfile->out.base,
                        static_cast<size_t>(pfile->out.cur - pfile->out.base));
  }
  // Kept raised while the handler runs, so the overlay is not expanded again; end_directive takes
  // it back.
  pfile->state.prevent_expansion++;
}

void skip_rest_of_line(cpp_reader *pfile) {
  // Pops every macro context above the base so the tokens read next come from the line itself.
  while (pfile->context && pfile->context->prev)
    _cpp_pop_context(pfile);
  // If the last token lexed already ended the line, nothing more is read; otherwise tokens are
  // lexed up to the line's end.
  if (!seen_eol(pfile))
    while (_cpp_lex_token(pfile)->type != CPP_EOF) {
    }
}

void check_eol_1(cpp_reader *pfile, bool expand, cpp_warning_reason reason) {
  if (seen_eol(pfile))
    return;
  // With EXPAND true the token comes through macro expansion, so a macro expanding to nothing is
  // not counted as an extra token. Only one token is checked, so at most one diagnostic is given.
  const cpp_token *token = expand ? cpp_get_token(pfile) : _cpp_lex_token(pfile);
  if (token->type != CPP_EOF)
    cpp_pedwarning(pfile, reason, "extra tokens at end of #%s directive",
                   pfile->directive->name);
}

void check_eol(cpp_reader *pfile, bool expand) {
  check_eol_1(pfile, expand, REASON_NONE);
}

// The dialect diagnostics of a recognised directive outside preprocessed
// input.
static void directive_diagnostics(cpp_reader *pfile, const directive_entry *dir,
                                  bool indented) {
  const cpp_options &o = pfile->opts;
  if (!pfile->state.skipping) {
    bool warned = false;
    // #import is not reported as an extension in Objective-C mode.
    if (dir->origin == ORIGIN_EXTENSION && !(dir == &dtable[T_IMPORT] && o.objc_mode) &&
        o.pedantic_mode) {
      warned = cpp_error(pfile, LEVEL_PEDANTIC, "#%s is a TOLVAR extension", dir->name);
    } else if (dir == &dtable[T_WARNING]) {
      if (o.pedantic_mode && !o.warning_directive_std)
        warned = cpp_error(pfile, LEVEL_PEDANTIC,
                           o.cplusplus_lang ? "#%s before C++23 is a TOLVAR extension"
                                            : "#%s before C23 is a TOLVAR extension",
                           dir->name);
      else if (o.c11_c23_compat_warning > 0)
        warned = cpp_warning(pfile, REASON_C11_C23_COMPAT,
                             "#%s before C23 is a TOLVAR extension", dir->name);
    }
    // The deprecation warning is skipped when an extension diagnostic was already emitted for the
    // same directive.
    if (!warned &&
        ((dir->flags & DIR_DEPRECATED) || (dir == &dtable[T_IMPORT] && !o.objc_mode)) &&
        o.deprecated_warning)
      cpp_warning(pfile, REASON_DEPRECATED, "#%s is a deprecated TOLVAR extension",
                  dir->name);
  }
  // Traditional C knows only a "#" in the first column and its own
  // directives.
  if (o.warn_traditional_c) {
    if (dir == &dtable[T_ELIF])
      cpp_warning(pfile, REASON_TRADITIONAL, "suggest not using #elif in traditional C");
    else if (indented && dir->origin == ORIGIN_TRADITIONAL)
      cpp_warning(pfile, REASON_TRADITIONAL,
                  "traditional C ignores #%s with the # indented", dir->name);
    else if (!indented && dir->origin != ORIGIN_TRADITIONAL)
      cpp_warning(pfile, REASON_TRADITIONAL,
                  "suggest hiding #%s from traditional C with an indented #", dir->name);
  }
}

static void unknown_directive(cpp_reader *pfile, const cpp_token *dname) {
  const char *unrecognized =
      reinterpret_cast<const char *>(cpp_token_as_text(pfile, dname));
  const char *hint = nullptr;
  if (pfile->cb.directive_suggestion)
    hint = pfile->cb.directive_suggestion(pfile, unrecognized, directive_names);
  if (hint) {
    rich_location richloc(pfile->line_table, dname->src_loc);
    source_range misspelled = {dname->src_loc, dname->src_loc};
    richloc.add_fixit_replace(misspelled, hint);
    cpp_error_at(pfile, LEVEL_ERROR, &richloc,
                 "invalid preprocessing directive #%s; did you mean #%s?", unrecognized,
                 hint);
  } else {
    cpp_error(pfile, LEVEL_ERROR, "invalid preprocessing directive #%s", unrecognized);
  }
}

// Returns whether the line was consumed; false leaves the "#" line to be read as ordinary text
// (disallowed directives in preprocessed input, unknown lines in assembler).
bool _cpp_handle_directive(cpp_reader *pfile, bool indented) {
  const cpp_options &o = pfile->opts;
  const directive_entry *dir = nullptr;
  const bool was_parsing_args = pfile->state.parsing_args != 0;
  const bool was_discarding_output = pfile->state.discarding_output;
  bool skip = true; // the line is consumed

  // While output is discarded expansion is kept off; it is cleared for the directive's own line
  // and set again at the end.
  if (was_discarding_output)
    pfile->state.prevent_expansion = 0;
  // A directive met while arguments are collected runs as a normal line; argument collection
  // resumes afterwards.
  if (was_parsing_args) {
    if (o.pedantic_mode)
      cpp_error(pfile, LEVEL_PEDANTIC,
                "embedding a directive within macro arguments is not portable");
    pfile->state.parsing_args = 0;
    pfile->state.prevent_expansion = 0;
  }
  start_directive(pfile);
  const cpp_token *dname = _cpp_lex_token(pfile);

  if (dname->type == CPP_NAME) {
    const cpp_hashnode *node = dname->val.node.node;
    if (node->is_directive) {
      dir = &dtable[node->directive_index];
      // In strict ISO mode without #elifdef the name is treated as unknown, so it is reported as
      // an invalid directive unless the group is skipped.
      if ((dir->flags & DIR_ELIFDEF) && o.strict_iso && !o.elifdef_directives)
        dir = nullptr;
      else if (!(dir->flags & DIR_OPENS_COND))
        pfile->guard_tracking = false;
    }
  } else if (dname->type == CPP_NUMBER && o.language != ASM) {
    // A line marker of preprocessed output, written by hand or by a tool.
    if (o.pedantic_mode && !o.preprocessed_input && !pfile->state.skipping)
      cpp_error(pfile, LEVEL_PEDANTIC, "style of line directive is a TOLVAR extension");
    pfile->guard_tracking = false;
    dir = &linemarker_dir;
  }

  if (dir) {
    // In preprocessed input only unindented directives marked DIR_IN_PREPROCESSED run, unless
    // directives-only mode is on; the rest stay as text.
    if (o.preprocessed_input && !o.directives_only_mode &&
        (indented || !(dir->flags & DIR_IN_PREPROCESSED))) {
      dir = nullptr;
      skip = false;
    } else {
      // #include, #include_next and #import want "<...>" read as a header name and padding tokens
      // delivered.
      pfile->state.angled_headers = dir->flags & DIR_FILE_NAME;
      pfile->state.directive_wants_padding = dir->flags & DIR_FILE_NAME;
      if (!o.preprocessed_input)
        directive_diagnostics(pfile, dir, indented);
      // Inside a skipped group only conditionals run.
      if (pfile->state.skipping && !(dir->flags & DIR_COND))
        dir = nullptr;
    }
  } else if (dname->type == CPP_EOF) {
    // The null directive.
  } else if (o.language == ASM) {
    // "# 1" and "#word" in assembler are comments or operands, not ours.
    skip = false;
  } else if (!pfile->state.skipping) {
    unknown_directive(pfile, dname);
  }

  pfile->directive = dir;
  if (o.traditional_mode)
    prepare_directive_trad(pfile);
  // The null directive and skipped lines reach here with no entry and skip true, so the line is
  // simply discarded.
  if (dir)
    dir->handler(pfile);
  else if (!skip)
    // The name was lexed directly, also when a look-ahead from the end of
    // a macro's expansion reached this line.
    _cpp_backup_tokens_direct(pfile, 1);

  end_directive(pfile, skip);
  if (was_parsing_args && !pfile->state.in_deferred_pragma) {
    // The arguments go on past the directive's line.
    pfile->state.parsing_args = 2;
    pfile->state.prevent_expansion = 1;
  }
  if (was_discarding_output)
    pfile->state.prevent_expansion = 1;
  return skip;
}

// TEXT becomes its own buffer, which must end with a newline at TEXT[LEN]; directive_text::run
// writes it. The buffer is popped once the directive ends.
void run_directive(cpp_reader *pfile, int dir_no, const char *text, size_t len) {
  cpp_push_buffer(pfile, reinterpret_cast<const unsigned char *>(text), len, true);
  start_directive(pfile);
  _cpp_clean_line(pfile);
  pfile->directive = &dtable[dir_no];
  if (pfile->opts.traditional_mode)
    prepare_directive_trad(pfile);
  pfile->directive->handler(pfile);
  end_directive(pfile, true);
  _cpp_pop_buffer(pfile);
}

namespace {
// The text of a directive run for the library's user: on the stack when
// short, else on the heap (a -D value from a response file can be of any
// length). A newline follows the text.
struct directive_text {
  // Holds up to 255 bytes of text plus the newline without allocating.
  char small[256];
  char *heap = nullptr;
  char *text;
  size_t len = 0;
  // Capacity 255 needs 256 bytes and fits SMALL; 256 needs 257 and goes to the heap. Callers size
  // CAPACITY for every byte they will append.
  explicit directive_text(size_t capacity) : text(small) {
    if (capacity + 1 > sizeof small)
      text = heap = static_cast<char *>(xmalloc(capacity + 1));
  }
  ~directive_text() { free(heap); }
  directive_text(const directive_text &) = delete;
  directive_text &operator=(const directive_text &) = delete;
  void append(const char *s, size_t n) {
    memcpy(text + len, s, n);
    len += n;
  }
  void run(cpp_reader *pfile, int dir_no) {
    text[len] = '\n';
    run_directive(pfile, dir_no, text, len);
  }
};
} // namespace

// Two extra bytes leave room for " 1". "FOO=bar" becomes "FOO bar"; "FOO" becomes "FOO 1". Only
// the first "=" is replaced, so "A=B=C" becomes "A B=C".
void cpp_define(cpp_reader *pfile, const char *str) {
  size_t count = strlen(str);
  directive_text t(count + 2);
  t.append(str, count);
  // "NAME=VALUE" defines NAME as VALUE; "NAME" alone as 1.
  if (char *eq = static_cast<char *>(memchr(t.text, '=', count)))
    *eq = ' ';
  else
    t.append(" 1", 2);
  t.run(pfile, T_DEFINE);
}

// The unused-macros warning is off for this one definition only, then restored to its former
// value.
void cpp_define_unused(cpp_reader *pfile, const char *str) {
  bool warn_unused = pfile->opts.unused_macros_warning;
  pfile->opts.unused_macros_warning = false;
  cpp_define(pfile, str);
  pfile->opts.unused_macros_warning = warn_unused;
}

// xvasprintf allocates the formatted text on the heap; it is freed once cpp_define has copied it.
void cpp_define_formatted(cpp_reader *pfile, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char *text = xvasprintf(fmt, ap);
  va_end(ap);
  cpp_define(pfile, text);
  free(text);
}

void cpp_define_formatted_unused(cpp_reader *pfile, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char *text = xvasprintf(fmt, ap);
  va_end(ap);
  cpp_define_unused(pfile, text);
  free(text);
}

// The caller's string is const, so it is copied to gain the trailing newline run_directive needs.
static void run_on_copy(cpp_reader *pfile, int dir_no, const char *str) {
  size_t count = strlen(str);
  directive_text t(count);
  t.append(str, count);
  t.run(pfile, dir_no);
}

void _cpp_define_builtin(cpp_reader *pfile, const char *str) {
  run_on_copy(pfile, T_DEFINE, str);
}

void cpp_undef(cpp_reader *pfile, const char *macro) {
  run_on_copy(pfile, T_UNDEF, macro);
}

// "PRED=ANSWER" is asserted or removed as "PRED(ANSWER)".
static void handle_assertion(cpp_reader *pfile, const char *str, int type) {
  size_t count = strlen(str);
  const char *eq = strchr(str, '=');
  directive_text t(count + 1);
  t.append(str, count);
  if (eq) {
    t.text[eq - str] = '(';
    t.append(")", 1);
  }
  t.run(pfile, type);
}

void cpp_assert(cpp_reader *pfile, const char *str) {
  handle_assertion(pfile, str, T_ASSERT);
}

void cpp_unassert(cpp_reader *pfile, const char *str) {
  handle_assertion(pfile, str, T_UNASSERT);
}

// Returning 1 keeps the walk going over every identifier; the poisoned, disabled and used flags
// are cleared along with the definition.
static int undefine_macros(cpp_reader *, cpp_hashnode *h, void *) {
  // The definitions themselves live in the reader's pools.
  h->type = IDK_NONE;
  h->value.macro = nullptr;
  h->flags &= ~(ID_POISONED | ID_DISABLED | ID_USED);
  return 1;
}

void cpp_undef_all(cpp_reader *pfile) {
  cpp_forall_identifiers(pfile, undefine_macros, nullptr);
}

void _cpp_do_file_change(cpp_reader *pfile, lc_reason reason, const char *to_file,
                         linenum_type to_line, unsigned int sysp) {
  line_maps *set = pfile->line_table;
  const line_map_ordinary *ord_map = nullptr;
  // SOURCE_LINE being 2 means only the file's opening line has been started, so the existing map
  // is reused and the highest locations are rewound to its start.
  if (!to_line && reason == LC_RENAME_VERBATIM) {
    // "# 0 file" right after the file's own start: keep the one map
    // instead of adding an empty one.
    const line_map_ordinary *last = LINEMAPS_LAST_ORDINARY_MAP(set);
    if (last && last->to_line == 0 && to_file && last->to_file &&
        filename_cmp(last->to_file, to_file) == 0 &&
        SOURCE_LINE(last, set->highest_line) == 2) {
      ord_map = last;
      set->highest_location = set->highest_line = last->start_location;
    }
  }
  if (!ord_map) {
    const line_map *map = linemap_add(set, reason, sysp, to_file, to_line);
    if (map) {
      ord_map = linemap_check_ordinary(map);
      // Starts the first line of the new map, with 127 as the expected column width.
      linemap_line_start(set, ord_map->to_line, 127);
    }
  }
  // The callback receives null when linemap_add returned no map.
  if (pfile->cb.file_change)
    pfile->cb.file_change(pfile, ord_map);
}

cpp_options *cpp_get_options(cpp_reader *pfile) { return &pfile->opts; }

cpp_callbacks *cpp_get_callbacks(cpp_reader *pfile) { return &pfile->cb; }

// The whole structure is copied, so later changes to *CB do not affect the reader.
void cpp_set_callbacks(cpp_reader *pfile, cpp_callbacks *cb) { pfile->cb = *cb; }

const char *cpp_get_narrow_charset_name(cpp_reader *pfile) {
  return pfile->narrow_converter.target_set;
}

const char *cpp_get_wide_charset_name(cpp_reader *pfile) {
  return pfile->wide_converter.target_set;
}
