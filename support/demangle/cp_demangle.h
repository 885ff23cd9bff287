// The demangler's component tree and parse state, shared by the parser,
// the printer and the entry points.
#ifndef SUPPORT_CP_DEMANGLE_H
#define SUPPORT_CP_DEMANGLE_H

#include <cstddef>
#include <cstdint>

#include "support/demangle/demangle.h"

// Options accepted and ignored.
enum : int { DEMANGLE_OPT_IGNORED_2 = 0x2, DEMANGLE_OPT_GNU_V3 = 0x4000 };

// The component kinds; the numbers are part of the interface.
enum demangle_component_type {
  DC_NAME,
  DC_QUALIFIED,
  DC_LOCAL,
  DC_TYPED,
  DC_TEMPLATE_INST,
  DC_TEMPLATE_PARAM,
  DC_FUNCTION_PARAM,
  DC_CTOR,
  DC_DTOR,
  DC_VTABLE,
  DC_VTT,
  DC_CONSTRUCTION_VTABLE,
  DC_TYPEINFO,
  DC_TYPEINFO_NAME,
  DC_TYPEINFO_FN,
  DC_THUNK,
  DC_VIRTUAL_THUNK,
  DC_COVARIANT_THUNK,
  DC_JAVA_CLASS,
  DC_GUARD,
  DC_TLS_INIT,
  DC_TLS_WRAPPER,
  DC_REFTEMP,
  DC_HIDDEN_ALIAS,
  DC_STD_ABBREV,
  DC_RESTRICT,
  DC_VOLATILE,
  DC_CONST,
  DC_RESTRICT_THIS,
  DC_VOLATILE_THIS,
  DC_CONST_THIS,
  DC_LVALUE_THIS,
  DC_RVALUE_THIS,
  DC_EXPLICIT_OBJECT,
  DC_VENDOR_QUAL,
  DC_POINTER,
  DC_LVALUE_REF,
  DC_RVALUE_REF,
  DC_COMPLEX,
  DC_IMAGINARY,
  DC_BUILTIN,
  DC_VENDOR_TYPE,
  DC_FUNCTION_TYPE,
  DC_ARRAY_TYPE,
  DC_MEMBER_POINTER,
  DC_FIXED_POINT,
  DC_VECTOR_TYPE,
  DC_ARG_LIST,
  DC_TEMPLATE_ARG_LIST,
  DC_TPARM_OBJECT,
  DC_INIT_LIST,
  DC_OPERATOR,
  DC_VENDOR_OPERATOR,
  DC_CAST,
  DC_CONVERSION,
  DC_NULLARY,
  DC_UNARY,
  DC_BINARY,
  DC_BINARY_ARGS,
  DC_TRINARY,
  DC_TRINARY_ARG1,
  DC_TRINARY_ARG2,
  DC_LITERAL,
  DC_LITERAL_NEG,
  DC_VENDOR_EXPR,
  DC_JAVA_RESOURCE,
  DC_COMPOUND_NAME,
  DC_CHARACTER,
  DC_NUMBER,
  DC_DECLTYPE,
  DC_GLOBAL_CTORS,
  DC_GLOBAL_DTORS,
  DC_LAMBDA,
  DC_DEFAULT_ARG,
  DC_UNNAMED_TYPE,
  DC_TM_CLONE,
  DC_NON_TM_CLONE,
  DC_PACK_EXPANSION,
  DC_ABI_TAGGED,
  DC_TRANSACTION_SAFE,
  DC_CLONE,
  DC_FRIEND,
  DC_NOEXCEPT,
  DC_THROW_SPEC,
  DC_STRUCTURED_BINDING,
  DC_MODULE_NAME,
  DC_MODULE_PARTITION,
  DC_MODULE_ENTITY,
  DC_MODULE_INIT,
  DC_TEMPLATE_HEAD,
  DC_TYPE_PARM,
  DC_NON_TYPE_PARM,
  DC_TEMPLATE_TEMPLATE_PARM,
  DC_PACK_PARM,
  DC_CONSTRAINTS,
  DC_EXTENDED_BUILTIN,
};

struct demangle_operator_info {
  const char *code;
  const char *name;
  int len;
  int args;
};

// How a literal of a built-in type prints.
enum d_builtin_type_print {
  D_PRINT_DEFAULT,
  D_PRINT_INT,
  D_PRINT_UNSIGNED,
  D_PRINT_LONG,
  D_PRINT_UNSIGNED_LONG,
  D_PRINT_LONG_LONG,
  D_PRINT_UNSIGNED_LONG_LONG,
  D_PRINT_BOOL,
  D_PRINT_FLOAT,
  D_PRINT_VOID,
};

struct demangle_builtin_type_info {
  const char *name;
  int len;
  const char *java_name;
  int java_len;
  d_builtin_type_print print;
};

