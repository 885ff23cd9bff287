// The printer and its buffer: text output, prefixes, wrapping, quotes,
// links, flushing and the small text helpers.
#include "diagnostics/pretty_print.h"

#include <cstdlib>
#include <cstring>

#include "diagnostics/color.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "support/memory_block_pool.h"
#include "support/safe_ctype.h"

// The open quote that pp_begin_quote writes before the quote colour starts; the close quote
// follows the colour's stop in pp_end_quote.
const char *open_quote = "'";
const char *close_quote = "'";

// identifier_to_locale allocates every escaped copy it returns through this pointer, so a result
// that differs from its argument came from here and pairs with identifier_to_locale_free.
void *(*identifier_to_locale_alloc)(size_t) = xmalloc;
void (*identifier_to_locale_free)(void *) = free;
// When true, valid printable non-ASCII identifiers are returned unchanged instead of being escaped
// as \UXXXXXXXX.
bool locale_utf8 = false;

// ---- Messages ----

location_t text_info::get_location(unsigned index) const {
  // Even index 0 yields NO_LOCATION when the message was built without a rich location.
  if (index == 0 && rich_loc != nullptr)
    return rich_loc->get_loc();
  return NO_LOCATION;
}

void text_info::set_location(unsigned index, location_t loc, range_display_kind kind) {
  // Unlike get_location, setting requires a rich location; the index is passed straight to
  // set_range.
  tolvar_assert(rich_loc != nullptr);
  rich_loc->set_range(index, loc, kind);
}

// ---- Buffer and printer ----

output_buffer::output_buffer()
    : current_obstack(&formatted_obstack), current_chunk_array(nullptr),
      output_stream(stderr), line_length(0), digit_buffer(), flush_to_stream(true) {
  // Default-size chunks, in which a message with its links fits, so that a
  // message costs no allocation; the pool's functions pool only 64 KiB
  // chunks and pass these to the heap. They are taken at the first text: a
  // run that prints nothing touches no page for them.
  obstack_specify_allocation_lazily(&formatted_obstack, 0, 0, mempool_obstack_chunk_alloc,
                                    mempool_obstack_chunk_free);
  // The chunk obstack holds the per-message chunk records and the directives' formatted text,
  // separately from the text being output.
  obstack_specify_allocation_lazily(&chunk_obstack, 0, 0, mempool_obstack_chunk_alloc,
                                    mempool_obstack_chunk_free);
}

output_buffer::~output_buffer() {
  // Freeing down to null releases every chunk each obstack took, including ones still holding
  // unfinished text.
  obstack_free(&chunk_obstack, nullptr);
  obstack_free(&formatted_obstack, nullptr);
}

// With a prefix on every line, a long prefix would leave almost no room for
// the text, so the line is allowed to grow instead.
static void set_real_maximum_length(pretty_printer *pp) {
  // Only EVERY_LINE repeats the prefix, so only it can need the extra room. Example: cutoff 80
  // with a 60-byte prefix leaves 20 < 32, so lines may reach 112; a 10-byte prefix leaves 70 and
  // the limit stays 80.
  if (pp->line_cutoff <= 0 || pp->wrap_rule == PREFIXING_RULE_ONCE ||
      pp->wrap_rule == PREFIXING_RULE_NEVER) {
    pp->effective_max_length = pp->line_cutoff;
    return;
  }
  int prefix_length =
      pp->line_prefix != nullptr ? static_cast<int>(strlen(pp->line_prefix)) : 0;
  if (pp->line_cutoff - prefix_length < 32)
    pp->effective_max_length = pp->line_cutoff + 32;
  else
    pp->effective_max_length = pp->line_cutoff;
}

pretty_printer::pretty_printer(int cutoff)
    : buffer(new output_buffer), line_prefix(nullptr), padding_mode(0),
      effective_max_length(0), indentation(0), wrap_rule(PREFIXING_RULE_ONCE),
      line_cutoff(cutoff), format_decoder(nullptr), format_postprocessor(nullptr),
      prefix_emitted(false), newline_pending(false), translate_identifiers(true),
      show_color(false), url_format(URL_FORMAT_NONE), skip_null_url_end(false) {
  // Computes effective_max_length from the cutoff; the prefix is null, so nothing is freed.
  pp_set_prefix(this, nullptr);
}

