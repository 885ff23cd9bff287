// Identifier nodes of the reader's identifier tables.
#ifndef PREPROCESSOR_CPP_HASHNODE_H
#define PREPROCESSOR_CPP_HASHNODE_H

#include "preprocessor/locations/line_map.h"
#include "preprocessor/symtab.h"

struct cpp_macro;

enum node_flag_bits : unsigned int {
  ID_NAMED_OPERATOR = 0x001,
  ID_POISONED = 0x002,
  ID_DIAGNOSE = 0x004,
  ID_WARN = 0x008,
  ID_DISABLED = 0x010,
  ID_USED = 0x020,
  ID_CONDITIONAL = 0x040,
  ID_WARN_OPERATOR = 0x080,
  ID_MODULE = 0x100
};

enum node_kind : unsigned int {
  IDK_NONE = 0,
  IDK_MACRO_PARAM = 1,
  IDK_USER_MACRO = 2,
  IDK_BUILTIN_MACRO = 3
};

union cpp_node_value {
  cpp_macro *macro;         // user macros and assertion answers
  int builtin;              // kind number of a built-in macro
  unsigned short arg_index; // 1-based number of a macro parameter
};

struct cpp_hashnode {
  ht_identifier ident;
  unsigned int is_directive : 1;
  // Directive number, or the token type of a named operator.
  unsigned int directive_index : 7;
  unsigned int rid_code : 8;
  unsigned int flags : 9;
  unsigned int type : 2; // node_kind
  unsigned int deferred;
  cpp_node_value value;
};

struct cpp_hashnode_extra {
  ht_identifier ident;
  location_t poisoned_loc;
};

#define NODE_NAME(NODE) ((NODE)->ident.chars)
#define NODE_LEN(NODE) ((NODE)->ident.length)

// Kinds 2 and 3 are macros.
inline bool cpp_macro_p(const cpp_hashnode *node) { return node->type & 2; }
inline bool cpp_user_macro_p(const cpp_hashnode *node) {
  return node->type == IDK_USER_MACRO;
}
inline bool cpp_builtin_macro_p(const cpp_hashnode *node) {
  return node->type == IDK_BUILTIN_MACRO;
}

#endif
