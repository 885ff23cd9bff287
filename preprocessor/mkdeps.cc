// Dependency collection and the Make, P1689R5 and saved-list formats.
#include "preprocessor/mkdeps.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "preprocessor/charsets/charset_codec.h"
#include "preprocessor/cpp_reader.h"
#include "support/alloc.h"
#include "support/fancy_abort.h"
#include "support/filenames.h"

// Doubles the capacity when full, starting at 16 slots, and stores the pointer itself, so the
// vector owns S from then on and vec_free releases it.
static void vec_push(deps_vec *v, const char *s) {
  if (v->count == v->alloc) {
    v->alloc = v->alloc ? v->alloc * 2 : 16;
    v->items = static_cast<const char **>(xrealloc(v->items, v->alloc * sizeof(char *)));
  }
  v->items[v->count++] = s;
}

// Frees every item and then the array; the deps_vec fields are left as they were, so the vector
// must not be used again.
static void vec_free(deps_vec *v) {
  for (size_t i = 0; i < v->count; i++)
    free(const_cast<char *>(v->items[i]));
  free(v->items);
}

// Zeroed memory is the starting state every other function expects: empty vectors, null strings,
// no vpath entries and quote_from 0.
mkdeps *deps_init() { return static_cast<mkdeps *>(xcalloc(1, sizeof(mkdeps))); }

// A null pointer is accepted and ignored; otherwise every owned string, including each vpath copy,
// is freed along with the arrays and D itself.
void deps_free(mkdeps *d) {
  if (!d)
    return;
  vec_free(&d->target_list);
  vec_free(&d->dep_list);
  free(const_cast<char *>(d->main_output));
  vec_free(&d->other_outputs);
  for (size_t i = 0; i < d->vpath_count; i++)
    free(const_cast<char *>(d->vpath_list[i].str));
  free(d->vpath_list);
  vec_free(&d->required_modules);
  free(const_cast<char *>(d->provided_module));
  free(const_cast<char *>(d->module_cmi));
  free(d);
}

// Cuts the last matching vpath directory off NAME, then any leading "./".
static const char *apply_vpath(const mkdeps *d, const char *t) {
  // Searches from the most recently added directory backwards. A match needs the whole directory
  // followed by '/', and the remainder must not start with "../"; otherwise the next earlier
  // directory is tried. With vpath "src", "src/a.h" becomes "a.h" but "src/../a.h" is kept.
  for (size_t i = d->vpath_count; i--;) {
    const deps_velt &v = d->vpath_list[i];
    if (filename_ncmp(v.str, t, v.len) == 0 && t[v.len] == '/') {
      const char *p = t + v.len + 1;
      if (!(p[0] == '.' && p[1] == '.' && p[2] == '/')) {
        t = p;
        break;
      }
    }
  }
  // Then repeated "./" prefixes and the slashes after them go, so "././/a.h" becomes "a.h".
  while (t[0] == '.' && t[1] == '/') {
    t += 2;
    while (t[0] == '/')
      t++;
  }
  return t;
}

// target_list keeps unquoted targets in [0, quote_from) and quoted ones after them; deps_write
// quotes only from quote_from onwards.
void deps_add_target(mkdeps *d, const char *target, bool quote) {
  const char *t = xstrdup(apply_vpath(d, target));
  if (!quote) {
    // Unquoted targets stay in front of the quoted ones.
    if (d->quote_from != d->target_list.count) {
      vec_push(&d->target_list, d->target_list.items[d->quote_from]);
      d->target_list.items[d->quote_from] = t;
    } else {
      vec_push(&d->target_list, t);
    }
    d->quote_from++;
  } else {
    vec_push(&d->target_list, t);
  }
}

// Acts only while no target exists. The basename loses its last extension and gains ".o":
// "dir/foo.c" gives "foo.o", "a.b.cc" gives "a.b.o", "Makefile" gives "Makefile.o". STEM + 3 holds
// ".o" and the NUL, and the buffer is freed because deps_add_target keeps its own copy.
void deps_add_default_target(mkdeps *d, const char *main_file) {
  if (d->target_list.count)
    return;
  // An empty main file name gives the quoted target "-".
  if (main_file[0] == '\0') {
    deps_add_target(d, "-", true);
    return;
  }
  const char *start = lbasename(main_file);
  const char *dot = strrchr(start, '.');
  size_t stem = dot ? static_cast<size_t>(dot - start) : strlen(start);
  char *o = static_cast<char *>(xmalloc(stem + 3));
  memcpy(o, start, stem);
  memcpy(o + stem, ".o", 3);
  deps_add_target(d, o, true);
  free(o);
}

