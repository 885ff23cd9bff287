// Built-in macros: the value of each is computed where it is used and
// handed back as one token.
#include "preprocessor/builtin_macros.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "preprocessor/cpp_buff.h"
#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_diagnostic.h"
#include "preprocessor/cpp_files.h"
#include "preprocessor/cpp_hashnode.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/cpp_token.h"
#include "preprocessor/directives.h"
#include "preprocessor/lex.h"
#include "preprocessor/line_clean.h"
#include "preprocessor/locations/line_map_build.h"
#include "preprocessor/macro_args.h"
#include "preprocessor/macro_expand.h"
#include "preprocessor/pragmas.h"
#include "preprocessor/token_run.h"
#include "preprocessor/token_stream.h"
#include "support/alloc.h"
#include "support/filenames.h"

namespace {

// The kind numbers of the built-in table.
enum builtin_kind {
  // These numbers are the kind column of builtin_array, and _cpp_builtin_macro_text switches on
  // node->value.builtin against them, so a row and its case must keep the same number.
  BT_SPECLINE = 0,
  BT_DATE = 1,
  BT_FILE = 2,
  BT_FILE_NAME = 3,
  BT_BASE_FILE = 4,
  BT_INCLUDE_LEVEL = 5,
  BT_TIME = 6,
  BT_STDC = 7,
  BT_PRAGMA = 8,
  BT_TIMESTAMP = 9,
  BT_COUNTER = 10,
  BT_HAS_ATTRIBUTE = 11,
  BT_HAS_STD_ATTRIBUTE = 12,
  BT_HAS_BUILTIN = 13,
  BT_HAS_INCLUDE = 14,
  BT_HAS_INCLUDE_NEXT = 15,
  BT_HAS_FEATURE = 16,
  BT_HAS_EXTENSION = 17
};

// Indexed by struct tm's tm_mon, 0 to 11; daynames below is indexed by tm_wday, where 0 is Sunday.
const char *const monthnames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const daynames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Casts the node's name to char so it can fill a %s in diagnostics.
const char *node_name(const cpp_hashnode *node) {
  return reinterpret_cast<const char *>(NODE_NAME(node));
}

// Passes TEXT to cpp_alloc_token_string with its strlen length. The callers give it a stack buffer
// and keep only the returned pointer.
const unsigned char *pool_text(cpp_reader *pfile, const char *text) {
  return cpp_alloc_token_string(pfile, reinterpret_cast<const unsigned char *>(text),
                                static_cast<unsigned int>(strlen(text)));
}

// The cached __DATE__ and __TIME__ texts, made on the first use of either.
// The year is printed in full: a fixed-size "%4d" field would not hold
// years past 9999.
void make_date_and_time(cpp_reader *pfile) {
  time_t tt;
  // cpp_get_date returns -1 for the host's source date, which is printed in UTC by gmtime, and -2
  // for the current time, printed in local time.
  int kind = cpp_get_date(pfile, &tt);
  const struct tm *tb = nullptr;
  if (kind != -3) {
    // Cleared so that a warning after a failing gmtime or localtime reports only their error.
    errno = 0;
    tb = kind == -1 ? gmtime(&tt) : localtime(&tt);
  }
  // Also taken for kind -3: tb stays null and cpp_get_date has already put the saved error in
  // errno, which cpp_errno reports.
  if (!tb) {
    cpp_errno(pfile, LEVEL_WARNING, "could not determine date and time");
    // Static placeholders with the same quoted shape as a real value; setting pfile->date keeps
    // the caller from retrying on every use.
    pfile->date = reinterpret_cast<const unsigned char *>("\"??? ?? ????\"");
    pfile->time = reinterpret_cast<const unsigned char *>("\"??:??:??\"");
    return;
  }
  char buf[64];
  // tm_year counts from 1900, and the long long cast keeps the sum from overflowing int. %2d pads
  // a one-digit day with a space.
  snprintf(buf, sizeof buf, "\"%s %2d %4lld\"", monthnames[tb->tm_mon], tb->tm_mday,
           static_cast<long long>(tb->tm_year) + 1900);
  pfile->date = pool_text(pfile, buf);
  snprintf(buf, sizeof buf, "\"%02d:%02d:%02d\"", tb->tm_hour, tb->tm_min, tb->tm_sec);
  pfile->time = pool_text(pfile, buf);
}

// The current buffer's __TIMESTAMP__ text, written like asctime's but
// without its limit on the year.
const unsigned char *file_timestamp(cpp_reader *pfile) {
  // With no buffer, or (below) a buffer with no file and no cached text, the result is null, and
  // _cpp_builtin_macro_text then prints its default number 1.
  cpp_buffer *buffer = pfile->buffer;
  if (!buffer)
    return nullptr;
  // The text is cached per buffer, so the file is stat'ed at most once per buffer.
  if (buffer->timestamp || !buffer->file)
    return buffer->timestamp;
  const struct tm *tb = nullptr;
  errno = 0;
  if (const struct stat *st = _cpp_get_file_stat(buffer->file))
    tb = localtime(&st->st_mtime);
  if (!tb) {
    cpp_errno(pfile, LEVEL_WARNING, "could not determine file timestamp");
    // The placeholder is cached too, so each buffer warns at most once.
    buffer->timestamp =
        reinterpret_cast<const unsigned char *>("\"??? ??? ?? ??:??:?? ????\"");
    return buffer->timestamp;
  }
  char buf[64];
  // Day name, month, space-padded day, zero-padded time, then the year as an unpadded number of
  // any width.
  snprintf(buf, sizeof buf, "\"%s %s %2d %02d:%02d:%02d %lld\"", daynames[tb->tm_wday],
           monthnames[tb->tm_mon], tb->tm_mday, tb->tm_hour, tb->tm_min, tb->tm_sec,
           static_cast<long long>(tb->tm_year) + 1900);
  buffer->timestamp = pool_text(pfile, buf);
  return buffer->timestamp;
}

// __FILE__, __FILE_NAME__ and __BASE_FILE__ as a string literal.
const unsigned char *file_name_text(cpp_reader *pfile, const cpp_hashnode *node,
                                    int kind) {
  const char *name;
  // __BASE_FILE__ names the main source. If it has no name, an internal error is reported and an
  // empty literal "" is produced.
  if (kind == BT_BASE_FILE) {
    name = pfile->main_source ? _cpp_get_file_name(pfile->main_source) : nullptr;
    if (!name) {
      cpp_error(pfile, LEVEL_INTERNAL, "invalid built-in macro \"%s\"", node_name(node));
      name = "";
    }
  } else {
    // The file name of the expansion point of highest_line, the most recent line entered.
    name = linemap_get_expansion_filename(pfile->line_table,
                                          pfile->line_table->highest_line);
    // Before the main file is entered there is no name.
    if (!name)
      name = "";
  }
  // Inside a directive the name is left unremapped; __FILE_NAME__ strips directories after any
  // remapping.
  if (pfile->cb.remap_filename && !pfile->state.in_directive)
    name = pfile->cb.remap_filename(name);
  if (kind == BT_FILE_NAME)
    name = lbasename(name);
  size_t len = strlen(name);
  // Room for every byte doubled by quoting, plus the two quotes and the null: a 4-byte name needs
  // 11 bytes.
  unsigned char *buf = _cpp_unaligned_alloc(pfile, len * 2 + 3);
  buf[0] = '"';
  unsigned char *end =
      cpp_quote_string(buf + 1, reinterpret_cast<const unsigned char *>(name), len);
  *end++ = '"';
  *end = '\0';
  return buf;
}

// __has_include and __has_include_next: "(" header-name ")".
int builtin_has_include(cpp_reader *pfile, const cpp_hashnode *op, bool has_next) {
  // Only diagnosed: the operand is still read and answered.
  if (!pfile->state.in_directive)
    cpp_error(pfile, LEVEL_ERROR, "\"%s\" used outside of preprocessing directive",
              node_name(op));

  // Both flags are set only while "(" and the operand are lexed, and are restored before the ")"
  // is read.
  pfile->state.angled_headers = true;
  bool saved_padding = pfile->state.directive_wants_padding;
  pfile->state.directive_wants_padding = true;
  const cpp_token *token = cpp_get_token_no_padding(pfile);
  // Without "(", the token already read is taken as the operand, and no ")" is looked for at the
  // end.
  bool paren = token->type == CPP_OPEN_PAREN;
  if (paren)
    token = cpp_get_token_no_padding(pfile);
  else
    cpp_error(pfile, LEVEL_ERROR, "missing '(' before \"%s\" operand", node_name(op));
  pfile->state.angled_headers = false;
  pfile->state.directive_wants_padding = saved_padding;

  char *fname = nullptr;
  if (token->type == CPP_STRING || token->type == CPP_HEADER_NAME) {
    // The text between the delimiters; the lexer keeps none for a header
    // name.
    unsigned int skip = token->type == CPP_STRING ? 1 : 0;
    unsigned int len = token->val.str.len - 2 * skip;
    fname = static_cast<char *>(xmalloc(len + 1));
    memcpy(fname, token->val.str.text + skip, len);
    fname[len] = '\0';
  } else if (token->type == CPP_LESS) {
    // A "<" means the header name came as separate tokens, which _cpp_bracket_include turns into
    // one name.
    fname = _cpp_bracket_include(pfile);
  } else {
    cpp_error(pfile, LEVEL_ERROR, "operator \"%s\" requires a header-name",
              node_name(op));
  }

  int result = 0;
  // A null fname gives 0. A name is freed even when its look-up is skipped.
  if (fname) {
    // A skipped operand needs no look-up.
    if (!pfile->unevaluated_depth &&
        _cpp_has_header(pfile, fname, token->type != CPP_STRING,
                        has_next ? IT_INCLUDE_NEXT : IT_INCLUDE))
      result = 1;
    free(fname);
  }

  // Without an opening "(" no closing one is expected or consumed.
  if (paren && cpp_get_token_no_padding(pfile)->type != CPP_CLOSE_PAREN)
    cpp_error(pfile, LEVEL_ERROR, "missing ')' after \"%s\" operand", node_name(op));
  return result;
}

// Without the host's callback a query OP knows nothing: it is 0, and its
// parenthesized operand is read so that it does not stay in the line. A
// token other than "(" is taken in its place, as clang takes it; an EOF is
// only peeked and stays.
int unanswered_query(cpp_reader *pfile, const cpp_hashnode *op) {
  const cpp_token *token = cpp_get_token_no_padding(pfile);
  if (token->type != CPP_OPEN_PAREN) {
    cpp_error(pfile, LEVEL_ERROR, "missing '(' after '%s'", node_name(op));
    return 0;
  }
  // Nested parentheses are counted: "(a(b)c)" takes depth 1, 2, 1 and 0, and stops after the final
  // ")".
  for (unsigned int depth = 1; depth;) {
    token = cpp_get_token_no_padding(pfile);
    if (token->type == CPP_EOF)
      break;
    if (token->type == CPP_OPEN_PAREN)
      depth++;
    else if (token->type == CPP_CLOSE_PAREN)
      depth--;
  }
  return 0;
}

} // namespace

