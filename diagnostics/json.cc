// The JSON document model and its serialisation through a pretty printer.
#include "diagnostics/json.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "diagnostics/pretty_print.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"

namespace json {

// Length of the well-formed UTF-8 sequence at P (at most REMAINING bytes),
// or 0 when P does not start one: no overlong forms, surrogates or values
// past U+10FFFF, which a JSON reader would refuse.
static size_t valid_utf8_length(const unsigned char *p, size_t remaining) {
  unsigned char c = p[0];
  size_t len;
  unsigned char lo = 0x80, hi = 0xBF; // range of the second byte
  if (c < 0x80)
    return 1;
  if (c >= 0xC2 && c <= 0xDF)
    len = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0)
      lo = 0xA0;
    else if (c == 0xED)
      hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0)
      lo = 0x90;
    else if (c == 0xF4)
      hi = 0x8F;
  } else
    return 0;
  if (remaining < len || p[1] < lo || p[1] > hi)
    return 0;
  for (size_t i = 2; i < len; i++)
    if ((p[i] & 0xC0) != 0x80)
      return 0;
  return len;
}

// Bytes that are not UTF-8 become U+FFFD, one each, so that the document
// stays valid JSON.
static void print_escaped_json_string(pretty_printer *pp, const char *utf8, size_t len) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8);
  pp_character(pp, '"');
  for (size_t i = 0; i < len;) {
    unsigned char c = p[i];
    switch (c) {
    case '"':
      pp_string(pp, "\\\"");
      break;
    case '\\':
      pp_string(pp, "\\\\");
      break;
    case '\b':
      pp_string(pp, "\\b");
      break;
    case '\f':
      pp_string(pp, "\\f");
      break;
    case '\n':
      pp_string(pp, "\\n");
      break;
    case '\r':
      pp_string(pp, "\\r");
      break;
    case '\t':
      pp_string(pp, "\\t");
      break;
    default:
      if (c < 0x20) {
        char buf[8];
        snprintf(buf, sizeof buf, "\\u%04x", c);
        pp_string(pp, buf);
      } else {
        size_t n = valid_utf8_length(p + i, len - i);
        if (n == 0) {
          pp_string(pp, "\\ufffd");
          break;
        }
        for (size_t k = 0; k < n; k++)
          pp_character(pp, p[i + k]);
        i += n;
        continue;
      }
    }
    i++;
  }
  pp_character(pp, '"');
}

void value::dump(FILE *out, bool formatted) const {
  pretty_printer pp;
  pp.buffer->output_stream = out;
  print(&pp, formatted);
  pp_really_flush(&pp);
}

// Between two members or elements: formatted output starts a new line.
static void print_separator(pretty_printer *pp, bool formatted) {
  if (formatted) {
    pp_character(pp, ',');
    pp_newline_and_indent(pp, 0);
  } else
    pp_string(pp, ", ");
}

// ---- object ----

object::~object() {
  // All lookups before any key is freed: the map compares stored keys.
  for (char *key : m_keys)
    delete *m_map.get(key);
  for (char *key : m_keys)
    free(key);
}

void object::print(pretty_printer *pp, bool formatted) const {
  pp_character(pp, '{');
  if (formatted)
    pp->indentation += 1;
  bool first = true;
  for (char *key : m_keys) {
    if (!first)
      print_separator(pp, formatted);
    first = false;
    size_t key_len = strlen(key);
    print_escaped_json_string(pp, key, key_len);
    pp_string(pp, ": ");
    // Nested lines line up under the value's first character.
    int extra = formatted ? static_cast<int>(key_len) + 4 : 0;
    pp->indentation += extra;
    (*m_map.get(key))->print(pp, formatted);
    pp->indentation -= extra;
  }
  if (formatted)
    pp->indentation -= 1;
  pp_character(pp, '}');
}

void object::set(const char *key, value *v) {
  tolvar_assert(key != nullptr);
  tolvar_assert(v != nullptr);
  if (value **slot = m_map.get(key)) {
    delete *slot;
    *slot = v;
    return;
  }
  char *owned_key = xstrdup(key);
  m_map.put(owned_key, v);
  m_keys.safe_push(owned_key);
}

value *object::get(const char *key) const {
  tolvar_assert(key != nullptr);
  value **slot = m_map.get(key);
  return slot != nullptr ? *slot : nullptr;
}

void object::set_string(const char *key, const char *utf8_value) {
  set(key, new string(utf8_value));
}

void object::set_integer(const char *key, long v) { set(key, new integer_number(v)); }

void object::set_float(const char *key, double v) { set(key, new float_number(v)); }

void object::set_bool(const char *key, bool v) { set(key, new literal(v)); }

// ---- array ----

array::~array() {
  for (value *v : m_elements)
    delete v;
}

void array::print(pretty_printer *pp, bool formatted) const {
  pp_character(pp, '[');
  if (formatted)
    pp->indentation += 1;
  bool first = true;
  for (value *v : m_elements) {
    if (!first)
      print_separator(pp, formatted);
    first = false;
    v->print(pp, formatted);
  }
  if (formatted)
    pp->indentation -= 1;
  pp_character(pp, ']');
}

void array::append(value *v) {
  tolvar_assert(v != nullptr);
  m_elements.safe_push(v);
}

// ---- numbers, strings, literals ----

// JSON has no spelling for NaN or the infinities: they print as null.
void float_number::print(pretty_printer *pp, bool) const {
  if (!std::isfinite(m_value)) {
    pp_string(pp, "null");
    return;
  }
  char tmp[1024];
  snprintf(tmp, sizeof tmp, "%g", m_value);
  pp_string(pp, tmp);
}

void integer_number::print(pretty_printer *pp, bool) const {
  char tmp[32];
  snprintf(tmp, sizeof tmp, "%ld", m_value);
  pp_string(pp, tmp);
}

string::string(const char *utf8) {
  tolvar_assert(utf8 != nullptr);
  m_utf8 = xstrdup(utf8);
  m_len = strlen(utf8);
}

string::string(const char *utf8, size_t len) {
  tolvar_assert(utf8 != nullptr);
  m_utf8 = static_cast<char *>(xmemdup(utf8, len, len));
  m_len = len;
}

string::~string() { free(m_utf8); }

void string::print(pretty_printer *pp, bool) const {
  print_escaped_json_string(pp, m_utf8, m_len);
}

void literal::print(pretty_printer *pp, bool) const {
  switch (m_kind) {
  case JSON_TRUE:
    pp_string(pp, "true");
    break;
  case JSON_FALSE:
    pp_string(pp, "false");
    break;
  case JSON_NULL:
    pp_string(pp, "null");
    break;
  default:
    tolvar_unreachable();
  }
}

} // namespace json
