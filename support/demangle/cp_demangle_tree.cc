// The demangler's entry points and the functions that make components.
#include "support/demangle/cp_demangle.h"

#include <cstdlib>
#include <cstring>

#include "support/stack_floor.h"

// ---------------------------------------------------------------------------
// Making components

void cplus_demangle_init_info(const char *mangled, int options, size_t len, d_info *di) {
  // The parse cursor n starts at the beginning of the text, and send marks its end;
  // demangle_with_callback compares n with send to find unparsed input that is left over.
  di->s = mangled;
  di->send = mangled + len;
  di->options = options;
  di->n = mangled;
  // The component pool gets twice the input length and the substitution table gets the input
  // length. For example, a 40-character name gets 80 components and 40 substitution slots;
  // take_storage uses these counts to choose stack or heap arrays.
  di->num_comps = static_cast<int>(2 * len);
  di->next_comp = 0;
  di->num_subs = static_cast<int>(len);
  di->next_sub = 0;
  di->last_name = nullptr;
  di->is_expression = 0;
  di->is_conversion = 0;
  di->recursion_level = 0;
  // work counts component requests. d_make_empty refuses new components once work passes
  // DEMANGLE_WORK_PER_COMPONENT times num_comps.
  di->work = 0;
  di->stack_floor = stack_floor(DEMANGLE_STACK_MARGIN);
  // The entry point checks this flag after a parse and gives up rather than retrying.
  di->stack_exhausted = 0;
}

int cplus_demangle_fill_name(demangle_component *p, const char *s, int len) {
  // A null component is rejected, so d_make_name can pass d_make_empty's null result straight in.
  // A zero or negative length fails too.
  if (!p || !s || len <= 0)
    return 0;
  p->d_printing = 0;
  p->d_counting = 0;
  p->type = DC_NAME;
  p->u.s_name.s = s;
  p->u.s_name.len = len;
  return 1;
}

int cplus_demangle_fill_extended_operator(demangle_component *p, int args,
                                          demangle_component *name) {
  if (!p || args < 0 || !name)
    return 0;
  p->d_printing = 0;
  p->d_counting = 0;
  p->type = DC_VENDOR_OPERATOR;
  p->u.s_extended_operator.args = args;
  p->u.s_extended_operator.name = name;
  return 1;
}

static int fill_ctor_or_dtor(demangle_component *p, demangle_component_type type,
                             int kind, demangle_component *name) {
  // The kind must be 1 to 5; is_ferin_v3_mangled_ctor and is_ferin_v3_mangled_dtor report this
  // stored kind, so 0 there means none was found.
  if (!p || !name || kind < 1 || kind > 5)
    return 0;
  p->d_printing = 0;
  p->d_counting = 0;
  p->type = type;
  p->u.s_ctor.kind = kind;
  p->u.s_ctor.name = name;
  return 1;
}

int cplus_demangle_fill_ctor(demangle_component *p, int kind, demangle_component *name) {
  return fill_ctor_or_dtor(p, DC_CTOR, kind, name);
}

int cplus_demangle_fill_dtor(demangle_component *p, int kind, demangle_component *name) {
  return fill_ctor_or_dtor(p, DC_DTOR, kind, name);
}

demangle_component *d_make_empty(d_info *di) {
  // Null is returned when the pool is full or the work budget is spent. Because of
  // short-circuiting, work is only counted while the pool still has room.
  if (di->next_comp >= di->num_comps ||
      ++di->work > DEMANGLE_WORK_PER_COMPONENT * long(di->num_comps))
    return nullptr;
  demangle_component *p = &di->comps[di->next_comp++];
  p->d_printing = 0;
  p->d_counting = 0;
  return p;
}

