// The input buffer stack: one entry per file being read or per piece of text
// the preprocessor lexes itself, with the notes of its current logical line.
#ifndef PREPROCESSOR_CPP_BUFFER_H
#define PREPROCESSOR_CPP_BUFFER_H

#include <cstddef>

#include "preprocessor/cpp_dir.h"

struct cpp_reader;
struct _cpp_file;
struct if_stack;

// Where the cleaned line differs from the raw text: '\\' and ' ' for a
// backslash-newline (without and with blanks before the newline), '\n' for
// the sentinel after the line, 0 for a handled note, else the third
// character of a trigraph.
struct line_note {
  const unsigned char *pos;
  unsigned int type;
};

struct cpp_buffer {
  const unsigned char *cur;       // next byte to lex
  const unsigned char *line_base; // start of the current logical line
  const unsigned char *next_line; // first raw byte not yet cleaned
  const unsigned char *buf;
  const unsigned char *rlimit; // one past the text; a newline sits there
  const unsigned char *to_free;
  line_note *notes;
  unsigned int cur_note;
  unsigned int notes_used;
  unsigned int notes_cap;
  cpp_buffer *prev;
  _cpp_file *file; // null for text made by the preprocessor
  const unsigned char *timestamp;
  if_stack *if_stack;
  bool line_consumed;
  bool cxx_comment_warned;
  bool pre_cleaned;
  bool stop_at_end;
  unsigned char sysp; // 0 ordinary, 1 system header, 2 extern "C" system header
  cpp_dir dir;        // the file layer's directory record of this buffer
};

// LEN bytes of TEXT, followed by a newline, become the current buffer.
cpp_buffer *cpp_push_buffer(cpp_reader *pfile, const unsigned char *text, size_t len,
                            bool pre_cleaned);
// Makes the previous buffer current and hands a file's text back to the
// file layer.
void _cpp_pop_buffer(cpp_reader *pfile);
void add_line_note(cpp_buffer *buffer, const unsigned char *pos, unsigned int type);

#endif