// The copy gets an empty buffer and no prefix, shares the format decoder, and owns its own clone
// of the postprocessor, which its destructor deletes.
pretty_printer::pretty_printer(const pretty_printer &other)
    : buffer(new output_buffer), line_prefix(nullptr), padding_mode(other.padding_mode),
      effective_max_length(other.effective_max_length), indentation(other.indentation),
      wrap_rule(other.wrap_rule), line_cutoff(other.effective_max_length),
      format_decoder(other.format_decoder),
      format_postprocessor(other.format_postprocessor != nullptr
                               ? other.format_postprocessor->clone()
                               : nullptr),
      prefix_emitted(other.prefix_emitted), newline_pending(other.newline_pending),
      translate_identifiers(other.translate_identifiers), show_color(other.show_color),
      url_format(other.url_format), skip_null_url_end(false) {}

pretty_printer::~pretty_printer() {
  // The printer owns the postprocessor, the buffer and the prefix; the prefix is released with
  // free, so it must come from the malloc family.
  delete format_postprocessor;
  delete buffer;
  free(line_prefix);
}

pretty_printer *pretty_printer::clone() const { return new pretty_printer(*this); }

// ---- Prefix and line length ----

void pp_set_prefix(pretty_printer *pp, char *prefix) {
  // Takes ownership of PREFIX and frees the old one. The limit is recomputed because it depends on
  // the prefix length, and the prefix is marked unprinted so the next line start writes it.
  free(pp->line_prefix);
  pp->line_prefix = prefix;
  set_real_maximum_length(pp);
  pp->prefix_emitted = false;
  pp->indentation = 0;
}

char *pp_take_prefix(pretty_printer *pp) {
  // The caller now owns the prefix; effective_max_length still reflects the old prefix length
  // until the next pp_set_prefix or length change.
  char *prefix = pp->line_prefix;
  pp->line_prefix = nullptr;
  return prefix;
}

void pp_destroy_prefix(pretty_printer *pp) {
  free(pp->line_prefix);
  pp->line_prefix = nullptr;
}

void pp_set_line_maximum_length(pretty_printer *pp, int length) {
  pp->line_cutoff = length;
  set_real_maximum_length(pp);
}

// ---- Appending ----

static bool is_wrapping(const pretty_printer *pp) { return pp->line_cutoff > 0; }

// Appends bytes as they are, keeping the line length right across newlines.
static void append_raw(pretty_printer *pp, const char *start, const char *end) {
  // Only the bytes after the last newline count toward the current line. Example: appending
  // "ab\ncd" sets line_length to 2; appending "abc" adds 3.
  output_buffer *buf = pp->buffer;
  obstack_grow(buf->current_obstack, start, static_cast<size_t>(end - start));
  const char *p = end;
  while (p != start && p[-1] != '\n')
    --p;
  if (p != start)
    buf->line_length = static_cast<int>(end - p);
  else
    buf->line_length += static_cast<int>(end - start);
}

// Writes raw, bypassing wrapping. Under ONCE, the first call prints the prefix and adds 3 to the
// indentation; later calls at line starts indent instead of repeating the prefix.
void pp_emit_prefix(pretty_printer *pp) {
  if (pp->line_prefix == nullptr)
    return;
  switch (pp->wrap_rule) {
  case PREFIXING_RULE_NEVER:
    return;
  case PREFIXING_RULE_ONCE:
    if (pp->prefix_emitted) {
      pp_indent(pp);
      return;
    }
    pp->indentation += 3;
    break;
  case PREFIXING_RULE_EVERY_LINE:
    break;
  }
  pp->prefix_emitted = true;
  append_raw(pp, pp->line_prefix, pp->line_prefix + strlen(pp->line_prefix));
}

void pp_append_text(pretty_printer *pp, const char *start, const char *end) {
  // The prefix is owed only at a line start. When wrapping, leading spaces are dropped so a
  // wrapped line does not begin with a blank.
  if (pp->buffer->line_length == 0) {
    pp_emit_prefix(pp);
    if (is_wrapping(pp))
      while (start != end && *start == ' ')
        ++start;
  }
  append_raw(pp, start, end);
}