// Which operands the general maker requires: 0 none, 1 the left, 2 the
// right, 3 both; -1 for kinds it refuses.
static int required_operands(demangle_component_type type) {
  switch (type) {
  case DC_QUALIFIED:
  case DC_LOCAL:
  case DC_TYPED:
  case DC_TEMPLATE_INST:
  case DC_CONSTRUCTION_VTABLE:
  case DC_VENDOR_QUAL:
  case DC_MEMBER_POINTER:
  case DC_VECTOR_TYPE:
  case DC_UNARY:
  case DC_BINARY:
  case DC_BINARY_ARGS:
  case DC_TRINARY:
  case DC_TRINARY_ARG1:
  case DC_LITERAL:
  case DC_LITERAL_NEG:
  case DC_VENDOR_EXPR:
  case DC_COMPOUND_NAME:
  case DC_ABI_TAGGED:
  case DC_CLONE:
  case DC_MODULE_ENTITY:
  case DC_CONSTRAINTS:
    return 3;
  case DC_VTABLE:
  case DC_VTT:
  case DC_TYPEINFO:
  case DC_TYPEINFO_NAME:
  case DC_TYPEINFO_FN:
  case DC_THUNK:
  case DC_VIRTUAL_THUNK:
  case DC_COVARIANT_THUNK:
  case DC_JAVA_CLASS:
  case DC_GUARD:
  case DC_TLS_INIT:
  case DC_TLS_WRAPPER:
  case DC_REFTEMP:
  case DC_HIDDEN_ALIAS:
  case DC_POINTER:
  case DC_LVALUE_REF:
  case DC_RVALUE_REF:
  case DC_COMPLEX:
  case DC_IMAGINARY:
  case DC_VENDOR_TYPE:
  case DC_TPARM_OBJECT:
  case DC_CAST:
  case DC_CONVERSION:
  case DC_NULLARY:
  case DC_TRINARY_ARG2:
  case DC_JAVA_RESOURCE:
  case DC_DECLTYPE:
  case DC_GLOBAL_CTORS:
  case DC_GLOBAL_DTORS:
  case DC_TM_CLONE:
  case DC_NON_TM_CLONE:
  case DC_PACK_EXPANSION:
  case DC_FRIEND:
  case DC_STRUCTURED_BINDING:
  case DC_MODULE_INIT:
  case DC_TEMPLATE_HEAD:
  case DC_NON_TYPE_PARM:
  case DC_TEMPLATE_TEMPLATE_PARM:
  case DC_PACK_PARM:
    return 1;
  case DC_ARRAY_TYPE:
  case DC_INIT_LIST:
  case DC_MODULE_NAME:
  case DC_MODULE_PARTITION:
    return 2;
  case DC_RESTRICT:
  case DC_VOLATILE:
  case DC_CONST:
  case DC_RESTRICT_THIS:
  case DC_VOLATILE_THIS:
  case DC_CONST_THIS:
  case DC_LVALUE_THIS:
  case DC_RVALUE_THIS:
  case DC_EXPLICIT_OBJECT:
  case DC_FUNCTION_TYPE:
  case DC_ARG_LIST:
  case DC_TEMPLATE_ARG_LIST:
  case DC_TRANSACTION_SAFE:
  case DC_NOEXCEPT:
  case DC_THROW_SPEC:
  case DC_TYPE_PARM:
    return 0;
  default:
    return -1;
  }
}

demangle_component *d_make_comp(d_info *di, demangle_component_type type,
                                demangle_component *left, demangle_component *right) {
  int need = required_operands(type);
  // need is a bit mask: bit 1 requires left and bit 2 requires right. DC_POINTER gives 1, so its
  // right may be null; DC_ARRAY_TYPE gives 2. Unlisted types give -1 and fail before any component
  // is taken from the pool.
  if (need < 0 || ((need & 1) && !left) || ((need & 2) && !right))
    return nullptr;
  demangle_component *p = d_make_empty(di);
  // A null from d_make_empty is passed on to the caller unchanged.
  if (p) {
    p->type = type;
    p->u.s_binary.left = left;
    p->u.s_binary.right = right;
  }
  return p;
}

