// The demangler's printer: walks the component tree and writes C++
// notation, with declarators in their C++ order, through a small buffer
// handed to a callback whenever it fills.
#include "support/demangle/cp_demangle.h"
#include "support/safe_ctype.h"
#include "support/stack_floor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One entry in the stack of template contexts that dpi->templates points to.
// d_lookup_template_argument reads the argument list from the right child of the top entry's
// template_decl. Entries usually live in the locals of the function that pushed them, or in the
// copy tables filled by d_save_scope.
struct d_print_template {
  d_print_template *next;
  const demangle_component *template_decl;
};

// A modifier whose text is owed after its operand. printed is set once any printer has written it,
// so the one that pushed it can skip its own write. templates records the template context in
// force at push time, and d_print_mod_list restores it while printing.
struct d_pending_mod {
  d_pending_mod *next;
  demangle_component *mod;
  int printed;
  d_print_template *templates;
};

// One frame per component currently inside d_print_comp, innermost first. Frames are linked
// through d_print_comp's locals, so the chain is only valid during the walk that built it.
struct d_component_stack {
  const demangle_component *dc;
  const d_component_stack *parent;
};

// Maps a template-parameter component that a reference was first printed under to a private copy
// of the template stack of that moment.
struct d_saved_scope {
  const demangle_component *container;
  d_print_template *templates;
};

// The saved-scope table lives on the stack up to this size and on the heap
// past it. The copies of template stacks may number the square of the
// input: they come from a small stack block, then from heap blocks taken
// as they are used.
constexpr int SMALL_SAVED_SCOPES = 16;
constexpr int SMALL_COPY_TEMPLATES = 64;
// Each heap block holds this many copies. A block is taken only once the current one is full, so
// the small stack block is always used first.
constexpr int COPY_BLOCK_TEMPLATES = 256;

// Heap blocks are chained newest first through next, so the entry point can free every one of them
// after printing.
struct copy_block {
  copy_block *next;
  d_print_template entries[COPY_BLOCK_TEMPLATES];
};

struct d_print_info {
  // Holds at most 255 characters; d_print_flush writes the terminating NUL into the last byte.
  char buf[256];
  // Characters in buf not yet handed to the callback; reset to 0 by every flush.
  size_t len;
  // The most recent character put, kept across flushes, so spacing checks such as avoiding "> >"
  // ambiguity still work at a buffer boundary.
  char last_char;
  demangle_callbackref callback;
  void *opaque;
  unsigned long flush_count;
  int pending_separators; // ", " owed before the next character
  size_t total;           // bytes written so far, against DEMANGLE_OUTPUT_LIMIT
  // Top of the template-context stack. Pushes happen in locals of the printers and must be popped
  // before those locals go out of scope.
  d_print_template *templates;
  // Top of the pending-modifier list; same ownership rule as templates.
  d_pending_mod *modifiers;
  // The template instantiation currently being printed, or null; d_print_conversion pushes it so
  // the target type resolves against it.
  const demangle_component *current_template;
  // Selects which element of an argument pack a template parameter prints. It starts at 0,
  // d_print_pack_expansion steps it through each element, and fold printing sets it to -1.
  int pack_index;
  // Number of explicit template parameters of the innermost lambda being printed. Lower indices
  // print as $T/$N/$TT names, higher ones as auto:N.
  int lambda_tpl_parms;
  // Depth of lambdas being printed. While nonzero, template parameters print as placeholders, pack
  // expansions are not expanded and references skip the saved-scope logic.
  int is_lambda_arg;
  // Current depth of d_print_comp, checked against DEMANGLE_PRINT_NESTING_LIMIT on entry.
  int recursion;
  // Sticky: once set, d_print_comp returns at once, so the rest of the walk writes nothing.
  int demangle_failure;
  // Innermost frame of the component stack; d_print_modifier scans it to tell whether it is
  // already printing a given reference or parameter.
  const d_component_stack *component_stack;
  // Sized by the counting walk: the small stack array, or a heap array if more than
  // SMALL_SAVED_SCOPES are needed.
  d_saved_scope *saved_scopes;
  // Entries of saved_scopes in use versus its capacity; d_save_scope fails once they meet.
  int next_saved_scope;
  int num_saved_scopes;
  d_print_template *copy_templates; // the block in use
  // Entries used and capacity of the block copy_templates points to.
  int copy_block_used;
  int copy_block_size;
  copy_block *heap_blocks;
  // Copies made so far and the ceiling set before printing (instantiations counted times saved
  // scopes); d_save_scope fails at the ceiling.
  long next_copy_template;
  long num_copy_templates;
  // Printing fails rather than go deeper than this on the stack (0: no floor).
  uintptr_t stack_floor;
};

// Declared ahead because the printers recurse into each other.
void d_print_comp(d_print_info *dpi, int options, demangle_component *dc);
void d_print_mod_list(d_print_info *dpi, int options, d_pending_mod *mods, int suffix);
void d_print_mod(d_print_info *dpi, int options, demangle_component *mod);
void d_print_function_type(d_print_info *dpi, int options, demangle_component *dc,
                           d_pending_mod *mods);
void d_print_array_type(d_print_info *dpi, int options, demangle_component *dc,
                        d_pending_mod *mods);

// Pushes a modifier, printed with the template context of this moment.
void push_modifier(d_print_info *dpi, d_pending_mod *dpm, demangle_component *mod) {
  // The caller owns dpm, normally a local, and must pop it with dpi->modifiers = dpm->next before
  // that local goes out of scope.
  dpm->next = dpi->modifiers;
  dpi->modifiers = dpm;
  dpm->mod = mod;
  dpm->printed = 0;
  dpm->templates = dpi->templates;
}

// ---------------------------------------------------------------------------
// Output primitives

void d_print_error(d_print_info *dpi) { dpi->demangle_failure = 1; }
// True once any step has failed; callers use it to stop loops early.
bool d_print_saw_error(const d_print_info *dpi) { return dpi->demangle_failure != 0; }

// len is at most 255 here, so the NUL lands inside buf. The callback gets the length without the
// NUL. At the end it may be called with len 0.
void d_print_flush(d_print_info *dpi) {
  dpi->buf[dpi->len] = '\0';
  dpi->callback(dpi->buf, dpi->len, dpi->opaque);
  dpi->len = 0;
  dpi->flush_count++;
}

// Past DEMANGLE_OUTPUT_LIMIT the character is dropped and printing fails. Flushing at 255 keeps
// room for the NUL. total counts every byte ever put, flushed or not, which is what lets
// d_print_arg_list tell whether anything printed.
void d_put_char(d_print_info *dpi, char c) {
  if (dpi->total >= DEMANGLE_OUTPUT_LIMIT) {
    d_print_error(dpi);
    return;
  }
  if (dpi->len == sizeof dpi->buf - 1)
    d_print_flush(dpi);
  dpi->buf[dpi->len++] = c;
  dpi->last_char = c;
  dpi->total++;
}

// Separators of argument lists are written only once something follows
// them, so that one before an empty element can be taken back even after
// the buffer was flushed.
void d_append_char(d_print_info *dpi, char c) {
  // Owed separators go out just before c. With one owed and c = 'i', the output is ", i", and each
  // of those bytes counts toward total.
  for (; dpi->pending_separators > 0; dpi->pending_separators--) {
    d_put_char(dpi, ',');
    d_put_char(dpi, ' ');
  }
  d_put_char(dpi, c);
}

void d_append_buffer(d_print_info *dpi, const char *s, size_t l) {
  // Goes through d_append_char one character at a time, so owed separators and the output limit
  // apply from the first character.
  for (size_t i = 0; i < l; i++)
    d_append_char(dpi, s[i]);
}

void d_append_string(d_print_info *dpi, const char *s) {
  d_append_buffer(dpi, s, strlen(s));
}

void d_append_num(d_print_info *dpi, long l) {
  // 25 bytes fit any 64-bit long in decimal, sign included, with its NUL.
  char buf[25];
  snprintf(buf, sizeof buf, "%ld", l);
  d_append_string(dpi, buf);
}

// Reads the character kept by d_put_char, so it answers correctly even right after a flush.
char d_last_char(const d_print_info *dpi) { return dpi->last_char; }

// ---------------------------------------------------------------------------
// Sizing walk: how many saved scopes and template copies printing may need

