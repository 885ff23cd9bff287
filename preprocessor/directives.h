// Directives: the table, dispatch, the common end-of-directive machinery,
// running a directive on the library user's text, includes, line control,
// diagnostics directives, conditionals, #define/#undef and assertions.
#ifndef PREPROCESSOR_DIRECTIVES_H
#define PREPROCESSOR_DIRECTIVES_H

#include <cstddef>

#include "preprocessor/cpp_diagnostic.h"
#include "preprocessor/locations/line_map.h"

struct cpp_reader;
struct cpp_hashnode;
struct cpp_callbacks;
struct cpp_options;
struct cpp_token;
struct mkdeps;
struct directive;

// Where a directive comes from.
enum directive_origin : unsigned char {
  ORIGIN_TRADITIONAL = 0,
  ORIGIN_C89 = 1,
  ORIGIN_C23 = 2,
  ORIGIN_EXTENSION = 3
};

enum directive_flag_bits : unsigned char {
  DIR_COND = 0x01,            // runs inside a skipped group too
  DIR_OPENS_COND = 0x02,      // keeps the include guard valid
  DIR_FILE_NAME = 0x04,       // header names and padding wanted
  DIR_IN_PREPROCESSED = 0x08, // honoured in preprocessed input
  DIR_EXPAND = 0x10,          // traditional mode expands its line
  DIR_DEPRECATED = 0x20,
  DIR_ELIFDEF = 0x40 // unknown in strict modes without #elifdef
};

// Directive numbers: indexes of dtable.
enum directive_number : unsigned char {
  T_DEFINE,
  T_INCLUDE,
  T_ENDIF,
  T_IFDEF,
  T_IF,
  T_ELSE,
  T_IFNDEF,
  T_UNDEF,
  T_LINE,
  T_ELIF,
  T_ELIFDEF,
  T_ELIFNDEF,
  T_ERROR,
  T_PRAGMA,
  T_WARNING,
  T_INCLUDE_NEXT,
  T_IDENT,
  T_IMPORT,
  T_ASSERT,
  T_UNASSERT,
  T_SCCS,
  N_DIRECTIVES
};

typedef void (*directive_handler)(cpp_reader *pfile);

// One row of the directive table (the reader's current directive points
// at one).
struct directive {
  directive_handler handler;
  const unsigned char *name;
  unsigned short length;
  unsigned char origin;
  unsigned char flags;
};
typedef directive directive_entry;

extern const directive_entry dtable[N_DIRECTIVES];
// Lines whose directive name is a number.
extern const directive_entry linemarker_dir;
// The names in table order, then null: for the host's suggestions.
extern const char *const directive_names[N_DIRECTIVES + 1];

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
// The set-up and end common to every directive (_Pragma runs #pragma
// through them on its own buffer); SKIP_LINE drops what is left of the line.
void start_directive(cpp_reader *pfile);
void end_directive(cpp_reader *pfile, bool skip_line);
void skip_rest_of_line(cpp_reader *pfile);
// The table's entry of directive NUMBER (13 is #pragma).
const directive *_cpp_directive_entry(unsigned int number);
void check_eol(cpp_reader *pfile, bool expand);
void check_eol_1(cpp_reader *pfile, bool expand, cpp_warning_reason reason);

// Runs directive DIR_NO on LEN bytes of TEXT as if it were a line of input.
void run_directive(cpp_reader *pfile, int dir_no, const char *text, size_t len);

// The file name of #include and the like: the name in a new heap string
// (null after an error), *PANGLE set for the <> form, *BUF the comments kept
// after it (a null-terminated heap array, or null), *LOCATION the name's.
// DIR names the directive in messages.
char *parse_include(cpp_reader *pfile, const char *dir, int *pangle_brackets,
                    const cpp_token ***buf, location_t *location);
// Reports the rest of the line as a diagnostic of LEVEL (LEVEL_SYSTEM_WARNING:
// a warning shown in system headers too), after "#NAME " when PRINT_DIR.
void do_diagnostic(cpp_reader *pfile, cpp_diagnostic_level level,
                   cpp_warning_reason reason, bool print_dir);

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
