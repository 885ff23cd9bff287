// Links from quoted option names and pragmas in diagnostics to their pages
// in the online manual.
#ifndef DRIVER_TOLVAR_URLIFIER_H
#define DRIVER_TOLVAR_URLIFIER_H

#include <cstddef>

#include "diagnostics/urlifier.h"

class tolvar_urlifier : public urlifier {
public:
  explicit tolvar_urlifier(unsigned lang_mask) : m_lang_mask(lang_mask) {}
  char *get_url_for_quoted_text(const char *text, size_t len) const override;

private:
  // The languages under which option names are looked up.
  unsigned m_lang_mask;
};

// A new urlifier, owned by whoever installs it.
urlifier *make_tolvar_urlifier(unsigned lang_mask);

#endif