void d_count_templates_scopes(d_print_info *dpi, demangle_component *dc, int depth) {
  // Estimates table sizes before printing. d_counting is only raised here, so any node (for
  // example one shared through a substitution) is entered at most twice. Past the depth limit the
  // walk just returns without failing. Running short of stack fails.
  if (!dc || dc->d_counting > 1 || depth > DEMANGLE_PRINT_NESTING_LIMIT)
    return;
  if (stack_below(dpi->stack_floor)) {
    d_print_error(dpi);
    return;
  }
  // Marks this visit; a node already at 2 returns at the check above.
  ++dc->d_counting;
  switch (dc->type) {
  case DC_NAME:
  case DC_TEMPLATE_PARAM:
  case DC_FUNCTION_PARAM:
  case DC_STD_ABBREV:
  case DC_BUILTIN:
  case DC_FIXED_POINT:
  case DC_OPERATOR:
  case DC_CHARACTER:
  case DC_NUMBER:
  case DC_UNNAMED_TYPE:
  case DC_STRUCTURED_BINDING:
  case DC_MODULE_NAME:
  case DC_MODULE_PARTITION:
  case DC_MODULE_INIT:
  case DC_TEMPLATE_HEAD:
  case DC_TYPE_PARM:
  case DC_NON_TYPE_PARM:
  case DC_TEMPLATE_TEMPLATE_PARM:
  case DC_PACK_PARM:
  case DC_EXTENDED_BUILTIN:
    // Leaf kinds and template-head parts can add no saved scope or template copy.
    return;
  case DC_TEMPLATE_INST:
    // Each instantiation may add one entry to a template stack that a saved scope later copies.
    dpi->num_copy_templates++;
    break;
  case DC_LVALUE_REF:
  case DC_RVALUE_REF:
    // Only a reference to a template parameter can make d_print_modifier save a scope.
    if (d_left(dc) && d_left(dc)->type == DC_TEMPLATE_PARAM)
      dpi->num_saved_scopes++;
    break;
  case DC_CTOR:
  case DC_DTOR:
  case DC_VENDOR_OPERATOR:
  case DC_GLOBAL_CTORS:
  case DC_GLOBAL_DTORS:
  case DC_LAMBDA:
  case DC_DEFAULT_ARG:
  case DC_FRIEND:
  case DC_MODULE_ENTITY:
    // These kinds only hold a child in their left link that can matter, so the right link is not
    // walked.
    d_count_templates_scopes(dpi, d_left(dc), depth + 1);
    return;
  default:
    break;
  }
  d_count_templates_scopes(dpi, d_left(dc), depth + 1);
  d_count_templates_scopes(dpi, d_right(dc), depth + 1);
}

// ---------------------------------------------------------------------------
// Template arguments and argument packs

demangle_component *d_index_template_argument(demangle_component *args, int i) {
  // A DC_CONSTRAINTS wrapper is skipped to its argument list. The walk returns null if the chain
  // holds any other node, if i is past the end, or if i is negative. Example: list (A, B, C) with
  // i = 1 returns B; with i = -1 the loop breaks at once with i still -1, so null.
  if (args && args->type == DC_CONSTRAINTS)
    args = d_left(args);
  demangle_component *a;
  for (a = args; a; a = d_right(a)) {
    if (a->type != DC_TEMPLATE_ARG_LIST)
      return nullptr;
    if (i <= 0)
      break;
    --i;
  }
  if (i != 0 || !a)
    return nullptr;
  return d_left(a);
}

// Resolves a template parameter against the innermost template context, using its number as the
// index. With no context it fails and returns null.
demangle_component *d_lookup_template_argument(d_print_info *dpi,
                                               const demangle_component *dc) {
  if (!dpi->templates) {
    d_print_error(dpi);
    return nullptr;
  }
  // The argument list is the right child of the top context's declaration.
  return d_index_template_argument(d_right(dpi->templates->template_decl),
                                   static_cast<int>(dc->u.s_number.number));
}

// Depth-first search, left before right, for the first template parameter whose argument is itself
// an argument list (a pack). Nested pack expansions and leaf kinds end the search, so a pack
// inside an inner expansion is never picked.
demangle_component *d_find_pack(d_print_info *dpi, const demangle_component *dc) {
  if (!dc)
    return nullptr;
  // Unbounded by the nesting limit: a pack may be sought in a deep tree.
  if (stack_below(dpi->stack_floor)) {
    d_print_error(dpi);
    return nullptr;
  }
  switch (dc->type) {
  case DC_TEMPLATE_PARAM: {
    demangle_component *a = d_lookup_template_argument(dpi, dc);
    if (a && a->type == DC_TEMPLATE_ARG_LIST)
      return a;
    return nullptr;
  }
  case DC_PACK_EXPANSION:
  case DC_LAMBDA:
  case DC_NAME:
  case DC_ABI_TAGGED:
  case DC_OPERATOR:
  case DC_BUILTIN:
  case DC_EXTENDED_BUILTIN:
  case DC_STD_ABBREV:
  case DC_CHARACTER:
  case DC_FUNCTION_PARAM:
  case DC_UNNAMED_TYPE:
  case DC_FIXED_POINT:
  case DC_DEFAULT_ARG:
  case DC_NUMBER:
    return nullptr;
  case DC_VENDOR_OPERATOR:
  case DC_CTOR:
  case DC_DTOR:
    return nullptr;
  default: {
    demangle_component *a = d_find_pack(dpi, d_left(dc));
    if (a)
      return a;
    return d_find_pack(dpi, d_right(dc));
  }
  }
}

// Counts list cells until one has no element. A null or empty pack gives 0; a pack {int, long}
// gives 2.
int d_pack_length(const demangle_component *dc) {
  int count = 0;
  while (dc && dc->type == DC_TEMPLATE_ARG_LIST && d_left(dc)) {
    ++count;
    dc = d_right(dc);
  }
  return count;
}

// Template arguments of a list, each pack expansion counted by its length.
int d_args_length(d_print_info *dpi, const demangle_component *dc) {
  // Example: a list (int, Ts...) with Ts = {a, b} counts 1 + 2 = 3. A pack expansion with no pack
  // found counts 0.
  int count = 0;
  for (; dc && dc->type == DC_TEMPLATE_ARG_LIST; dc = d_right(dc)) {
    demangle_component *elt = d_left(dc);
    // A cell with no element ends the list, as in d_pack_length.
    if (!elt)
      break;
    if (elt->type == DC_PACK_EXPANSION) {
      demangle_component *a = d_find_pack(dpi, d_left(elt));
      count += d_pack_length(a);
    } else
      ++count;
  }
  return count;
}

// Linear search by component identity; the table is small and filled in first-seen order.
d_saved_scope *d_get_saved_scope(d_print_info *dpi, const demangle_component *container) {
  for (int i = 0; i < dpi->next_saved_scope; i++)
    if (dpi->saved_scopes[i].container == container)
      return &dpi->saved_scopes[i];
  return nullptr;
}

// Copies the whole current template stack, keeping its order, into entries taken from the copy
// tables. Running past the counted ceiling, or a failed allocation, marks printing as failed.
void d_save_scope(d_print_info *dpi, const demangle_component *container) {
  if (dpi->next_saved_scope >= dpi->num_saved_scopes) {
    d_print_error(dpi);
    return;
  }
  d_saved_scope *scope = &dpi->saved_scopes[dpi->next_saved_scope++];
  scope->container = container;
  // link always points at the slot the next copy hangs from, so the copy keeps the order of the
  // original.
  d_print_template **link = &scope->templates;
  for (d_print_template *src = dpi->templates; src; src = src->next) {
    if (dpi->next_copy_template >= dpi->num_copy_templates) {
      d_print_error(dpi);
      return;
    }
    // When the current block is full, a new heap block is taken and pushed onto heap_blocks for
    // freeing later. Copies already handed out stay where they are.
    if (dpi->copy_block_used == dpi->copy_block_size) {
      copy_block *block = static_cast<copy_block *>(malloc(sizeof(copy_block)));
      if (!block) {
        d_print_error(dpi);
        return;
      }
      block->next = dpi->heap_blocks;
      dpi->heap_blocks = block;
      dpi->copy_templates = block->entries;
      dpi->copy_block_used = 0;
      dpi->copy_block_size = COPY_BLOCK_TEMPLATES;
    }
    d_print_template *dst = &dpi->copy_templates[dpi->copy_block_used++];
    dpi->next_copy_template++;
    dst->template_decl = src->template_decl;
    *link = dst;
    link = &dst->next;
  }
  *link = nullptr;
}

// ---------------------------------------------------------------------------
// Expressions

bool is_operator(const demangle_component *dc, const char *code) {
  // Compares the operator's code, such as "cl" or "ix", not its printed name.
  return dc->type == DC_OPERATOR && strcmp(dc->u.s_operator.op->code, code) == 0;
}

// A plain operator prints its table name alone, without the word "operator", at its table length.
// Any other kind, such as a cast or vendor operator, prints as a component.
void d_print_expr_op(d_print_info *dpi, int options, demangle_component *dc) {
  if (dc->type == DC_OPERATOR)
    d_append_buffer(dpi, dc->u.s_operator.op->name, size_t(dc->u.s_operator.op->len));
  else
    d_print_comp(dpi, options, dc);
}

// Anything except a name, qualified name, init list or function parameter gets parentheses. For
// example, x prints bare, while x+1 prints "(x+1)". A null dc is not simple, so "(" goes out
// before d_print_comp fails.
void d_print_subexpr(d_print_info *dpi, int options, demangle_component *dc) {
  bool simple = dc && (dc->type == DC_NAME || dc->type == DC_QUALIFIED ||
                       dc->type == DC_INIT_LIST || dc->type == DC_FUNCTION_PARAM);
  if (!simple)
    d_append_char(dpi, '(');
  d_print_comp(dpi, options, dc);
  if (!simple)
    d_append_char(dpi, ')');
}

