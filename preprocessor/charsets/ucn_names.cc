// Character-name lookup over a radix tree of all names. A node: one byte
// with the key length (bits 0-5), a value flag (bit 6) and a last-sibling
// flag (bit 7); the key; with a value three bytes (bits 0-7, 8-15, then
// 16-20 with bit 7 for children); with children a LEB128 distance from
// the end of the number to the first child. Values 0xD800 to 0xD805 mark
// names whose tail is generated (Hangul syllables, ideographs by number).
#include "preprocessor/charsets/ucn_names.h"

#include <cstring>

#include "support/safe_ctype.h"

#include "preprocessor/charsets/ucn_names.inc"

namespace {

struct name_node {
  const char *key;
  size_t key_len;
  bool has_value;
  cppchar_t value;
  bool last;
  const unsigned char *children;
  const unsigned char *next;
};

name_node read_node(const unsigned char *n) {
  name_node node;
  unsigned char flag = *n++;
  node.key_len = flag & 0x3F;
  node.has_value = (flag & 0x40) != 0;
  node.last = (flag & 0x80) != 0;
  node.key = reinterpret_cast<const char *>(n);
  n += node.key_len;
  bool has_children = true;
  node.value = 0;
  if (node.has_value) {
    node.value = n[0] | (n[1] << 8) | ((n[2] & 0x1F) << 16);
    has_children = (n[2] & 0x80) != 0;
    n += 3;
  }
  node.children = nullptr;
  if (has_children) {
    size_t distance = 0;
    int shift = 0;
    unsigned char byte;
    do {
      byte = *n++;
      distance |= static_cast<size_t>(byte & 0x7F) << shift;
      shift += 7;
    } while (byte & 0x80);
    node.children = n + distance;
  }
  node.next = n;
  return node;
}

const char hangul_syllables[68][4] = {
    // 19 leading consonants
    "G", "GG", "N", "D", "DD", "R", "M", "B", "BB", "S", "SS", "", "J", "JJ", "C", "K",
    "T", "P", "H",
    // 21 vowels
    "A", "AE", "YA", "YAE", "EO", "E", "YEO", "YE", "O", "WA", "WAE", "OE", "YO", "U",
    "WEO", "WE", "WI", "YU", "EU", "YI", "I",
    // 28 trailing consonants
    "", "G", "GG", "GS", "N", "NJ", "NH", "D", "L", "LG", "LM", "LB", "LS", "LT", "LP",
    "LH", "M", "B", "BS", "S", "SS", "NG", "J", "C", "K", "T", "P", "H"};
const unsigned short hangul_count[3] = {19, 21, 28};

bool generated_marker(cppchar_t value) { return value >= 0xD800 && value <= 0xD805; }

// The code point that the tail NAME gives after the generated prefix
// VALUE marks, or uname2c_unknown.
cppchar_t generated_tail(cppchar_t value, const char *name, size_t len) {
  if (value == 0xD800) {
    size_t index[3], start = 0;
    for (int part = 0; part < 3; part++) {
      size_t best = ~size_t(0), best_len = 0;
      for (size_t k = 0; k < hangul_count[part]; k++) {
        const char *jamo = hangul_syllables[start + k];
        size_t jamo_len = strlen(jamo);
        if (jamo_len <= len && memcmp(name, jamo, jamo_len) == 0 &&
            (best == ~size_t(0) || jamo_len > best_len)) {
          best = k;
          best_len = jamo_len;
        }
      }
      if (best == ~size_t(0))
        return uname2c_unknown;
      index[part] = best;
      name += best_len;
      len -= best_len;
      start += hangul_count[part];
    }
    if (len)
      return uname2c_unknown;
    return 0xAC00 + static_cast<cppchar_t>(index[0] * 588 + index[1] * 28 + index[2]);
  }
  if (len != 4 && len != 5)
    return uname2c_unknown;
  cppchar_t c = 0;
  for (size_t i = 0; i < len; i++) {
    if (!ISXDIGIT(name[i]) || ISLOWER(name[i]))
      return uname2c_unknown;
    c = (c << 4) | hex_value(name[i]);
  }
  for (const cppchar_t *p = uname2c_pairs + uname2c_generated[value - 0xD800]; *p; p += 2)
    if (c >= p[0] && c <= p[1])
      return c;
  return uname2c_unknown;
}

cppchar_t exact_lookup(const char *name, size_t len, const unsigned char *n) {
  for (;;) {
    name_node node = read_node(n);
    size_t cmp_len = node.key_len < len ? node.key_len : len;
    int cmp = memcmp(name, node.key, cmp_len);
    if (cmp < 0)
      return uname2c_unknown;
    if (cmp > 0) {
      if (node.last)
        return uname2c_unknown;
      n = node.next;
      continue;
    }
    if (len < node.key_len)
      return uname2c_unknown;
    name += node.key_len;
    len -= node.key_len;
    if (node.has_value && generated_marker(node.value))
      return generated_tail(node.value, name, len);
    if (len == 0)
      return node.has_value ? node.value : uname2c_unknown;
    if (!node.children)
      return uname2c_unknown;
    n = node.children;
  }
}

cppchar_t loose_list(const char *name, size_t len, const unsigned char *n, char prev,
                     bool pending_hyphen, char *out);

// One node of the loose match: spaces in the key are skipped, and so is a
// hyphen between two letters or digits (across key boundaries too).
cppchar_t loose_node(const name_node &node, const char *name, size_t len, char prev,
                     bool pending_hyphen, char *out) {
  for (size_t i = 0; i < node.key_len; i++) {
    char ch = node.key[i];
    if (pending_hyphen) {
      pending_hyphen = false;
      if (!(ISALNUM(prev) && ISALNUM(ch))) {
        if (len == 0 || *name != '-')
          return uname2c_unknown;
        name++;
        len--;
      }
      prev = '-';
    }
    *out++ = ch;
    if (ch == ' ') {
      prev = ch;
      continue;
    }
    if (ch == '-') {
      if (i + 1 == node.key_len) {
        pending_hyphen = true;
        continue;
      }
      if (!(ISALNUM(prev) && ISALNUM(node.key[i + 1]))) {
        if (len == 0 || *name != '-')
          return uname2c_unknown;
        name++;
        len--;
      }
      prev = ch;
      continue;
    }
    if (len == 0 || *name != ch)
      return uname2c_unknown;
    name++;
    len--;
    prev = ch;
  }
  if (node.has_value && generated_marker(node.value)) {
    if (pending_hyphen && !(ISALNUM(prev) && len && ISALNUM(*name))) {
      if (len == 0 || *name != '-')
        return uname2c_unknown;
      name++;
      len--;
    }
    cppchar_t c = generated_tail(node.value, name, len);
    if (c != uname2c_unknown) {
      memcpy(out, name, len);
      out[len] = '\0';
    }
    return c;
  }
  if (len == 0 && node.has_value && !pending_hyphen) {
    *out = '\0';
    return node.value;
  }
  if (!node.children)
    return uname2c_unknown;
  return loose_list(name, len, node.children, prev, pending_hyphen, out);
}

// Unlike the exact search, a failed child list goes on with the next
// sibling: skipped spaces and hyphens break the key order.
cppchar_t loose_list(const char *name, size_t len, const unsigned char *n, char prev,
                     bool pending_hyphen, char *out) {
  for (;;) {
    name_node node = read_node(n);
    cppchar_t c = loose_node(node, name, len, prev, pending_hyphen, out);
    if (c != uname2c_unknown)
      return c;
    if (node.last)
      return uname2c_unknown;
    n = node.next;
  }
}

} // namespace

