// Logical lines: cleaning the raw text of the current buffer (trigraphs,
// backslash-newlines) and the diagnostics its line notes carry.
#ifndef PREPROCESSOR_LINE_CLEAN_H
#define PREPROCESSOR_LINE_CLEAN_H

struct cpp_reader;

// Cleans the next logical line of the current buffer in place.
void _cpp_clean_line(cpp_reader *pfile);
// Handles every note at or before the current position.
void _cpp_process_line_notes(cpp_reader *pfile, int in_comment);
// False when there is no further line (end of input, a directive's end, or
// the end of a buffer while macro arguments are collected).
bool _cpp_get_fresh_line(cpp_reader *pfile);
// Starts the next line in the line table.
void _cpp_increment_line(cpp_reader *pfile, unsigned int column_hint);
// Process-wide set-up; nothing to do in this build.
void _cpp_init_lexer();

#endif