// Recognised by an operator code starting with 'f'; the second character picks the form. 'l'
// prints "(...op e)", 'r' prints "(e op...)", and 'L'/'R' print "(e1 op ... op e2)". A binary node
// holds (operator, operand) on its right; a trinary holds (operator, (op1, op2)).
bool d_maybe_print_fold_expression(d_print_info *dpi, int options,
                                   demangle_component *dc) {
  demangle_component *fold_code = d_left(dc);
  if (fold_code->type != DC_OPERATOR || fold_code->u.s_operator.op->code[0] != 'f')
    return false;
  // Inside a fold the pack prints as its pattern.
  int save_idx = dpi->pack_index;
  // pack_index is saved and restored, so the -1 set here never reaches text printed after the
  // fold.
  dpi->pack_index = -1;
  char kind = fold_code->u.s_operator.op->code[1];
  demangle_component *op1, *operator_, *op2 = nullptr;
  if (dc->type == DC_BINARY) {
    operator_ = d_left(d_right(dc));
    op1 = d_right(d_right(dc));
  } else {
    operator_ = d_left(d_right(dc));
    op1 = d_left(d_right(d_right(dc)));
    op2 = d_right(d_right(d_right(dc)));
  }
  switch (kind) {
  case 'l':
    d_append_string(dpi, "(...");
    d_print_expr_op(dpi, options, operator_);
    d_print_subexpr(dpi, options, op1);
    d_append_char(dpi, ')');
    break;
  case 'r':
    d_append_char(dpi, '(');
    d_print_subexpr(dpi, options, op1);
    d_print_expr_op(dpi, options, operator_);
    d_append_string(dpi, "...)");
    break;
  case 'L':
  case 'R':
    d_append_char(dpi, '(');
    d_print_subexpr(dpi, options, op1);
    d_print_expr_op(dpi, options, operator_);
    d_append_string(dpi, "...");
    d_print_expr_op(dpi, options, operator_);
    d_print_subexpr(dpi, options, op2);
    d_append_char(dpi, ')');
    break;
  }
  // Restored on every recognised fold path, before returning true.
  dpi->pack_index = save_idx;
  return true;
}

// True for the designator operators: di is a field (.f), dx is an index ([i]), and dX is a range
// ([lo ... hi]).
bool is_designated_init(const demangle_component *dc) {
  if (dc->type != DC_BINARY && dc->type != DC_TRINARY)
    return false;
  const demangle_component *op = d_left(dc);
  return is_operator(op, "di") || is_operator(op, "dx") || is_operator(op, "dX");
}

// For dX the second operand is a pair (hi, value). A value that is itself a designator prints
// straight on without '=', so chains come out as ".a.b=v" or "[0][1]=v". Otherwise the value
// follows '=' in subexpression form.
bool d_maybe_print_designated_init(d_print_info *dpi, int options,
                                   demangle_component *dc) {
  if (!is_designated_init(dc))
    return false;
  const char *code = d_left(dc)->u.s_operator.op->code;
  demangle_component *operands = d_right(dc);
  demangle_component *op1 = d_left(operands);
  demangle_component *op2 = d_right(operands);
  if (code[1] == 'i')
    d_append_char(dpi, '.');
  else
    d_append_char(dpi, '[');
  d_print_comp(dpi, options, op1);
  if (code[1] == 'X') {
    d_append_string(dpi, " ... ");
    d_print_comp(dpi, options, d_left(op2));
    op2 = d_right(op2);
  }
  if (code[1] != 'i')
    d_append_char(dpi, ']');
  if (op2 && is_designated_init(op2))
    d_print_comp(dpi, options, op2);
  else {
    d_append_char(dpi, '=');
    d_print_subexpr(dpi, options, op2);
  }
  return true;
}

// Handles several unary forms. A postfix form prints the operand before the operator. sZ and sP
// print a count instead of an expression. A cast prints "(T)" before its operand. gs prints its
// operand with no parentheses. st and nx always put parentheses around their operand.
void d_print_unary(d_print_info *dpi, int options, demangle_component *dc) {
  demangle_component *op = d_left(dc);
  demangle_component *operand = d_right(dc);
  // The address of a member function carries its type in a typed node; only the qualified name is
  // kept, so the output reads &A::f.
  if (is_operator(op, "ad") && operand->type == DC_TYPED &&
      d_left(operand)->type == DC_QUALIFIED && d_right(operand)->type == DC_FUNCTION_TYPE)
    operand = d_left(operand); // &A::f names the member, not a call
  if (operand->type == DC_BINARY_ARGS) {
    // The postfix form.
    d_print_subexpr(dpi, options, d_left(operand));
    d_print_expr_op(dpi, options, op);
    return;
  }
  if (is_operator(op, "sZ")) {
    // Prints the element count of the pack found in the operand: for a pack of two, "2".
    d_append_num(dpi, d_pack_length(d_find_pack(dpi, operand)));
    return;
  }
  if (is_operator(op, "sP")) {
    // Counts the argument list with expanded packs at their length, as d_args_length does.
    d_append_num(dpi, d_args_length(dpi, operand));
    return;
  }
  if (op->type == DC_CAST) {
    d_append_char(dpi, '(');
    d_print_comp(dpi, options, d_left(op));
    d_append_char(dpi, ')');
    d_print_subexpr(dpi, options, operand);
    return;
  }
  d_print_expr_op(dpi, options, op);
  if (is_operator(op, "gs"))
    d_print_comp(dpi, options, operand);
  else if (is_operator(op, "st") || is_operator(op, "nx")) {
    d_append_char(dpi, '(');
    d_print_comp(dpi, options, operand);
    d_append_char(dpi, ')');
  } else
    d_print_subexpr(dpi, options, operand);
}

// The codes sc, dc, cc and rc print in cast style: name<T>(expr). Folds and designators are tried
// next; every other operator prints in infix form.
void d_print_binary(d_print_info *dpi, int options, demangle_component *dc) {
  demangle_component *op = d_left(dc);
  demangle_component *args = d_right(dc);
  // Both operands must be wrapped in an argument-holder node; any other shape fails.
  if (args->type != DC_BINARY_ARGS) {
    d_print_error(dpi);
    return;
  }
  if (op->type == DC_OPERATOR) {
    const char *code = op->u.s_operator.op->code;
    if (code[1] == 'c' &&
        (code[0] == 's' || code[0] == 'd' || code[0] == 'c' || code[0] == 'r')) {
      d_print_expr_op(dpi, options, op);
      d_append_char(dpi, '<');
      d_print_comp(dpi, options, d_left(args));
      d_append_string(dpi, ">(");
      d_print_comp(dpi, options, d_right(args));
      d_append_char(dpi, ')');
      return;
    }
  }
  if (d_maybe_print_fold_expression(dpi, options, dc) ||
      d_maybe_print_designated_init(dpi, options, dc))
    return;
  // A ">" inside a template argument list would close it.
  bool paren = op->type == DC_OPERATOR && op->u.s_operator.op->len == 1 &&
               op->u.s_operator.op->name[0] == '>';
  if (paren)
    d_append_char(dpi, '(');
  demangle_component *left = d_left(args);
  // A call whose callee is typed with a function type prints only the callee's name. Any other
  // type there marks printing as failed but still prints the name.
  if (is_operator(op, "cl") && left->type == DC_TYPED) {
    if (d_right(left)->type != DC_FUNCTION_TYPE)
      d_print_error(dpi);
    d_print_subexpr(dpi, options, d_left(left));
  } else
    d_print_subexpr(dpi, options, left);
  if (is_operator(op, "ix")) {
    d_append_char(dpi, '[');
    d_print_comp(dpi, options, d_right(args));
    d_append_char(dpi, ']');
  } else {
    // A call prints no operator name: the argument list's own parentheses from d_print_subexpr
    // supply it, so f applied to x prints "f(x)".
    if (!is_operator(op, "cl"))
      d_print_expr_op(dpi, options, op);
    d_print_subexpr(dpi, options, d_right(args));
  }
  if (paren)
    d_append_char(dpi, ')');
}

// Both argument holders are checked before use, so a malformed node fails instead of printing. A
// qu operator prints first, the operator's name, second, " : ", third. Every other operator prints
// in new-expression form.
void d_print_trinary(d_print_info *dpi, int options, demangle_component *dc) {
  demangle_component *arg1 = d_right(dc);
  if (arg1->type != DC_TRINARY_ARG1 || d_right(arg1)->type != DC_TRINARY_ARG2) {
    d_print_error(dpi);
    return;
  }
  if (d_maybe_print_fold_expression(dpi, options, dc) ||
      d_maybe_print_designated_init(dpi, options, dc))
    return;
  demangle_component *op = d_left(dc);
  demangle_component *first = d_left(arg1);
  demangle_component *second = d_left(d_right(arg1));
  demangle_component *third = d_right(d_right(arg1));
  if (is_operator(op, "qu")) {
    d_print_subexpr(dpi, options, first);
    d_print_expr_op(dpi, options, op);
    d_print_subexpr(dpi, options, second);
    d_append_string(dpi, " : ");
    d_print_subexpr(dpi, options, third);
    return;
  }
  d_append_string(dpi, "new ");
  // The placement part prints only when its list holds an element, followed by a space before the
  // type.
  if (d_left(first)) {
    d_print_subexpr(dpi, options, first);
    d_append_char(dpi, ' ');
  }
  d_print_comp(dpi, options, second);
  if (third)
    d_print_subexpr(dpi, options, third);
}

