// Macro expansion: the context stack, token delivery and macro invocation.
#ifndef PREPROCESSOR_MACRO_EXPAND_H
#define PREPROCESSOR_MACRO_EXPAND_H

#include <cstdint>

#include "preprocessor/locations/line_map.h"

struct cpp_reader;
struct cpp_hashnode;
struct cpp_macro;
struct cpp_token;
struct _cpp_buff;

enum context_tokens_kind : unsigned int {
  TOKENS_KIND_INDIRECT = 0, // pointers to tokens
  TOKENS_KIND_DIRECT = 1,   // a token array
  TOKENS_KIND_EXTENDED = 2  // pointers plus virtual locations
};

// An extended context's macro and the virtual location of each token.
struct macro_context {
  cpp_hashnode *macro_node;
  location_t *virt_locs;
  location_t *cur_virt_loc;
};

union utoken {
  const cpp_token *token;
  const cpp_token **ptoken;
};

struct cpp_context {
  cpp_context *next;
  cpp_context *prev;
  union {
    struct {
      utoken first;
      utoken last;
      // Where FIRST began: backing up stops there.
      utoken start;
    } iso;
    // Traditional mode: a range of text.
    struct {
      const unsigned char *cur;
      const unsigned char *rlimit;
    } trad;
  } u;
  _cpp_buff *buff; // owned; freed when the context is popped
  union {
    macro_context *mc; // extended contexts
    cpp_hashnode *macro;
  } c;
  context_tokens_kind tokens_kind;
  // What MC points to once pushed, so that an extended context costs no
  // allocation of its own.
  macro_context own_mc;
  // MC's locations lie in BUFF after the token pointers and go with it,
  // not on their own.
  bool virt_locs_in_buff;
};

// Which of an argument's token lists.
enum macro_arg_token_kind {
  MACRO_ARG_TOKEN_NORMAL = 0,
  MACRO_ARG_TOKEN_STRINGIFIED = 1,
  MACRO_ARG_TOKEN_EXPANDED = 2
};

// One collected argument.
struct macro_arg {
  const cpp_token **first; // null for an omitted variable argument
  const cpp_token **expanded;
  const cpp_token *stringified;
  unsigned int count;
  unsigned int expanded_count;
  size_t expanded_capacity; // of EXPANDED and EXPANDED_VIRT_LOCS
  location_t *virt_locs;
  location_t *expanded_virt_locs;
  // FIRST and VIRT_LOCS lie inside the tokens of an argument being
  // pre-expanded, which outlives this one. The slot after them is not this
  // argument's: its end-of-argument token is lent there, with END_LOC,
  // while it is read.
  bool borrowed;
  location_t end_loc;
};

extern uint64_t num_expanded_macros_counter;
extern uint64_t num_macro_tokens_counter;

const cpp_token *cpp_get_token(cpp_reader *pfile);
const cpp_token *cpp_get_token_with_location(cpp_reader *pfile, location_t *loc);
// The common worker of the two above; LOCATION may be null.
const cpp_token *cpp_get_token_1(cpp_reader *pfile, location_t *location);
// The next token that is not PADDING; an EOF is peeked, not consumed.
const cpp_token *cpp_get_token_no_padding(cpp_reader *pfile);
// Reads and drops the rest of the translation unit.
void cpp_scan_nooutput(cpp_reader *pfile);

void _cpp_push_token_context(cpp_reader *pfile, cpp_hashnode *macro,
                             const cpp_token *first, unsigned int count);
// COUNT token pointers at FIRST, inside TOKEN_BUFF, with one virtual
// location each; the context owns TOKEN_BUFF and VIRT_LOCS.
void push_extended_tokens_context(cpp_reader *pfile, cpp_hashnode *macro,
                                  _cpp_buff *token_buff, location_t *virt_locs,
                                  const cpp_token **first, unsigned int count);
// Also disables MACRO.
void _cpp_push_text_context(cpp_reader *pfile, cpp_hashnode *macro,
                            const unsigned char *text, size_t len);
void _cpp_pop_context(cpp_reader *pfile);
// The macro node an (extended or not) context belongs to.
cpp_hashnode *macro_of_context(cpp_context *context);
// Whether the current expansion comes from a system-header or built-in
// macro.
int cpp_sys_macro_p(cpp_reader *pfile);
// Tokens left in CONTEXT.
unsigned int _cpp_remaining_tokens_num_in_context(cpp_context *context);

// The definition of a user macro, fetched from the host when deferred and
// completed by the host when lazy; null when there is none.
cpp_macro *get_deferred_or_lazy_macro(cpp_reader *pfile, cpp_hashnode *node,
                                      location_t loc);
// The replacement's token count without the kept "##" tokens at its end.
unsigned int macro_real_token_count(const cpp_macro *macro);

// Helpers of argument substitution.
const cpp_token *padding_token(cpp_reader *pfile, const cpp_token *source);
// *PTOKEN becomes a copy whose TF_PASTE_NEXT is SOURCE's.
void copy_paste_flag(cpp_reader *pfile, const cpp_token **ptoken,
                     const cpp_token *source);
// A context over COUNT token pointers; BUFF (when given) is freed with it.
void push_ptoken_context(cpp_reader *pfile, cpp_hashnode *macro, _cpp_buff *buff,
                         const cpp_token **first, unsigned int count);
// The same with a virtual location per token; VIRT_LOCS is freed with the
// context when the context owns BUFF.
void push_extended_tokens_context(cpp_reader *pfile, cpp_hashnode *macro, _cpp_buff *buff,
                                  location_t *virt_locs, const cpp_token **first,
                                  unsigned int count);
// A block for COUNT token pointers followed by their COUNT virtual
// locations (extended_buff_locs), both released with the block.
_cpp_buff *extended_buff_new(cpp_reader *pfile, size_t count);
location_t *extended_buff_locs(_cpp_buff *buff, size_t count);
// push_extended_tokens_context for a block from extended_buff_new, whose
// locations are not freed on their own.
void push_extended_buff_context(cpp_reader *pfile, cpp_hashnode *macro, _cpp_buff *buff,
                                location_t *virt_locs, const cpp_token **first,
                                unsigned int count);
// Pushes TOKEN alone, read at the virtual location LOC of MACRO's
// expansion (the current context's macro when null).
void push_token_at(cpp_reader *pfile, cpp_hashnode *macro, const cpp_token *token,
                   location_t loc);
// Fully macro-expands ARG once.
void expand_arg(cpp_reader *pfile, macro_arg *arg);

bool _cpp_arguments_ok(cpp_reader *pfile, cpp_macro *macro, const cpp_hashnode *node,
                       unsigned int argc);
bool _cpp_notify_macro_use(cpp_reader *pfile, cpp_hashnode *node, location_t loc);
cpp_macro *cpp_get_deferred_macro(cpp_reader *pfile, cpp_hashnode *node, location_t loc);
void cpp_define_lazily(cpp_reader *pfile, cpp_hashnode *node, unsigned int cookie);
// An iteration callback: warns about NODE when it was never used.
int _cpp_warn_if_unused_macro(cpp_reader *pfile, cpp_hashnode *node, void *unused);

#endif
