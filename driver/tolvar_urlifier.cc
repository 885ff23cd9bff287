// Documentation links for quoted option names ("-Wno-unused" links to the
// page of "-Wunused") and quoted pragmas.
#include "driver/tolvar_urlifier.h"

#include <cstdlib>
#include <cstring>

#include "options/diagnostic_option_hooks.h"
#include "options/option_decode.h"
#include "options/option_table.h"
#include "options/option_urls.h"
#include "support/alloc.h"
#include "support/concat.h"
#include "support/fancy_abort.h"

namespace {

struct pragma_url {
  // Matched against the whole quote, so a quote that only starts with this text does not match it.
  const char *quoted_text;
  // Appended to documentation_root_url by get_url_for_quoted_text.
  const char *url_suffix;
};

// Sorted by text in byte order for the binary search.
const pragma_url pragma_urls[] = {
    {"#pragma TOLVAR diagnostic", "tolvar/Diagnostic-Pragmas.html"},
    {"#pragma TOLVAR diagnostic ignored_attributes", "tolvar/Diagnostic-Pragmas.html"},
    {"#pragma TOLVAR ivdep",
     "tolvar/Loop-Specific-Pragmas.html#index-pragma-TOLVAR-ivdep"},
    {"#pragma TOLVAR novector",
     "tolvar/Loop-Specific-Pragmas.html#index-pragma-TOLVAR-novector"},
    {"#pragma TOLVAR optimize",
     "tolvar/Function-Specific-Option-Pragmas.html#index-pragma-TOLVAR-optimize"},
    {"#pragma TOLVAR pop_options", "tolvar/Push_002fPop-Macro-Pragmas.html"},
    {"#pragma TOLVAR push_options", "tolvar/Push_002fPop-Macro-Pragmas.html"},
    {"#pragma TOLVAR reset_options",
     "tolvar/"
     "Function-Specific-Option-Pragmas.html#index-pragma-TOLVAR-reset_005foptions"},
    {"#pragma TOLVAR target",
     "tolvar/Function-Specific-Option-Pragmas.html#index-pragma-TOLVAR-target"},
    {"#pragma TOLVAR unroll",
     "tolvar/Loop-Specific-Pragmas.html#index-pragma-TOLVAR-unroll-n"},
    {"#pragma TOLVAR visibility", "tolvar/Visibility-Pragmas.html"},
    {"#pragma TOLVAR visibility pop", "tolvar/Visibility-Pragmas.html"},
    {"#pragma message", "tolvar/Diagnostic-Pragmas.html"},
    {"#pragma pack", "tolvar/Structure-Layout-Pragmas.html"},
    {"#pragma redefine_extname", "tolvar/Symbol-Renaming-Pragmas.html"},
    {"#pragma scalar_storage_order", "tolvar/Structure-Layout-Pragmas.html"},
    {"#pragma weak", "tolvar/Weak-Pragmas.html"},
};

// Orders the LEN bytes at TEXT against a terminated row text: a proper
// prefix of the row sorts before it.
int compare_quoted(const char *text, size_t len, const char *row) {
  int cmp = strncmp(text, row, len);
  if (cmp != 0)
    return cmp;
  return row[len] == '\0' ? 0 : -1;
}

// Binary search over the half-open range [low, high). It returns the suffix of the row equal to
// the LEN bytes, or null when no row is equal.
const char *find_pragma_suffix(const char *text, size_t len) {
  size_t low = 0, high = sizeof pragma_urls / sizeof pragma_urls[0];
  while (low < high) {
    // Adds half the gap to low instead of halving low + high, so the sum cannot overflow.
    size_t middle = low + (high - low) / 2;
    int cmp = compare_quoted(text, len, pragma_urls[middle].quoted_text);
    if (cmp == 0)
      return pragma_urls[middle].url_suffix;
    if (cmp < 0)
      high = middle;
    else
      low = middle + 1;
  }
  return nullptr;
}

} // namespace

char *tolvar_urlifier::get_url_for_quoted_text(const char *text, size_t len) const {
  if (len == 0)
    return nullptr;

  if (text[0] == '-') {
    // A negative or long spelling has the page of the option it stands for.
    const char *new_prefix = nullptr;
    // When a prefix comes back, that many bytes of TEXT are replaced by *NEW_PREFIX, as in the
    // header's example of -Wno-unused becoming -Wunused. Otherwise the quote is looked up as
    // written.
    const char *old_prefix = get_option_prefix_remapping(text, len, &new_prefix);
    char *candidate;
    if (old_prefix) {
      size_t old_len = strlen(old_prefix);
      tolvar_assert(old_prefix[0] == '-');
      tolvar_assert(new_prefix && new_prefix[0] == '-');
      // The replaced prefix must lie inside the quote, or len - old_len would wrap around.
      tolvar_assert(len >= old_len);
      char *rest = xstrndup(text + old_len, len - old_len);
      candidate = concat(new_prefix, rest, nullptr);
      free(rest);
    } else {
      // Copied so that find_opt gets a terminated string, since TEXT need not end at LEN.
      candidate = xstrndup(text, len);
    }
    // The name is looked up without its leading '-'. An index of cl_options_count or more means no
    // option was found.
    size_t option_index = find_opt(candidate + 1, m_lang_mask);
    free(candidate);
    if (option_index < cl_options_count) {
      // get_option_url_suffix sets this when the suffix it returned was allocated for this call.
      // The suffix is then freed once concat has copied it into the URL.
      bool owned = false;
      if (const char *suffix = get_option_url_suffix(option_index, m_lang_mask, &owned)) {
        char *url = concat(documentation_root_url, suffix, nullptr);
        if (owned)
          free(const_cast<char *>(suffix));
        return url;
      }
    }
  }

  if (const char *suffix = find_pragma_suffix(text, len))
    return concat(documentation_root_url, suffix, nullptr);
  return nullptr;
}

urlifier *make_tolvar_urlifier(unsigned lang_mask) {
  return new tolvar_urlifier(lang_mask);
}
