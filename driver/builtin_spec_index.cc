// Look-ups in the tables the generator made of the built-in spec texts.
#include "driver/builtin_spec_index.h"

#include <algorithm>
#include <cstdint>

#include "driver/builtin_specs.h"

bool in_builtin_spec_text(const char *p) {
  // Compared as addresses: P may point into any other object.
  auto at = reinterpret_cast<uintptr_t>(p);
  auto begin = reinterpret_cast<uintptr_t>(builtin_spec_text);
  return at >= begin && at < begin + builtin_spec_text_size;
}

bool builtin_body_end(const char *p, const char **end, bool *substitutes) {
  if (!in_builtin_spec_text(p))
    return false;
  unsigned offset = static_cast<unsigned>(p - builtin_spec_text);
  // Alternatives are read in order: the body asked for is most often one
  // of the few after the last one found.
  static unsigned next;
  unsigned i = next;
  for (unsigned tries = 0;
       i < n_builtin_body_starts && builtin_body_starts[i] < offset && tries < 4; tries++)
    i++;
  if (i >= n_builtin_body_starts || builtin_body_starts[i] != offset) {
    const unsigned *last = builtin_body_starts + n_builtin_body_starts;
    const unsigned *found = std::lower_bound(builtin_body_starts, last, offset);
    if (found == last || *found != offset)
      return false;
    i = static_cast<unsigned>(found - builtin_body_starts);
  }
  next = i + 1;
  unsigned code = builtin_body_ends[i];
  if ((code & ~builtin_body_substitutes) == builtin_body_no_end)
    return false;
  *end = builtin_spec_text + (code & ~builtin_body_substitutes);
  *substitutes = (code & builtin_body_substitutes) != 0;
  return true;
}

const builtin_text_info *builtin_text_at(const char *text) {
  if (!in_builtin_spec_text(text))
    return nullptr;
  unsigned offset = static_cast<unsigned>(text - builtin_spec_text);
  const builtin_text_info *last = builtin_texts + n_builtin_texts;
  const builtin_text_info *found = std::lower_bound(
      builtin_texts, last, offset,
      [](const builtin_text_info &t, unsigned o) { return t.start < o; });
  return found != last && found->start == offset ? found : nullptr;
}
