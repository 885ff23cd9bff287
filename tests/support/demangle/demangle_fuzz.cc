// Fuzz target: the first byte chooses the options, the rest is the name.
// No entry point may crash, and what they deliver must agree: the
// callback's chunks are bounded and add up to the allocated result.
#include "support/demangle/cp_demangle.h"
#include "support/demangle/demangle.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool ok) {
  if (!ok)
    abort();
}

struct collected {
  std::string text;
  bool bad_chunk = false;
};

void collect(const char *s, size_t len, void *opaque) {
  collected *c = static_cast<collected *>(opaque);
  if (len > 255 || s[len] != '\0')
    c->bad_chunk = true;
  c->text.append(s, len);
}

int options_from(uint8_t bits) {
  static const int choices[] = {
      DEMANGLE_OPT_PARAMS,
      DEMANGLE_OPT_JAVA,
      DEMANGLE_OPT_VERBOSE,
      DEMANGLE_OPT_TYPES,
      DEMANGLE_OPT_RET_POSTFIX,
      DEMANGLE_OPT_RET_DROP,
      DEMANGLE_OPT_NO_RECURSION_LIMIT,
      DEMANGLE_OPT_IGNORED_2 | DEMANGLE_OPT_GNU_V3,
  };
  int options = 0;
  for (int i = 0; i < 8; i++)
    if (bits & (1 << i))
      options |= choices[i];
  return options;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  int options = options_from(data[0]);
  std::string name(reinterpret_cast<const char *>(data + 1), size - 1);
  const char *mangled = name.c_str(); // up to the first NUL

  char *result = cplus_demangle_v3(mangled, options);
  collected chunks;
  int status = cplus_demangle_v3_callback(mangled, options, collect, &chunks);
  check(!chunks.bad_chunk);
  check((status == 1) == (result != nullptr));
  if (result) {
    // Java's "__U" escapes may write a zero byte, where the text ends.
    check(chunks.text == result ||
          ((options & DEMANGLE_OPT_JAVA) && chunks.text.find('\0') == strlen(result)));
    check(strlen(result) <= DEMANGLE_OUTPUT_LIMIT);
  }
  free(result);

  free(java_demangle_v3(mangled));
  int ctor = is_ferin_v3_mangled_ctor(mangled);
  int dtor = is_ferin_v3_mangled_dtor(mangled);
  check(ctor >= 0 && ctor <= 5 && dtor >= 0 && dtor <= 5 && !(ctor && dtor));
  return 0;
}