demangle_component *d_make_name(d_info *di, const char *s, int len) {
  demangle_component *p = d_make_empty(di);
  // A rejected name still uses up the component d_make_empty took from the pool.
  if (!cplus_demangle_fill_name(p, s, len))
    return nullptr;
  return p;
}

// ---------------------------------------------------------------------------
// Entry points

namespace {

enum input_kind { INPUT_MANGLED, INPUT_GLOBAL_CTORS, INPUT_GLOBAL_DTORS, INPUT_TYPE };

// The parse arrays: on the stack for ordinary names, on the heap past that,
// so that a long name with the length limit lifted cannot exhaust the stack.
constexpr int SMALL_COMPS = 512;
constexpr int SMALL_SUBS = 256;

struct parse_storage {
  demangle_component small_comps[SMALL_COMPS];
  demangle_component *small_subs[SMALL_SUBS];
  demangle_component *heap_comps = nullptr;
  demangle_component **heap_subs = nullptr;
};

// The heap arrays are allocated once and kept across the retry in demangle_with_callback, where
// the sizes stay the same. The function returns false when an allocation fails.
bool take_storage(parse_storage *st, d_info *di) {
  di->comps = st->small_comps;
  // For a 300-character name, num_comps is 600, which is above 512, and num_subs is 300, which is
  // above 256, so both arrays come from the heap.
  if (di->num_comps > SMALL_COMPS) {
    if (!st->heap_comps)
      st->heap_comps = static_cast<demangle_component *>(
          malloc(sizeof(demangle_component) * size_t(di->num_comps)));
    di->comps = st->heap_comps;
  }
  di->subs = st->small_subs;
  if (di->num_subs > SMALL_SUBS) {
    if (!st->heap_subs)
      st->heap_subs = static_cast<demangle_component **>(
          malloc(sizeof(demangle_component *) * size_t(di->num_subs)));
    di->subs = st->heap_subs;
  }
  return di->comps && di->subs;
}

void release_storage(parse_storage *st) {
  // Freeing a null pointer does nothing, so this also works when only the stack arrays were used.
  free(st->heap_comps);
  free(st->heap_subs);
}

// The rest of a global constructor or destructor list: an encoding, or
// any other text as one name.
demangle_component *global_list_target(d_info *di) {
  const char *rest = di->n;
  // rest[1] is read only when rest[0] is '_', so the check never reads past the terminator.
  if (rest[0] == '_' && rest[1] == 'Z') {
    di->n += 2;
    return d_encoding(di, 0);
  }
  // An empty rest gives a null name, since a zero length is refused; d_make_comp then refuses the
  // list component because its left operand is null.
  return d_make_name(di, rest, static_cast<int>(strlen(rest)));
}

int demangle_with_callback(const char *mangled, int options,
                           demangle_callbackref callback, void *opaque) {
  input_kind kind;
  // Inputs are classified in order: a "_Z" name, then a "_GLOBAL_" list with a separator, 'I' or
  // 'D', and '_', then a bare type only under DEMANGLE_OPT_TYPES. Anything else returns 0 without
  // parsing. The && chains stop at the first mismatch, so a short string is never read past its
  // terminator.
  if (mangled[0] == '_' && mangled[1] == 'Z')
    kind = INPUT_MANGLED;
  else if (strncmp(mangled, "_GLOBAL_", 8) == 0 &&
           (mangled[8] == '.' || mangled[8] == '_' || mangled[8] == '$') &&
           (mangled[9] == 'I' || mangled[9] == 'D') && mangled[10] == '_')
    kind = mangled[9] == 'I' ? INPUT_GLOBAL_CTORS : INPUT_GLOBAL_DTORS;
  else if (options & DEMANGLE_OPT_TYPES)
    kind = INPUT_TYPE;
  else
    return 0;

  size_t len = strlen(mangled);
  // The input length limit applies unless DEMANGLE_OPT_NO_RECURSION_LIMIT lifts it.
  if (!(options & DEMANGLE_OPT_NO_RECURSION_LIMIT) && len > size_t(DEMANGLE_INPUT_LIMIT))
    return 0;
  // The arrays are counted in ints.
  if (len > size_t(1) << 29)
    return 0;

  parse_storage storage;
  parse_storage *st = &storage;
  int status = 0;
  int unresolved_state = 1;
  // The loop runs at most twice. The first pass uses unresolved_name_state 1; if that parse fails
  // and sets the state to -1, one more pass runs with 0. Each pass reinitialises di but reuses the
  // same storage.
  for (;;) {
    d_info di;
    cplus_demangle_init_info(mangled, options, len, &di);
    di.unresolved_name_state = unresolved_state;
    if (!take_storage(st, &di))
      break;
    demangle_component *dc = nullptr;
    switch (kind) {
    case INPUT_TYPE:
      dc = cplus_demangle_type(&di);
      break;
    case INPUT_MANGLED:
      dc = cplus_demangle_mangled_name(&di, 1);
      break;
    case INPUT_GLOBAL_CTORS:
    case INPUT_GLOBAL_DTORS:
      // The 11 characters skipped are "_GLOBAL_", the separator, 'I' or 'D', and '_'.
      di.n += 11;
      dc =
          d_make_comp(&di, kind == INPUT_GLOBAL_CTORS ? DC_GLOBAL_CTORS : DC_GLOBAL_DTORS,
                      global_list_target(&di), nullptr);
      // The cursor moves to the end, so the leftover check below never rejects a list target that
      // was taken as a plain name.
      di.n += strlen(di.n);
      break;
    }
    // Under DEMANGLE_OPT_PARAMS, any input left unparsed makes the whole parse fail.
    if ((options & DEMANGLE_OPT_PARAMS) && di.n < di.send && *di.n != '\0')
      dc = nullptr;
    // A parse cut short for lack of stack would not get further again.
    if (di.stack_exhausted)
      break;
    if (!dc && di.unresolved_name_state == -1) {
      unresolved_state = 0;
      continue;
    }
    // When no tree was built, status stays 0.
    if (dc)
      status = cplus_demangle_print_callback(options, dc, callback, opaque);
    break;
  }
  release_storage(st);
  return status;
}

// Output text grown by powers of two; a failed allocation drops it all.
struct growable_string {
  char *buf;
  size_t len;
  size_t alc;
  int allocation_failure;
};

void growable_string_append(const char *s, size_t l, void *opaque) {
  growable_string *dgs = static_cast<growable_string *>(opaque);
  if (dgs->allocation_failure)
    return;
  // The extra byte is for the terminating zero that is written after every append.
  size_t need = dgs->len + l + 1;
  if (need > dgs->alc) {
    // With len 5 and alc 8, appending 10 bytes needs 16, so newalc doubles from 8 to 16.
    size_t newalc = dgs->alc ? dgs->alc : 2;
    while (newalc < need)
      newalc <<= 1;
    char *newbuf = static_cast<char *>(realloc(dgs->buf, newalc));
    // On failure the text built so far is freed and the flag is set, and every later append
    // returns at once.
    if (!newbuf) {
      free(dgs->buf);
      dgs->buf = nullptr;
      dgs->len = 0;
      dgs->alc = 0;
      dgs->allocation_failure = 1;
      return;
    }
    dgs->buf = newbuf;
    dgs->alc = newalc;
  }
  memcpy(dgs->buf + dgs->len, s, l);
  dgs->len += l;
  dgs->buf[dgs->len] = '\0';
}

// The kinds of constructor and destructor the name mangles.
void ctor_dtor_kinds(const char *mangled, int *ctor_kind, int *dtor_kind) {
  *ctor_kind = 0;
  *dtor_kind = 0;
  size_t len = strlen(mangled);
  if (len > size_t(1) << 29)
    return;
  parse_storage storage;
  parse_storage *st = &storage;
  d_info di;
  cplus_demangle_init_info(mangled, DEMANGLE_OPT_GNU_V3, len, &di);
  // No retry is made here, so only the unresolved_name_state 0 parse is tried.
  di.unresolved_name_state = 0;
  if (take_storage(st, &di)) {
    demangle_component *dc = cplus_demangle_mangled_name(&di, 1);
    // The walk takes the right side of a qualified or local name and the left side of a typed or
    // template component. It stops at the first constructor, destructor or any other kind.
    while (dc) {
      switch (dc->type) {
      case DC_QUALIFIED:
      case DC_LOCAL:
        dc = d_right(dc);
        break;
      case DC_TYPED:
      case DC_TEMPLATE_INST:
        dc = d_left(dc);
        break;
      case DC_CTOR:
        *ctor_kind = dc->u.s_ctor.kind;
        dc = nullptr;
        break;
      case DC_DTOR:
        *dtor_kind = dc->u.s_ctor.kind;
        dc = nullptr;
        break;
      default:
        dc = nullptr;
        break;
      }
    }
  }
  release_storage(st);
}

} // namespace