// Named integer values print as digits plus a suffix, so an unsigned 42 prints "42u". A bool value
// of 0 or 1 prints false or true. Everything else prints as "(type)value", with any minus sign
// after the cast and floating values in brackets.
void d_print_literal(d_print_info *dpi, int options, demangle_component *dc) {
  demangle_component *type = d_left(dc);
  demangle_component *value = d_right(dc);
  bool negative = dc->type == DC_LITERAL_NEG;
  d_builtin_type_print tp = D_PRINT_DEFAULT;
  if (type->type == DC_BUILTIN)
    tp = type->u.s_builtin.type->print;
  if (value->type == DC_NAME) {
    switch (tp) {
    case D_PRINT_INT:
    case D_PRINT_UNSIGNED:
    case D_PRINT_LONG:
    case D_PRINT_UNSIGNED_LONG:
    case D_PRINT_LONG_LONG:
    case D_PRINT_UNSIGNED_LONG_LONG: {
      static const char *const suffixes[] = {"", "u", "l", "ul", "ll", "ull"};
      if (negative)
        d_append_char(dpi, '-');
      d_print_comp(dpi, options, value);
      // The suffix table is indexed by the print kind's offset from D_PRINT_INT, matching the six
      // cases above.
      d_append_string(dpi, suffixes[tp - D_PRINT_INT]);
      return;
    }
    case D_PRINT_BOOL:
      // Only a one-character, non-negative value becomes a keyword; any other bool value falls
      // through to the "(bool)" form.
      if (value->u.s_name.len == 1 && !negative) {
        if (value->u.s_name.s[0] == '0') {
          d_append_string(dpi, "false");
          return;
        }
        if (value->u.s_name.s[0] == '1') {
          d_append_string(dpi, "true");
          return;
        }
      }
      break;
    default:
      break;
    }
  }
  d_append_char(dpi, '(');
  d_print_comp(dpi, options, type);
  d_append_char(dpi, ')');
  if (negative)
    d_append_char(dpi, '-');
  if (tp == D_PRINT_FLOAT)
    d_append_char(dpi, '[');
  d_print_comp(dpi, options, value);
  if (tp == D_PRINT_FLOAT)
    d_append_char(dpi, ']');
}

// ---------------------------------------------------------------------------
// Lambdas

demangle_component *lambda_parm_decl(const d_print_info *dpi, long index) {
  // Only valid while the innermost context is a lambda's template head, which d_print_lambda
  // pushes. It steps index links along the parameter list and returns null if the list runs out
  // first.
  if (!dpi->templates || dpi->templates->template_decl->type != DC_TEMPLATE_HEAD)
    return nullptr;
  demangle_component *decl = d_left(dpi->templates->template_decl);
  for (; decl && index > 0; --index)
    decl = d_right(decl);
  return decl;
}

void d_print_lambda_parm_name(d_print_info *dpi, const demangle_component *decl,
                              long index) {
  // Pack wrappers are stripped, so a parameter pack is named by the kind it wraps.
  while (decl && decl->type == DC_PACK_PARM)
    decl = d_left(decl);
  const char *placeholder;
  // A null declaration is treated as an unknown kind and fails.
  switch (decl ? decl->type : DC_NAME) {
  case DC_TYPE_PARM:
    placeholder = "$T";
    break;
  case DC_NON_TYPE_PARM:
    placeholder = "$N";
    break;
  case DC_TEMPLATE_TEMPLATE_PARM:
    placeholder = "$TT";
    break;
  default:
    d_print_error(dpi);
    return;
  }
  // The placeholder is followed by the index, so a type parameter at index 1 prints "$T1".
  d_append_string(dpi, placeholder);
  d_append_num(dpi, index);
}

// Traced with one type parameter and lambda number 0, the output is "{lambda<typename
// $T0>($T0)#1}". The head is pushed as a template context so lambda_parm_decl can find the
// declarations. is_lambda_arg makes template parameters inside print as these names.
void d_print_lambda(d_print_info *dpi, int options, demangle_component *dc) {
  d_append_string(dpi, "{lambda");
  demangle_component *parms = dc->u.s_unary_num.sub;
  d_print_template dpt;
  // Saved so a nested lambda leaves the outer lambda's parameter count in place when it returns.
  int saved_tpl_parms = dpi->lambda_tpl_parms;
  dpi->is_lambda_arg++;
  bool head = parms && parms->type == DC_TEMPLATE_HEAD;
  if (head) {
    dpt.next = dpi->templates;
    dpt.template_decl = parms;
    dpi->templates = &dpt;
    int count = 0;
    d_append_char(dpi, '<');
    for (demangle_component *decl = d_left(parms); decl; decl = d_right(decl)) {
      if (count)
        d_append_string(dpi, ", ");
      d_print_comp(dpi, options, decl);
      d_append_char(dpi, ' ');
      d_print_lambda_parm_name(dpi, decl, count);
      count++;
    }
    d_append_char(dpi, '>');
    dpi->lambda_tpl_parms = count;
    parms = d_right(parms);
  } else
    dpi->lambda_tpl_parms = 0;
  d_append_char(dpi, '(');
  if (parms)
    d_print_comp(dpi, options, parms);
  d_append_string(dpi, ")#");
  // The stored number is zero-based; the printed one starts at 1.
  d_append_num(dpi, dc->u.s_unary_num.num + 1);
  d_append_char(dpi, '}');
  // The head context is popped only if it was pushed, before dpt goes out of scope.
  if (head)
    dpi->templates = dpt.next;
  dpi->lambda_tpl_parms = saved_tpl_parms;
  dpi->is_lambda_arg--;
}

// Decodes "__U" followed by hex digits and '_' into one character, so "a__U41_b" prints "aAb". At
// least one digit and a value below 256 are needed; otherwise the text is copied as written.
void d_print_java_identifier(d_print_info *dpi, const char *name, int len) {
  const char *end = name + len;
  for (const char *p = name; p < end; ++p) {
    if (end - p > 3 && p[0] == '_' && p[1] == '_' && p[2] == 'U') {
      unsigned long c = 0;
      const char *q;
      for (q = p + 3; q < end; ++q) {
        int dig = hex_p(*q) ? int(hex_value(*q)) : -1;
        // Digit reading stops at the first non-hex character, or once the value has grown past
        // 0xffff.
        if (dig < 0 || c > 0xffff)
          break;
        c = c * 16 + unsigned(dig);
      }
      // Only characters that fit a byte are written as such.
      if (q < end && *q == '_' && q > p + 3 && c < 256) {
        d_append_char(dpi, static_cast<char>(c));
        p = q;
        continue;
      }
    }
    d_append_char(dpi, *p);
  }
}

// ---------------------------------------------------------------------------
// Declarators

bool is_cv_qualifier(demangle_component_type t) {
  // Only plain cv qualifiers; the _THIS variants that qualify a member function are not included.
  return t == DC_RESTRICT || t == DC_VOLATILE || t == DC_CONST;
}

// Prints a qualifier, pointer, reference, complex or imaginary modifier. The modifier is pushed as
// pending while its operand prints, and is written afterwards unless the operand already placed
// it, for example inside a function declarator's parentheses.
void d_print_modifier(d_print_info *dpi, int options, demangle_component *dc) {
  demangle_component *mod_inner = nullptr;
  // A qualifier already pending in the run on top prints only its operand.
  if (is_cv_qualifier(dc->type)) {
    // Scans only the leading run of unprinted cv qualifiers. When the same qualifier is already
    // pending there, this one prints only its operand, so "const const int" comes out with const
    // once.
    for (d_pending_mod *p = dpi->modifiers; p; p = p->next) {
      if (p->printed)
        continue;
      if (!is_cv_qualifier(p->mod->type))
        break;
      if (p->mod->type == dc->type) {
        d_print_comp(dpi, options, d_left(dc));
        return;
      }
    }
  }
  d_print_template *saved_templates = nullptr;
  bool restore_templates = false;
  if ((dc->type == DC_LVALUE_REF || dc->type == DC_RVALUE_REF) && !dpi->is_lambda_arg &&
      d_left(dc)->type == DC_TEMPLATE_PARAM) {
    // A reference to a template parameter prints in the scope where it
    // was first met, and references to references collapse.
    demangle_component *sub = d_left(dc);
    d_saved_scope *scope = d_get_saved_scope(dpi, sub);
    if (!scope) {
      d_save_scope(dpi, sub);
      if (d_print_saw_error(dpi))
        return;
    } else {
      bool found = false;
      for (const d_component_stack *src = dpi->component_stack; src; src = src->parent)
        if (src->dc == sub || (src->dc == dc && src != dpi->component_stack)) {
          found = true;
          break;
        }
      if (!found) {
        saved_templates = dpi->templates;
        dpi->templates = scope->templates;
        restore_templates = true;
      }
    }
    demangle_component *a = d_lookup_template_argument(dpi, sub);
    if (a && a->type == DC_TEMPLATE_ARG_LIST)
      a = d_index_template_argument(a, dpi->pack_index);
    if (!a) {
      if (restore_templates)
        dpi->templates = saved_templates;
      d_print_error(dpi);
      return;
    }
    // Reference collapsing. If the argument is the same reference kind or an lvalue reference, the
    // argument is printed in place of this node: T& with T = int&& gives int&. An lvalue reference
    // to an rvalue-reference argument prints the argument's operand under &, so T& with T = int&&
    // also gives int&.
    if (a->type == dc->type || a->type == DC_LVALUE_REF)
      dc = a;
    else if (a->type == DC_RVALUE_REF)
      mod_inner = d_left(a);
  }
  if (!mod_inner)
    mod_inner = d_left(dc);
  d_pending_mod dpm;
  push_modifier(dpi, &dpm, dc);
  d_print_comp(dpi, options, mod_inner);
  if (!dpm.printed)
    d_print_mod(dpi, options, dc);
  // Popped before dpm leaves scope; any saved template context is put back after.
  dpi->modifiers = dpm.next;
  if (restore_templates)
    dpi->templates = saved_templates;
}

