// The fall-through comment forms. Level 2 looks for the words anywhere,
// ignoring case; levels 3 and 4 want the whole comment in a known form.
#include "preprocessor/fallthrough_comment.h"

#include <cstring>
#include <strings.h>

namespace {

struct cursor {
  const unsigned char *p;
  const unsigned char *end;

  bool at_end() const { return p == end; }
  // Consumes WORD when it comes next, exactly as written.
  bool eat(const char *word) {
    size_t n = strlen(word);
    if (static_cast<size_t>(end - p) < n || memcmp(p, word, n) != 0)
      return false;
    p += n;
    return true;
  }
  bool eat_icase(const char *word) {
    size_t n = strlen(word);
    if (static_cast<size_t>(end - p) < n ||
        strncasecmp(reinterpret_cast<const char *>(p), word, n) != 0)
      return false;
    p += n;
    return true;
  }
  void skip(const char *set) {
    while (p < end && *p && strchr(set, *p))
      p++;
  }
};

// "fall", optionally "s", any run of blanks, tabs and "-", then "thru" or
// "through", all ignoring case.
bool level2(const unsigned char *text, size_t len) {
  for (size_t i = 0; len - i >= 8 && i < len; i++) {
    cursor c{text + i, text + len};
    if (!c.eat_icase("fall"))
      continue;
    c.eat_icase("s");
    c.skip(" \t-");
    if (c.eat_icase("thru") || c.eat_icase("through"))
      return true;
  }
  return false;
}

// "THRU" or "THROUGH" (or the capitalised/lower-case tail "hru"/"hrough").
bool thr(cursor &c, const char *through, const char *thru) {
  return c.eat(through) || c.eat(thru);
}

// One of the three word forms of level 3.
bool level3_words(cursor &c) {
  cursor save = c;
  // Upper case.
  if (c.eat("ELSE")) {
    c.eat(",");
    if (!c.eat(" "))
      c = save;
  } else if (c.eat("INTENTIONALLY ") || c.eat("INTENTIONAL ")) {
  }
  if (c.eat("FALL")) {
    if (!c.eat("S "))
      if (!c.eat(" "))
        c.eat("-");
    if (thr(c, "THROUGH", "THRU"))
      return true;
  }
  // Capitalised.
  c = save;
  if (c.eat("Else")) {
    c.eat(",");
    if (!c.eat(" "))
      c = save;
  } else if (c.eat("Intentionally ") || c.eat("Intentional ")) {
  }
  if (c.eat("Fall")) {
    bool ok;
    if (c.eat("s ") || c.eat(" ") || c.eat("-"))
      ok = c.eat("T") || c.eat("t");
    else
      ok = c.eat("t");
    if (ok && thr(c, "hrough", "hru"))
      return true;
  }
  // Lower case.
  c = save;
  if (c.eat("else") || c.eat("Else")) {
    c.eat(",");
    if (!c.eat(" "))
      c = save;
  } else if (c.eat("intentionally ") || c.eat("Intentionally ") ||
             c.eat("intentional ") || c.eat("Intentional ")) {
  }
  if (c.eat("fall")) {
    if (!c.eat("s "))
      if (!c.eat(" "))
        c.eat("-");
    if (thr(c, "through", "thru"))
      return true;
  }
  return false;
}

} // namespace

bool fallthrough_comment_p(const unsigned char *text, size_t len, int level) {
  if (level <= 0 || level >= 5)
    return false;
  if (level == 1)
    return true;
  if (level == 2)
    return level2(text, len);

  cursor c{text, text + len};
  if (c.p < c.end && (*c.p == '@' || *c.p == '-' || *c.p == 'l')) {
    if (c.eat("@fallthrough@") || c.eat("-fallthrough"))
      return c.at_end();
    if (c.eat("lint -fallthrough")) {
      c.skip(" \t");
      return c.at_end();
    }
    return false;
  }
  if (level == 4) {
    c.skip(" \t");
    if (!c.eat("FALLTHROUGH") && !c.eat("FALLTHRU"))
      return false;
    c.skip(" \t");
    return c.at_end();
  }
  c.skip(" \t.!");
  if (!level3_words(c))
    return false;
  c.skip(" \t.!");
  // Anything after a "-" is a remark.
  return c.at_end() || *c.p == '-';
}