int cplus_demangle_v3_callback(const char *mangled, int options,
                               demangle_callbackref callback, void *opaque) {
  return demangle_with_callback(mangled, options, callback, opaque);
}

int java_demangle_v3_callback(const char *mangled, demangle_callbackref callback,
                              void *opaque) {
  return demangle_with_callback(
      mangled, DEMANGLE_OPT_PARAMS | DEMANGLE_OPT_JAVA | DEMANGLE_OPT_RET_POSTFIX,
      callback, opaque);
}

char *cplus_demangle_v3(const char *mangled, int options) {
  // The buffer starts empty, so the first append allocates it.
  growable_string dgs = {nullptr, 0, 0, 0};
  int status = demangle_with_callback(mangled, options, growable_string_append, &dgs);
  // A print that fails partway frees any partial text rather than returning it.
  if (status == 0 || dgs.allocation_failure) {
    free(dgs.buf);
    return nullptr;
  }
  return dgs.buf;
}

char *java_demangle_v3(const char *mangled) {
  return cplus_demangle_v3(mangled, DEMANGLE_OPT_PARAMS | DEMANGLE_OPT_JAVA |
                                        DEMANGLE_OPT_RET_POSTFIX);
}

char *cplus_demangle_print(int options, demangle_component *dc, int estimate,
                           size_t *allocated_size) {
  growable_string dgs = {nullptr, 0, 0, 0};
  // The buffer is presized to a power of two of at least estimate; for example, an estimate of 100
  // gives 128.
  if (estimate > 0) {
    size_t alc = 2;
    while (alc < size_t(estimate))
      alc <<= 1;
    dgs.buf = static_cast<char *>(malloc(alc));
    if (!dgs.buf) {
      *allocated_size = 1;
      return nullptr;
    }
    dgs.buf[0] = '\0';
    dgs.alc = alc;
  }
  int status = cplus_demangle_print_callback(options, dc, growable_string_append, &dgs);
  if (dgs.allocation_failure) {
    *allocated_size = 1;
    return nullptr;
  }
  if (!status) {
    free(dgs.buf);
    *allocated_size = 0;
    return nullptr;
  }
  *allocated_size = dgs.alc;
  return dgs.buf;
}

// The result is the constructor kind, 1 to 5, or 0 when the name is not a constructor or does not
// parse.
int is_ferin_v3_mangled_ctor(const char *mangled) {
  int ctor_kind, dtor_kind;
  ctor_dtor_kinds(mangled, &ctor_kind, &dtor_kind);
  return ctor_kind;
}

int is_ferin_v3_mangled_dtor(const char *mangled) {
  int ctor_kind, dtor_kind;
  ctor_dtor_kinds(mangled, &ctor_kind, &dtor_kind);
  return dtor_kind;
}