// Prints a name together with its type. The function qualifiers that wrap the name are pushed as
// pending modifiers, with the name itself pushed last so it is on top. While the type prints, a
// function or array declarator prints the pending list at its declarator position; anything still
// unprinted then follows with a space.
void d_print_typed(d_print_info *dpi, int options, demangle_component *dc) {
  // A typed name starts its own declarator: modifiers pending outside (a
  // reference to a local entity, say) belong to the outer type.
  d_pending_mod *hold_modifiers = dpi->modifiers;
  dpi->modifiers = nullptr;
  d_pending_mod adpm[4];
  unsigned i = 0;
  demangle_component *typed_name = d_left(dc);
  while (typed_name) {
    // adpm holds four entries; deeper wrapping fails and puts back the outer modifier list.
    if (i >= sizeof adpm / sizeof adpm[0]) {
      d_print_error(dpi);
      dpi->modifiers = hold_modifiers;
      return;
    }
    push_modifier(dpi, &adpm[i], typed_name);
    ++i;
    if (!is_fnqual_component_type(typed_name->type))
      break;
    typed_name = d_left(typed_name);
  }
  if (!typed_name) {
    d_print_error(dpi);
    dpi->modifiers = hold_modifiers;
    return;
  }
  // The function qualifiers of a local entity apply here; they go below
  // the name, which stays on top.
  // The entity of a local name decides the template context.
  demangle_component *template_name = typed_name;
  if (typed_name->type == DC_LOCAL) {
    demangle_component *local_name = d_right(typed_name);
    if (local_name->type == DC_DEFAULT_ARG)
      local_name = local_name->u.s_unary_num.sub;
    while (is_fnqual_component_type(local_name->type)) {
      if (i >= sizeof adpm / sizeof adpm[0]) {
        d_print_error(dpi);
        dpi->modifiers = hold_modifiers;
        return;
      }
      // Copies the name up one slot and puts the qualifier beneath it, so the name remains on top
      // of the list.
      adpm[i] = adpm[i - 1];
      adpm[i].next = &adpm[i - 1];
      dpi->modifiers = &adpm[i];
      adpm[i - 1].mod = local_name;
      adpm[i - 1].printed = 0;
      adpm[i - 1].templates = dpi->templates;
      ++i;
      local_name = d_left(local_name);
    }
    template_name = local_name;
  }
  d_print_template dpt;
  demangle_component *constraints = nullptr;
  // An instantiated name is pushed as the template context, so parameters in its return and
  // parameter types resolve to its arguments.
  if (template_name->type == DC_TEMPLATE_INST) {
    dpt.next = dpi->templates;
    dpi->templates = &dpt;
    dpt.template_decl = template_name;
    demangle_component *args = d_right(template_name);
    if (args && args->type == DC_CONSTRAINTS)
      constraints = d_right(args);
  }
  d_print_comp(dpi, options, d_right(dc));
  if (constraints) {
    d_append_string(dpi, " requires ");
    d_print_comp(dpi, options, constraints);
  }
  if (template_name->type == DC_TEMPLATE_INST)
    dpi->templates = dpt.next;
  // Unprinted entries go out top first, which means the name first, for example " x" after the
  // type.
  while (i > 0) {
    --i;
    if (!adpm[i].printed) {
      d_append_char(dpi, ' ');
      d_print_mod(dpi, options, adpm[i].mod);
    }
  }
  dpi->modifiers = hold_modifiers;
}

// Unprinted cv qualifiers at the top of the outer list are moved into a local list and marked
// printed there, so they follow the element type. Traced with const pending over int[3], the
// output is "int const [3]".
void d_print_array(d_print_info *dpi, int options, demangle_component *dc) {
  // Qualifiers on the array apply to its elements: copy them down.
  d_pending_mod *hold_modifiers = dpi->modifiers;
  d_pending_mod adpm[4];
  push_modifier(dpi, &adpm[0], dc);
  unsigned i = 1;
  for (d_pending_mod *p = hold_modifiers; p && is_cv_qualifier(p->mod->type);
       p = p->next) {
    if (p->printed)
      continue;
    if (i >= sizeof adpm / sizeof adpm[0]) {
      d_print_error(dpi);
      return;
    }
    adpm[i] = *p;
    adpm[i].next = dpi->modifiers;
    dpi->modifiers = &adpm[i];
    p->printed = 1;
    ++i;
  }
  // The element type is the right child; the array itself stays pending, in case the element type
  // places it.
  d_print_comp(dpi, options, d_right(dc));
  dpi->modifiers = hold_modifiers;
  if (adpm[0].printed)
    return;
  while (i > 1) {
    --i;
    d_print_mod(dpi, options, adpm[i].mod);
  }
  // The outer list is passed, so an outer pointer gives "int (*) [3]".
  d_print_array_type(dpi, options, dc, dpi->modifiers);
}

// RET_POSTFIX prints the parameter list before the return type. RET_DROP omits the return type.
// Otherwise the return type comes first. Both flags are cleared for nested types, so those print
// in the default form.
void d_print_function(d_print_info *dpi, int options, demangle_component *dc) {
  int inner = options & ~(DEMANGLE_OPT_RET_POSTFIX | DEMANGLE_OPT_RET_DROP);
  if (options & DEMANGLE_OPT_RET_POSTFIX)
    d_print_function_type(dpi, inner, dc, dpi->modifiers);
  if (d_left(dc) && (options & DEMANGLE_OPT_RET_POSTFIX))
    d_print_comp(dpi, inner, d_left(dc));
  else if (d_left(dc) && !(options & DEMANGLE_OPT_RET_DROP)) {
    // This type pends while its return type prints, so that a function
    // type there puts these parameters in place.
    d_pending_mod dpm;
    // Lets a return type that is itself a function or pointer type write this declarator inside
    // its own. If it does, nothing remains to print here.
    push_modifier(dpi, &dpm, dc);
    d_print_comp(dpi, inner, d_left(dc));
    dpi->modifiers = dpm.next;
    if (dpm.printed)
      return;
    d_append_char(dpi, ' ');
  }
  if (!(options & DEMANGLE_OPT_RET_POSTFIX))
    d_print_function_type(dpi, inner, dc, dpi->modifiers);
}

// Pending modifiers are hidden so none attach inside the angle brackets, and current_template is
// set for conversion operators. A name ending in '<' gets a space, giving "operator< <int>".
// Arguments ending in '>' get one too, giving "A<B<int> >".
void d_print_template_inst(d_print_info *dpi, int options, demangle_component *dc) {
  d_pending_mod *hold_modifiers = dpi->modifiers;
  const demangle_component *hold_current = dpi->current_template;
  dpi->modifiers = nullptr;
  dpi->current_template = dc;
  demangle_component *name = d_left(dc);
  demangle_component *args = d_right(dc);
  // A requires clause prints behind the parameter list, not in here.
  if (args && args->type == DC_CONSTRAINTS)
    args = d_left(args);
  // With the Java option, the six-character name JArray prints as its argument followed by "[]".
  if ((options & DEMANGLE_OPT_JAVA) && name->type == DC_NAME && name->u.s_name.len == 6 &&
      strncmp(name->u.s_name.s, "JArray", 6) == 0) {
    d_print_comp(dpi, options, args);
    d_append_string(dpi, "[]");
  } else {
    d_print_comp(dpi, options, name);
    if (d_last_char(dpi) == '<')
      d_append_char(dpi, ' ');
    d_append_char(dpi, '<');
    d_print_comp(dpi, options, args);
    if (d_last_char(dpi) == '>')
      d_append_char(dpi, ' ');
    d_append_char(dpi, '>');
  }
  dpi->modifiers = hold_modifiers;
  dpi->current_template = hold_current;
}

// Inside a lambda, an index below lambda_tpl_parms prints its placeholder name, and any other
// index prints "auto:" with a 1-based number, so index 0 gives "auto:1". Otherwise the argument is
// looked up, narrowed to the pack element chosen by pack_index, and printed.
void d_print_template_param(d_print_info *dpi, int options, demangle_component *dc) {
  long index = dc->u.s_number.number;
  if (dpi->is_lambda_arg) {
    if (index < dpi->lambda_tpl_parms) {
      demangle_component *decl = lambda_parm_decl(dpi, index);
      if (!decl) {
        d_print_error(dpi);
        return;
      }
      d_print_lambda_parm_name(dpi, decl, index);
    } else {
      d_append_string(dpi, "auto:");
      d_append_num(dpi, index + 1);
    }
    return;
  }
  demangle_component *a = d_lookup_template_argument(dpi, dc);
  if (a && a->type == DC_TEMPLATE_ARG_LIST)
    a = d_index_template_argument(a, dpi->pack_index);
  if (!a) {
    d_print_error(dpi);
    return;
  }
  // The argument refers to the enclosing template.
  d_print_template *hold = dpi->templates;
  dpi->templates = hold->next;
  d_print_comp(dpi, options, a);
  dpi->templates = hold;
}