// Payloads that hold a component keep it first, where the left operand of
// the two-component form lies, so that tree walks may treat them alike.
struct demangle_component {
  demangle_component_type type;
  int d_printing;
  int d_counting;
  union {
    struct {
      const char *s;
      int len;
    } s_name;
    struct {
      const demangle_operator_info *op;
    } s_operator;
    struct {
      demangle_component *name;
      int args;
    } s_extended_operator;
    struct {
      demangle_component *name;
      int kind;
    } s_ctor; // constructors and destructors
    struct {
      const demangle_builtin_type_info *type;
    } s_builtin;
    struct {
      const demangle_builtin_type_info *type;
      short arg;
      char suffix;
    } s_extended_builtin;
    struct {
      const char *string;
      int len;
    } s_string;
    struct {
      long number;
    } s_number;
    struct {
      int character;
    } s_character;
    struct {
      demangle_component *left;
      demangle_component *right;
    } s_binary;
    struct {
      demangle_component *sub;
      int num;
    } s_unary_num;
  } u;
};

inline demangle_component *d_left(const demangle_component *dc) {
  return dc->u.s_binary.left;
}
inline demangle_component *d_right(const demangle_component *dc) {
  return dc->u.s_binary.right;
}

struct d_info {
  const char *s;
  const char *send;
  int options;
  const char *n;
  demangle_component *comps;
  int next_comp;
  int num_comps;
  demangle_component **subs;
  int next_sub;
  int num_subs;
  demangle_component *last_name;
  int is_expression;
  int is_conversion;
  // 1 on a first attempt, -1 once the new unresolved-name form was taken,
  // 0 on the second attempt.
  int unresolved_name_state;
  unsigned recursion_level;
  // Components made so far, counting those a trial parse gave back:
  // nested trial parses of conversion operators would otherwise take time
  // exponential in the input.
  long work;
  // The parse fails rather than go deeper than this on the stack (0: no
  // floor); stack_exhausted says it did.
  uintptr_t stack_floor;
  int stack_exhausted;
};

// Input length past which a name is refused without
// DEMANGLE_OPT_NO_RECURSION_LIMIT.
constexpr int DEMANGLE_INPUT_LIMIT = 1024;
constexpr unsigned DEMANGLE_FUNCTION_NESTING_LIMIT = 2048;
constexpr int DEMANGLE_PRINT_NESTING_LIMIT = 1024;
// Stack kept free below the deepest check of the parser and the printer.
constexpr size_t DEMANGLE_STACK_MARGIN = 64 * 1024;
// A parse fails once it has made this many times its component capacity.
constexpr long DEMANGLE_WORK_PER_COMPONENT = 8;
// Printing fails past this many bytes of output. The longest real names
// print a few tens of kilobytes; nested substitutions in a few hundred
// input characters can otherwise print megabytes.
constexpr size_t DEMANGLE_OUTPUT_LIMIT = size_t(1) << 20;

extern const demangle_operator_info cplus_demangle_operators[];
extern const int cplus_demangle_operator_count;
extern const demangle_builtin_type_info cplus_demangle_builtin_types[];
constexpr int D_BUILTIN_TYPE_COUNT = 36;

// Tree making (cp_demangle_tree.cc).
void cplus_demangle_init_info(const char *mangled, int options, size_t len, d_info *di);
int cplus_demangle_fill_name(demangle_component *p, const char *s, int len);
int cplus_demangle_fill_extended_operator(demangle_component *p, int args,
                                          demangle_component *name);
int cplus_demangle_fill_ctor(demangle_component *p, int kind, demangle_component *name);
int cplus_demangle_fill_dtor(demangle_component *p, int kind, demangle_component *name);
demangle_component *d_make_empty(d_info *di);
demangle_component *d_make_comp(d_info *di, demangle_component_type type,
                                demangle_component *left, demangle_component *right);
demangle_component *d_make_name(d_info *di, const char *s, int len);

// Parsing (cp_demangle_parse.cc).
demangle_component *cplus_demangle_mangled_name(d_info *di, int top_level);
demangle_component *cplus_demangle_type(d_info *di);
demangle_component *d_encoding(d_info *di, int top_level);

// Printing (cp_demangle_print.cc).
int cplus_demangle_print_callback(int options, demangle_component *dc,
                                  demangle_callbackref callback, void *opaque);
char *cplus_demangle_print(int options, demangle_component *dc, int estimate,
                           size_t *allocated_size);

inline bool is_fnqual_component_type(demangle_component_type t) {
  return (t >= DC_RESTRICT_THIS && t <= DC_EXPLICIT_OBJECT) || t == DC_TRANSACTION_SAFE ||
         t == DC_NOEXCEPT || t == DC_THROW_SPEC;
}

#endif