int cpp_get_date(cpp_reader *pfile, time_t *result) {
  // Status 0 means not yet computed. The time is fetched once per reader, so __DATE__ and __TIME__
  // agree.
  if (!pfile->time_stamp_status) {
    int kind = 0;
    // A callback result of -1 means no source date, and the current time is used instead.
    if (pfile->cb.source_date) {
      pfile->time_stamp = pfile->cb.source_date(pfile);
      if (pfile->time_stamp != static_cast<time_t>(-1))
        kind = -1;
    }
    if (!kind) {
      // A library may set errno and still return a valid time: only -1
      // with errno set is a failure.
      errno = 0;
      pfile->time_stamp = time(nullptr);
      // A failure stores errno, which is positive; a success stores -2.
      if (pfile->time_stamp == static_cast<time_t>(-1) && errno)
        kind = errno;
      else
        kind = -2;
    }
    pfile->time_stamp_status = kind;
  }
  *result = pfile->time_stamp;
  // A stored errno is put back into errno on every call, so each caller that gets -3 can report
  // the same error.
  if (pfile->time_stamp_status >= 0) {
    errno = pfile->time_stamp_status;
    return -3;
  }
  return pfile->time_stamp_status;
}

const unsigned char *_cpp_builtin_macro_text(cpp_reader *pfile, cpp_hashnode *node,
                                             location_t loc) {
  const unsigned char *result = nullptr;
  // Stays 1 for every case that sets neither number nor result, such as an unknown kind or a null
  // timestamp.
  unsigned int number = 1;

  switch (node->value.builtin) {
  default:
    cpp_error(pfile, LEVEL_INTERNAL, "invalid built-in macro \"%s\"", node_name(node));
    break;

  case BT_TIMESTAMP:
    if (pfile->opts.date_time_warning)
      cpp_warning(pfile, REASON_DATE_TIME,
                  "macro \"%s\" might prevent reproducible builds", node_name(node));
    result = file_timestamp(pfile);
    break;

  case BT_FILE:
  case BT_FILE_NAME:
  case BT_BASE_FILE:
    result = file_name_text(pfile, node, node->value.builtin);
    break;

  case BT_INCLUDE_LEVEL:
    // The main file is depth 1.
    number = pfile->line_table->depth - 1;
    break;

  case BT_SPECLINE:
    // Inside a macro, the line of the outermost invocation.
    if (pfile->opts.traditional_mode)
      loc = pfile->line_table->highest_line;
    else
      loc = linemap_resolve_location(pfile->line_table, loc, RESOLVE_TO_EXPANSION_POINT,
                                     nullptr);
    number =
        static_cast<unsigned int>(linemap_get_expansion_line(pfile->line_table, loc));
    break;

  case BT_STDC:
    // 0 while the current buffer is marked sysp, otherwise 1, including when there is no buffer.
    number = pfile->buffer && pfile->buffer->sysp ? 0 : 1;
    break;

  case BT_DATE:
  case BT_TIME:
    if (pfile->opts.date_time_warning)
      cpp_warning(pfile, REASON_DATE_TIME,
                  "macro \"%s\" might prevent reproducible builds", node_name(node));
    // Built on the first use of either macro; both read the same cached pair.
    if (!pfile->date)
      make_date_and_time(pfile);
    result = node->value.builtin == BT_DATE ? pfile->date : pfile->time;
    break;

  case BT_COUNTER:
    // Only diagnosed: the counter is still expanded and advanced.
    if (pfile->opts.directives_only_mode && pfile->state.in_directive)
      cpp_error(pfile, LEVEL_ERROR,
                "__COUNTER__ expanded inside directive with -fdirectives-only");
    // Post-increment: the first use gives 0, the next gives 1.
    number = pfile->counter++;
    break;

  case BT_HAS_ATTRIBUTE:
  case BT_HAS_STD_ATTRIBUTE:
    // The flag is true only for __has_c_attribute (kind 12); __has_attribute and
    // __has_cpp_attribute pass false.
    number = pfile->cb.attribute_query
                 ? static_cast<unsigned int>(pfile->cb.attribute_query(
                       pfile, node->value.builtin == BT_HAS_STD_ATTRIBUTE))
                 : static_cast<unsigned int>(unanswered_query(pfile, node));
    break;

  case BT_HAS_BUILTIN:
    number = pfile->cb.builtin_query
                 ? static_cast<unsigned int>(pfile->cb.builtin_query(pfile))
                 : static_cast<unsigned int>(unanswered_query(pfile, node));
    break;

  case BT_HAS_FEATURE:
  case BT_HAS_EXTENSION:
    // The flag is true for __has_feature and false for __has_extension.
    number = pfile->cb.feature_query
                 ? static_cast<unsigned int>(pfile->cb.feature_query(
                       pfile, node->value.builtin == BT_HAS_FEATURE))
                 : static_cast<unsigned int>(unanswered_query(pfile, node));
    break;

  case BT_HAS_INCLUDE:
  case BT_HAS_INCLUDE_NEXT:
    number = static_cast<unsigned int>(
        builtin_has_include(pfile, node, node->value.builtin == BT_HAS_INCLUDE_NEXT));
    break;
  }

  // Every numeric case ends here: the number is printed in decimal into a new 21-byte buffer.
  if (!result) {
    // 21 bytes hold any 64-bit number.
    unsigned char *buf = _cpp_unaligned_alloc(pfile, 21);
    snprintf(reinterpret_cast<char *>(buf), 21, "%u", number);
    result = buf;
  }
  return result;
}