// With a pack found, the pattern prints once per element with pack_index set to its position, so a
// pack {int, long} gives "int, long" and an empty pack gives nothing. Inside a lambda, or when no
// pack is found, the pattern prints once followed by "...".
void d_print_pack_expansion(d_print_info *dpi, int options, demangle_component *dc) {
  demangle_component *a = dpi->is_lambda_arg ? nullptr : d_find_pack(dpi, d_left(dc));
  if (!a) {
    d_print_subexpr(dpi, options, d_left(dc));
    d_append_string(dpi, "...");
    return;
  }
  int len = d_pack_length(a);
  int hold = dpi->pack_index;
  // The loop stops early once printing has failed, so a bad element does not repeat for the rest.
  for (int i = 0; i < len && !d_print_saw_error(dpi); ++i) {
    dpi->pack_index = i;
    d_print_comp(dpi, options, d_left(dc));
    if (i < len - 1)
      d_append_string(dpi, ", ");
  }
  dpi->pack_index = hold;
}

// Pushes the instantiation being printed as the context, if any, so template parameters in the
// target type resolve against its arguments. dpt is used only on that path.
void d_print_conversion(d_print_info *dpi, int options, demangle_component *dc) {
  d_append_string(dpi, "operator ");
  d_print_template dpt;
  if (dpi->current_template) {
    dpt.next = dpi->templates;
    dpt.template_decl = dpi->current_template;
    dpi->templates = &dpt;
  }
  d_print_comp(dpi, options, d_left(dc));
  if (dpi->current_template)
    dpi->templates = dpt.next;
}

// Both argument list kinds: "x, y". The ", " is written only between two
// elements that print something: an empty argument pack leaves none, first,
// last or in between.
void d_print_arg_list(d_print_info *dpi, int options, demangle_component *dc) {
  // Snapshot of total: if it is unchanged after an element, that element printed nothing.
  size_t total = dpi->total;
  if (d_left(dc))
    d_print_comp(dpi, options, d_left(dc));
  if (!d_right(dc))
    return;
  // The first element printed nothing, so no separator is owed before the rest.
  if (dpi->total == total) {
    d_print_comp(dpi, options, d_right(dc));
    return;
  }
  total = dpi->total;
  // One ", " is owed and written only by the next character that appears. Traced on (A, empty
  // pack, B): A prints, one separator is owed, the pack prints nothing, and B prints ", B".
  dpi->pending_separators++;
  d_print_comp(dpi, options, d_right(dc));
  // The rest printed nothing, so the separator that is still owed is taken back: (A, empty pack)
  // prints just "A".
  if (dpi->total == total)
    dpi->pending_separators--;
}

// Prints scope, then "::" (or "." for Java), then the entity. A default-argument entity first
// prints "{default arg#N}::" with a 1-based N. When strip_fnquals is set, function qualifiers
// around the entity are skipped, since d_print_typed places them itself.
void d_print_local(d_print_info *dpi, int options, demangle_component *dc,
                   bool strip_fnquals) {
  d_print_comp(dpi, options, d_left(dc));
  d_append_string(dpi, (options & DEMANGLE_OPT_JAVA) ? "." : "::");
  demangle_component *name = d_right(dc);
  if (name->type == DC_DEFAULT_ARG) {
    d_append_string(dpi, "{default arg#");
    d_append_num(dpi, name->u.s_unary_num.num + 1);
    d_append_string(dpi, "}::");
    name = name->u.s_unary_num.sub;
  }
  if (strip_fnquals)
    while (is_fnqual_component_type(name->type))
      name = d_left(name);
  d_print_comp(dpi, options, name);
}

