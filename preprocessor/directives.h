// Directives: the table, dispatch, the common end-of-directive machinery,
// running a directive on the library user's text, includes, line control,
// diagnostics directives, conditionals, #define/#undef and assertions.
#ifndef PREPROCESSOR_DIRECTIVES_H
#define PREPROCESSOR_DIRECTIVES_H

#include <cstddef>

#include "preprocessor/cpp_diagnostic.h"
#include "preprocessor/line_map.h"

struct cpp_reader;
struct cpp_hashnode;
struct cpp_callbacks;
struct cpp_options;
struct mkdeps;
struct directive;

// One open conditional of a buffer.
struct if_stack {
  if_stack *next;
  location_t line;
  const cpp_hashnode *mi_cmacro; // include-guard candidate
  bool skip_elses;
  bool was_skipping;
  unsigned char type; // directive number of its last directive
};

// Marks the directive names' identifier nodes.
void _cpp_init_directives(cpp_reader *pfile);
// Runs the directive whose "#" was just lexed; false when the line is not a
// directive and the "#" stays a token.
bool _cpp_handle_directive(cpp_reader *pfile, bool indented);
void skip_rest_of_line(cpp_reader *pfile);
// The set-up and end common to every directive; _Pragma runs #pragma
// through them on its own buffer.
void start_directive(cpp_reader *pfile);
void end_directive(cpp_reader *pfile, int skip_line);
// The table's entry of directive NUMBER (13 is #pragma).
const directive *_cpp_directive_entry(unsigned int number);
void check_eol(cpp_reader *pfile, bool expand);
void check_eol_1(cpp_reader *pfile, bool expand, cpp_warning_reason reason);

void cpp_define(cpp_reader *pfile, const char *str);
void cpp_define_unused(cpp_reader *pfile, const char *str);
void cpp_define_formatted(cpp_reader *pfile, const char *fmt, ...)
    __attribute__((format(printf, 2, 3)));
void cpp_define_formatted_unused(cpp_reader *pfile, const char *fmt, ...)
    __attribute__((format(printf, 2, 3)));
// STR is a name, a blank and a value.
void _cpp_define_builtin(cpp_reader *pfile, const char *str);
void cpp_undef(cpp_reader *pfile, const char *macro);
void cpp_assert(cpp_reader *pfile, const char *str);
void cpp_unassert(cpp_reader *pfile, const char *str);
void cpp_undef_all(cpp_reader *pfile);

void _cpp_do_file_change(cpp_reader *pfile, lc_reason reason, const char *to_file,
                         linenum_type to_line, unsigned int sysp);
// The file name of a "<" ... ">" token sequence.
char *_cpp_bracket_include(cpp_reader *pfile);

// "#" PREDICATE ["(" ANSWER ")"] inside #if; true when it failed.
bool _cpp_test_assertion(cpp_reader *pfile, unsigned int *value);

cpp_options *cpp_get_options(cpp_reader *pfile);
cpp_callbacks *cpp_get_callbacks(cpp_reader *pfile);
void cpp_set_callbacks(cpp_reader *pfile, cpp_callbacks *cb);
const char *cpp_get_narrow_charset_name(cpp_reader *pfile);
const char *cpp_get_wide_charset_name(cpp_reader *pfile);

#endif
