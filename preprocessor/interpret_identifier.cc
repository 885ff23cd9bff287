// Identifier spellings to identifier-table nodes: escapes become UTF-8.
#include "preprocessor/interpret_identifier.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "preprocessor/charsets/charset_codec.h"
#include "preprocessor/charsets/ucn_names.h"
#include "preprocessor/cpp_diagnostic.h"
#include "preprocessor/cpp_init.h"
#include "support/safe_ctype.h"

// The value of the escape whose letter is at ID[*IDX]; *IDX ends on its
// last byte.
static cppchar_t escape_value(const unsigned char *id, size_t len, size_t *idx) {
  size_t i = *idx;
  cppchar_t value = 0;
  if (id[i] == 'N') {
    // An unknown name was reported by the lexer and stands for 1.
    size_t name = i + 2;
    size_t close = name;
    while (close < len && id[close] != '}')
      close++;
    value = _cpp_uname2c(reinterpret_cast<const char *>(id + name), close - name,
                         uname2c_tree, nullptr);
    if (value == uname2c_unknown)
      value = 1;
    *idx = close;
    return value;
  }
  if (id[i] == 'u' && i + 1 < len && id[i + 1] == '{') {
    for (i += 2; i < len && id[i] != '}'; i++)
      value = (value << 4) | hex_value(id[i]);
    *idx = i;
    return value;
  }
  size_t digits = id[i] == 'u' ? 4 : 8;
  for (; digits > 0 && i + 1 < len && hex_p(id[i + 1]); digits--)
    value = (value << 4) | hex_value(id[++i]);
  *idx = i;
  return value;
}

cpp_hashnode *_cpp_interpret_identifier(cpp_reader *pfile, const unsigned char *id,
                                        size_t len) {
  // No escape is shorter than what it stands for.
  std::vector<unsigned char> buf(len);
  unsigned char *bufp = buf.data();
  for (size_t idx = 0; idx < len; idx++) {
    if (id[idx] != '\\') {
      *bufp++ = id[idx];
      continue;
    }
    idx++;
    cppchar_t value = escape_value(id, len, &idx);
    if (value == 0x24) {
      *bufp++ = '$';
      continue;
    }
    size_t bytesleft = len - static_cast<size_t>(bufp - buf.data());
    int rval = one_cppchar_to_utf8(value, &bufp, &bytesleft);
    if (rval) {
      errno = rval;
      cpp_errno(pfile, LEVEL_ERROR, "converting UCN to source character set");
      break;
    }
  }
  return cpp_lookup(pfile, buf.data(), static_cast<unsigned int>(bufp - buf.data()));
}