// Words are cut at blanks and newlines; a word that does not fit on the
// rest of the line starts a new one.
static void wrap_text(pretty_printer *pp, const char *start, const char *end) {
  // Example: limit 10, line_length 7, word "hello" (5 >= 3 remaining) moves to a new line. A tab
  // between words becomes one space, and a newline in the text becomes pp_newline, which resets
  // the line length.
  while (start != end) {
    const char *p = start;
    while (p != end && !ISBLANK(*p) && *p != '\n')
      ++p;
    // A new line gains nothing for a word that already starts one.
    if (pp->buffer->line_length > 0 &&
        p - start >= pp_remaining_character_count_for_line(pp))
      pp_newline(pp);
    pp_append_text(pp, start, p);
    if (p != end && ISBLANK(*p)) {
      pp_character(pp, ' ');
      ++p;
    } else if (p != end && *p == '\n') {
      pp_newline(pp);
      ++p;
    }
    start = p;
  }
}

static void maybe_wrap_text(pretty_printer *pp, const char *start, const char *end) {
  if (is_wrapping(pp))
    wrap_text(pp, start, end);
  else
    pp_append_text(pp, start, end);
}

void pp_string(pretty_printer *pp, const char *str) {
  // A null string is a precondition violation, not an empty string.
  tolvar_assert(str != nullptr);
  maybe_wrap_text(pp, str, str + strlen(str));
}

void pp_character(pretty_printer *pp, int c) {
  output_buffer *buf = pp->buffer;
  // Never break a line in the middle of a UTF-8 sequence.
  if (is_wrapping(pp) && (c & 0xC0) != 0x80 &&
      pp_remaining_character_count_for_line(pp) <= 0) {
    pp_newline(pp);
    if (ISSPACE(c))
      return;
  }
  obstack_1grow(buf->current_obstack, static_cast<char>(c));
  buf->line_length++;
}

void pp_newline(pretty_printer *pp) {
  obstack_1grow(pp->buffer->current_obstack, '\n');
  // Clears newline_pending because the newline has now been written.
  pp->newline_pending = false;
  pp->buffer->line_length = 0;
}

void pp_indent(pretty_printer *pp) {
  // Goes through pp_character, so a wide indentation can itself wrap when wrapping is on.
  for (int i = 0; i < pp->indentation; i++)
    pp_character(pp, ' ');
}

void pp_maybe_space(pretty_printer *pp) {
  // Padding is one-shot: at most one space per request, however many times this is called.
  if (pp->padding_mode != 0) {
    pp_character(pp, ' ');
    pp->padding_mode = 0;
  }
}

void pp_separate_with(pretty_printer *pp, char c) {
  pp_character(pp, c);
  pp_character(pp, ' ');
}

void pp_newline_and_flush(pretty_printer *pp) {
  pp_newline(pp);
  pp_flush(pp);
  pp->newline_pending = false;
}

void pp_newline_and_indent(pretty_printer *pp, int n) {
  // The added indentation persists for later lines until a flush or a new prefix resets it.
  pp->indentation += n;
  pp_newline(pp);
  pp_indent(pp);
}

// next_unprintable returns the first byte to escape, or END. The printable run before it goes
// through wrapping, and the byte becomes "\xNN". Example: "a\x01b" prints as a\x01b.
void pp_quoted_string(pretty_printer *pp, const char *str, size_t len) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(str);
  const unsigned char *end = p + len;
  while (p != end) {
    const unsigned char *run = p;
    p = next_unprintable(p, end);
    if (p != run)
      maybe_wrap_text(pp, reinterpret_cast<const char *>(run),
                      reinterpret_cast<const char *>(p));
    if (p == end)
      break;
    snprintf(pp->buffer->digit_buffer, sizeof pp->buffer->digit_buffer, "\\x%02x", *p);
    pp_string(pp, pp->buffer->digit_buffer);
    ++p;
  }
}

std::string escaped_text(const char *text) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  const unsigned char *end = p + strlen(text);
  std::string out;
  while (p != end) {
    const unsigned char *run = p;
    p = next_unprintable(p, end);
    out.append(reinterpret_cast<const char *>(run), static_cast<size_t>(p - run));
    if (p == end)
      break;
    // Exactly "\xNN" plus the terminating NUL.
    char escape[5];
    snprintf(escape, sizeof escape, "\\x%02x", *p);
    out += escape;
    ++p;
  }
  return out;
}

// The line length grows by the byte count (2 for U+00E9), not by one character, and this bypasses
// wrapping and the prefix.
void pp_unicode_character(pretty_printer *pp, unsigned int c) {
  char bytes[4];
  size_t n;
  if (c < 0x80) {
    bytes[0] = static_cast<char>(c);
    n = 1;
  } else if (c < 0x800) {
    // Example: c = 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
    bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    n = 2;
  } else if (c < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    n = 3;
  } else {
    bytes[0] = static_cast<char>(0xF0 | ((c >> 18) & 0x07));
    bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
    n = 4;
  }
  obstack_grow(pp->buffer->current_obstack, bytes, n);
  pp->buffer->line_length += static_cast<int>(n);
}

