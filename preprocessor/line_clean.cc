// Cleaning logical lines. The fast scan finds the first backslash, "?",
// newline or carriage return; text is only written back once a trigraph or
// a backslash-newline forces it.
#include "preprocessor/line_clean.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "preprocessor/cpp_buffer.h"
#include "preprocessor/cpp_init.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/locations/line_map_build.h"
#include "support/fancy_abort.h"

namespace {

bool is_nvspace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\0';
}

bool interesting(unsigned char c) {
  return c == '\\' || c == '?' || c == '\n' || c == '\r';
}

// The first interesting byte at or after S. The byte at LIMIT is a newline
// or carriage return, so the scan stops there at the latest, and it never
// reads a byte past LIMIT: text built in memory has no padding after it.
const unsigned char *scan_line(const unsigned char *s, const unsigned char *limit) {
#if defined(__SSE2__)
  const __m128i bs = _mm_set1_epi8('\\');
  const __m128i qm = _mm_set1_epi8('?');
  const __m128i nl = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  while (limit - s >= 15) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, bs), _mm_cmpeq_epi8(v, qm)),
                     _mm_or_si128(_mm_cmpeq_epi8(v, nl), _mm_cmpeq_epi8(v, cr)));
    unsigned int mask = static_cast<unsigned int>(_mm_movemask_epi8(hit));
    if (mask)
      return s + __builtin_ctz(mask);
    s += 16;
  }
#endif
  while (!interesting(*s))
    s++;
  return s;
}

// A raw line end at S (newline or carriage return): the last byte of it.
const unsigned char *line_end_last(const unsigned char *s, const unsigned char *limit) {
  if (*s == '\r' && s != limit && s[1] == '\n')
    return s + 1;
  return s;
}

} // namespace

void _cpp_init_lexer() {}

void _cpp_increment_line(cpp_reader *pfile, unsigned int column_hint) {
  line_maps *lt = pfile->line_table;
  const line_map_ordinary *map = LINEMAPS_LAST_ORDINARY_MAP(lt);
  linenum_type line = SOURCE_LINE(map, lt->highest_line);
  linemap_line_start(lt, line + 1, column_hint);
}

void _cpp_clean_line(cpp_reader *pfile) {
  cpp_buffer *buffer = pfile->buffer;
  buffer->cur_note = buffer->notes_used = 0;
  buffer->cur = buffer->line_base = buffer->next_line;
  buffer->line_consumed = false;
  const unsigned char *limit = buffer->rlimit;
  // Cleaning writes into the text; only newlines are written into text
  // that is already clean, where they already stand.
  unsigned char *s = const_cast<unsigned char *>(buffer->next_line);
  unsigned char *d;

  if (buffer->pre_cleaned) {
    while (*s != '\n' && *s != '\r')
      s++;
    d = s;
    s = const_cast<unsigned char *>(line_end_last(s, limit));
  } else {
    const bool trigraphs = pfile->opts.trigraph_seqs;
    const unsigned char *pbackslash = nullptr;
    for (;;) {
      s = const_cast<unsigned char *>(scan_line(s, limit));
      if (*s == '\\') {
        pbackslash = s++;
        continue;
      }
      if (*s == '?') {
        // A "?" before the limit; a second "?" means the third byte is
        // still at or before the limit.
        if (s[1] == '?' && _cpp_trigraph_map[s[2]]) {
          add_line_note(buffer, s, s[2]);
          if (trigraphs) {
            d = s;
            *d++ = _cpp_trigraph_map[s[2]];
            s += 3;
            goto compact;
          }
        }
        s++;
        continue;
      }
      d = s;
      s = const_cast<unsigned char *>(line_end_last(s, limit));
      if (s == limit || !pbackslash)
        goto done;
      unsigned char *p = d;
      while (p > buffer->next_line && is_nvspace(p[-1]))
        p--;
      if (p - 1 != pbackslash)
        goto done;
      add_line_note(buffer, p - 1, p != d ? ' ' : '\\');
      d = p - 1;
      buffer->next_line = p - 1;
      s++;
      break;
    }

  compact:
    for (;;) {
      unsigned char c = *s;
      if (c == '\n' || c == '\r') {
        s = const_cast<unsigned char *>(line_end_last(s, limit));
        if (s == limit)
          break;
        unsigned char *p = d;
        while (p > buffer->next_line && is_nvspace(p[-1]))
          p--;
        if (p > buffer->next_line && p[-1] == '\\') {
          add_line_note(buffer, p - 1, p != d ? ' ' : '\\');
          d = p - 1;
          buffer->next_line = p - 1;
          s++;
          continue;
        }
        break;
      }
      if (c == '?' && s[1] == '?' && _cpp_trigraph_map[s[2]]) {
        add_line_note(buffer, d, s[2]);
        if (trigraphs) {
          *d++ = _cpp_trigraph_map[s[2]];
          s += 3;
          continue;
        }
      }
      *d++ = c;
      s++;
    }
  }

done:
  if (*d != '\n')
    *d = '\n';
  add_line_note(buffer, d + 1, '\n');
  buffer->next_line = s + 1;
}