// A new primary output does not discard the previous one; it is moved into other_outputs.
void fdeps_add_target(mkdeps *d, const char *output, bool primary) {
  const char *t = xstrdup(apply_vpath(d, output));
  if (primary) {
    if (d->main_output)
      vec_push(&d->other_outputs, d->main_output);
    d->main_output = t;
  } else {
    vec_push(&d->other_outputs, t);
  }
}

// Empty names are asserted against; the stored copy is the vpath-stripped name.
void deps_add_dep(mkdeps *d, const char *file) {
  tolvar_assert(file[0] != '\0');
  vec_push(&d->dep_list, xstrdup(apply_vpath(d, file)));
}

// Splits LIST at each ':' and records every piece with its length. Empty pieces, as in "a::b" or a
// trailing ':', are recorded as zero-length entries; the increment after ELEM = END steps over the
// colon.
void deps_add_vpath(mkdeps *d, const char *list) {
  for (const char *elem = list;; elem++) {
    const char *end = strchr(elem, ':');
    if (!end)
      end = elem + strlen(elem);
    size_t len = static_cast<size_t>(end - elem);
    if (d->vpath_count == d->vpath_alloc) {
      d->vpath_alloc = d->vpath_alloc ? d->vpath_alloc * 2 : 16;
      d->vpath_list = static_cast<deps_velt *>(
          xrealloc(d->vpath_list, d->vpath_alloc * sizeof(deps_velt)));
    }
    d->vpath_list[d->vpath_count++] = {xstrndup(elem, len), len};
    elem = end;
    if (*elem == '\0')
      break;
  }
}

// Only one provided module is allowed per mkdeps. CMI may be null, and then deps_write writes none
// of the provider rules.
void deps_add_module_target(mkdeps *d, const char *module, const char *cmi,
                            bool is_header, bool is_exported) {
  tolvar_assert(!d->provided_module);
  d->provided_module = xstrdup(module);
  d->module_cmi = cmi ? xstrdup(cmi) : nullptr;
  d->is_unit = is_header;
  d->is_export = is_exported;
}

// Names are kept as given; deps_write adds the ".c++m" trail when writing them.
void deps_add_module_dep(mkdeps *d, const char *module) {
  vec_push(&d->required_modules, xstrdup(module));
}

// Make reads these as rule syntax however they are escaped.
static bool make_cannot_carry(const char *s) {
  // Checks the whole string: CR, LF, ';' or '=' anywhere, or a final backslash.
  size_t len = strlen(s);
  return strpbrk(s, "\n\r;=") || (len && s[len - 1] == '\\');
}

// NAME and TRAIL are quoted as one continuous string. The result lives in a static buffer reused
// by every call, so it must be used before munge is called again.
const char *munge(const char *name, const char *trail) {
  static char *buf;
  static size_t bufsize;
  if (make_cannot_carry(name) || (trail && make_cannot_carry(trail)))
    return nullptr;
  // SLASHES counts the run of backslashes just copied. They are written once as read, and written
  // a second time only if the run ends at a space, tab, ':' or '|'.
  size_t dst = 0, slashes = 0;
  for (const char *p = name;; p++) {
    if (*p == '\0') {
      if (!trail)
        break;
      // When NAME ends, copying carries on into TRAIL; an empty TRAIL ends the loop at once.
      p = trail;
      trail = nullptr;
      if (*p == '\0')
        break;
    }
    // The backslash run is already in the buffer, so SLASHES is at most DST. Doubling plus 32
    // therefore leaves at least SLASHES + 32 free, enough for the repeated run, one escape and the
    // character.
    if (bufsize - dst < slashes + 4) {
      bufsize = bufsize * 2 + 32;
      buf = static_cast<char *>(xrealloc(buf, bufsize));
    }
    char c = *p;
    switch (c) {
    case '\\':
      slashes++;
      break;
    // "$" becomes "$$", Make's literal dollar. It also ends a backslash run without doubling it.
    case '$':
      buf[dst++] = '$';
      goto dont_escape;
    case ' ':
    case '\t':
    case ':': // would end the target list
    case '|': // would start the order-only prerequisites
      // Backslashes before an escaped character read as escapes: double them.
      for (; slashes; slashes--)
        buf[dst++] = '\\';
      [[fallthrough]];
    // "#" gets a single escaping backslash, so "x#" gives "x\#".
    case '#':
      buf[dst++] = '\\';
      [[fallthrough]];
    default:
    dont_escape:
      slashes = 0;
      break;
    }
    buf[dst++] = c;
  }
  // Each loop step checks room only for its own output, so the final NUL may need one more grow.
  // An empty NAME without TRAIL reaches here with nothing written and returns "".
  if (bufsize == dst) {
    bufsize = bufsize * 2 + 32;
    buf = static_cast<char *>(xrealloc(buf, bufsize));
  }
  buf[dst] = '\0';
  return buf;
}

