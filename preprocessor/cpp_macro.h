// Macro definitions: the record, parameter saving, comparison, removal and
// printing back to text.
#ifndef PREPROCESSOR_CPP_MACRO_H
#define PREPROCESSOR_CPP_MACRO_H

#include "preprocessor/cpp_token.h"
#include "preprocessor/locations/line_map.h"

struct cpp_reader;
struct cpp_hashnode;

enum cpp_macro_kind : unsigned char {
  cmk_macro = 0,
  cmk_assert = 1,
  cmk_traditional = 2
};

enum cpp_macro_flag_bits : unsigned char {
  MACRO_KIND_MASK = 0x03,
  MACRO_FUN_LIKE = 0x04,
  MACRO_VARIADIC = 0x08,
  MACRO_SYSP = 0x10,
  MACRO_USED = 0x20,
  MACRO_EXTRA_TOKENS = 0x40
};

struct cpp_macro {
  union {
    cpp_hashnode **params; // parameter spellings, paramc of them
    cpp_macro *next;       // assertion answers: the next answer
  } parm;
  location_t line;
  // Replacement tokens; for a traditional macro the text's length.
  unsigned int count;
  unsigned short paramc;
  unsigned char lazy; // 0, or the host's cookie + 1
  unsigned char flags;
  // COUNT tokens follow the header; a traditional macro points at its text.
  union {
    cpp_token tokens[1];
    const unsigned char *text;
  } exp;
};

inline cpp_macro_kind macro_kind(const cpp_macro *m) {
  return static_cast<cpp_macro_kind>(m->flags & MACRO_KIND_MASK);
}
inline bool macro_fun_like(const cpp_macro *m) { return m->flags & MACRO_FUN_LIKE; }
inline bool macro_variadic(const cpp_macro *m) { return m->flags & MACRO_VARIADIC; }

// Parses the definition after NODE's name on the directive line and installs
// it; false (NODE untouched) when it is faulty.
bool _cpp_create_definition(cpp_reader *pfile, cpp_hashnode *node, location_t loc);
// A new record at PLACE (the aligned pool's current position).
cpp_macro *_cpp_new_macro(cpp_reader *pfile, cpp_macro_kind kind, void *place);
// Parameter N (from 1) becomes NODE; false for a duplicate.
bool _cpp_save_parameter(cpp_reader *pfile, unsigned int n, cpp_hashnode *node,
                         cpp_hashnode *spelling);
void _cpp_unsave_parameters(cpp_reader *pfile, unsigned int n);
// True when the two definitions differ.
bool cpp_compare_macros(const cpp_macro *macro1, const cpp_macro *macro2);
void _cpp_free_definition(cpp_hashnode *node);
// "NAME(PARAMS) REPLACEMENT" in a reader-owned buffer valid until the next
// call; null when NODE has no definition.
const unsigned char *cpp_macro_definition(cpp_reader *pfile, cpp_hashnode *node);

#endif
