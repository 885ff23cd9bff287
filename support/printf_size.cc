// The printf size estimate: walks the directives and steps over their
// arguments with the types the conversions name.
#include "support/printf_size.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/fancy_abort.h"
#include "support/safe_ctype.h"

namespace {

enum class length_modifier { none, hh, h, l, ll, L, q, j, z, t };

// Past INT_MAX no formatting can succeed anyway: the sum saturates there.
constexpr size_t size_cap = INT_MAX;

size_t add(size_t a, size_t b) { return b >= size_cap - a ? size_cap : a + b; }

size_t read_decimal(const char **p) {
  size_t value = 0;
  for (; ISDIGIT(**p); ++*p)
    value = add(value * 10 > size_cap ? size_cap : value * 10,
                static_cast<size_t>(**p - '0'));
  return value;
}

// A '*' width or precision: an int argument, counted by its magnitude.
size_t star_argument(va_list *ap) {
  long long value = va_arg(*ap, int);
  return static_cast<size_t>(value < 0 ? -value : value);
}

length_modifier read_length_modifier(const char **p) {
  switch (**p) {
  case 'h':
    ++*p;
    if (**p == 'h') {
      ++*p;
      return length_modifier::hh;
    }
    return length_modifier::h;
  case 'l':
    ++*p;
    if (**p == 'l') {
      ++*p;
      return length_modifier::ll;
    }
    return length_modifier::l;
  case 'L':
    ++*p;
    return length_modifier::L;
  case 'q':
    ++*p;
    return length_modifier::q;
  case 'j':
    ++*p;
    return length_modifier::j;
  case 'z':
    ++*p;
    return length_modifier::z;
  case 't':
    ++*p;
    return length_modifier::t;
  default:
    return length_modifier::none;
  }
}

// Steps over an integer argument of the width the modifier names; char and
// short arrive promoted to int.
void skip_integer(va_list *ap, length_modifier length) {
  switch (length) {
  case length_modifier::l:
    (void)va_arg(*ap, long);
    break;
  case length_modifier::ll:
  case length_modifier::L:
  case length_modifier::q:
    (void)va_arg(*ap, long long);
    break;
  case length_modifier::j:
    (void)va_arg(*ap, intmax_t);
    break;
  case length_modifier::z:
    (void)va_arg(*ap, size_t);
    break;
  case length_modifier::t:
    (void)va_arg(*ap, ptrdiff_t);
    break;
  default:
    (void)va_arg(*ap, int);
    break;
  }
}

} // namespace

int quenn_vprintf_buffer_size(const char *format, va_list args) {
  va_list ap;
  va_copy(ap, args);
  size_t total = strlen(format) + 1;
  const char *p = format;
  while (*p != '\0') {
    if (*p++ != '%')
      continue;
    while (*p != '\0' && strchr("-+ #0", *p) != nullptr)
      ++p;
    if (*p == '*') {
      ++p;
      total = add(total, star_argument(&ap));
    } else {
      total = add(total, read_decimal(&p));
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        ++p;
        total = add(total, star_argument(&ap));
      } else {
        total = add(total, read_decimal(&p));
      }
    }
    length_modifier length = read_length_modifier(&p);
    size_t margin = 30;
    char conversion = *p;
    if (conversion != '\0')
      ++p;
    switch (conversion) {
    case '\0':
    case '%':
      break;
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      skip_integer(&ap, length);
      break;
    case 'c':
      (void)va_arg(ap, int);
      break;
    case 'p':
    case 'n':
      (void)va_arg(ap, void *);
      break;
    case 's': {
      // A wide string's multibyte length is not bounded by its wcslen.
      if (length == length_modifier::l)
        tolvar_unreachable();
      const char *text = va_arg(ap, const char *);
      // A null string prints as a short placeholder, within the margin.
      if (text != nullptr)
        total = add(total, strlen(text));
      break;
    }
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
      if (length == length_modifier::L)
        (void)va_arg(ap, long double);
      else
        (void)va_arg(ap, double);
      margin = length == length_modifier::l || length == length_modifier::L ||
                       length == length_modifier::z || length == length_modifier::t
                   ? 4962
                   : 338;
      break;
    default:
      // Its argument, if any, cannot be stepped over: every later
      // directive would read the wrong one.
      tolvar_unreachable();
    }
    total = add(total, margin);
  }
  va_end(ap);
  return static_cast<int>(total);
}