namespace {

// Tracks the output column so lists wrap with " \" continuation lines once COLMAX would be passed.
// COL 0 means the start of a line, where a name gets no leading space.
struct make_writer {
  cpp_reader *pfile;
  FILE *fp;
  unsigned int colmax;
  unsigned int col;

  // A name Make cannot carry is reported and written as nothing, and the rule goes on. The wrap
  // check runs only when the line already holds text, and the separating space counts as one
  // column.
  void name(const char *name, bool quote = true, const char *trail = nullptr) {
    const char *text = name;
    if (quote) {
      text = munge(name, trail);
      if (!text) {
        cpp_error(pfile, LEVEL_ERROR, "cannot write '%s' as a Make dependency", name);
        return;
      }
    }
    size_t size = strlen(text);
    if (col) {
      if (colmax && col + size > colmax) {
        fputs(" \\\n", fp);
        col = 0;
      }
      col++;
      fputc(' ', fp);
    }
    col += static_cast<unsigned int>(size);
    fputs(text, fp);
  }

  // Items at index QUOTE_FROM and above are quoted, and TRAIL is appended to each of them.
  void vec(const deps_vec &v, size_t quote_from = 0, const char *trail = nullptr) {
    for (size_t i = 0; i < v.count; i++)
      name(v.items[i], quote_from <= i, trail);
  }

  // Advances COL by WIDTH, not by the string's length: ":|" is counted as one column.
  void text(const char *s, unsigned int width) {
    fputs(s, fp);
    col += width;
  }

  void newline() {
    fputc('\n', fp);
    col = 0;
  }
};

} // namespace

// A COLMAX of 0 turns wrapping off; any other value below 34 is raised to 34.
bool deps_write(cpp_reader *pfile, FILE *stream, unsigned int colmax) {
  const mkdeps *d = pfile->deps;
  if (colmax && colmax < 34)
    colmax = 34;
  make_writer w = {pfile, stream, colmax, 0};
  // Module rules are written only when JSON output is off and dep_module_rules is set.
  bool module_rules = pfile->opts.dep_json_format == 0 && pfile->opts.dep_module_rules;
  // The main rule is written only when at least one dependency exists.
  if (d->dep_list.count) {
    w.vec(d->target_list, d->quote_from);
    if (module_rules && d->module_cmi)
      w.name(d->module_cmi);
    w.text(":", 1);
    w.vec(d->dep_list);
    w.newline();
    // The first dependency gets no empty rule; each later one gets "name:" on its own line.
    if (pfile->opts.dep_phony_rules)
      for (size_t i = 1; i < d->dep_list.count; i++) {
        w.name(d->dep_list.items[i]);
        w.text(":", 1);
        w.newline();
      }
  }
  if (module_rules) {
    // The targets, and the CMI if there is one, depend on "module.c++m" for each required module.
    if (d->required_modules.count) {
      w.vec(d->target_list, d->quote_from);
      if (d->module_cmi)
        w.name(d->module_cmi);
      w.text(":", 1);
      w.vec(d->required_modules, 0, ".c++m");
      w.newline();
    }
    // Writes "module.c++m: cmi" and declares the module name phony. Unless is_unit is set, the CMI
    // also gets an order-only prerequisite: the first target, quoted only when no targets are
    // unquoted.
    if (d->provided_module && d->module_cmi) {
      w.name(d->provided_module, true, ".c++m");
      w.text(":", 1);
      w.name(d->module_cmi);
      w.newline();
      w.text(".PHONY:", 7);
      w.name(d->provided_module, true, ".c++m");
      w.newline();
      if (!d->is_unit && d->target_list.count) {
        w.name(d->module_cmi);
        w.text(":|", 1);
        w.name(d->target_list.items[0], d->quote_from == 0);
        w.newline();
      }
    }
    if (d->required_modules.count) {
      w.text("CXX_IMPORTS +=", 14);
      w.vec(d->required_modules, 0, ".c++m");
      w.newline();
    }
  }
  // Only stream errors count here; names refused by munge have already been reported through the
  // reader.
  return !ferror(stream);
}

