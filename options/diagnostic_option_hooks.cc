// The diagnostic context's option hooks: option tags and documentation URLs.
#include "options/diagnostic_option_hooks.h"

#include <cstdlib>

#include "options/option_table.h"
#include "options/option_urls.h"
#include "support/alloc.h"
#include "support/concat.h"

const char documentation_root_url[] = TOLVAR_DOCUMENTATION_ROOT_URL;

char *get_option_url(diagnostic_context *context, int option_index, unsigned lang_mask) {
  // Index 0 stands for "no option" here, although "-###" has a page.
  if (option_index == 0)
    return nullptr;
  bool owned = false;
  const char *suffix = get_option_url_suffix(option_index, lang_mask, &owned);
  if (!suffix)
    return nullptr;
  char *url = concat(documentation_root_url, suffix, nullptr);
  if (owned)
    free(const_cast<char *>(suffix));
  return url;
}

static bool reported_as_warning(diagnostic_t kind) {
  return kind == DIAG_WARNING || kind == DIAG_PEDWARN;
}

char *option_name(diagnostic_context *context, int option_index,
                  diagnostic_t orig_diag_kind, diagnostic_t diag_kind) {
  if (option_index) {
    const char *text = cl_options[option_index].option_text;
    // A warning turned into an error names the option that did it.
    if (reported_as_warning(orig_diag_kind) && diag_kind == DIAG_ERROR)
      return concat("-Werror=", text + 2, nullptr);
    return xstrdup(text);
  }
  if ((reported_as_warning(orig_diag_kind) || diag_kind == DIAG_WARNING) &&
      context->werror_requested)
    return xstrdup("-Werror");
  return nullptr;
}