cppchar_t _cpp_uname2c(const char *name, size_t len, const unsigned char *n,
                       uname2c_data *data) {
  if (!data)
    return exact_lookup(name, len, n);
  return loose_list(name, len, n, data->prev_char, false, data->canon_name);
}

cppchar_t _cpp_uname2c_loose(const char *name, size_t len, char *canon_name) {
  char squeezed[uname2c_max_name];
  size_t n = 0;
  for (size_t i = 0; i < len; i++) {
    char c = name[i];
    if (c == ' ' || c == '_')
      continue;
    if (c == '-' && i > 0 && ISALNUM(name[i - 1]) && i + 1 < len && ISALNUM(name[i + 1]))
      continue;
    if (n + 1 >= uname2c_max_name)
      return uname2c_unknown;
    squeezed[n++] = static_cast<char>(TOUPPER(c));
  }
  static const char o_e[] = "HANGULJUNGSEONGO-E";
  if (n == sizeof o_e - 1 && memcmp(squeezed, o_e, n) == 0) {
    squeezed[n - 2] = 'E';
    n--;
  }
  uname2c_data data = {canon_name, ' '};
  cppchar_t result = _cpp_uname2c(squeezed, n, uname2c_tree, &data);
  if (result == 0x1180) {
    // HANGUL JUNGSEONG O-E and OE squeeze alike: the written hyphen decides.
    const char *last = nullptr, *before = nullptr;
    for (size_t i = 0; i < len; i++)
      if (name[i] != ' ' && name[i] != '_') {
        before = last;
        last = name + i;
      }
    if (!last || TOUPPER(*last) != 'E')
      return uname2c_unknown;
    if (!before || *before != '-') {
      result = 0x116C;
      strcpy(canon_name, "HANGUL JUNGSEONG OE");
    }
  }
  return result;
}
