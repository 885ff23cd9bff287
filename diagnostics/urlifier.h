// The interface through which quoted text in messages gets a hyperlink.
#ifndef DIAGNOSTICS_URLIFIER_H
#define DIAGNOSTICS_URLIFIER_H

#include <cstddef>

class urlifier {
public:
  virtual ~urlifier() {}
  // A newly allocated URL for the LEN bytes at TEXT (not terminated), which
  // the caller frees, or null for none.
  virtual char *get_url_for_quoted_text(const char *text, size_t len) const = 0;
};

#endif