// A JSON string, or null for a name that is not UTF-8 (the document stays
// valid; the caller learns of it).
static bool write_json_string(const char *s, FILE *fp) {
  // The whole string is checked before any byte is written, so a bad name never leaves a partial
  // JSON string.
  if (!cpp_valid_utf8_p(s, strlen(s))) {
    fputs("null", fp);
    return false;
  }
  fputc('"', fp);
  for (; *s; s++) {
    unsigned char c = static_cast<unsigned char>(*s);
    if (c < 0x20) {
      fprintf(fp, "\\u%04x", c);
      continue;
    }
    if (c == '"' || c == '\\')
      fputc('\\', fp);
    fputc(c, fp);
  }
  fputc('"', fp);
  return true;
}

// Writes a single rule. "primary-output", "outputs" and "provides" appear only when set, while
// "requires" is always present, possibly as an empty array. OK records any name written as null,
// and the document is completed either way.
bool deps_write_p1689r5(const mkdeps *d, FILE *fp) {
  bool ok = true;
  fputs("{\n\"rules\": [\n{\n", fp);
  if (d->main_output) {
    fputs("\"primary-output\": ", fp);
    ok &= write_json_string(d->main_output, fp);
    fputs(",\n", fp);
  }
  if (d->other_outputs.count) {
    fputs("\"outputs\": [\n", fp);
    for (size_t i = 0; i < d->other_outputs.count; i++) {
      ok &= write_json_string(d->other_outputs.items[i], fp);
      if (i + 1 < d->other_outputs.count)
        fputc(',', fp);
      fputc('\n', fp);
    }
    fputs("],\n", fp);
  }
  if (d->provided_module) {
    fputs("\"provides\": [\n{\n\"logical-name\": ", fp);
    ok &= write_json_string(d->provided_module, fp);
    fprintf(fp, ",\n\"is-interface\": %s\n}\n],\n", d->is_export ? "true" : "false");
  }
  fputs("\"requires\": [\n", fp);
  for (size_t i = 0; i < d->required_modules.count; i++) {
    if (i)
      fputs(",\n", fp);
    fputs("{\n\"logical-name\": ", fp);
    ok &= write_json_string(d->required_modules.items[i], fp);
    fputs("\n}\n", fp);
  }
  fputs("]\n}\n],\n\"version\": 0,\n\"revision\": 0\n}\n", fp);
  return ok && !ferror(fp);
}

// Layout: a 64-bit count, then each name as a 64-bit length followed by its bytes without a NUL,
// all in host byte order. Only dep_list is saved. -1 comes back on the first short write, which
// may leave a partial record in F.
int deps_save(mkdeps *d, FILE *f) {
  uint64_t count = d->dep_list.count;
  if (fwrite(&count, sizeof count, 1, f) != 1)
    return -1;
  for (size_t i = 0; i < d->dep_list.count; i++) {
    uint64_t len = strlen(d->dep_list.items[i]);
    if (fwrite(&len, sizeof len, 1, f) != 1 ||
        (len && fwrite(d->dep_list.items[i], len, 1, f) != 1))
      return -1;
  }
  return 0;
}

// The lengths come from a file: the buffer grows only as bytes arrive, and
// an empty name or one holding a NUL is malformed.
int deps_restore(mkdeps *d, FILE *fd, const char *self) {
  // The count is not trusted: the loop ends at the first failed read.
  uint64_t count;
  if (fread(&count, sizeof count, 1, fd) != 1)
    return -1;
  // A single buffer is reused for every name and freed on each exit path.
  size_t bufsize = 0;
  char *buf = nullptr;
  int result = 0;
  for (uint64_t i = 0; i < count && result == 0; i++) {
    uint64_t len;
    if (fread(&len, sizeof len, 1, fd) != 1 || len == 0) {
      result = -1;
      break;
    }
    size_t have = 0;
    while (have < len) {
      // Reads at most 64 KiB per step and grows the buffer only to what has arrived plus 512, so a
      // huge stored length fails at end of file before much memory is used.
      size_t chunk = len - have < 65536 ? static_cast<size_t>(len - have) : 65536;
      // The extra byte is room for the NUL written after the name.
      if (bufsize < have + chunk + 1) {
        bufsize = have + chunk + 512;
        buf = static_cast<char *>(xrealloc(buf, bufsize));
      }
      if (fread(buf + have, 1, chunk, fd) != chunk) {
        result = -1;
        break;
      }
      have += chunk;
    }
    if (result)
      break;
    buf[len] = '\0';
    // A stored name with an embedded NUL is shorter than its recorded length, and so is rejected.
    if (strlen(buf) != len) {
      result = -1;
      break;
    }
    // A name is added only when SELF is non-null and names a different file; deps_add_dep then
    // applies vpath stripping as for any other dependency.
    if (self && filename_cmp(buf, self) != 0)
      deps_add_dep(d, buf);
  }
  free(buf);
  return result;
}
