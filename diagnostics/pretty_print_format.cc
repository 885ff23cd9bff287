// Formatting a message in three phases: split the format into chunks,
// format each directive's argument, then write the chunks out, linking
// quoted spans through a urlifier.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "diagnostics/color.h"
#include "diagnostics/pretty_print.h"
#include "diagnostics/urlifier.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "support/safe_ctype.h"

namespace {

const int max_args = 30;
const int max_chunks = 2 * max_args;
const size_t no_position = static_cast<size_t>(-1);

struct chunk_position {
  size_t chunk_idx;
  size_t byte_offset;
};

// A quoted span whose quotes lie in different chunks: it can be linked
// only once the chunks are joined.
struct quoted_run {
  chunk_position start;
  chunk_position end;
};

} // namespace

struct quoting_info {
  chunk_position open = {no_position, no_position};
  // Runs never overlap and each holds at least one directive chunk.
  quoted_run runs[max_args];
  int run_count = 0;
};

// Lives on the chunk obstack; even chunks are plain text, odd ones are
// directives until phase 2 replaces them with their formatted text.
struct chunk_info {
  chunk_info *prev;
  const char *args[max_chunks + 1];
  // With a urlifier, on the chunk obstack right after this record, so that
  // a message costs no heap allocation; null without one.
  quoting_info *quotes;
};

// Replaces the bytes S..E of the object growing on OB by a link around
// them when the urlifier has a URL for them; returns the span's new end.
static size_t urlify_span(pretty_printer *pp, const urlifier *urlifier, obstack *ob,
                          size_t s, size_t e) {
  if (pp->url_format == URL_FORMAT_NONE || urlifier == nullptr || s == e)
    return e;
  char *base = static_cast<char *>(obstack_base(ob));
  char *url = urlifier->get_url_for_quoted_text(base + s, e - s);
  if (url == nullptr)
    return e;
  const char *terminator = get_url_terminator(pp->url_format);
  const char *end_url = get_end_url_string(pp->url_format);
  size_t url_len = strlen(url);
  size_t term_len = strlen(terminator);
  size_t head_len = 5 + url_len + term_len;
  size_t tail_len = strlen(end_url);
  size_t rest_len = obstack_object_size(ob) - e;

  obstack_blank(ob, head_len + tail_len);
  base = static_cast<char *>(obstack_base(ob));
  memmove(base + e + head_len + tail_len, base + e, rest_len);
  memmove(base + s + head_len, base + s, e - s);
  memcpy(base + s, "\33]8;;", 5);
  memcpy(base + s + 5, url, url_len);
  memcpy(base + s + 5 + url_len, terminator, term_len);
  memcpy(base + e + head_len, end_url, tail_len);
  free(url);
  return e + head_len + tail_len;
}

static void note_open_quote(chunk_info *info, size_t chunk_idx, size_t offset) {
  info->quotes->open = {chunk_idx, offset};
}

// A quote closes at OFFSET in chunk CHUNK_IDX, the object growing on OB.
static void note_close_quote(pretty_printer *pp, const urlifier *urlifier,
                             chunk_info *info, obstack *ob, size_t chunk_idx) {
  quoting_info *quotes = info->quotes;
  if (quotes->open.chunk_idx == no_position)
    return;
  if (quotes->open.chunk_idx == chunk_idx) {
    urlify_span(pp, urlifier, ob, quotes->open.byte_offset, obstack_object_size(ob));
  } else {
    tolvar_assert(quotes->run_count < max_args);
    quotes->runs[quotes->run_count++] = {quotes->open,
                                         {chunk_idx, obstack_object_size(ob)}};
  }
  quotes->open = {no_position, no_position};
}

static const char *finish_chunk(obstack *ob) {
  obstack_1grow(ob, '\0');
  return static_cast<const char *>(obstack_finish(ob));
}

static void grow_string(obstack *ob, const char *s) { obstack_grow(ob, s, strlen(s)); }

// An argument number: anything past the last argument is bad anyway, so
// stop before it can overflow.
static int parse_number(const char **pp) {
  int n = 0;
  const char *p = *pp;
  while (ISDIGIT(*p)) {
    n = n * 10 + (*p - '0');
    tolvar_assert(n <= max_args * 10);
    p++;
  }
  *pp = p;
  return n;
}

// A fixed string precision has no bound of its own; saturates at INT_MAX.
static int parse_precision(const char **pp) {
  int n = 0;
  const char *p = *pp;
  for (; ISDIGIT(*p); p++)
    n = n > (INT_MAX - 9) / 10 ? INT_MAX : n * 10 + (*p - '0');
  *pp = p;
  return n;
}

// ---- Phase 1: splitting ----