// ---- Quotes and links ----

void pp_begin_quote(pretty_printer *pp, bool show_color) {
  pp_string(pp, open_quote);
  pp_string(pp, colorize_start(show_color, "quote"));
}

void pp_end_quote(pretty_printer *pp, bool show_color) {
  pp_string(pp, colorize_stop(show_color));
  pp_string(pp, close_quote);
}

void pp_begin_url(pretty_printer *pp, const char *url) {
  if (url == nullptr) {
    // Remembers that no link was opened, so the matching pp_end_url writes no end sequence.
    pp->skip_null_url_end = true;
    return;
  }
  if (pp->url_format == URL_FORMAT_NONE)
    return;
  // OSC 8 hyperlink opening; the terminator depends on url_format.
  pp_string(pp, "\33]8;;");
  pp_string(pp, url);
  pp_string(pp, get_url_terminator(pp->url_format));
}

void pp_end_url(pretty_printer *pp) {
  if (pp->skip_null_url_end) {
    pp->skip_null_url_end = false;
    return;
  }
  if (pp->url_format != URL_FORMAT_NONE)
    pp_string(pp, get_end_url_string(pp->url_format));
}

// ---- The buffered text ----

const char *pp_formatted_text(pretty_printer *pp) {
  obstack *ob = pp->buffer->current_obstack;
  // The NUL ends the text without becoming part of it.
  obstack_1grow(ob, '\0');
  ob->next_free--;
  return static_cast<const char *>(obstack_base(ob));
}

const char *pp_last_position_in_text(const pretty_printer *pp) {
  const obstack *ob = pp->buffer->current_obstack;
  // Null when nothing is buffered; otherwise the last byte written.
  if (obstack_object_size(ob) == 0)
    return nullptr;
  return static_cast<const char *>(obstack_next_free(ob)) - 1;
}

int pp_remaining_character_count_for_line(pretty_printer *pp) {
  // Negative when the current line already exceeds the limit.
  return pp->effective_max_length - pp->buffer->line_length;
}

void pp_clear_output_area(pretty_printer *pp) {
  obstack *ob = pp->buffer->current_obstack;
  // Freeing back to the object's base discards all buffered text but keeps the obstack usable.
  obstack_free(ob, obstack_base(ob));
  pp->buffer->line_length = 0;
}

void pp_write_text_to_stream(pretty_printer *pp) {
  fputs(pp_formatted_text(pp), pp->buffer->output_stream);
  pp_clear_output_area(pp);
}

void pp_really_flush(pretty_printer *pp) {
  // Resetting these makes the next message's first line carry the prefix again at zero
  // indentation.
  pp->prefix_emitted = false;
  pp->indentation = 0;
  pp_write_text_to_stream(pp);
  fflush(pp->buffer->output_stream);
}

void pp_flush(pretty_printer *pp) {
  // When output is not sent to the stream, the text stays buffered and only the prefix state
  // resets, as a real flush would.
  if (pp->buffer->flush_to_stream) {
    pp_really_flush(pp);
    return;
  }
  pp->prefix_emitted = false;
  pp->indentation = 0;
}

// Graphviz label escaping. '"' and '\\' are always escaped; the record-field characters and space
// only when FOR_RECORD. Example: "a|b" becomes "a\|b" in a record, "a|b" otherwise.
void pp_write_text_as_dot_label_to_stream(pretty_printer *pp, bool for_record) {
  const char *text = pp_formatted_text(pp);
  FILE *fp = pp->buffer->output_stream;
  for (const char *p = text; *p != '\0'; p++) {
    switch (*p) {
    case '\n':
      // Left-justifies the line in the label.
      fputs("\\l\\\n", fp);
      continue;
    case '"':
      break;
    case '\\':
      tolvar_assert(p[1] != '\0');
      break;
    case '|':
    case '{':
    case '}':
    case '<':
    case '>':
    case ' ':
      if (!for_record) {
        fputc(*p, fp);
        continue;
      }
      break;
    default:
      fputc(*p, fp);
      continue;
    }
    fputc('\\', fp);
    fputc(*p, fp);
  }
  pp_clear_output_area(pp);
}