namespace {

int expand_builtin(cpp_reader *pfile, cpp_hashnode *node, location_t loc,
                   location_t expand_loc) {
  if (node->value.builtin == BT_PRAGMA) {
    // Left as a name in directives and deferred pragmas; it runs when the
    // line is expanded later.
    if (pfile->state.in_directive || pfile->state.in_deferred_pragma)
      return 0;
    return _cpp_do__Pragma(pfile, loc);
  }

  // The text is lexed as source, so it must spell exactly one token; expand_loc is where line
  // numbers are resolved.
  const unsigned char *text = _cpp_builtin_macro_text(pfile, node, expand_loc);
  // On the heap: a file name can be of any length.
  size_t len = strlen(reinterpret_cast<const char *>(text));
  // The copy ends in '\n' rather than a null, giving the pushed buffer a line end after the text;
  // len leaves it out.
  unsigned char *copy = static_cast<unsigned char *>(xmalloc(len + 1));
  memcpy(copy, text, len);
  copy[len] = '\n';
  cpp_buffer *buffer = cpp_push_buffer(pfile, copy, len, true);
  buffer->to_free = copy;
  _cpp_clean_line(pfile);

  // _cpp_lex_direct writes at cur_token.
  pfile->cur_token = _cpp_temp_token(pfile);
  cpp_token *token = _cpp_lex_direct(pfile);
  // The token takes the macro's location rather than one inside the temporary buffer.
  token->src_loc = loc;
  if (pfile->context->tokens_kind == TOKENS_KIND_EXTENDED) {
    // Tracking expansions: the token gets a virtual location in a map of
    // its own.
    _cpp_buff *token_buf = extended_buff_new(pfile, 1);
    location_t *virt_locs = extended_buff_locs(token_buf, 1);
    const cpp_token **first = reinterpret_cast<const cpp_token **>(token_buf->base);
    first[0] = token;
    // cur is set past the one token pointer stored at base.
    token_buf->cur = token_buf->base + sizeof(cpp_token *);
    location_t builtin_loc = pfile->line_table->builtin_location;
    const line_map_macro *map =
        linemap_enter_macro_unzeroed(pfile->line_table, node, loc, 1, 0);
    // If no macro map is entered, the token takes the built-in location directly.
    virt_locs[0] =
        map ? linemap_add_macro_token(map, 0, builtin_loc, builtin_loc) : builtin_loc;
    push_extended_buff_context(pfile, node, token_buf, virt_locs, first, 1);
  } else {
    _cpp_push_token_context(pfile, nullptr, token, 1);
  }
  // Text left unread means the value lexed as more than one token, which is reported as an
  // internal error.
  if (pfile->buffer->cur != pfile->buffer->rlimit)
    cpp_error(pfile, LEVEL_INTERNAL, "invalid built-in macro \"%s\"", node_name(node));
  // The temporary buffer is popped only after the token has been pushed into a context.
  _cpp_pop_buffer(pfile);
  return 1;
}

} // namespace

int builtin_macro(cpp_reader *pfile, cpp_hashnode *node, location_t loc,
                  location_t expand_loc) {
  // Past the limit the error is reported and 0 returned, so this use is not expanded and recursion
  // stops.
  if (pfile->builtin_depth >= MAX_BUILTIN_DEPTH) {
    cpp_error(pfile, LEVEL_ERROR, "built-in macro \"%s\" nested more than %u levels deep",
              node_name(node), MAX_BUILTIN_DEPTH);
    return 0;
  }
  // The count is raised before expanding and lowered after, so nested built-ins reached from
  // expand_builtin are counted.
  pfile->builtin_depth++;
  int result = expand_builtin(pfile, node, loc, expand_loc);
  pfile->builtin_depth--;
  return result;
}