// FORMATTERS[i] receives the chunk slot that argument i is formatted into.
static void split_format(pretty_printer *pp, text_info *text, const urlifier *urlifier,
                         chunk_info *info, const char **formatters[max_args]) {
  obstack *ob = &pp->buffer->chunk_obstack;
  const char **args = info->args;
  size_t chunk = 0;
  int next_arg = 0;
  bool any_numbered = false, any_unnumbered = false;

  for (const char *p = text->format_string; *p != '\0';) {
    if (*p != '%') {
      obstack_1grow(ob, *p++);
      continue;
    }
    p++;
    switch (*p) {
    case '%':
      obstack_1grow(ob, '%');
      p++;
      continue;
    case '\'':
      grow_string(ob, close_quote);
      p++;
      continue;
    case 'R':
      grow_string(ob, colorize_stop(pp->show_color));
      p++;
      continue;
    case 'm':
      grow_string(ob, xstrerror(text->saved_errno));
      p++;
      continue;
    case '}':
      grow_string(ob, get_end_url_string(pp->url_format));
      p++;
      continue;
    case '<':
      grow_string(ob, open_quote);
      grow_string(ob, colorize_start(pp->show_color, "quote"));
      if (urlifier != nullptr)
        note_open_quote(info, chunk, obstack_object_size(ob));
      p++;
      continue;
    case '>':
      if (urlifier != nullptr)
        note_close_quote(pp, urlifier, info, ob, chunk);
      grow_string(ob, colorize_stop(pp->show_color));
      grow_string(ob, close_quote);
      p++;
      continue;
    case '\0':
      tolvar_unreachable();
    default:
      break;
    }

    // An argument directive: it gets a chunk of its own.
    tolvar_assert(chunk < max_chunks);
    args[chunk++] = finish_chunk(ob);

    int argno;
    if (ISDIGIT(*p)) {
      argno = parse_number(&p) - 1;
      tolvar_assert(*p == '$');
      p++;
      any_numbered = true;
    } else {
      argno = next_arg++;
      any_unnumbered = true;
    }
    tolvar_assert(!(any_numbered && any_unnumbered));
    tolvar_assert(argno >= 0 && argno < max_args);
    tolvar_assert(formatters[argno] == nullptr);
    formatters[argno] = &args[chunk];

    while (*p != '\0' && strchr("qwlzt+#", *p) != nullptr)
      obstack_1grow(ob, *p++);
    if (*p == '.') {
      obstack_1grow(ob, *p++);
      if (*p == '*') {
        obstack_1grow(ob, *p++);
        // The precision is the argument just before the string; both
        // argument slots name this chunk.
        if (any_numbered) {
          tolvar_assert(ISDIGIT(*p));
          int precision_arg = parse_number(&p) - 1;
          tolvar_assert(*p == '$');
          p++;
          tolvar_assert(precision_arg >= 0 && precision_arg == argno - 1);
          tolvar_assert(formatters[precision_arg] == nullptr);
          formatters[precision_arg] = &args[chunk];
        } else {
          argno = next_arg++;
          tolvar_assert(argno < max_args);
          formatters[argno] = &args[chunk];
        }
      } else {
        while (ISDIGIT(*p))
          obstack_1grow(ob, *p++);
      }
      tolvar_assert(*p == 's');
    }
    tolvar_assert(*p != '\0');
    obstack_1grow(ob, *p++);

    tolvar_assert(chunk < max_chunks);
    args[chunk++] = finish_chunk(ob);
  }

  if (obstack_object_size(ob) != 0) {
    tolvar_assert(chunk < max_chunks);
    args[chunk++] = finish_chunk(ob);
  }
  args[chunk] = nullptr;
}

// ---- Phase 2: the directives ----