void _cpp_process_line_notes(cpp_reader *pfile, int in_comment) {
  cpp_buffer *buffer = pfile->buffer;
  for (;;) {
    const line_note *note = &buffer->notes[buffer->cur_note];
    if (note->pos > buffer->cur)
      break;
    buffer->cur_note++;
    unsigned int col = static_cast<unsigned int>(note->pos - buffer->line_base) + 1;
    location_t line = pfile->line_table->highest_line;

    if (note->type == '\\' || note->type == ' ') {
      if (note->type == ' ' && !in_comment)
        cpp_error_with_line(pfile, LEVEL_WARNING, line, col,
                            "backslash and newline separated by space");
      // Only a backslash-newline that nothing follows ends the file; the
      // last line may merely lack its newline.
      if (buffer->next_line > buffer->rlimit && *note->pos == '\n') {
        cpp_pedwarning_with_line(pfile, REASON_PEDANTIC, line, col,
                                 "backslash-newline at end of file");
        buffer->next_line = buffer->rlimit;
      }
      buffer->line_base = note->pos;
      _cpp_increment_line(pfile, 0);
    } else if (note->type < 256 && _cpp_trigraph_map[note->type]) {
      if (!pfile->opts.trigraph_warning)
        continue;
      bool report = !in_comment;
      if (in_comment && note->type == '/') {
        const line_note *next = note + 1;
        if (pfile->opts.trigraph_seqs) {
          report = next->pos == note->pos;
        } else {
          const unsigned char *p = note->pos + 3;
          while (is_nvspace(*p))
            p++;
          report = *p == '\n' && p < next->pos;
        }
      }
      if (!report)
        continue;
      if (pfile->opts.trigraph_seqs)
        cpp_warning_with_line(pfile, REASON_TRIGRAPHS, line, col,
                              "trigraph ??%c converted to %c",
                              static_cast<int>(note->type),
                              static_cast<int>(_cpp_trigraph_map[note->type]));
      else
        cpp_warning_with_line(pfile, REASON_TRIGRAPHS, line, col,
                              "trigraph ??%c ignored, use -trigraphs to enable",
                              static_cast<int>(note->type));
    } else if (note->type != 0) {
      fancy_abort(__FILE__, __LINE__, __func__);
    }
  }
}

bool _cpp_get_fresh_line(cpp_reader *pfile) {
  if (pfile->state.in_directive)
    return false;
  for (;;) {
    cpp_buffer *buffer = pfile->buffer;
    if (!buffer->line_consumed)
      return true;
    if (buffer->next_line < buffer->rlimit) {
      _cpp_clean_line(pfile);
      return true;
    }
    if (pfile->state.parsing_args)
      return false;
    if (buffer->buf != buffer->rlimit && buffer->next_line > buffer->rlimit &&
        !buffer->pre_cleaned)
      buffer->next_line = buffer->rlimit;
    if (!buffer->prev || buffer->stop_at_end) {
      _cpp_increment_line(pfile, 0);
      return false;
    }
    _cpp_pop_buffer(pfile);
  }
}
