// The input buffer stack: entries on the reader's buffer obstack, released
// last in, first out.
#include "preprocessor/cpp_buffer.h"

#include <cstdlib>
#include <cstring>

#include "preprocessor/cpp_diagnostic.h"
#include "preprocessor/cpp_files.h"
#include "preprocessor/cpp_macro.h"
#include "preprocessor/cpp_reader.h"
#include "preprocessor/directives.h"
#include "preprocessor/macro_expand.h"
#include "support/alloc.h"

cpp_buffer *cpp_push_buffer(cpp_reader *pfile, const unsigned char *text, size_t len,
                            bool pre_cleaned) {
  // obstack_free releases an entry together with everything allocated after it, so buffers are
  // popped in the reverse order of pushing.
  cpp_buffer *b =
      static_cast<cpp_buffer *>(obstack_alloc(&pfile->buffer_ob, sizeof(cpp_buffer)));
  // Zeroing leaves every field not set below null, false or 0, including an empty notes array, no
  // file and no open conditionals.
  memset(b, 0, sizeof *b);
  // Nothing is cleaned yet, so the cleaning position starts at the text's start.
  b->next_line = b->buf = text;
  b->rlimit = text + len;
  b->pre_cleaned = pre_cleaned;
  b->line_consumed = true;
  b->prev = pfile->buffer;
  pfile->buffer = b;
  return b;
}

namespace {

// The directive names by directive number.
const char *const directive_name[] = {
    "define",  "include",      "endif", "ifdef",   "if",       "else",     "ifndef",
    "undef",   "line",         "elif",  "elifdef", "elifndef", "error",    "pragma",
    "warning", "include_next", "ident", "import",  "assert",   "unassert", "sccs"};

} // namespace

void _cpp_pop_buffer(cpp_reader *pfile) {
  cpp_buffer *b = pfile->buffer;
  _cpp_file *inc = b->file;
  // file and to_free are read now because the entry itself is freed below.
  const unsigned char *to_free = b->to_free;
  // A conditional cannot span files: each one still open ends here.
  for (if_stack *ifs = b->if_stack; ifs; ifs = ifs->next)
    cpp_error_with_line(pfile, LEVEL_ERROR, ifs->line, 0, "unterminated #%s",
                        ifs->type < sizeof directive_name / sizeof *directive_name
                            ? directive_name[ifs->type]
                            : "if");
  // Skipping belonged to this buffer's conditionals and must not carry into the buffer underneath.
  pfile->state.skipping = false;
  pfile->buffer = b->prev;
  free(b->notes);
  obstack_free(&pfile->buffer_ob, b);
  // A file's text goes back to the file layer, which is then told the file was left; other text is
  // freed here.
  if (inc) {
    _cpp_pop_file_buffer(pfile, inc, to_free);
    _cpp_do_file_change(pfile, LC_LEAVE, nullptr, 0, 0);
  } else {
    free(const_cast<unsigned char *>(to_free));
  }
}

void add_line_note(cpp_buffer *buffer, const unsigned char *pos, unsigned int type) {
  // Starting from a zeroed buffer, capacity grows 200, 600, 1400, and notes are appended in the
  // order they are added.
  if (buffer->notes_used == buffer->notes_cap) {
    buffer->notes_cap = buffer->notes_cap * 2 + 200;
    buffer->notes = static_cast<line_note *>(
        xrealloc(buffer->notes, buffer->notes_cap * sizeof(line_note)));
  }
  buffer->notes[buffer->notes_used].pos = pos;
  buffer->notes[buffer->notes_used].type = type;
  buffer->notes_used++;
}
