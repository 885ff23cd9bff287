// The spec-language interpreter: expands a spec into command words and runs
// each finished command.
#ifndef DRIVER_SPEC_INTERPRETER_H
#define DRIVER_SPEC_INTERPRETER_H

#include <cstddef>
#include <cstdint>
#include <sys/stat.h>

#include "driver/spec_functions.h"
#include "driver/spec_tables.h"
#include "support/under_asan.h"
#include "support/vec.h"

// A named spec being expanded, with the state generation it started at.
struct open_spec {
  const spec_entry *entry;
  const char *value;
  unsigned generation;
};

// One temporary file named by %g, %u, %U, %j, %| or %m, kept for the run.
struct temp_name_binding {
  const char *suffix;
  int length;
  int unique;
  const char *filename;
  int filename_length;
  temp_name_binding *next;
};

// The text an expansion reads, placed in the built-in spec texts: a
// built-in text itself, or a copy of part of one (a body, the arguments of
// a spec function), which reads the same up to its own end. Conditionals
// in it find an alternative's end in the built-in index.
struct spec_text_view {
  const char *text = nullptr;
  size_t length = 0;            // where the copy ends
  const char *origin = nullptr; // where text[0] is in the built-in texts, or null
};

// The state of spec expansion.
struct spec_expansion_record {
  vec<const char *> argbuf;
  vec<const char *> at_file_argbuf;
  bool in_at_file = false;
  int arg_going = 0;
  int delete_this_arg = 0;
  int this_is_output_file = 0;
  int this_is_library_file = 0;
  int this_is_linker_script = 0;
  const char *suffix_subst = nullptr;
  int processing_spec_function = 0;
  // The text the innermost expansion reads.
  const spec_text_view *view = nullptr;
  // While an expansion runs: for each byte, whether a switch name starts
  // with it (the names do not change meanwhile).
  const bool *switch_initials = nullptr;
  // Nested expansions in progress, and the named specs among them,
  // innermost last.
  int nesting_depth = 0;
  // The lowest frame address a nested expansion may reach, taken where the
  // nesting gets deep (0: the stack is unknown).
  uintptr_t stack_floor = 0;
  // The memory the outermost expansion has taken for the text it makes: the
  // chunks holding its words and other strings, and the words' pointers. A
  // spec that names another twice, that one naming a third twice and so on,
  // doubles its text at every level.
  size_t expansion_bytes = 0;
  vec<open_spec> open_specs;
  // Moves on at every step that can change what a later expansion does: a
  // command run, a spec function called, switches removed, a linker option
  // added. A spec entered again at the generation it started at would
  // expand itself forever.
  unsigned generation = 0;
  // Commands run at newlines: the words of the one being built are new
  // since the last.
  unsigned commands_run = 0;
  temp_name_binding *temp_names = nullptr;
  const char *temp_filename = nullptr;
  int temp_filename_length = 0;

  // The current input, set by set_input.
  const char *tolvar_input_filename = nullptr;
  int input_filename_length = 0;
  const char *input_basename = nullptr;
  int suffixed_basename_length = 0;
  int basename_length = 0;
  const char *input_suffix = nullptr;
  struct stat input_stat = {};
  int input_stat_set = 0;
  int input_file_number = 0;
  int input_file_compiler = no_compiler;

  // The table %:name(...) looks names up in.
  const spec_function *spec_functions = static_spec_functions;
};
extern spec_expansion_record spec_state;

// Expands SPEC and runs the last command. 0, or -1 after a failure.
int do_spec(const char *spec);
// Expands SPEC into fresh argument buffers and closes the last word.
int do_spec_2(const char *spec, const char *soft_matched_part);
// The expander; INSWITCH non-zero takes SPEC literally. 0 on success, -1
// after a reported failure, or the failing status of a command it ran.
int do_spec_1(const char *spec, int inswitch, const char *soft_matched_part);
// Expands COPY, a copy of the LENGTH bytes at SOURCE in the text being
// expanded now, like do_spec_1 not in literal mode.
int do_spec_1_copy(const char *copy, size_t length, const char *source,
                   const char *soft_matched_part);
// For an alternative body that starts at BODY in the text being expanded
// now: its end (';' or '}') and whether "%*" stands at its level, when the
// text is known to the built-in index; false when it must be scanned.
bool indexed_body_end(const char *body, const char **end, bool *substitutes);
void set_input(const char *filename);
void store_arg(const char *arg, int delete_always, int delete_failure);
void end_going_arg();

// Fresh, empty argument buffers for the next command.
void alloc_args();
// Frees the argument buffers and every word and name the expansions kept,
// and empties the expansion state.
void finish_spec_expansion();
void clear_args();
void open_at_file();
void close_at_file();

char *save_string(const char *s, int len);
int do_specs_vec(const vec<char *> &options);
bool quote_spec_char_p(char c);
bool whitespace_to_convert_p(char c);

// Real specs nest about 20 deep. Nested deeper, spec work checks the stack
// left against the floor taken at this depth: shallow work never looks the
// stack up, which costs a read of the process's memory map. The sanitizer
// build's frames are several times larger (about 4 KiB a level), so 32
// levels there can take all of a small stack before the first look: it
// looks at 8, where the floor still leaves real specs their room.
constexpr int spec_stack_check_depth = TOLVAR_UNDER_ASAN ? 8 : 32;

// True when nested spec work (expansions, the check of the switches specs
// name, specs files including others) at DEPTH has no stack left to go on.
// Below CHECK_DEPTH it never looks; at CHECK_DEPTH it takes the floor into
// *FLOOR, which the levels below keep. *FLOOR lives outside the recursion:
// a frame's own local whose address is taken costs the sanitizer build a
// guarded slot in every frame.
bool spec_stack_exhausted(int depth, int check_depth, uintptr_t *floor);

// Calls the spec function named at P (the text after "%:"); the position
// after its ")", or null when expanding its result failed. Sets
// *RETVAL_NONNULL when given and the function returned text.
const char *handle_spec_function(const char *p, bool *retval_nonnull,
                                 const char *soft_matched_part);

#endif