static void print_number(pretty_printer *pp, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

static void print_number(pretty_printer *pp, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  vsnprintf(pp->buffer->digit_buffer, sizeof pp->buffer->digit_buffer, format, ap);
  va_end(ap);
  pp_string(pp, pp->buffer->digit_buffer);
}

// Formats one directive chunk SPEC onto the chunk obstack.
static void format_directive(pretty_printer *pp, text_info *text,
                             const urlifier *urlifier, chunk_info *info,
                             const char **slot) {
  va_list &ap = *text->argument_list;
  obstack *ob = &pp->buffer->chunk_obstack;
  size_t chunk_idx = static_cast<size_t>(slot - info->args);
  const char *p = *slot;

  bool quote = false, wide = false, plus = false, hash = false;
  int longs = 0;
  bool size_len = false, ptrdiff_len = false;
  for (;; p++) {
    bool any_length = wide || longs != 0 || size_len || ptrdiff_len;
    if (*p == 'q') {
      tolvar_assert(!quote);
      quote = true;
    } else if (*p == '+') {
      tolvar_assert(!plus);
      plus = true;
    } else if (*p == '#') {
      tolvar_assert(!hash);
      hash = true;
    } else if (*p == 'w') {
      tolvar_assert(!any_length);
      wide = true;
    } else if (*p == 'l') {
      tolvar_assert(!wide && !size_len && !ptrdiff_len && longs < 2);
      longs++;
    } else if (*p == 'z') {
      tolvar_assert(!any_length);
      size_len = true;
    } else if (*p == 't') {
      tolvar_assert(!any_length);
      ptrdiff_len = true;
    } else {
      break;
    }
  }
  // Wide and "ll" read a long long, "l", "z" and "t" a long.
  bool as_long_long = wide || longs == 2;
  bool as_long = longs == 1 || size_len || ptrdiff_len;

  if (quote) {
    pp_begin_quote(pp, pp->show_color);
    if (urlifier != nullptr)
      note_open_quote(info, chunk_idx, obstack_object_size(ob));
  }

  switch (*p) {
  case 'c': {
    char c = static_cast<char>(va_arg(ap, int));
    if (quote)
      pp_quoted_string(pp, &c, 1);
    else
      pp_character(pp, c);
    break;
  }
  case 'd':
  case 'i':
    if (as_long_long)
      print_number(pp, "%lld", va_arg(ap, long long));
    else if (as_long)
      print_number(pp, "%ld", va_arg(ap, long));
    else
      print_number(pp, "%d", va_arg(ap, int));
    break;
  case 'o':
  case 'u':
  case 'x': {
    char conv = *p;
    if (as_long_long || ptrdiff_len) {
      unsigned long long v = va_arg(ap, unsigned long long);
      if (conv == 'o')
        print_number(pp, "%llo", v);
      else if (conv == 'u')
        print_number(pp, "%llu", v);
      else if (wide)
        print_number(pp, "%#llx", v);
      else
        print_number(pp, "%llx", v);
    } else if (as_long) {
      unsigned long v = va_arg(ap, unsigned long);
      if (conv == 'o')
        print_number(pp, "%lo", v);
      else if (conv == 'u')
        print_number(pp, "%lu", v);
      else
        print_number(pp, "%lx", v);
    } else {
      unsigned v = va_arg(ap, unsigned);
      if (conv == 'o')
        print_number(pp, "%o", v);
      else if (conv == 'u')
        print_number(pp, "%u", v);
      else
        print_number(pp, "%x", v);
    }
    break;
  }
  case 'f':
    print_number(pp, "%f", va_arg(ap, double));
    break;
  case 'p':
    print_number(pp, "%p", va_arg(ap, void *));
    break;
  case 's': {
    const char *s = va_arg(ap, const char *);
    if (quote)
      pp_quoted_string(pp, s, strlen(s));
    else
      pp_string(pp, s);
    break;
  }
  case '.': {
    // A string of at most N bytes, which need not be terminated.
    p++;
    int n;
    if (*p == '*') {
      n = va_arg(ap, int);
      p++;
    } else {
      n = parse_precision(&p);
    }
    tolvar_assert(*p == 's');
    const char *s = va_arg(ap, const char *);
    size_t len = n < 0 ? strlen(s) : strnlen(s, static_cast<size_t>(n));
    if (quote)
      pp_quoted_string(pp, s, len);
    else
      pp_append_text(pp, s, s + len);
    break;
  }
  case 'r':
    pp_string(pp, colorize_start(pp->show_color, va_arg(ap, const char *)));
    break;
  case '@': {
    const int *event_id = va_arg(ap, const int *);
    tolvar_assert(*event_id != -1);
    pp_string(pp, colorize_start(pp->show_color, "path"));
    print_number(pp, "(%i)", *event_id + 1);
    pp_string(pp, colorize_stop(pp->show_color));
    break;
  }
  case 'Z': {
    const int *values = va_arg(ap, const int *);
    unsigned count = va_arg(ap, unsigned);
    for (unsigned i = 0; i < count; i++) {
      if (i > 0)
        pp_string(pp, ", ");
      print_number(pp, "%i", values[i]);
    }
    break;
  }
  case '{': {
    // The matching %} wrote its end-of-link text when the format was split,
    // so a link without URL must not leave the printer skipping a later end.
    const char *url = va_arg(ap, const char *);
    if (url != nullptr)
      pp_begin_url(pp, url);
    break;
  }
  default: {
    int precision = longs != 0 ? longs : size_len ? 3 : ptrdiff_len ? 4 : 0;
    bool ok = pp->format_decoder != nullptr &&
              pp->format_decoder(pp, text, p, precision, wide, plus, hash, &quote, slot);
    tolvar_assert(ok);
    break;
  }
  }

  if (quote) {
    if (urlifier != nullptr)
      note_close_quote(pp, urlifier, info, ob, chunk_idx);
    pp_end_quote(pp, pp->show_color);
  }
  *slot = finish_chunk(ob);
}

void pp_format(pretty_printer *pp, text_info *text, const urlifier *urlifier) {
  output_buffer *buf = pp->buffer;
  obstack *ob = &buf->chunk_obstack;
  chunk_info *info = static_cast<chunk_info *>(obstack_alloc(ob, sizeof(chunk_info)));
  info->prev = buf->current_chunk_array;
  info->quotes = nullptr;
  if (urlifier != nullptr)
    info->quotes = new (obstack_alloc(ob, sizeof(quoting_info))) quoting_info;
  buf->current_chunk_array = info;

  const char **formatters[max_args] = {};
  split_format(pp, text, urlifier, info, formatters);

  // Directives format onto the chunk obstack, unprefixed and unwrapped.
  int saved_line_length = buf->line_length;
  diagnostic_prefixing_rule saved_rule = pp->wrap_rule;
  int saved_cutoff = pp->line_cutoff;
  pp->wrap_rule = PREFIXING_RULE_NEVER;
  pp->line_cutoff = 0;
  buf->current_obstack = ob;

  int argno = 0;
  for (; argno < max_args && formatters[argno] != nullptr; argno++) {
    format_directive(pp, text, urlifier, info, formatters[argno]);
    // A star precision's two arguments share one chunk.
    if (argno + 1 < max_args && formatters[argno + 1] == formatters[argno])
      argno++;
  }
  // Every argument up to the highest one used must have a directive.
  for (; argno < max_args; argno++)
    tolvar_assert(formatters[argno] == nullptr);

  if (pp->format_postprocessor != nullptr)
    pp->format_postprocessor->handle(pp);

  buf->current_obstack = &buf->formatted_obstack;
  buf->line_length = saved_line_length;
  pp->wrap_rule = saved_rule;
  pp->line_cutoff = saved_cutoff;
  pp->prefix_emitted = false;
  pp->indentation = 0;
}

// ---- Phase 3: output ----

// Joins the chunks on the chunk obstack, linking the runs that cross chunk
// boundaries, and writes the joined text.
static void output_with_runs(pretty_printer *pp, const urlifier *urlifier,
                             chunk_info *info) {
  obstack *ob = &pp->buffer->chunk_obstack;
  const quoting_info *quotes = info->quotes;
  int run = 0;
  size_t run_start = 0;
  for (size_t i = 0; info->args[i] != nullptr; i++) {
    size_t base = obstack_object_size(ob);
    grow_string(ob, info->args[i]);
    size_t shift = 0;
    if (run < quotes->run_count && quotes->runs[run].end.chunk_idx == i) {
      size_t end = base + quotes->runs[run].end.byte_offset;
      shift = urlify_span(pp, urlifier, ob, run_start, end) - end;
      run++;
    }
    if (run < quotes->run_count && quotes->runs[run].start.chunk_idx == i)
      run_start = base + quotes->runs[run].start.byte_offset + shift;
  }
  pp_string(pp, finish_chunk(ob));
}

void pp_output_formatted_text(pretty_printer *pp, const urlifier *urlifier) {
  output_buffer *buf = pp->buffer;
  tolvar_assert(buf->current_obstack == &buf->formatted_obstack);
  chunk_info *info = buf->current_chunk_array;
  tolvar_assert(info != nullptr);

  if (urlifier != nullptr && pp->url_format != URL_FORMAT_NONE &&
      info->quotes != nullptr && info->quotes->run_count > 0) {
    output_with_runs(pp, urlifier, info);
  } else {
    for (size_t i = 0; info->args[i] != nullptr; i++)
      pp_string(pp, info->args[i]);
  }

  buf->current_chunk_array = info->prev;
  obstack_free(&buf->chunk_obstack, info);
}

void pp_format_verbatim(pretty_printer *pp, text_info *text) {
  diagnostic_prefixing_rule saved_rule = pp->wrap_rule;
  int saved_cutoff = pp->line_cutoff;
  pp->wrap_rule = PREFIXING_RULE_NEVER;
  pp->line_cutoff = 0;
  pp_format(pp, text, nullptr);
  pp_output_formatted_text(pp, nullptr);
  pp->wrap_rule = saved_rule;
  pp->line_cutoff = saved_cutoff;
}

void pp_printf(pretty_printer *pp, const char *msg, ...) {
  int saved_errno = errno;
  va_list ap;
  va_start(ap, msg);
  text_info text(msg, &ap, saved_errno);
  pp_format(pp, &text, nullptr);
  pp_output_formatted_text(pp, nullptr);
  va_end(ap);
}

void pp_verbatim(pretty_printer *pp, const char *msg, ...) {
  int saved_errno = errno;
  va_list ap;
  va_start(ap, msg);
  text_info text(msg, &ap, saved_errno);
  pp_format_verbatim(pp, &text);
  va_end(ap);
}
