// Traditional-mode preprocessing: logical lines of text with macros
// replaced, and directives run over an overlay of the scanned text.
#ifndef PREPROCESSOR_TRADITIONAL_H
#define PREPROCESSOR_TRADITIONAL_H

#include <cstddef>

struct cpp_reader;
struct cpp_macro;

// The next logical line of output in the output buffer; false at the end
// of input.
bool _cpp_read_logical_line_trad(cpp_reader *pfile);
// Scans one logical line (of MACRO's body when given) into the output
// buffer; false when the line was a directive.
bool _cpp_scan_out_logical_line(cpp_reader *pfile, cpp_macro *macro,
                                bool builtin_macro_arg);
cpp_macro *_cpp_create_trad_definition(cpp_reader *pfile);
size_t _cpp_replacement_text_len(const cpp_macro *macro);
unsigned char *_cpp_copy_replacement_text(const cpp_macro *macro, unsigned char *dest);
// True when the two traditional definitions differ.
bool _cpp_expansions_different_trad(const cpp_macro *macro1, const cpp_macro *macro2);
void _cpp_overlay_buffer(cpp_reader *pfile, const unsigned char *start, size_t len);
void _cpp_remove_overlay(cpp_reader *pfile);

#endif