// Dispatches on the component kind. Kinds that have no case in the first switch are special names
// and fall through to a fixed prefix printed before their operand.
void d_print_comp_inner(d_print_info *dpi, int options, demangle_component *dc) {
  switch (dc->type) {
  case DC_NAME:
    if (options & DEMANGLE_OPT_JAVA)
      d_print_java_identifier(dpi, dc->u.s_name.s, dc->u.s_name.len);
    else
      d_append_buffer(dpi, dc->u.s_name.s, size_t(dc->u.s_name.len));
    return;
  case DC_ABI_TAGGED:
    d_print_comp(dpi, options, d_left(dc));
    d_append_string(dpi, "[abi:");
    d_print_comp(dpi, options, d_right(dc));
    d_append_char(dpi, ']');
    return;
  case DC_STRUCTURED_BINDING:
    d_append_char(dpi, '[');
    // A structured binding is a right-linked chain of names; it prints as "[a, b]".
    for (demangle_component *p = dc; p; p = d_right(p)) {
      if (p != dc)
        d_append_string(dpi, ", ");
      d_print_comp(dpi, options, d_left(p));
    }
    d_append_char(dpi, ']');
    return;
  case DC_MODULE_ENTITY:
    d_print_comp(dpi, options, d_left(dc));
    d_append_char(dpi, '@');
    d_print_comp(dpi, options, d_right(dc));
    return;
  case DC_MODULE_NAME:
  case DC_MODULE_PARTITION:
    // A dotted module name prints as "a.b", and a partition adds ":part" after its module.
    if (d_left(dc))
      d_print_comp(dpi, options, d_left(dc));
    if (dc->type == DC_MODULE_PARTITION)
      d_append_char(dpi, ':');
    else if (d_left(dc))
      d_append_char(dpi, '.');
    d_print_comp(dpi, options, d_right(dc));
    return;
  case DC_QUALIFIED:
    d_print_comp(dpi, options, d_left(dc));
    d_append_string(dpi, (options & DEMANGLE_OPT_JAVA) ? "." : "::");
    d_print_comp(dpi, options, d_right(dc));
    return;
  case DC_LOCAL:
    d_print_local(dpi, options, dc, true);
    return;
  case DC_TYPED:
    d_print_typed(dpi, options, dc);
    return;
  case DC_TEMPLATE_INST:
    d_print_template_inst(dpi, options, dc);
    return;
  case DC_TEMPLATE_PARAM:
    d_print_template_param(dpi, options, dc);
    return;
  case DC_FUNCTION_PARAM:
    // Parameter number 0 prints as "this"; any other prints as "{parm#N}".
    if (dc->u.s_number.number == 0)
      d_append_string(dpi, "this");
    else {
      d_append_string(dpi, "{parm#");
      d_append_num(dpi, dc->u.s_number.number);
      d_append_char(dpi, '}');
    }
    return;
  case DC_CTOR:
    d_print_comp(dpi, options, dc->u.s_ctor.name);
    return;
  case DC_DTOR:
    d_append_char(dpi, '~');
    d_print_comp(dpi, options, dc->u.s_ctor.name);
    return;
  case DC_CONSTRUCTION_VTABLE:
    d_append_string(dpi, "construction vtable for ");
    d_print_comp(dpi, options, d_left(dc));
    d_append_string(dpi, "-in-");
    d_print_comp(dpi, options, d_right(dc));
    return;
  case DC_REFTEMP:
    // The temporary's number, the right child, prints before the entity it belongs to.
    d_append_string(dpi, "reference temporary #");
    d_print_comp(dpi, options, d_right(dc));
    d_append_string(dpi, " for ");
    d_print_comp(dpi, options, d_left(dc));
    return;
  case DC_STD_ABBREV:
    d_append_buffer(dpi, dc->u.s_string.string, size_t(dc->u.s_string.len));
    return;
  case DC_RESTRICT:
  case DC_VOLATILE:
  case DC_CONST:
  case DC_RESTRICT_THIS:
  case DC_VOLATILE_THIS:
  case DC_CONST_THIS:
  case DC_LVALUE_THIS:
  case DC_RVALUE_THIS:
  case DC_EXPLICIT_OBJECT:
  case DC_TRANSACTION_SAFE:
  case DC_NOEXCEPT:
  case DC_THROW_SPEC:
  case DC_VENDOR_QUAL:
  case DC_POINTER:
  case DC_LVALUE_REF:
  case DC_RVALUE_REF:
  case DC_COMPLEX:
  case DC_IMAGINARY:
    // Every kind here goes through d_print_modifier, which handles pending placement and reference
    // collapsing.
    d_print_modifier(dpi, options, dc);
    return;
  case DC_BUILTIN: {
    const demangle_builtin_type_info *t = dc->u.s_builtin.type;
    if (options & DEMANGLE_OPT_JAVA)
      d_append_buffer(dpi, t->java_name, size_t(t->java_len));
    else
      d_append_buffer(dpi, t->name, size_t(t->len));
    return;
  }
  case DC_EXTENDED_BUILTIN:
    d_append_buffer(dpi, dc->u.s_extended_builtin.type->name,
                    size_t(dc->u.s_extended_builtin.type->len));
    d_append_num(dpi, dc->u.s_extended_builtin.arg);
    if (dc->u.s_extended_builtin.suffix)
      d_append_char(dpi, dc->u.s_extended_builtin.suffix);
    return;
  case DC_VENDOR_TYPE:
    d_print_comp(dpi, options, d_left(dc));
    return;
  case DC_FUNCTION_TYPE:
    d_print_function(dpi, options, dc);
    return;
  case DC_ARRAY_TYPE:
    d_print_array(dpi, options, dc);
    return;
  case DC_MEMBER_POINTER:
  // The operand is the right child and prints with this node pending. d_print_mod then uses the
  // left child: the class for "C::*", or the size for "__vector(N)".
  case DC_VECTOR_TYPE: {
    d_pending_mod dpm;
    push_modifier(dpi, &dpm, dc);
    d_print_comp(dpi, options, d_right(dc));
    if (!dpm.printed)
      d_print_mod(dpi, options, dc);
    dpi->modifiers = dpm.next;
    return;
  }
  case DC_ARG_LIST:
  case DC_TEMPLATE_ARG_LIST:
    d_print_arg_list(dpi, options, dc);
    return;
  case DC_INIT_LIST:
    if (d_left(dc))
      d_print_comp(dpi, options, d_left(dc));
    d_append_char(dpi, '{');
    d_print_comp(dpi, options, d_right(dc));
    d_append_char(dpi, '}');
    return;
  case DC_OPERATOR: {
    const demangle_operator_info *op = dc->u.s_operator.op;
    int len = op->len;
    d_append_string(dpi, "operator");
    // A name starting with a lowercase letter gets a space after "operator", as in "operator new".
    // A trailing space in the table name is dropped.
    if (ISLOWER(op->name[0]))
      d_append_char(dpi, ' ');
    if (len > 0 && op->name[len - 1] == ' ')
      --len;
    d_append_buffer(dpi, op->name, size_t(len));
    return;
  }
  case DC_VENDOR_OPERATOR:
    d_append_string(dpi, "operator ");
    d_print_comp(dpi, options, dc->u.s_extended_operator.name);
    return;
  case DC_CONVERSION:
    d_print_conversion(dpi, options, dc);
    return;
  case DC_NULLARY:
    d_print_expr_op(dpi, options, d_left(dc));
    return;
  case DC_UNARY:
    d_print_unary(dpi, options, dc);
    return;
  case DC_BINARY:
    d_print_binary(dpi, options, dc);
    return;
  case DC_TRINARY:
    d_print_trinary(dpi, options, dc);
    return;
  case DC_LITERAL:
  case DC_LITERAL_NEG:
    d_print_literal(dpi, options, dc);
    return;
  case DC_VENDOR_EXPR:
    d_print_comp(dpi, options, d_left(dc));
    d_append_char(dpi, '(');
    d_print_comp(dpi, options, d_right(dc));
    d_append_char(dpi, ')');
    return;
  case DC_COMPOUND_NAME:
    d_print_comp(dpi, options, d_left(dc));
    d_print_comp(dpi, options, d_right(dc));
    return;
  case DC_CHARACTER:
    d_append_char(dpi, static_cast<char>(dc->u.s_character.character));
    return;
  case DC_NUMBER:
    d_append_num(dpi, dc->u.s_number.number);
    return;
  case DC_DECLTYPE:
    d_append_string(dpi, "decltype (");
    d_print_comp(dpi, options, d_left(dc));
    d_append_char(dpi, ')');
    return;
  case DC_LAMBDA:
    d_print_lambda(dpi, options, dc);
    return;
  case DC_UNNAMED_TYPE:
    d_append_string(dpi, "{unnamed type#");
    d_append_num(dpi, dc->u.s_unary_num.num + 1);
    d_append_char(dpi, '}');
    return;
  case DC_PACK_EXPANSION:
    d_print_pack_expansion(dpi, options, dc);
    return;
  case DC_CLONE:
    d_print_comp(dpi, options, d_left(dc));
    d_append_string(dpi, " [clone ");
    d_print_comp(dpi, options, d_right(dc));
    d_append_char(dpi, ']');
    return;
  case DC_FRIEND:
    d_print_comp(dpi, options, d_left(dc));
    d_append_string(dpi, "[friend]");
    return;
  case DC_TEMPLATE_HEAD:
    d_append_char(dpi, '<');
    // A template head prints its parameters as "<a, b>".
    for (demangle_component *p = d_left(dc); p; p = d_right(p)) {
      if (p != d_left(dc))
        d_append_string(dpi, ", ");
      d_print_comp(dpi, options, p);
    }
    d_append_char(dpi, '>');
    return;
  case DC_TYPE_PARM:
    d_append_string(dpi, "typename");
    return;
  case DC_NON_TYPE_PARM:
    d_print_comp(dpi, options, d_left(dc));
    return;
  case DC_TEMPLATE_TEMPLATE_PARM:
    d_append_string(dpi, "template");
    d_print_comp(dpi, options, d_left(dc));
    // With a template head as its left child, this prints "template<typename> class".
    d_append_string(dpi, " class");
    return;
  case DC_PACK_PARM:
    d_print_comp(dpi, options, d_left(dc));
    d_append_string(dpi, "...");
    return;
  case DC_CONSTRAINTS:
    d_print_comp(dpi, options, d_left(dc));
    d_append_string(dpi, " requires ");
    d_print_comp(dpi, options, d_right(dc));
    return;
  default:
    break;
  }

  // Special names: a fixed text before the operand.
  const char *text;
  switch (dc->type) {
  case DC_VTABLE:
    text = "vtable for ";
    break;
  case DC_VTT:
    text = "VTT for ";
    break;
  case DC_TYPEINFO:
    text = "typeinfo for ";
    break;
  case DC_TYPEINFO_NAME:
    text = "typeinfo name for ";
    break;
  case DC_TYPEINFO_FN:
    text = "typeinfo fn for ";
    break;
  case DC_THUNK:
    text = "non-virtual thunk to ";
    break;
  case DC_VIRTUAL_THUNK:
    text = "virtual thunk to ";
    break;
  case DC_COVARIANT_THUNK:
    text = "covariant return thunk to ";
    break;
  case DC_JAVA_CLASS:
    text = "java Class for ";
    break;
  case DC_GUARD:
    text = "guard variable for ";
    break;
  case DC_TLS_INIT:
    text = "TLS init function for ";
    break;
  case DC_TLS_WRAPPER:
    text = "TLS wrapper function for ";
    break;
  case DC_HIDDEN_ALIAS:
    text = "hidden alias for ";
    break;
  case DC_TPARM_OBJECT:
    text = "template parameter object for ";
    break;
  case DC_JAVA_RESOURCE:
    text = "java resource ";
    break;
  case DC_GLOBAL_CTORS:
    text = "global constructors keyed to ";
    break;
  case DC_GLOBAL_DTORS:
    text = "global destructors keyed to ";
    break;
  case DC_TM_CLONE:
    text = "transaction clone for ";
    break;
  case DC_NON_TM_CLONE:
    text = "non-transaction clone for ";
    break;
  case DC_MODULE_INIT:
    text = "initializer for module ";
    break;
  default:
    // DC_DEFAULT_ARG, DC_CAST, the argument holders and DC_FIXED_POINT
    // never print on their own.
    d_print_error(dpi);
    return;
  }
  d_append_string(dpi, text);
  d_print_comp(dpi, options, d_left(dc));
}

void d_print_comp(d_print_info *dpi, int options, demangle_component *dc) {
  // A node may be on the current print path at most twice; a third entry fails, as do a null node,
  // too much depth or too little stack.
  if (!dc || dc->d_printing > 1 || dpi->recursion > DEMANGLE_PRINT_NESTING_LIMIT ||
      stack_below(dpi->stack_floor)) {
    d_print_error(dpi);
    return;
  }
  if (d_print_saw_error(dpi))
    return;
  dc->d_printing++;
  dpi->recursion++;
  // This frame lives in this call and is popped before returning, so the component stack always
  // mirrors the active calls.
  d_component_stack self;
  self.dc = dc;
  self.parent = dpi->component_stack;
  dpi->component_stack = &self;
  d_print_comp_inner(dpi, options, dc);
  dpi->component_stack = self.parent;
  dc->d_printing--;
  dpi->recursion--;
}

