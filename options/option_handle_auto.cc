// The implication handlers: the generated relations, each implied option
// handled as a generated option so that implications chain.
#include "options/option_handle_auto.h"

#include "options/option_decode.h"
#include "options/option_implications.h"
#include "support/fancy_abort.h"

namespace {

// The handling arguments are bundled so that apply_option_implications can pass them through its
// void* to imply_option.
struct imply_context {
  tolvar_options *opts;
  tolvar_options *opts_set;
  unsigned lang_mask;
  int kind;
  location_t loc;
  const cl_option_handlers *handlers;
  diagnostic_context *dc;
};

// Each implied option is handled with no argument and generated_p true. Its own handlers then run,
// so implications chain, while opts_set is left unmarked.
void imply_option(size_t option, int64_t value, void *data) {
  const imply_context *c = static_cast<const imply_context *>(data);
  handle_generated_option(c->opts, c->opts_set, option, nullptr, value, c->lang_mask,
                          c->kind, c->loc, c->handlers, true, c->dc);
}

// Every relation of the chosen set is applied for this option and value. The result is always
// true, so these handlers never refuse an option.
bool apply_set(unsigned set_index, tolvar_options *opts, tolvar_options *opts_set,
               size_t opt_index, int64_t value, unsigned lang_mask, int kind,
               location_t loc, const cl_option_handlers *handlers,
               diagnostic_context *dc) {
  imply_context c = {opts, opts_set, lang_mask, kind, loc, handlers, dc};
  apply_option_implications(option_implication_sets[set_index], opt_index, value, opts,
                            opts_set, imply_option, &c);
  return true;
}

} // namespace

bool common_handle_option_auto(tolvar_options *opts, tolvar_options *opts_set,
                               const cl_decoded_option *decoded, unsigned lang_mask,
                               int kind, location_t loc,
                               const cl_option_handlers *handlers,
                               diagnostic_context *dc) {
  // Only options of at most two canonical words come here; the relations look only at index and
  // value.
  tolvar_assert(decoded->canonical_word_count <= 2);
  return apply_set(0, opts, opts_set, decoded->option_index, decoded->option_value,
                   lang_mask, kind, loc, handlers, dc);
}

// Set 1 + i holds the relations of the language at bit i.
#define LANG_HANDLE_OPTION_AUTO(NAME, BIT)                                               \
  bool NAME##_handle_option_auto(                                                        \
      tolvar_options *opts, tolvar_options *opts_set, size_t opt_index, const char *arg, \
      int64_t value, unsigned lang_mask, int kind, location_t loc,                       \
      const cl_option_handlers *handlers, diagnostic_context *dc) {                      \
    (void)arg;                                                                           \
    return apply_set(1 + BIT, opts, opts_set, opt_index, value, lang_mask, kind, loc,    \
                     handlers, dc);                                                      \
  }
// Each line defines a language's handler from NAME, so C at bit 3 applies set 4. The bit numbers
// must follow the language bits of the option table.
LANG_HANDLE_OPTION_AUTO(Ada, 0)
LANG_HANDLE_OPTION_AUTO(AdaSCIL, 1)
LANG_HANDLE_OPTION_AUTO(AdaWhy, 2)
LANG_HANDLE_OPTION_AUTO(C, 3)
LANG_HANDLE_OPTION_AUTO(CXX, 4)
LANG_HANDLE_OPTION_AUTO(D, 5)
LANG_HANDLE_OPTION_AUTO(Fortran, 6)
LANG_HANDLE_OPTION_AUTO(Go, 7)
LANG_HANDLE_OPTION_AUTO(LTO, 8)
LANG_HANDLE_OPTION_AUTO(Vexmund, 9)
LANG_HANDLE_OPTION_AUTO(ModulaX2, 10)
LANG_HANDLE_OPTION_AUTO(ObjC, 11)
LANG_HANDLE_OPTION_AUTO(ObjCXX, 12)
LANG_HANDLE_OPTION_AUTO(Rust, 13)