void pp_write_text_as_html_like_dot_to_stream(pretty_printer *pp) {
  // Escapes the four characters that would break an HTML-like label as entities; everything else
  // passes through unchanged.
  const char *text = pp_formatted_text(pp);
  FILE *fp = pp->buffer->output_stream;
  for (const char *p = text; *p != '\0'; p++) {
    switch (*p) {
    case '"':
      fputs("&quot;", fp);
      break;
    case '&':
      fputs("&amp;", fp);
      break;
    case '<':
      fputs("&lt;", fp);
      break;
    case '>':
      fputs("&gt;", fp);
      break;
    default:
      fputc(*p, fp);
      break;
    }
  }
  pp_clear_output_area(pp);
}

// ---- Small helpers ----

template <typename C> static void print_poly(pretty_printer *pp, const poly_int2<C> &v) {
  // Example: {5,0} prints "5"; {5,2} prints "[5,2]". The text passes through pp_string, so it
  // wraps like other text.
  char *digits = pp->buffer->digit_buffer;
  size_t size = sizeof pp->buffer->digit_buffer;
  if (v.coeffs[1] != 0)
    snprintf(digits, size, "[%lld,%lld]", static_cast<long long>(v.coeffs[0]),
             static_cast<long long>(v.coeffs[1]));
  else
    snprintf(digits, size, "%lld", static_cast<long long>(v.coeffs[0]));
  pp_string(pp, digits);
}

void pp_wide_integer(pretty_printer *pp, const poly_int2<uint16_t> &value) {
  print_poly(pp, value);
}
void pp_wide_integer(pretty_printer *pp, const poly_int2<int64_t> &value) {
  print_poly(pp, value);
}
void pp_wide_integer(pretty_printer *pp, const poly_int2<uint64_t> &value) {
  print_poly(pp, value);
}

// An empty identifier is returned as is.
const char *identifier_to_locale(const char *ident) {
  const unsigned char *uid = reinterpret_cast<const unsigned char *>(ident);
  size_t idlen = strlen(ident);
  if (idlen == 0)
    return ident;

  bool valid_printable_utf8 = true;
  bool all_ascii = true;
  for (size_t i = 0; i < idlen;) {
    unsigned int c;
    size_t n = decode_utf8_char(uid + i, idlen - i, &c);
    // A zero return means a malformed sequence. C0 controls, DEL and C1 controls also count as not
    // printable, so the identifier takes the byte-escape path.
    if (n == 0 || c <= 0x1F || (c >= 0x7F && c <= 0x9F)) {
      valid_printable_utf8 = false;
      break;
    }
    if (n > 1)
      all_ascii = false;
    i += n;
  }

  if (valid_printable_utf8) {
    if (all_ascii || locale_utf8)
      return ident;
    // Each non-ASCII character becomes "\U" plus 8 hex digits, at most 10 bytes, from at least 2
    // input bytes. Example: "café" in a non-UTF-8 locale gives "caf\U000000e9". The final NUL from
    // snprintf is overwritten by the next write.
    char *ret = static_cast<char *>(identifier_to_locale_alloc(10 * idlen + 1));
    char *out = ret;
    for (size_t i = 0; i < idlen;) {
      unsigned int c;
      size_t n = decode_utf8_char(uid + i, idlen - i, &c);
      if (n == 1)
        *out++ = static_cast<char>(c);
      else
        out += snprintf(out, 11, "\\U%08x", c);
      i += n;
    }
    *out = '\0';
    return ret;
  }

  // Each byte becomes itself or a 4-byte octal escape. Example: "a\tb" gives "a\011b".
  char *ret = static_cast<char *>(identifier_to_locale_alloc(4 * idlen + 1));
  char *out = ret;
  for (size_t i = 0; i < idlen; i++) {
    if (uid[i] >= 0x20 && uid[i] <= 0x7E)
      *out++ = static_cast<char>(uid[i]);
    else
      out += snprintf(out, 5, "\\%03o", uid[i]);
  }
  *out = '\0';
  return ret;
}

char *get_spaces(const char *str) {
  size_t len = strlen(str);
  // Heap memory the caller must free. Example: "error: " gives 7 spaces.
  char *spaces = static_cast<char *>(xmalloc(len + 1));
  memset(spaces, ' ', len);
  spaces[len] = '\0';
  return spaces;
}

const char *fake_ngettext(const char *singular, const char *plural, unsigned long n) {
  // Plural for every count but 1, including 0.
  return n == 1 ? singular : plural;
}