// Writes the text a pending modifier adds after its operand. With the Java option a pointer prints
// nothing. An explicit-object marker prints nothing here, because d_print_function_type writes
// "this " for it. Any other kind, such as a name pushed by d_print_typed, prints as a component.
void d_print_mod(d_print_info *dpi, int options, demangle_component *mod) {
  switch (mod->type) {
  case DC_RESTRICT:
  case DC_RESTRICT_THIS:
    d_append_string(dpi, " restrict");
    return;
  case DC_VOLATILE:
  case DC_VOLATILE_THIS:
    d_append_string(dpi, " volatile");
    return;
  case DC_CONST:
  case DC_CONST_THIS:
    d_append_string(dpi, " const");
    return;
  case DC_TRANSACTION_SAFE:
    d_append_string(dpi, " transaction_safe");
    return;
  case DC_NOEXCEPT:
    d_append_string(dpi, " noexcept");
    if (d_right(mod)) {
      d_append_char(dpi, '(');
      d_print_comp(dpi, options, d_right(mod));
      d_append_char(dpi, ')');
    }
    return;
  case DC_THROW_SPEC:
    d_append_string(dpi, " throw");
    if (d_right(mod)) {
      d_append_char(dpi, '(');
      d_print_comp(dpi, options, d_right(mod));
      d_append_char(dpi, ')');
    }
    return;
  case DC_VENDOR_QUAL:
    d_append_char(dpi, ' ');
    d_print_comp(dpi, options, d_right(mod));
    return;
  case DC_POINTER:
    if (!(options & DEMANGLE_OPT_JAVA))
      d_append_char(dpi, '*');
    return;
  case DC_LVALUE_THIS:
    d_append_string(dpi, " &");
    return;
  case DC_RVALUE_THIS:
    d_append_string(dpi, " &&");
    return;
  case DC_EXPLICIT_OBJECT:
    return;
  case DC_LVALUE_REF:
    d_append_char(dpi, '&');
    return;
  case DC_RVALUE_REF:
    d_append_string(dpi, "&&");
    return;
  case DC_COMPLEX:
    d_append_string(dpi, " _Complex");
    return;
  case DC_IMAGINARY:
    d_append_string(dpi, " _Imaginary");
    return;
  case DC_MEMBER_POINTER:
    // A member pointer gets a leading space unless it opens a declarator, giving "int (C::*)"
    // rather than "( C::*".
    if (d_last_char(dpi) != '(')
      d_append_char(dpi, ' ');
    d_print_comp(dpi, options, d_left(mod));
    d_append_string(dpi, "::*");
    return;
  case DC_VECTOR_TYPE:
    d_append_string(dpi, " __vector(");
    d_print_comp(dpi, options, d_left(mod));
    d_append_char(dpi, ')');
    return;
  case DC_TYPED:
    d_print_comp(dpi, options, d_left(mod));
    return;
  default:
    d_print_comp(dpi, options, mod);
    return;
  }
}

// Prints pending modifiers from the top down, marking each one printed. In the prefix pass (suffix
// = 0), function qualifiers are skipped, so they follow the parameter list in the suffix pass.
// Each modifier prints under the template context saved with it.
void d_print_mod_list(d_print_info *dpi, int options, d_pending_mod *mods, int suffix) {
  for (; mods && !d_print_saw_error(dpi); mods = mods->next) {
    if (mods->printed || (!suffix && is_fnqual_component_type(mods->mod->type)))
      continue;
    mods->printed = 1;
    d_print_template *hold_templates = dpi->templates;
    dpi->templates = mods->templates;
    demangle_component *mod = mods->mod;
    // A function or array type ends the walk. It prints the modifiers beneath it (mods->next)
    // inside its own declarator, so they are not printed twice here.
    if (mod->type == DC_FUNCTION_TYPE) {
      d_print_function_type(dpi, options, mod, mods->next);
      dpi->templates = hold_templates;
      return;
    }
    if (mod->type == DC_ARRAY_TYPE) {
      d_print_array_type(dpi, options, mod, mods->next);
      dpi->templates = hold_templates;
      return;
    }
    // A local name prints with the pending list hidden, so no outer modifier attaches to its
    // scope.
    if (mod->type == DC_LOCAL) {
      d_pending_mod *hold_modifiers = dpi->modifiers;
      dpi->modifiers = nullptr;
      d_print_local(dpi, options, mod, true);
      dpi->modifiers = hold_modifiers;
      dpi->templates = hold_templates;
      return;
    }
    d_print_mod(dpi, options, mod);
    dpi->templates = hold_templates;
  }
}

// Looks at unprinted pending modifiers until one needs parentheses. A pointer or reference needs
// parentheses only; a qualifier, member pointer and the like also need a space before them. Traced
// for a pointer to a function taking int and returning void, d_print_function writes "void ", then
// this writes "(", the mod list writes "*", then ")(int)", giving "void (*)(int)".
void d_print_function_type(d_print_info *dpi, int options, demangle_component *dc,
                           d_pending_mod *mods) {
  bool need_paren = false, need_space = false, need_this = false;
  for (d_pending_mod *p = mods; p; p = p->next) {
    if (p->printed)
      break;
    switch (p->mod->type) {
    case DC_POINTER:
    case DC_LVALUE_REF:
    case DC_RVALUE_REF:
      need_paren = true;
      break;
    case DC_RESTRICT:
    case DC_VOLATILE:
    case DC_CONST:
    case DC_VENDOR_QUAL:
    case DC_COMPLEX:
    case DC_IMAGINARY:
    case DC_MEMBER_POINTER:
      need_space = true;
      need_paren = true;
      break;
    case DC_EXPLICIT_OBJECT:
      need_this = true;
      break;
    default:
      break;
    }
    if (need_paren)
      break;
  }
  if (need_paren) {
    // Without a qualifier, a space is still added unless it directly follows '(' or '*', so nested
    // declarators come out like "(*(*)(int))".
    if (!need_space && d_last_char(dpi) != '(' && d_last_char(dpi) != '*')
      need_space = true;
    if (need_space && d_last_char(dpi) != ' ')
      d_append_char(dpi, ' ');
    d_append_char(dpi, '(');
  }
  // The pending list is hidden while parameters print, so no outer modifier attaches to a
  // parameter's type.
  d_pending_mod *hold_modifiers = dpi->modifiers;
  dpi->modifiers = nullptr;
  d_print_mod_list(dpi, options, mods, 0);
  if (need_paren)
    d_append_char(dpi, ')');
  // An explicit-object parameter puts "this " before the parameter list.
  d_append_char(dpi, '(');
  if (need_this)
    d_append_string(dpi, "this ");
  if (d_right(dc))
    d_print_comp(dpi, options, d_right(dc));
  d_append_char(dpi, ')');
  // The suffix pass writes the function qualifiers, such as " const" or " &&", after the parameter
  // list.
  d_print_mod_list(dpi, options, mods, 1);
  dpi->modifiers = hold_modifiers;
}

void d_print_array_type(d_print_info *dpi, int options, demangle_component *dc,
                        d_pending_mod *mods) {
  bool need_space = true;
  // Only the first unprinted modifier decides. Another array means a further dimension with no
  // space, as in "int [2][3]". Anything else gets parentheses, as in "int (*) [3]".
  if (mods) {
    bool need_paren = false;
    for (d_pending_mod *p = mods; p; p = p->next) {
      if (p->printed)
        continue;
      if (p->mod->type == DC_ARRAY_TYPE)
        need_space = false;
      else {
        need_paren = true;
        need_space = true;
      }
      break;
    }
    if (need_paren)
      d_append_string(dpi, " (");
    d_print_mod_list(dpi, options, mods, 0);
    if (need_paren)
      d_append_char(dpi, ')');
  }
  if (need_space)
    d_append_char(dpi, ' ');
  d_append_char(dpi, '[');
  // An array with no left child prints as "[]".
  if (d_left(dc))
    d_print_comp(dpi, options, d_left(dc));
  d_append_char(dpi, ']');
}

} // namespace

// Prints the tree through callback and returns 1 on success, 0 on failure. Text written before a
// failure has already been passed to callback by earlier flushes.
int cplus_demangle_print_callback(int options, demangle_component *dc,
                                  demangle_callbackref callback, void *opaque) {
  d_print_info dpi = {};
  dpi.callback = callback;
  dpi.opaque = opaque;
  // Outside any expansion, a pack parameter prints its first element.
  dpi.pack_index = 0;
  // The floor is taken here, before the recursion starts, leaving DEMANGLE_STACK_MARGIN spare.
  dpi.stack_floor = stack_floor(DEMANGLE_STACK_MARGIN);
  // Fills num_saved_scopes and num_copy_templates (still a count of instantiations at this point)
  // before the tables are set up.
  d_count_templates_scopes(&dpi, dc, 0);
  // Both tables have at least one entry.
  if (dpi.num_saved_scopes < 1)
    dpi.num_saved_scopes = 1;
  // Each saved scope may copy a whole template stack, so the ceiling is instantiations times
  // scopes: for example, 3 instantiations and 2 scopes allow 6 copies.
  dpi.num_copy_templates *= dpi.num_saved_scopes;
  if (dpi.num_copy_templates < 1)
    dpi.num_copy_templates = 1;

  // The small tables live in this frame, so they stay valid for the whole print.
  d_saved_scope small_scopes[SMALL_SAVED_SCOPES];
  d_print_template small_copies[SMALL_COPY_TEMPLATES];
  dpi.saved_scopes = small_scopes;
  dpi.copy_templates = small_copies;
  dpi.copy_block_size = SMALL_COPY_TEMPLATES;
  d_saved_scope *heap_scopes = nullptr;
  if (dpi.num_saved_scopes > SMALL_SAVED_SCOPES) {
    // If this allocation fails, saved_scopes is null, nothing is printed and 0 is returned.
    heap_scopes = static_cast<d_saved_scope *>(
        malloc(sizeof(d_saved_scope) * size_t(dpi.num_saved_scopes)));
    dpi.saved_scopes = heap_scopes;
  }
  int status = 0;
  if (dpi.saved_scopes) {
    d_print_comp(&dpi, options, dc);
    // The last flush hands over whatever remains, possibly nothing, even when printing failed.
    d_print_flush(&dpi);
    status = !d_print_saw_error(&dpi);
  }
  // free on null does nothing, so this is fine when the small table was used.
  free(heap_scopes);
  // Frees every heap block taken by d_save_scope, newest first.
  while (copy_block *block = dpi.heap_blocks) {
    dpi.heap_blocks = block->next;
    free(block);
  }
  return status;
}
